// Materials: as records, by name, from the library files; and the queue rules.
#include <gtest/gtest.h>

#include "platform/render/library.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;

// Checks how a material gets from text to its fields and which queue it draws in. parse turns the
// text into a Value and then lets the codec fill the Material, so a failure can come from either
// step. Other tests reach materials through a scene or a library text, which adds entries that
// findMaterial then looks up by name. The render types are registered before each test, since the
// scenes name MeshRenderer as text.
class RenderMaterialTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
    // The result of fromHex is not looked at, so the text has to be a valid colour.
    static Color hex(const char* h) {
        Color c;
        Color::fromHex(h, c);
        return c;
    }
    bool parse(const std::string& text, Material& out, std::string& err) {
        Value v;
        if (!data::parseValue(text, v, err)) return false;
        RuntimeContext ctx;
        return Codec<Material>::fromValue(v, out, ctx, err);
    }
};

TEST_F(RenderMaterialTest, DataWritesARecordANameOrAColour) {
    // Without a renderQueue the queue is 2000, or 3000 when transparent. A base is taken first and
    // the record's other fields are laid over it: Shadow keeps its colour and transparency and so
    // its queue of 3000, and Road keeps its colour while 3002 replaces its queue. Shading names
    // are read as Lit or lit.
    struct Case {
        const char* text;
        Color color;
        Shading shading;
        bool transparent;
        int queue;
    } cases[] = {
        {R"({ color: "#FF3B30" })", hex("#FF3B30"), Shading::Lit, false, 2000},
        {R"({ color: (0, 1, 0), shading: Flat })", {0, 1, 0, 1}, Shading::Flat, false, 2000},
        {R"({ color: "#FFFFFF80", transparent: true })", hex("#FFFFFF80"), Shading::Lit, true, 3000},
        {R"(asset("Road"))", hex("#50505C"), Shading::Lit, false, 2000},
        {R"("Yellow")", hex("#FFCC00"), Shading::Lit, false, 2000},
        {R"("#2F80ED")", hex("#2F80ED"), Shading::Lit, false, 2000},
        {R"({ base: "Road", renderQueue: 3002 })", hex("#50505C"), Shading::Lit, false, 3002},
        {R"({ base: "Shadow", shading: lit })", hex("#0000004D"), Shading::Lit, true, 3000},
    };
    for (const Case& c : cases) {
        Material m;
        std::string err;
        ASSERT_TRUE(parse(c.text, m, err)) << c.text << ": " << err;
        EXPECT_EQ(m.color, c.color) << c.text;
        EXPECT_EQ(m.shading, c.shading) << c.text;
        EXPECT_EQ(m.transparent, c.transparent) << c.text;
        EXPECT_EQ(m.queue(), c.queue) << c.text;
    }
}

TEST_F(RenderMaterialTest, MistakesAreNamed) {
    // The unknown name is reported with "base:" in front when it came from that field. A text that
    // starts with # is read as a colour, so a bad one is not called an unknown material. 42 is a
    // sound value but neither record, name nor colour.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {R"(asset("Plaid"))", "unknown material 'Plaid'"},
        {R"({ base: "Plaid" })", "base: unknown material 'Plaid'"},
        {R"({ colour: "#FF0000" })", "unknown field 'colour' of Material"},
        {R"({ shading: Shiny })", "'Shiny' is not a value of Shading"},
        {R"("#GG0000")", "expected a colour"},
        {"42", "expected a material"},
    };
    for (const Case& c : cases) {
        Material m;
        std::string err;
        EXPECT_FALSE(parse(c.text, m, err)) << c.text;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.text << " -> " << err;
    }
}

TEST_F(RenderMaterialTest, QueuesAboveTwoThousandFiveHundredDrawWithTheTransparentPass) {
    // A renderQueue of -1 leaves the choice to the transparent flag, and the other numbers here
    // win over it. The pass is decided separately: either the flag or a queue above 2500 is
    // enough, so a transparent material at 1000 keeps that queue and still draws late.
    struct Case {
        bool transparent;
        int renderQueue;
        int queue;
        bool late;
    } cases[] = {{false, -1, 2000, false}, {true, -1, 3000, true}, {false, 2450, 2450, false},
                 {false, 3002, 3002, true}, {true, 1000, 1000, true}};
    for (const Case& c : cases) {
        Material m;
        m.transparent = c.transparent;
        m.renderQueue = c.renderQueue;
        EXPECT_EQ(m.queue(), c.queue);
        EXPECT_EQ(m.inTransparentPass(), c.late) << c.renderQueue;
    }
}

TEST_F(RenderMaterialTest, EachRendererOwnsItsMaterial) {
    ASSERT_TRUE(load("entity A { MeshRenderer { material: asset(\"Red\") } }\n"
                     "entity B { MeshRenderer { material: asset(\"Red\") } }"));
    auto* a = at("/A")->getComponent<MeshRenderer>();
    auto* b = at("/B")->getComponent<MeshRenderer>();
    // Both renderers name the same library entry. B is read after A has been changed, so a shared
    // material would show here.
    a->material.renderQueue = 3002;
    a->material.color = Color::blue();
    EXPECT_EQ(b->material.queue(), 2000);
    EXPECT_EQ(b->material.color, hex("#FF3B30"));
    EXPECT_EQ(b->material.name, "Red");
    Value v;
    std::string err;
    // Reading the field back gives a record that holds the queue set from code, not just the
    // library name the scene was written with.
    ASSERT_TRUE(getField(*a, "material", v, err)) << err;
    ASSERT_NE(v.field("renderQueue"), nullptr);
    EXPECT_EQ(v.field("renderQueue")->number, 3002);
}

TEST_F(RenderMaterialTest, LibraryFilesAddNamedMaterialsAndSayWhereTheyAreWrong) {
    std::vector<std::string> errors;
    // An entry may sit on one line with commas or be spread over several without them, and a name
    // with a space needs quotes. A # inside quotes belongs to a colour, outside them it starts a
    // comment. The last entry has no closing brace.
    const char* text =
        "# the runner's road\n"
        "material RunnerRoad { color: \"#3A3A48\", shading: Flat }\n"
        "material \"Board Face\" {\n"
        "  color: \"#FFFFFF\"   # boards are white\n"
        "  renderQueue: 2100\n"
        "}\n"
        "material Broken { color: 12 }\n"
        "texture Nope { }\n"
        "material Unclosed { color: \"#FFFFFF\", shading: Lit\n";
    // False says that something was wrong, not that nothing was loaded: the two good entries can
    // be found, and reading goes on after the broken ones.
    EXPECT_FALSE(render::loadLibraryText(text, "materials.txt", errors));
    Material m;
    ASSERT_TRUE(render::findMaterial("RunnerRoad", m));
    EXPECT_EQ(m.shading, Shading::Flat);
    ASSERT_TRUE(render::findMaterial("Board Face", m));
    EXPECT_EQ(m.renderQueue, 2100);
    // One error for each bad entry, in the order of the text and with the line the entry starts
    // on.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"materials.txt:7", "material 'Broken'", "color"})) << errors[0];
    EXPECT_TRUE(tytest::hasAll(errors[1], {"materials.txt:8", "expected 'material NAME"})) << errors[1];
    EXPECT_TRUE(tytest::hasAll(errors[2], {"materials.txt:9", "'Unclosed'", "never closed"})) << errors[2];
    // A refused entry is not added, not even with default fields.
    EXPECT_FALSE(render::findMaterial("Broken", m));
}

TEST_F(RenderMaterialTest, AnUnknownMaterialStopsTheSceneWithItsPlace) {
    std::string err;
    // The material is on the second line of the scene, and the error has to name that line, not
    // the one where the entity begins.
    EXPECT_FALSE(load("entity Truck {\n  MeshRenderer { material: asset(\"Chrome\") }\n}", &err, "Garage"));
    EXPECT_TRUE(tytest::hasAll(err, {"Garage.scene:2", "/Truck", "MeshRenderer.material", "unknown material 'Chrome'"})) << err;
}

}  // namespace
