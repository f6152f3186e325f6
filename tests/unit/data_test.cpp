// Tests for scene and template files: every kind of field value, references
// inside a file, templates, the scene catalogue on disk, and the errors a
// human-edited file can hold, each naming its file, line, entity and field.
// Garbage input must never crash the loader.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/core/layers.h"
#include "platform/data/scene_file.h"
#include "tests/unit/test_support.h"

namespace {

using tytest::EngineTest;
using tytest::hasAll;
using tytest::Probe;
using tytest::Trace;

// The gap is deliberate test data: Sleepy follows Busy and so is 6, not 2. The registry's list in
// registerHolder repeats these numbers by hand, and the two must agree.
enum class Mood { Calm, Busy = 5, Sleepy };

// A record type for nested values. A field that the file leaves out of the braces has its default
// here, as in the list case that writes min alone for one item.
struct Span {
    float min = 0;
    float max = 0;
    int steps = 0;
};

// A behaviour with a field of every kind the loader knows.
class Holder : public ty::Behaviour {
public:
    int count = 0;
    float speed = 0;
    double precise = 0;
    uint8_t small = 0;
    bool flag = false;
    std::string text;
    ty::Vector2 size;
    ty::Vector3 offset;
    ty::Quaternion turn;
    ty::Color colour;
    Mood mood = Mood::Calm;
    // It starts with one item so that the cases can tell replacing from appending: "[]" must leave
    // it empty, and "[1, 2, 3]" must give three items, not four.
    std::vector<int> numbers{9};
    std::vector<std::string> words;
    // A fixed-size list, unlike the vectors around it: the file must give exactly three numbers,
    // and "(1, 2)" is one of the load errors below.
    std::array<float, 3> triple{};
    Span span;
    std::vector<Span> spans;
    ty::EntityRef target;
    ty::ComponentRef<Probe> probe;
    ty::ComponentRef<Holder> other;
    ty::TemplateRef item;
    ty::AssetRef mesh;
    ty::CallbackList onClick;
};

// SetUp calls this for every test, and the static flag makes the registration happen once in the
// process. A new member of Holder needs a line here as well, or a scene that names it fails with
// an unknown field.
void registerHolder() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ty::Registry::instance();
    r.addEnum<Mood>("Mood", {{"Calm", 0}, {"Busy", 5}, {"Sleepy", 6}});
    r.addStruct<Span>("Span").field("min", &Span::min).field("max", &Span::max).field("steps", &Span::steps);
    r.add<Holder>("Holder")
        .field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("precise", &Holder::precise)
        .field("small", &Holder::small)
        .field("flag", &Holder::flag)
        .field("text", &Holder::text)
        .field("size", &Holder::size)
        .field("offset", &Holder::offset)
        .field("turn", &Holder::turn)
        .field("colour", &Holder::colour)
        .field("mood", &Holder::mood)
        .field("numbers", &Holder::numbers)
        .field("words", &Holder::words)
        .field("triple", &Holder::triple)
        .field("span", &Holder::span)
        .field("spans", &Holder::spans)
        .field("target", &Holder::target)
        .field("probe", &Holder::probe)
        .field("other", &Holder::other)
        .field("item", &Holder::item)
        .field("mesh", &Holder::mesh)
        .field("onClick", &Holder::onClick);
}

class DataTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerHolder();
    }
    // Loads scene "Bad" and returns its error; fails the test if it loads.
    std::string loadError(const std::string& text) {
        // The expectations do not stop the function, so the message is returned even when one
        // fails. The scene name "Bad" is where the "Bad.scene:" prefix in the expected messages
        // comes from.
        std::string err;
        // The count is compared with the one before the load, not with zero, because a test may
        // already have entities in the world, and a refused load must leave them as they were.
        const size_t before = w().entityCount();
        EXPECT_FALSE(load(text, &err, "Bad")) << "loaded:\n" << text;
        EXPECT_EQ(w().entityCount(), before) << "a failed load left entities behind";
        return err;
    }
};

// ---- values -------------------------------------------------------------------------

struct ValueCase {
    const char* field;
    const char* text;
    std::function<void(const Holder&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ValueCase. Without it a failing case would be printed as raw bytes instead of its field and
// text.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.field << ": " << c.text; }

// One fixture serves the whole table: each row of the suite below becomes a test of its own, with
// a fresh SetUp.
class FieldValueTest : public DataTest, public ::testing::WithParamInterface<ValueCase> {};

// The row's field and text are pasted unchanged into the braces of E's Holder, so a value may hold
// line breaks and comments of its own. The entities around it are the targets for the reference
// rows; Other stands after E, so a reference to it can be settled only once the whole file has
// been read.
TEST_P(FieldValueTest, ReadsIntoTheField) {
    const ValueCase& c = GetParam();
    const std::string scene = std::string(R"(
# Forward and backward references: Other comes after E.
entity E {
  Holder { )") + c.field + ": " + c.text + R"( }
  entity Kid { Probe { label: "Kid" } }
}
entity Other { Probe { label: "Other" } }
entity "Main Camera" { Probe { label: "Camera" } }
)";
    // The template must be there before the load, because a reference to a missing template makes
    // the load fail; the row with template("Crate") depends on it.
    addTemplate("Crate", "entity Crate { }");
    std::string err;
    ASSERT_TRUE(load(scene, &err)) << err;
    Holder* h = probe<Holder>("/E");
    ASSERT_NE(h, nullptr);
    // The check runs while the scene is still in the world, so its lambda can look up entities and
    // compare the pointers with what the references give.
    c.check(*h);
}

// The lambdas in the table have no fixture object to call, so this free function does the typed
// lookup for them.
const Probe* probeAt(const char* path) { return EngineTest::probe<Probe>(path); }

INSTANTIATE_TEST_SUITE_P(
    Values, FieldValueTest,
    ::testing::Values(
        ValueCase{"count", "42", [](const Holder& h) { EXPECT_EQ(h.count, 42); }},
        ValueCase{"count", "-7", [](const Holder& h) { EXPECT_EQ(h.count, -7); }},
        ValueCase{"count", "+3", [](const Holder& h) { EXPECT_EQ(h.count, 3); }},
        ValueCase{"small", "200", [](const Holder& h) { EXPECT_EQ(h.small, 200); }},
        ValueCase{"speed", "2.5", [](const Holder& h) { EXPECT_FLOAT_EQ(h.speed, 2.5f); }},
        ValueCase{"speed", "3", [](const Holder& h) { EXPECT_FLOAT_EQ(h.speed, 3.0f); }},
        ValueCase{"speed", "-.5", [](const Holder& h) { EXPECT_FLOAT_EQ(h.speed, -0.5f); }},
        ValueCase{"speed", "-1.5e2", [](const Holder& h) { EXPECT_FLOAT_EQ(h.speed, -150.0f); }},
        ValueCase{"precise", "0.1", [](const Holder& h) { EXPECT_DOUBLE_EQ(h.precise, 0.1); }},
        ValueCase{"flag", "true", [](const Holder& h) { EXPECT_TRUE(h.flag); }},
        ValueCase{"flag", "false", [](const Holder& h) { EXPECT_FALSE(h.flag); }},
        ValueCase{"text", R"("plain words")", [](const Holder& h) { EXPECT_EQ(h.text, "plain words"); }},
        ValueCase{"text", R"("")", [](const Holder& h) { EXPECT_EQ(h.text, ""); }},
        ValueCase{"text", R"("say \"hi\" \\ a\nb\tc # not a comment")",
                  [](const Holder& h) { EXPECT_EQ(h.text, "say \"hi\" \\ a\nb\tc # not a comment"); }},
        ValueCase{"text", R"("\u0041\u00e9\u20ac")", [](const Holder& h) { EXPECT_EQ(h.text, "A\xC3\xA9\xE2\x82\xAC"); }},
        ValueCase{"text", "\"Co\xD0\xB8n\"", [](const Holder& h) { EXPECT_EQ(h.text, "Co\xD0\xB8n"); }},
        ValueCase{"size", "(1, 2)", [](const Holder& h) { EXPECT_EQ(h.size, ty::Vector2(1, 2)); }},
        ValueCase{"offset", "(1, -2, 3.5)", [](const Holder& h) { EXPECT_EQ(h.offset, ty::Vector3(1, -2, 3.5f)); }},
        ValueCase{"offset", "[1 2 3]", [](const Holder& h) { EXPECT_EQ(h.offset, ty::Vector3(1, 2, 3)); }},
        ValueCase{"turn", "(0, 90, 0)",
                  [](const Holder& h) { EXPECT_EQ(h.turn, ty::Quaternion::euler(0, 90, 0)); }},
        ValueCase{"colour", R"("#FF8000")",
                  [](const Holder& h) { EXPECT_EQ(h.colour, ty::Color(1, 128 / 255.0f, 0, 1)); }},
        ValueCase{"colour", R"("#00FF0080")",
                  [](const Holder& h) { EXPECT_EQ(h.colour, ty::Color(0, 1, 0, 128 / 255.0f)); }},
        ValueCase{"colour", "(0.1, 0.2, 0.3)",
                  [](const Holder& h) { EXPECT_EQ(h.colour, ty::Color(0.1f, 0.2f, 0.3f, 1)); }},
        ValueCase{"colour", "(0.1, 0.2, 0.3, 0.4)",
                  [](const Holder& h) { EXPECT_EQ(h.colour, ty::Color(0.1f, 0.2f, 0.3f, 0.4f)); }},
        ValueCase{"mood", "Busy", [](const Holder& h) { EXPECT_EQ(h.mood, Mood::Busy); }},
        ValueCase{"mood", R"("Sleepy")", [](const Holder& h) { EXPECT_EQ(h.mood, Mood::Sleepy); }},
        ValueCase{"numbers", "[1, 2, 3]", [](const Holder& h) { EXPECT_EQ(h.numbers, (std::vector<int>{1, 2, 3})); }},
        ValueCase{"numbers", "[]", [](const Holder& h) { EXPECT_TRUE(h.numbers.empty()); }},
        ValueCase{"numbers", "[\n 4 # four\n 5\n]", [](const Holder& h) { EXPECT_EQ(h.numbers, (std::vector<int>{4, 5})); }},
        ValueCase{"words", R"(["a", "b c", bare])",
                  [](const Holder& h) { EXPECT_EQ(h.words, (std::vector<std::string>{"a", "b c", "bare"})); }},
        ValueCase{"triple", "(1, 2, 3)", [](const Holder& h) { EXPECT_EQ(h.triple, (std::array<float, 3>{1, 2, 3})); }},
        ValueCase{"span", "{ min: 1, max: 2.5, steps: 4 }",
                  [](const Holder& h) {
                      EXPECT_FLOAT_EQ(h.span.min, 1);
                      EXPECT_FLOAT_EQ(h.span.max, 2.5f);
                      EXPECT_EQ(h.span.steps, 4);
                  }},
        ValueCase{"spans", "[{ min: 1 } { max: 2, steps: 3 }]",
                  [](const Holder& h) {
                      // This stops the lambda if the size is wrong, since the lines after it index
                      // the list. The two records have no comma between them, which must still
                      // give two items.
                      ASSERT_EQ(h.spans.size(), 2u);
                      EXPECT_FLOAT_EQ(h.spans[0].min, 1);
                      EXPECT_FLOAT_EQ(h.spans[1].max, 2);
                      EXPECT_EQ(h.spans[1].steps, 3);
                  }},
        ValueCase{"target", "@/Other", [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/Other")); }},
        ValueCase{"target", "@/E/Kid", [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/E/Kid")); }},
        ValueCase{"target", "@.", [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/E")); }},
        ValueCase{"target", "@./Kid", [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/E/Kid")); }},
        ValueCase{"target", R"(@"/Main Camera")",
                  [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/Main Camera")); }},
        ValueCase{"target", "@/Other:Probe",
                  [](const Holder& h) { EXPECT_EQ(h.target.get(), EngineTest::at("/Other")); }},
        ValueCase{"target", "none", [](const Holder& h) { EXPECT_FALSE(h.target); }},
        ValueCase{"probe", "@/Other:Probe", [](const Holder& h) { EXPECT_EQ(h.probe.get(), probeAt("/Other")); }},
        ValueCase{"probe", "@/E/Kid", [](const Holder& h) { EXPECT_EQ(h.probe.get(), probeAt("/E/Kid")); }},
        ValueCase{"probe", "@./Kid:Probe", [](const Holder& h) { EXPECT_EQ(h.probe.get(), probeAt("/E/Kid")); }},
        ValueCase{"other", "@.:Holder", [](const Holder& h) { EXPECT_EQ(h.other.get(), &h); }},
        ValueCase{"item", R"(template("Crate"))", [](const Holder& h) { EXPECT_EQ(h.item.name(), "Crate"); }},
        ValueCase{"item", "none", [](const Holder& h) { EXPECT_FALSE(h.item); }},
        ValueCase{"mesh", R"(asset("wheel"))", [](const Holder& h) { EXPECT_EQ(h.mesh.name, "wheel"); }},
        ValueCase{"onClick", "[]", [](const Holder& h) { EXPECT_TRUE(h.onClick.persistent.empty()); }},
        ValueCase{"onClick", "[call(@/Other:Probe, Fire)]", [](const Holder& h) {
                      // The size is asserted first because the next lines read entry 0. A call
                      // written without an argument must hold a null value, which is how it
                      // differs from a call with one.
                      ASSERT_EQ(h.onClick.persistent.size(), 1u);
                      EXPECT_EQ(h.onClick.persistent[0].target.get(), probeAt("/Other"));
                      EXPECT_EQ(h.onClick.persistent[0].method, "Fire");
                      EXPECT_TRUE(h.onClick.persistent[0].argument.isNull());
                  }}));

// Three forms of call are covered: no argument, a number, and a method name in quotes with a text
// argument. Probe counts or stores what it receives, so the effects can be read after invoke.
TEST_F(DataTest, CallbackListsCallTheirTargetsWithTheirArguments) {
    std::string err;
    ASSERT_TRUE(load(R"(
entity Button {
  Holder { onClick: [call(@/Other:Probe, Fire), call(@/Other:Probe, SetValue, 5),
                     call(@/Other:Probe, "SetLabel", "renamed")] }
}
entity Other { Probe { label: "Other" } }
)",
                     &err))
        << err;
    Holder* h = probe<Holder>("/Button");
    ASSERT_EQ(h->onClick.persistent.size(), 3u);
    // With a null pointer the question is only whether such a call exists: it matches although the
    // entry holds the argument 5. The second query passes a value, and then the argument is
    // compared as well.
    EXPECT_TRUE(h->onClick.calls("Probe", "SetValue", nullptr));
    ty::Value five = ty::Value::fromInt(5);
    EXPECT_TRUE(h->onClick.calls("Probe", "SetValue", &five));
    int runtime = 0;
    // A callback added in code sits beside the three from the file, and one invoke must run both
    // kinds. It captures a local by reference, so the list must not be invoked after this test
    // ends.
    h->onClick.add([&runtime] { ++runtime; });
    h->onClick.invoke();
    Probe* other = probe("/Other");
    EXPECT_EQ(other->fired, 1);
    EXPECT_EQ(other->value, 5);
    EXPECT_EQ(other->label, "renamed");
    EXPECT_EQ(runtime, 1);
    // A target that is gone is skipped.
    ty::destroy(&other->entity());
    // The frame lets the destruction take effect before the list is invoked again.
    frames(1);
    h->onClick.invoke();
    // The counter goes from 1 to 2, so invoke carried on past the three calls whose target is gone
    // and reached the one added in code. No error may be logged for them.
    EXPECT_EQ(runtime, 2);
    EXPECT_TRUE(loggedErrors().empty());
}

// The text mixes the forms that the format allows: properties on lines of their own or with
// commas, a trailing comma before the brace, and comments after a brace.
TEST_F(DataTest, EntityPropertiesAndComments) {
    std::string err;
    ASSERT_TRUE(load(R"(# a comment line
entity Root {   # trailing comment
  tag: "Player"
  layer: UI
  position: (1, 2, 3)
  rotation: (0, 90, 0)
  scale: 2
  entity Child {
    layer: 4
    scale: (1, 2, 3)
    active: false
  }
}
entity Second { active: true, tag: Untagged, }
)",
                     &err))
        << err;
    ty::Entity* root = at("/Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    // Root gives its layer by name and Child by number, so both ways of writing it are covered.
    // The name is looked up here instead of being written as a number.
    EXPECT_EQ(root->layer(), ty::layers::index("UI"));
    EXPECT_EQ(root->transform().localPosition(), ty::Vector3(1, 2, 3));
    EXPECT_EQ(root->transform().localRotation(), ty::Quaternion::euler(0, 90, 0));
    // A single number is spread over the three axes, so "scale: 2" gives (2, 2, 2). Child checks
    // the form with three numbers.
    EXPECT_EQ(root->transform().localScale(), ty::Vector3(2, 2, 2));
    ty::Entity* child = at("/Root/Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->layer(), 4);
    EXPECT_EQ(child->transform().localScale(), ty::Vector3(1, 2, 3));
    EXPECT_FALSE(child->activeSelf());
    EXPECT_TRUE(at("/Second")->activeSelf());
    // Child is in the world but not among the roots, so the count is two, not three.
    EXPECT_EQ(w().roots().size(), 2u);
}

TEST_F(DataTest, TheEnabledPseudoFieldSwitchesAComponentOffFromTheFile) {
    std::string err;
    ASSERT_TRUE(load(R"(entity A { Probe { label: "off", enabled: false } Probe { label: "on", enabled: true } })", &err))
        << err;
    // Both components have the same type on one entity. The indices below rely on getComponents
    // giving them in the order of the file: "off" is 0 and "on" is 1.
    auto ps = at("/A")->getComponents<Probe>();
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_FALSE(ps[0]->enabled());
    EXPECT_TRUE(ps[1]->enabled());
    // Switched off from the file means that the component was not enabled even briefly: its enable
    // count stays 0, instead of going to 1 and being undone.
    EXPECT_EQ(ps[0]->enables, 0);
    EXPECT_EQ(ps[1]->enables, 1);
    frames(1);
    EXPECT_EQ(ps[0]->updates, 0);
    EXPECT_EQ(ps[1]->updates, 1);
}

// The trace also fixes the order between entities: A is created and enabled before B is created.
TEST_F(DataTest, FieldsAreSetBeforeOnCreateRuns) {
    std::string err;
    ASSERT_TRUE(load(R"(entity A { Probe { label: "A" } } entity B { Probe { label: "B" } })", &err)) << err;
    // The labels in the trace come from the file: they were set before onCreate.
    EXPECT_EQ(Trace::lines(), (std::vector<std::string>{"A:create", "A:enable", "B:create", "B:enable"}));
}

// ---- templates --------------------------------------------------------------------

TEST_F(DataTest, ATemplatesReferencesPointIntoEachOfItsOwnInstances) {
    // The three references use the three forms that can point inside a template: a path from its
    // root, a path from the holder's own entity, and the entity itself.
    addTemplate("Truck", R"(
entity Truck {
  Holder { target: @/Truck/Cab, probe: @./Cab:Probe, other: @.:Holder }
  entity Cab { Probe { label: "Cab" } }
}
)");
    std::string err;
    ASSERT_TRUE(load(R"(entity Depot { Holder { item: template("Truck") } })", &err)) << err;
    ty::TemplateRef truck = probe<Holder>("/Depot")->item;
    ASSERT_TRUE(truck);
    // One copy goes under Depot and the other to the top level, so the path "/Truck/Cab" read as a
    // scene path would fit the second copy at best. Each must find the Cab among its own children.
    ty::Entity* one = ty::instantiate(truck, at("/Depot"));
    ty::Entity* two = ty::instantiate(truck);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    for (ty::Entity* t : {one, two}) {
        Holder* h = t->getComponent<Holder>();
        EXPECT_EQ(h->target.get(), t->findChild("Cab")) << t->path();
        EXPECT_EQ(h->probe.get(), t->findChild("Cab")->getComponent<Probe>()) << t->path();
        EXPECT_EQ(h->other.get(), h);
    }
}

// Getting the template must not try to load Loop again while Loop is being loaded, and making an
// instance must not make the one it refers to, or either would go on without end.
TEST_F(DataTest, ATemplateMayReferToItself) {
    addTemplate("Loop", R"(entity Loop { Holder { item: template("Loop") } })");
    std::string err;
    ty::TemplateRef loop = cat.templates().get("Loop", err);
    ASSERT_TRUE(loop) << err;
    ty::Entity* e = ty::instantiate(loop);
    ASSERT_NE(e, nullptr);
    // The item must come out as a reference with the template's name, ready to be used later; no
    // second Loop is made for it.
    EXPECT_EQ(e->getComponent<Holder>()->item.name(), "Loop");
}

TEST_F(DataTest, TemplateErrorsNameTheTemplateFileLineEntityAndField) {
    std::string err;
    // Taken before the first attempt, so the comparison at the end covers the three refused
    // templates together.
    const size_t before = w().entityCount();
    // A template must have exactly one root. The message gives the number found: 2 for this text,
    // and 0 for the one below that holds only a comment.
    EXPECT_FALSE(cat.templates().addFromText("Two", "entity A { }\nentity B { }\n", err));
    EXPECT_TRUE(hasAll(err, {"Two.template", "one root", "2"}));
    err.clear();
    EXPECT_FALSE(cat.templates().addFromText("Empty", "# nothing\n", err));
    EXPECT_TRUE(hasAll(err, {"Empty.template", "one root", "0"}));
    err.clear();
    // The misspelt field is on the third line of the text, hence "Crate.template:3". The path has
    // the template's own root at its head, although no scene holds it.
    EXPECT_FALSE(cat.templates().addFromText("Crate", "entity Crate {\n  entity Lid {\n    Probe { lable: 1 }\n  }\n}\n", err));
    EXPECT_TRUE(hasAll(err, {"Crate.template:3", "/Crate/Lid", "Probe.lable", "unknown field"}));
    EXPECT_EQ(w().entityCount(), before) << "checking a template leaves nothing behind";
    // A broken template is not kept.
    err.clear();
    // After the refusal the name must be unknown, so a later get reports an error and does not
    // hand out a half-read template.
    EXPECT_FALSE(cat.templates().get("Crate", err));
    EXPECT_TRUE(hasAll(err, {"Crate"}));
    // A scene that asks for a missing template says which and where.
    err = loadError("entity A {\n  Holder { item: template(\"Ghost\") }\n}\n");
    EXPECT_TRUE(hasAll(err, {"Bad.scene:2", "entity '/A'", "Holder.item", "Ghost"}));
}

// ---- the registry ------------------------------------------------------------------

class ReBase : public ty::Behaviour {
public:
    int baseValue = 0;
    void Poke() { ++baseValue; }
};
// Declares one field of its own and takes the other, with the method Poke, from its base, so the
// test can tell whether the link to the base class still works.
class ReDerived : public ReBase {
public:
    int own = 0;
};

// The risk is a derived class left pointing at base data that the second registration replaced.
// After it, the test uses the link in each way it can: a base field set from a file, a base method
// called by name, and the type check.
TEST_F(DataTest, RegisteringABaseClassAgainKeepsItsDerivedClassesWorking) {
    auto& r = ty::Registry::instance();
    auto registerBase = [&r] { r.add<ReBase>("ReBase").field("baseValue", &ReBase::baseValue).method("Poke", &ReBase::Poke); };
    registerBase();
    r.add<ReDerived>("ReDerived").base<ReBase>().field("own", &ReDerived::own);
    registerBase();  // as a second test file would
    std::string err;
    ASSERT_TRUE(load("entity A { ReDerived { baseValue: 3, own: 4 } }", &err)) << err;
    auto* d = at("/A")->getComponent<ReDerived>();
    ASSERT_NE(d, nullptr);
    // baseValue is registered on ReBase alone, so 3 can arrive only through the link to the base.
    // Poke then raises it to 4 through the same link.
    EXPECT_EQ(d->baseValue, 3);
    EXPECT_EQ(d->own, 4);
    EXPECT_TRUE(ty::invokeMethod(*d, "Poke", err)) << err;
    EXPECT_EQ(d->baseValue, 4);
    EXPECT_TRUE(d->classInfo()->isA("ReBase"));
}

// ---- the catalogue on disk -------------------------------------------------------------

class CatalogueDiskTest : public DataTest {
protected:
    // A new directory for each test, so files written by one cannot be read by another.
    std::filesystem::path dir;
    void SetUp() override {
        DataTest::SetUp();
        char tmpl[] = "/tmp/truckyard-data-XXXXXX";
        // mkdtemp writes the directory's real name over the X characters, so its argument must be
        // a writable array, not a pointer to a literal. The result is then copied into dir.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
    }
    void TearDown() override {
        // The base class is torn down first and the files are removed last. The error code form of
        // remove_all does not throw for a file system error, so a failed removal does not fail the
        // test.
        DataTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the next line runs. An existing file is overwritten, which the tests use to change a
    // template or the build order in the middle of a run.
    void write(const std::filesystem::path& rel, const std::string& text) {
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
};

TEST_F(CatalogueDiskTest, ScenesAndTemplatesComeFromTheAssetDirectory) {
    // Comments, the empty line and the spaces around a name must all drop out, leaving Hub and
    // Yard in this order. The order matters: it gives the scenes their numbers.
    write("build_order.txt", "# the order\nHub\n\n  Yard   # trailing\n");
    write("scenes/Hub.scene", "entity Hub { Holder { item: template(\"Crate\") } }\n");
    write("scenes/Yard.scene", "entity Yard { }\n");
    write("templates/Crate.template", "entity Crate { scale: 3 }\n");
    ty::data::SceneCatalogue disk(dir.string());
    std::string err;
    ASSERT_TRUE(disk.open(err)) << err;
    EXPECT_EQ(disk.buildOrder(), (std::vector<std::string>{"Hub", "Yard"}));
    // The world now reads its scenes through a local object, so it has to be pointed back at cat
    // before this test returns.
    w().setSceneSource(&disk);
    ty::data::useTemplateLibrary(&disk.templates());
    ASSERT_TRUE(w().loadSceneNow("Hub", &err)) << err;
    ty::Entity* c = ty::instantiate(probe<Holder>("/Hub")->item);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->transform().localScale(), ty::Vector3(3, 3, 3));
    // Scene 1 is the second name in the build order, Yard. Unlike loadSceneNow, this call only
    // asks for the change, so a frame has to run before the name is checked.
    ASSERT_TRUE(w().loadScene(1));
    frames(1);
    EXPECT_EQ(w().sceneName(), "Yard");
    // Two templates that refer to each other.
    write("templates/Ping.template", "entity Ping { Holder { item: template(\"Pong\") } }\n");
    write("templates/Pong.template", "entity Pong { Holder { item: template(\"Ping\") } }\n");
    // Ping asks for Pong and Pong for Ping, so loading must come to an end although each needs the
    // other to be known. Both files are written before the first is asked for.
    ty::TemplateRef ping = disk.templates().get("Ping", err);
    ASSERT_TRUE(ping) << err;
    // The inner call makes a Ping, and the item in its Holder then makes the Pong. That Pong must
    // in turn refer to Ping, which closes the circle.
    ty::Entity* pong = ty::instantiate(ty::instantiate(ping)->getComponent<Holder>()->item);
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->name(), "Pong");
    EXPECT_EQ(pong->getComponent<Holder>()->item.name(), "Ping");
    // The world is cleared while disk is still alive, and then gets the fixture's catalogue back,
    // since disk goes out of scope at the end of the test.
    w().clear();
    w().setSceneSource(&cat);
}

// A template that no scene holds any more is read again from its file when
// next asked for; one the running scene holds, or one added from text, stays.
TEST_F(CatalogueDiskTest, TemplatesNothingHoldsAreReadAgainAfterTheirScenesGo) {
    write("build_order.txt", "Hub\nYard\n");
    write("scenes/Hub.scene", "entity Hub { Holder { item: template(\"Crate\") } }\n");
    write("scenes/Yard.scene", "entity Yard { }\n");
    write("templates/Crate.template", "entity Crate { scale: 3 }\n");
    ty::data::SceneCatalogue disk(dir.string());
    std::string err;
    ASSERT_TRUE(disk.open(err)) << err;
    w().setSceneSource(&disk);
    ty::data::useTemplateLibrary(&disk.templates());
    // Note exists as text alone, with no file behind it, so it could not be read again if it were
    // dropped along with the unused templates.
    ASSERT_TRUE(disk.templates().addFromText("Note", "entity Note { scale: 2 }\n", err)) << err;
    // Each call makes a new Crate from the item of the Hub now in the world, so it shows the
    // template as that scene sees it. It gives 0 if no instance could be made, which matches none
    // of the expected sizes.
    auto crateScale = [&] {
        ty::Entity* c = ty::instantiate(probe<Holder>("/Hub")->item);
        return c ? c->transform().localScale().x : 0.0f;
    };
    ASSERT_TRUE(w().loadSceneNow("Hub", &err)) << err;
    EXPECT_EQ(crateScale(), 3);
    write("templates/Crate.template", "entity Crate { scale: 5 }\n");
    // Hub is loaded over Hub here. The old scene still holds the Crate while the new one asks for
    // it, so the copy in memory is used and the scale stays 3, although the file already says 5.
    ASSERT_TRUE(w().loadSceneNow("Hub", &err)) << err;
    EXPECT_EQ(crateScale(), 3) << "the scene that was running still held it";
    // Yard refers to no template, so once Hub has gone nothing holds the Crate. The frame after it
    // comes before Hub returns, and the next request then reads the file and gets 5.
    ASSERT_TRUE(w().loadSceneNow("Yard", &err)) << err;
    frames(1);
    ASSERT_TRUE(w().loadSceneNow("Hub", &err)) << err;
    EXPECT_EQ(crateScale(), 5) << "read again once nothing held it";
    ty::TemplateRef note = disk.templates().get("Note", err);
    ASSERT_TRUE(note) << err;
    // The scale of 2 shows that the template added from text came through the same scene changes
    // unaltered.
    EXPECT_EQ(ty::instantiate(note)->transform().localScale().x, 2);
    w().clear();
    w().setSceneSource(&cat);
}

TEST_F(CatalogueDiskTest, BuildOrderAndFileProblemsAreReported) {
    struct Case {
        const char* order;
        std::vector<const char*> parts;
    };
    const Case cases[] = {
        {"Hub\nYard\nHub\n", {"build_order.txt:3", "Hub", "twice"}},
        {"Hub\n../etc/passwd\n", {"build_order.txt:2", "not a scene name"}},
        {"Hub\nsub/Scene\n", {"build_order.txt:2", "not a scene name"}},
    };
    for (const Case& c : cases) {
        write("build_order.txt", c.order);
        // A new catalogue is opened for each row, so nothing is carried over from the order before
        // it.
        ty::data::SceneCatalogue disk(dir.string());
        std::string err;
        EXPECT_FALSE(disk.open(err)) << c.order;
        for (const char* p : c.parts) EXPECT_TRUE(hasAll(err, {p})) << c.order;
    }
    std::filesystem::remove(dir / "build_order.txt");
    ty::data::SceneCatalogue none(dir.string());
    std::string err;
    EXPECT_FALSE(none.open(err));
    EXPECT_TRUE(hasAll(err, {"build_order.txt"}));

    // Listed but missing on disk: refused, naming the scene.
    write("build_order.txt", "Hub\nMissing\n");
    write("scenes/Hub.scene", "entity Hub { }\n");
    ty::data::SceneCatalogue disk(dir.string());
    // Opening succeeds although Missing has no file: the build order is read now, and a scene's
    // own file is looked for when that scene is loaded.
    ASSERT_TRUE(disk.open(err)) << err;
    w().setSceneSource(&disk);
    ASSERT_TRUE(w().loadSceneNow("Hub"));
    err.clear();
    EXPECT_FALSE(w().loadSceneNow("Missing", &err));
    EXPECT_TRUE(hasAll(err, {"Missing"}));
    // The failed load must leave the running scene alone, so Hub can still be found.
    EXPECT_NE(at("/Hub"), nullptr);
    // Template names cannot leave the template directory.
    for (const char* bad : {"../scenes/Hub", "a/b", "", "..\\x"}) {
        // Cleared on each round, so that the check for a message below cannot pass on the text
        // left by the name before it.
        err.clear();
        EXPECT_FALSE(disk.templates().get(bad, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
    err.clear();
    // This name is well formed but has no file, so it gets the message for a missing template.
    EXPECT_FALSE(disk.templates().get("Nope", err));
    EXPECT_TRUE(hasAll(err, {"missing template 'Nope'"}));
    w().clear();
    w().setSceneSource(&cat);
}

// ---- errors -------------------------------------------------------------------------------

struct ErrorCase {
    const char* what;
    const char* scene;
    std::vector<const char*> parts;  // each must appear in the message
};

// Shows the short description when a case fails, instead of the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class LoadErrorTest : public DataTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LoadErrorTest, NamesFileLineEntityAndField) {
    const ErrorCase& c = GetParam();
    addTemplate("Crate", "entity Crate { }");
    std::string base = "entity Other { Probe { label: \"Other\" } }\n";
    // The shared entity goes after the row's text, not before it, so the line numbers in the
    // expected parts stay right. It also gives the rows a real "/Other:Probe" to refer to, so that
    // a row fails for its own fault and not for a missing target.
    std::string err = loadError(std::string(c.scene) + base);
    for (const char* p : c.parts) EXPECT_TRUE(hasAll(err, {p})) << c.what;
    // The running world keeps its scene; the log has the same message.
    auto logged = loggedErrors();
    // This has to stop the test when the log is empty, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(logged.empty());
    // Only the first part is looked for in the log, so each row's most telling part, usually the
    // file and line, is best put first.
    EXPECT_TRUE(hasAll(logged.back(), {c.parts.front()}));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LoadErrorTest,
    ::testing::Values(
        // Syntax.
        ErrorCase{"a stray sign", "entity A {\n  Probe {\n    label: =\n  }\n}\n", {"Bad.scene:3:", "unexpected '='"}},
        ErrorCase{"unclosed text", "entity A {\n  Probe { label: \"open\n  }\n}\n", {"Bad.scene:2:", "closing \""}},
        ErrorCase{"unknown escape", "entity A {\n\n  Probe { label: \"a\\qb\" }\n}\n", {"Bad.scene:3:", "escape"}},
        ErrorCase{"not an entity at the top", "\n\nthing A { }\n", {"Bad.scene:3:", "'entity'"}},
        ErrorCase{"unclosed entity", "entity A {\n  Probe\n", {"Bad.scene:", "entity 'A'", "'}'"}},
        ErrorCase{"missing colon in a component", "entity A {\n  Probe { label \"x\" }\n}\n",
                  {"Bad.scene:2:", "':'", "label"}},
        ErrorCase{"unknown form", "entity A {\n  Holder { item: thing(\"x\") }\n}\n", {"Bad.scene:2:", "thing"}},
        ErrorCase{"call without a target", "entity A {\n  Holder { onClick: [call(Fire)] }\n}\n",
                  {"Bad.scene:2:", "call(...)"}},
        ErrorCase{"a hexadecimal number", "entity A {\n  Holder { count: 0x10 }\n}\n", {"Bad.scene:2:", "decimal"}},
        ErrorCase{"a number too big", "entity A {\n  Holder { speed: 1e999 }\n}\n", {"Bad.scene:2:"}},
        ErrorCase{"a path without a start", "entity A {\n  Holder { target: @Other }\n}\n", {"Bad.scene:2:", "path"}},
        // Types, fields and properties.
        ErrorCase{"unknown component type", "entity A {\n  entity B {\n    NoSuchThing\n  }\n}\n",
                  {"Bad.scene:3:", "entity '/A/B'", "unknown component type 'NoSuchThing'"}},
        ErrorCase{"unknown field", "entity A {\n  Probe { lable: \"x\" }\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "field 'Probe.lable'", "unknown field 'lable'"}},
        ErrorCase{"field set twice", "entity A {\n  Probe {\n    label: \"a\"\n    label: \"b\"\n  }\n}\n",
                  {"Bad.scene:4:", "entity '/A'", "Probe.label", "twice"}},
        ErrorCase{"property set twice", "entity A {\n  position: (1, 2, 3)\n  position: (4, 5, 6)\n}\n",
                  {"Bad.scene:3:", "entity '/A'", "position", "twice"}},
        ErrorCase{"unknown entity property", "entity A {\n  colour: (1, 0, 0)\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "colour", "unknown entity property"}},
        ErrorCase{"unknown layer", "entity A {\n  layer: Lava\n}\n", {"Bad.scene:2:", "entity '/A'", "layer", "Lava"}},
        ErrorCase{"layer out of range", "entity A {\n  layer: 32\n}\n", {"Bad.scene:2:", "layer", "0 to 31"}},
        ErrorCase{"active not a boolean", "entity A {\n  active: yes\n}\n", {"Bad.scene:2:", "active", "true or false"}},
        // Kinds of value.
        ErrorCase{"text into a float", "entity A {\n  Holder { speed: \"fast\" }\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "field 'Holder.speed'", "expected a number", "fast"}},
        ErrorCase{"a fraction into an int", "entity A {\n  Holder { count: 1.5 }\n}\n",
                  {"Bad.scene:2:", "Holder.count", "whole number", "1.5"}},
        ErrorCase{"a number into a boolean", "entity A {\n  Holder { flag: 1 }\n}\n", {"Holder.flag", "true or false"}},
        ErrorCase{"two numbers into a vector", "entity A {\n  Holder { offset: (1, 2) }\n}\n",
                  {"Holder.offset", "3 numbers"}},
        // Numbers a float cannot hold: as for a float field, never infinity.
        ErrorCase{"a position past a float", "entity A {\n  position: (1e39, 0, 0)\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "position", "out of range for x"}},
        ErrorCase{"a rotation past a float", "entity A {\n  rotation: (0, -1e39, 0)\n}\n",
                  {"Bad.scene:2:", "rotation", "Euler angles"}},
        ErrorCase{"a scale past a float", "entity A {\n  scale: 1e39\n}\n", {"Bad.scene:2:", "scale", "out of range"}},
        ErrorCase{"a vector field past a float", "entity A {\n  Holder { offset: (0, 0, 4e38) }\n}\n",
                  {"Bad.scene:2:", "Holder.offset", "out of range for z"}},
        ErrorCase{"a word into a vector", "entity A {\n  Holder { offset: up }\n}\n", {"Holder.offset", "up"}},
        ErrorCase{"a bad colour", "entity A {\n  Holder { colour: \"#12345\" }\n}\n", {"Holder.colour", "#12345"}},
        ErrorCase{"unknown enum name", "entity A {\n  Holder { mood: Angry }\n}\n",
                  {"Bad.scene:2:", "Holder.mood", "'Angry' is not a value of Mood"}},
        ErrorCase{"a list into an enum", "entity A {\n  Holder { mood: [1] }\n}\n", {"Holder.mood", "Mood"}},
        ErrorCase{"a bad list item", "entity A {\n  Holder { numbers: [1, \"two\", 3] }\n}\n",
                  {"Holder.numbers", "item 1"}},
        ErrorCase{"a short fixed list", "entity A {\n  Holder { triple: (1, 2) }\n}\n", {"Holder.triple", "3"}},
        ErrorCase{"a number into a record", "entity A {\n  Holder { span: 3 }\n}\n", {"Holder.span", "record", "Span"}},
        ErrorCase{"unknown record field", "entity A {\n  Holder { span: { mn: 1 } }\n}\n",
                  {"Holder.span", "unknown field 'mn' of Span"}},
        ErrorCase{"a record field set twice", "entity A {\n  Holder { span: {\n    min: 1\n    min: 2 } }\n}\n",
                  {"Bad.scene:4:", "'min'", "twice"}},
        ErrorCase{"a bad record field value", "entity A {\n  Holder { spans: [{ steps: 0.5 }] }\n}\n",
                  {"Holder.spans", "item 0", "steps", "whole number"}},
        // References.
        ErrorCase{"dangling reference", "entity A {\n  Holder { target: @/No/Such }\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "Holder.target", "@/No/Such"}},
        ErrorCase{"dangling relative reference", "entity A {\n  Holder { target: @./Nobody }\n}\n",
                  {"Bad.scene:2:", "Holder.target", "@./Nobody"}},
        ErrorCase{"unknown component in a reference", "entity A {\n  Holder { probe: @/Other:Nope }\n}\n",
                  {"Bad.scene:2:", "Holder.probe", "unknown component type 'Nope'"}},
        ErrorCase{"component missing from the entity", "entity A {\n  Holder { probe: @/A }\n}\n",
                  {"Bad.scene:2:", "Holder.probe", "'/A' has no Probe"}},
        ErrorCase{"component of the wrong type", "entity A {\n  Holder { other: @/Other:Probe }\n}\n",
                  {"Bad.scene:2:", "Holder.other", "not a Holder"}},
        ErrorCase{"text into a reference", "entity A {\n  Holder { target: \"/Other\" }\n}\n",
                  {"Holder.target", "reference"}},
        ErrorCase{"missing template", "entity A {\n  Holder { item: template(\"Ghost\") }\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "Holder.item", "missing template 'Ghost'"}},
        ErrorCase{"a number into a template", "entity A {\n  Holder { item: 3 }\n}\n", {"Holder.item", "template"}},
        // Callback lists.
        ErrorCase{"callback to an unknown method", "entity A {\n  Holder { onClick: [call(@/Other:Probe, Nope)] }\n}\n",
                  {"Bad.scene:2:", "entity '/A'", "Holder.onClick", "callback 0", "no method 'Nope'"}},
        ErrorCase{"callback missing its argument",
                  "entity A {\n  Holder { onClick: [call(@/Other:Probe, Fire) call(@/Other:Probe, SetValue)] }\n}\n",
                  {"Holder.onClick", "callback 1", "SetValue", "needs an argument"}},
        ErrorCase{"callback with an extra argument", "entity A {\n  Holder { onClick: [call(@/Other:Probe, Fire, 3)] }\n}\n",
                  {"Holder.onClick", "Fire", "takes no argument"}},
        ErrorCase{"callback to an entity", "entity A {\n  Holder { onClick: [call(@/Other, Fire)] }\n}\n",
                  {"Holder.onClick", "component"}},
        ErrorCase{"callback to nobody", "entity A {\n  Holder { onClick: [call(@/Gone:Probe, Fire)] }\n}\n",
                  {"Holder.onClick", "@/Gone"}},
        ErrorCase{"callbacks not in a list", "entity A {\n  Holder { onClick: call(@/Other:Probe, Fire) }\n}\n",
                  {"Holder.onClick", "list"}}));

// Four lines hold four separate faults, and the message must name them together. Loading therefore
// goes on after a bad component, field or property to gather the rest, although the scene as a
// whole is refused.
TEST_F(DataTest, EveryProblemInAFileIsReportedNotJustTheFirst) {
    std::string err = loadError(R"(entity A {
  Nope
  Probe { lable: 1 }
  Holder { count: "x", speed: 1 }
  entity B { layer: Lava }
}
)");
    EXPECT_TRUE(hasAll(err, {"Bad.scene:2:", "Nope", "Bad.scene:3:", "lable", "Bad.scene:4:", "Holder.count",
                             "Bad.scene:5:", "Lava"}));
}

// The kind and the JSON are checked separately because the JSON loses the kind: the word Busy, a
// path and a template name all come out as plain quoted text.
TEST_F(DataTest, ParseValueReadsOneValueAsWrittenInAFile) {
    struct Case {
        const char* text;
        ty::Value::Kind kind;
        const char* json;
    };
    // Each row gives the text, the kind it must have and its JSON. Spaces and a comment around the
    // value are allowed, as the last row shows.
    const Case ok[] = {
        {"12", ty::Value::Kind::Number, "12"},
        {"-0.25", ty::Value::Kind::Number, "-0.25"},
        {"\"a\\nb\"", ty::Value::Kind::String, "\"a\\nb\""},
        {"true", ty::Value::Kind::Bool, "true"},
        {"none", ty::Value::Kind::Null, "null"},
        {"Busy", ty::Value::Kind::Word, "\"Busy\""},
        {"(1, 2, 3)", ty::Value::Kind::List, "[1,2,3]"},
        {"[[1] [2 3]]", ty::Value::Kind::List, "[[1],[2,3]]"},
        {"{ a: 1, b: \"x\" }", ty::Value::Kind::Record, "{\"a\":1,\"b\":\"x\"}"},
        {"@/A/B:Probe", ty::Value::Kind::Path, "\"/A/B:Probe\""},
        {"@./Kid", ty::Value::Kind::Path, "\"./Kid\""},
        {"template(\"Crate\")", ty::Value::Kind::Template, "\"Crate\""},
        {"asset(\"wheel\")", ty::Value::Kind::Asset, "\"wheel\""},
        {"  7  # a comment", ty::Value::Kind::Number, "7"},
    };
    for (const Case& c : ok) {
        ty::Value v;
        std::string err;
        ASSERT_TRUE(ty::data::parseValue(c.text, v, err)) << c.text << ": " << err;
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(v.toJson(), c.json) << c.text;
    }
    ty::Value v;
    std::string err;
    ASSERT_TRUE(ty::data::parseValue("1.0", v, err));
    // Written with a decimal point, 1.0 is not counted as integral although its value is whole;
    // the spelling decides, not the number.
    EXPECT_FALSE(v.integral);
    ASSERT_TRUE(ty::data::parseValue("@/A/B:Probe", v, err));
    // A path is kept in two pieces, with the component type apart from the text. The JSON form in
    // the table above joins them again as "/A/B:Probe".
    EXPECT_EQ(v.text, "/A/B");
    EXPECT_EQ(v.componentType, "Probe");
    ASSERT_TRUE(ty::data::parseValue("call(@/A:Probe, SetValue, 3)", v, err));
    // A call is read as a record with named fields, which is why the table of kinds has no entry
    // for calls. The kind is asserted before the fields are read.
    ASSERT_EQ(v.kind, ty::Value::Kind::Record);
    EXPECT_EQ(v.field("method")->text, "SetValue");
    EXPECT_EQ(v.field("argument")->number, 3);

    // These fail for different reasons: "1 2" has something left over after a complete value,
    // "template(1)" has the wrong kind of argument, and "call(@/A:P)" has no method name. Each
    // must leave a message of its own, so err is cleared on every round.
    for (const char* bad : {"", "1 2", "(1, 2", "\"open", "@", "{ a 1 }", "template(1)", "=", "-", "call(@/A:P)"}) {
        err.clear();
        EXPECT_FALSE(ty::data::parseValue(bad, v, err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

// ---- garbage in ---------------------------------------------------------------------------

constexpr const char* kRichScene = R"(# Everything at once.
entity "Main Camera" { tag: "MainCamera" position: (0, 10, -10) rotation: (30, 0, 0) }
entity Canvas {
  layer: UI
  entity Panel {
    active: false
    Holder {
      count: 3, speed: 1.5, flag: true, text: "Hi \"there\"\n", size: (1, 2)
      offset: (1, 2, 3), turn: (0, 45, 0), colour: "#FFCC00", mood: Busy
      numbers: [1, 2, 3], words: ["a", "b"], triple: (1, 2, 3)
      span: { min: 1, max: 2, steps: 3 }, spans: [{ min: 0 }, { max: 9 }]
      target: @/Canvas, probe: @/Canvas/Panel/Button:Probe, other: @.:Holder
      item: template("Crate"), mesh: asset("wheel")
      onClick: [call(@/Canvas/Panel/Button:Probe, SetValue, 4), call(@./Button:Probe, Fire)]
    }
    entity Button { Probe { label: "Button", value: -1 } }
  }
}
)";

// The truncation and damage tests below start from this scene. If it stopped loading whole, they
// would still pass while testing little beyond the first fault, so this test keeps it good.
TEST_F(DataTest, TheRichSceneLoads) {
    addTemplate("Crate", "entity Crate { scale: 2 }");
    std::string err;
    ASSERT_TRUE(load(kRichScene, &err)) << err;
    Holder* h = probe<Holder>("/Canvas/Panel");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->onClick.persistent.size(), 2u);
    EXPECT_EQ(h->probe.get(), probe("/Canvas/Panel/Button"));
}

TEST_F(DataTest, EveryTruncationOfAGoodFileLoadsOrFailsCleanly) {
    addTemplate("Crate", "entity Crate { scale: 2 }");
    const std::string full = kRichScene;
    // The cut moves one byte at a time, from the empty text to one byte short of the whole, so it
    // falls inside names, escapes, numbers and references alike. Some cuts still load, for example
    // one inside the opening comment, so success is allowed and only a failure without a message
    // is an error.
    for (size_t n = 0; n < full.size(); ++n) {
        std::string err;
        // The same name is used on each round, so the new text takes the place of the one before.
        cat.addScene("Cut", full.substr(0, n));
        bool ok = w().loadSceneNow("Cut", &err);
        if (!ok) {
            ASSERT_FALSE(err.empty()) << "cut at " << n;
        }
        // Takes the messages of this round out of the log, so that they do not pile up over
        // hundreds of cuts.
        ty::log::take();
    }
}

TEST_F(DataTest, GarbledFilesFailCleanly) {
    addTemplate("Crate", "entity Crate { scale: 2 }");
    // The first text is given its length, 19, because it holds a zero byte at which a plain C
    // string would end. In the second the literal is split after BF, since the "e" of "entity"
    // would otherwise be read as another hexadecimal digit.
    std::vector<std::string> inputs = {
        std::string("entity A {\0 Probe }", 19),
        "\xEF\xBB\xBF" "entity A { }",
        "entity \xFF\xFE { Probe }",
        "}}}}",
        "{{{{",
        "entity",
        "entity A",
        "entity A {",
        "entity A { Probe { label: ",
        "entity A { Probe { label: \"\\u12",
        "entity A { Holder { target: @",
        "entity A { Holder { target: @/A: } }",
        "entity A { Holder { numbers: [[[[ } }",
        "entity A { Holder { onClick: [call(@/A:Holder, )] } }",
        "entity A { Holder { item: template() } }",
        "entity A { Holder { item: template(\"\") } }",
        "entity A { Holder { item: template(\"../../etc\") } }",
        "entity A { Holder { span: { min: { max: [ } } } }",
        "entity A { Holder { count: 99999999999999999999999 } }",
        "entity A { Holder { count: -1e308 } }",
        "entity A { position: (1e39, 0, 0) }",
        "entity A { scale: nan }",
        std::string(100, '(') ,
        std::string(5000, '['),
    };
    std::string deep;
    // Two hundred entities opened inside one another and not closed. This tests the depth of
    // entities, as the text below does for values.
    for (int i = 0; i < 200; ++i) deep += "entity E" + std::to_string(i) + " {\n";
    inputs.push_back(deep);
    // These brackets balance, so the depth is the only thing unusual about the syntax. A reader
    // that calls itself for each level without a limit could run out of stack here.
    std::string deepValue = "entity A { Holder { numbers: " + std::string(3000, '[') + std::string(3000, ']') + " } }";
    inputs.push_back(deepValue);
    // And random damage to a good file: bytes flipped, dropped and doubled.
    std::mt19937 rng(1234);
    const std::string good = kRichScene;
    // The generator has a fixed seed and is used without the library's distributions, whose
    // results may differ between libraries, so a failing input number means the same text again on
    // the next run. Each copy gets one to four edits.
    for (int i = 0; i < 300; ++i) {
        std::string s = good;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits && !s.empty(); ++k) {
            // The loop stops when the text is empty, since the remainder by a size of zero would
            // be undefined. This keeps the position inside the text.
            size_t at = rng() % s.size();
            switch (rng() % 3) {
                case 0: s[at] = static_cast<char>(rng() % 256); break;
                // Between 1 and 8 bytes go, fewer when the end of the text is nearer. The case
                // below copies such a piece first and puts it in front of itself, so the piece
                // appears twice.
                case 1: s.erase(at, 1 + rng() % 8); break;
                case 2: s.insert(at, s.substr(at, 1 + rng() % 8)); break;
            }
        }
        inputs.push_back(s);
    }
    // The number in a failure message tells where the input came from: 0 to 23 are the texts
    // listed above, 24 the nested entities, 25 the nested brackets and 26 to 325 the damaged
    // copies.
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string err;
        cat.addScene("Garbled", inputs[i]);
        bool ok = w().loadSceneNow("Garbled", &err);
        if (!ok) {
            EXPECT_FALSE(err.empty()) << "input " << i;
        }
        ty::log::take();
        // Templates from garbage, too.
        std::string terr;
        // The result is left unchecked, because some of these texts make a good template. What
        // counts is that the call returns.
        cat.templates().addFromText("G", inputs[i], terr);
    }
    w().clear();
    // Clearing must leave nothing behind, whatever mix of loaded scenes, refused scenes and
    // template checks came before it.
    EXPECT_EQ(w().entityCount(), 0u);
}

}  // namespace
