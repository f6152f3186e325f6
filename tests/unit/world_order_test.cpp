// The frame order kept as entities come and go: after any mix of creating,
// instantiating, adding components, reparenting and destroying, a phase
// calls the behaviours in scene order (depth first, as listed), stably
// sorted by class order, exactly as a walk of the scene would give; and a
// scene's teardown leaves nothing of itself for the callbacks that follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "test_support.h"

namespace tytest {
namespace {

using ty::Entity;

const char* kScene = R"(
entity A { Probe { label: "A" } entity A1 { Probe { label: "A1" } } }
entity B {
  LateProbe { label: "B" }
  entity B1 { Probe { label: "B1" } EarlyProbe { label: "B1e" } }
  entity B2 { Probe { label: "B2" } }
}
entity C { Probe { label: "C" } }
)";

class FrameOrderTest : public EngineTest {
public:
    using EngineTest::addTemplate;
    using EngineTest::frames;

    // The order a walk of the scene gives: every live probe in scene order,
    // stably sorted by its class's execution order.
    std::vector<std::string> walked() {
        std::vector<std::pair<int, std::string>> found;
        w().visit([&](Entity& e) {
            for (auto& c : e.components())
                if (auto* p = dynamic_cast<Probe*>(c.get()); p && p->isActiveAndEnabled() && !p->destroyMarked())
                    found.push_back({p->classInfo()->executionOrder, p->label});
            return true;
        });
        std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    // The order the next frame's onUpdate calls came in.
    std::vector<std::string> updated() {
        frames(1);  // starts for what is new, destructions done
        Trace::clear();
        Trace::frames() = true;
        frames(1);
        Trace::frames() = false;
        std::vector<std::string> out;
        for (const auto& l : Trace::of("update")) out.push_back(l.substr(0, l.find(':')));
        return out;
    }
    static Probe* addProbe(Entity* e, const std::string& label) {
        Probe* p = e->addComponent<Probe>();
        p->label = label;
        return p;
    }
    static Entity* made(const std::string& name, Entity* parent, const std::string& label) {
        Entity* e = ty::world().createEntity(name, parent);
        addProbe(e, label);
        return e;
    }
};

struct Change {
    const char* what;
    std::function<void(FrameOrderTest&)> apply;
};

class FrameOrderChanges : public FrameOrderTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FrameOrderChanges, KeepsTheOrderAWalkOfTheSceneGives) {
    ASSERT_TRUE(load(kScene));
    frames(1);
    ASSERT_EQ(updated(), walked());
    GetParam().apply(*this);
    std::vector<std::string> want = walked();
    EXPECT_EQ(updated(), want) << GetParam().what;
    // And it stays so.
    EXPECT_EQ(updated(), want) << GetParam().what;
}

const Change kChanges[] = {
    {"a root made in code goes last", [](FrameOrderTest&) { FrameOrderTest::made("D", nullptr, "D"); }},
    {"a child of a middle root goes after that root's subtree",
     [](FrameOrderTest&) { FrameOrderTest::made("A2", FrameOrderTest::at("/A"), "A2"); }},
    {"a grandchild goes after its parent's children",
     [](FrameOrderTest&) {
         FrameOrderTest::made("A1a", FrameOrderTest::at("/A/A1"), "A1a");
         FrameOrderTest::made("A1b", FrameOrderTest::at("/A/A1"), "A1b");
         FrameOrderTest::made("A2", FrameOrderTest::at("/A"), "A2");
         FrameOrderTest::made("A1c", FrameOrderTest::at("/A/A1"), "A1c");
     }},
    {"a component added to an entity goes after its others; an early class first of all",
     [](FrameOrderTest&) {
         FrameOrderTest::addProbe(FrameOrderTest::at("/A"), "Ax");
         FrameOrderTest::at("/C")->addComponent<EarlyProbe>()->label = "Ce";
         FrameOrderTest::at("/A/A1")->addComponent<LateProbe>()->label = "A1late";
     }},
    {"a template instantiated under a middle entity",
     [](FrameOrderTest& t) {
         ty::TemplateRef tr = t.addTemplate("Pair", R"(entity P { Probe { label: "P" } entity Q { EarlyProbe { label: "Q" } } })");
         ty::world().instantiate(tr, FrameOrderTest::at("/B/B1"));
         ty::world().instantiate(tr, nullptr);
     }},
    {"a destroyed middle entity goes and a new one takes its place among its siblings",
     [](FrameOrderTest& t) {
         ty::world().destroy(FrameOrderTest::at("/B/B1"));
         t.frames(1);
         FrameOrderTest::made("B3", FrameOrderTest::at("/B"), "B3");
         ty::world().destroy(FrameOrderTest::at("/A")->getComponent<Probe>());
     }},
    {"a reparented entity runs where it now is",
     [](FrameOrderTest&) {
         FrameOrderTest::at("/C")->setParent(FrameOrderTest::at("/A"));
         FrameOrderTest::made("A3", FrameOrderTest::at("/A"), "A3");
     }},
    {"thousands of children appended one by one to one parent, then one before them",
     [](FrameOrderTest&) {
         Entity* a = FrameOrderTest::at("/A");
         for (int i = 0; i < 6000; ++i) FrameOrderTest::made("N" + std::to_string(i), a, "N" + std::to_string(i));
         FrameOrderTest::made("A1z", FrameOrderTest::at("/A/A1"), "A1z");
     }},
    {"new behaviours made while a frame runs",
     [](FrameOrderTest& t) {
         FrameOrderTest::probe("/B/B2")->whenUpdate = [](Probe& p) {
             if (p.updates == 1) FrameOrderTest::made("B2k", &p.entity(), "B2k");
         };
         FrameOrderTest::probe("/C")->whenAfter = [](Probe& p) {
             if (p.afterUpdates == 1) FrameOrderTest::made("A9", FrameOrderTest::at("/A"), "A9");
         };
         t.frames(1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FrameOrderChanges, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& i) { return "Case" + std::to_string(i.index); });

// A class that has no onUpdate of its own is not called for it; one whose
// override is private, or comes from a class between it and Behaviour, is.
class PrivateUpdate : public ty::Behaviour {
public:
    int updates = 0;

private:
    void onUpdate() override { ++updates; }
};
class StartOnly : public ty::Behaviour {
public:
    void onStart() override {}
};
class PhysicsOnly : public ty::Behaviour {
public:
    void onPhysicsStep() override {}
};

TEST_F(FrameOrderTest, AClassIsCalledForTheFrameCallbacksItHasItsOwnOf) {
    using CI = ty::ClassInfo;
    EXPECT_EQ(ty::detail::frameCallbacksOf<Probe>(), CI::kAllFrameCallbacks);
    EXPECT_EQ(ty::detail::frameCallbacksOf<EarlyProbe>(), CI::kAllFrameCallbacks);  // Probe's
    EXPECT_EQ(ty::detail::frameCallbacksOf<PrivateUpdate>() & CI::kOnUpdate, CI::kOnUpdate);
    EXPECT_EQ(ty::detail::frameCallbacksOf<StartOnly>(), 0u);
    EXPECT_EQ(ty::detail::frameCallbacksOf<PhysicsOnly>(), CI::kOnPhysicsStep);

    static bool registered = false;
    if (!registered) {
        ty::Registry::instance().add<PrivateUpdate>("PrivateUpdate");
        registered = true;
    }
    ASSERT_TRUE(load("entity P { PrivateUpdate { } }"));
    frames(3);
    EXPECT_EQ(at("/P")->getComponent<PrivateUpdate>()->updates, 3);
}

// ---- where behaviours lie -------------------------------------------------------------

// Sizes no other test's classes have, so that no freed block of theirs is
// reused here; one of them the size a transform is pooled at.
class WideBehaviour : public ty::Behaviour {
public:
    char payload[600] = {};
};
class NarrowBehaviour : public ty::Behaviour {
public:
    char payload[sizeof(ty::Transform) - sizeof(ty::Behaviour)] = {};
};

// A frame walks behaviours in scene order; made in that order, they lie one
// after the other, whatever their classes, with no entity or transform
// between them (pooled builds only: under AddressSanitizer every object is
// a heap block of its own).
TEST_F(FrameOrderTest, BehavioursMadeInSceneOrderLieOneAfterTheOtherInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no pools under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "no pools under AddressSanitizer";
#endif
#endif
    std::vector<ty::Behaviour*> made;
    for (int i = 0; i < 60; ++i) {
        Entity* e = w().createEntity("E" + std::to_string(i));
        made.push_back(e->addComponent<WideBehaviour>());
        made.push_back(e->addComponent<NarrowBehaviour>());
    }
    auto rounded = [](size_t n) { return (n + 15) / 16 * 16; };
    int breaks = 0;  // a new chunk may start anywhere: once in this many bytes at most
    for (size_t i = 1; i < made.size(); ++i) {
        const size_t step = rounded(i % 2 ? sizeof(WideBehaviour) : sizeof(NarrowBehaviour));
        if (reinterpret_cast<char*>(made[i]) != reinterpret_cast<char*>(made[i - 1]) + step) ++breaks;
    }
    EXPECT_LE(breaks, 1);
}

// ---- a scene's teardown -----------------------------------------------------------

TEST_F(FrameOrderTest, RootsTornDownWithTheirSceneAreGoneForTheCallbacksThatFollow) {
    ASSERT_TRUE(load(kScene));
    frames(1);
    ty::Handle<Entity> a(at("/A"));
    ty::Handle<Probe> a1(probe("/A/A1"));
    bool handlesNone = false, notFound = false;
    size_t rootsSeen = 0;
    probe("/C")->whenDestroy = [&](Probe&) {
        handlesNone = !a && !a1;
        notFound = w().find("/A") == nullptr && w().find("A1") == nullptr && at("/B") == nullptr;
        rootsSeen = 0;
        for (Entity* r : w().roots())
            if (!r->destroyMarked()) ++rootsSeen;
    };
    ASSERT_TRUE(load("entity Fresh { Probe { label: \"F\" } }", nullptr, "Next"));
    EXPECT_TRUE(handlesNone) << "a handle to an entity or component torn down before reads as none";
    EXPECT_TRUE(notFound) << "torn-down roots are not found";
    EXPECT_EQ(rootsSeen, 1u) << "only the new scene's root is there for the old scene's last callbacks";
    // Root by root in scene order, each subtree whole before the next root.
    auto rootOf = [](const std::string& line) { return line.substr(0, 1); };
    std::string roots;
    for (const auto& l : Trace::of("destroy"))
        if (roots.empty() || roots.back() != rootOf(l)[0]) roots += rootOf(l);
    EXPECT_EQ(roots, "ABC");
    EXPECT_EQ(Trace::of("destroy").size(), 7u);
    ASSERT_EQ(w().roots().size(), 1u);
    EXPECT_EQ(w().roots()[0]->name(), "Fresh");
    EXPECT_EQ(w().entityCount(), 1u);
}

TEST_F(FrameOrderTest, UnloadingManyRootsLeavesNothingBehind) {
    const size_t before = ty::liveObjectCount();
    for (int i = 0; i < 20000; ++i) made("R" + std::to_string(i), nullptr, "R");
    frames(1);
    ASSERT_TRUE(load("entity Only { }", nullptr, "Small"));
    EXPECT_EQ(w().roots().size(), 1u);
    EXPECT_EQ(w().entityCount(), 1u);
    EXPECT_EQ(ty::liveObjectCount(), before + 2) << "the new root and its transform";
    EXPECT_EQ(Trace::of("destroy").size(), 20000u);
}

// ---- the main camera ------------------------------------------------------------------

TEST_F(FrameOrderTest, TheMainCameraIsTheFirstTaggedEnabledOneInSceneOrder) {
    static bool registered = false;
    if (!registered) {
        ty::registerEngineTypes(ty::Registry::instance());
        registered = true;
    }
    ASSERT_TRUE(load(R"(
entity Side { tag: MainCamera, active: false, Camera { } }
entity Other { Camera { } }
entity First { tag: MainCamera, Camera { } }
entity Second { tag: MainCamera, Camera { } }
)"));
    EXPECT_EQ(ty::Camera::main(), at("/First")->getComponent<ty::Camera>());
    at("/Side")->setActive(true);
    EXPECT_EQ(ty::Camera::main(), at("/Side")->getComponent<ty::Camera>()) << "earlier in the scene";
    at("/Side")->getComponent<ty::Camera>()->setEnabled(false);
    at("/First")->setTag("Untagged");
    EXPECT_EQ(ty::Camera::main(), at("/Second")->getComponent<ty::Camera>());
    w().destroy(at("/Second"));
    EXPECT_EQ(ty::Camera::main(), nullptr) << "one marked for destruction is not the main camera";
}

}  // namespace
}  // namespace tytest
