#pragma once
// Shared pieces for the engine's unit tests: a trace that probe behaviours
// write their callbacks to, the probe classes themselves, and a fixture that
// gives every test a clean world, clock, log and scene catalogue.
//
//   class MyTest : public tytest::EngineTest {};
//   TEST_F(MyTest, Something) {
//       ASSERT_TRUE(load("entity A { Probe { label: \"A\" } }"));
//       frames(3);
//       EXPECT_EQ(probe("/A")->updates, 3);
//   }
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"

namespace tytest {

inline constexpr float kFrame = 1.0f / 60;

// What the probes saw, as "label:callback" lines in the order they happened.
struct Trace {
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    // Per-frame callbacks (physics, update, after) are written only while on,
    // so that lifecycle traces stay short.
    static bool& frames() {
        static bool on = false;
        return on;
    }
    static void note(const std::string& label, std::string_view what) {
        lines().push_back(label + ":" + std::string(what));
    }
    static void clear() { lines().clear(); }
    // The lines whose callback part is `what`, e.g. every "X:start".
    static std::vector<std::string> of(std::string_view what) {
        std::vector<std::string> out;
        for (const auto& l : lines()) {
            auto colon = l.find(':');
            if (colon != std::string::npos && std::string_view(l).substr(colon + 1) == what) out.push_back(l);
        }
        return out;
    }
    static size_t indexOf(const std::string& line) {
        for (size_t i = 0; i < lines().size(); ++i)
            if (lines()[i] == line) return i;
        return static_cast<size_t>(-1);
    }
};

// A behaviour that counts and traces every callback, with hooks that a test
// can set to act at a given moment.
class Probe : public ty::Behaviour {
public:
    using Hook = std::function<void(Probe&)>;

    std::string label = "probe";
    int value = 0;
    int creates = 0, enables = 0, starts = 0, updates = 0, physicsSteps = 0, afterUpdates = 0;
    int disables = 0, destroys = 0, fired = 0;
    std::vector<double> firedAt;  // game time of each Fire
    Hook whenCreate, whenEnable, whenStart, whenUpdate, whenPhysics, whenAfter, whenDisable, whenDestroy;
    Hook whenFire;  // inside Fire

    void onCreate() override { record(creates, "create", whenCreate, false); }
    void onEnable() override { record(enables, "enable", whenEnable, false); }
    void onStart() override { record(starts, "start", whenStart, false); }
    void onUpdate() override { record(updates, "update", whenUpdate, true); }
    void onPhysicsStep() override { record(physicsSteps, "physics", whenPhysics, true); }
    void onAfterUpdate() override { record(afterUpdates, "after", whenAfter, true); }
    void onDisable() override { record(disables, "disable", whenDisable, false); }
    void onDestroy() override { record(destroys, "destroy", whenDestroy, false); }

    // Registered methods, for delayed calls and callback lists.
    void Fire() {
        ++fired;
        firedAt.push_back(ty::time::sinceStart());
        Trace::note(label, "Fire");
        if (whenFire) whenFire(*this);
    }
    void Other() { Trace::note(label, "Other"); }
    void SetValue(int v) {
        value = v;
        Trace::note(label, "SetValue(" + std::to_string(v) + ")");
    }
    void SetLabel(std::string s) { label = std::move(s); }

private:
    void record(int& counter, const char* what, const Hook& hook, bool perFrame) {
        ++counter;
        if (!perFrame || Trace::frames()) Trace::note(label, what);
        if (hook) hook(*this);
    }
};

// Probes whose class asks for an earlier or a later place in every phase.
class EarlyProbe : public Probe {};
class LateProbe : public Probe {};

inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ty::Registry::instance();
    r.add<Probe>("Probe")
        .field("label", &Probe::label)
        .field("value", &Probe::value)
        .method("Fire", &Probe::Fire)
        .method("Other", &Probe::Other)
        .method("SetValue", &Probe::SetValue)
        .method("SetLabel", &Probe::SetLabel);
    r.add<EarlyProbe>("EarlyProbe").base<Probe>().order(-10);
    r.add<LateProbe>("LateProbe").base<Probe>().order(10);
}

// A clean world for each test: no entities, the clock at zero, the log quiet
// and empty, and an in-memory scene catalogue installed as the scene source
// and template library.
class EngineTest : public ::testing::Test {
protected:
    ty::data::SceneCatalogue cat{"/nonexistent"};

    void SetUp() override {
        registerTestTypes();
        ty::log::setEcho(false);
        ty::world().clear();
        ty::world().clearQuit();
        ty::time::engine::reset();
        ty::time::setFixedDeltaTime(0.02f);
        ty::random::seed(1);
        ty::log::take();
        Trace::clear();
        Trace::frames() = false;
        ty::world().setSceneSource(&cat);
        ty::data::useTemplateLibrary(&cat.templates());
    }
    void TearDown() override {
        ty::world().clear();
        ty::world().setSceneSource(nullptr);
        ty::data::useTemplateLibrary(nullptr);
        ty::time::engine::reset();
        ty::log::take();
        Trace::clear();
        Trace::frames() = false;
    }

    ty::World& w() { return ty::world(); }

    // Adds `text` as scene `name` and loads it at once.
    bool load(const std::string& text, std::string* error = nullptr, const std::string& name = "Test") {
        cat.addScene(name, text);
        return ty::world().loadSceneNow(name, error);
    }
    // The same, failing the test when the scene does not load.
    void scene(const std::string& text) {
        std::string error;
        ASSERT_TRUE(load(text, &error)) << error;
    }
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) ty::world().frame(dt);
    }
public:
    // An entity by path from the scene roots, active or not.
    static ty::Entity* at(std::string_view path) {
        if (path.empty() || path.front() != '/') return nullptr;
        path.remove_prefix(1);
        auto slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (ty::Entity* r : ty::world().roots()) {
            if (r->name() != first || r->destroyMarked()) continue;
            if (slash == std::string_view::npos) return r;
            if (ty::Entity* e = r->findChild(path.substr(slash + 1))) return e;
        }
        return nullptr;
    }
    template <class T = Probe>
    static T* probe(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<T>() : nullptr;
    }
protected:
    // Error lines logged since the last read.
    static std::vector<std::string> loggedErrors() {
        std::vector<std::string> out;
        for (auto& l : ty::log::take())
            if (l.level == ty::LogLevel::Error) out.push_back(l.text);
        return out;
    }
    ty::TemplateRef addTemplate(const std::string& name, const std::string& text) {
        std::string err;
        ty::TemplateRef t = cat.templates().addFromText(name, text, err);
        EXPECT_TRUE(t) << err;
        return t;
    }
};

// "contains" for strings, with the whole text in the failure message.
inline ::testing::AssertionResult hasAll(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* p : parts)
        if (text.find(p) == std::string::npos)
            return ::testing::AssertionFailure() << "'" << p << "' missing from: " << text;
    return ::testing::AssertionSuccess();
}

}  // namespace tytest
