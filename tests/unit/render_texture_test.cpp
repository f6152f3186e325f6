// Surface textures drawn in code: that they tile without a seam, come out the
// same every time, keep the ground's colour, run a road along its v, and that
// a scene naming one that does not exist still loads, says where, and draws
// its plain colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture_gen.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;
using render::Image;

int channel(const Image& img, int x, int y, int c) {
    return img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
}

// How much the image steps between neighbouring lines of pixels, at each
// line (`across` true: between column x and x + 1, the last against the
// first; else between rows). Three lines on each side are averaged, and
// each pixel with its neighbours along the line (17 of them), so that a
// pixel's own grain counts for little and a step in the broad noise (a seam)
// for a lot.
std::vector<double> stepsBetweenLines(const Image& img, bool across) {
    const int lines = across ? img.width : img.height;
    const int along = across ? img.height : img.width;
    auto pixel = [&](int line, int pos, int c) {
        line = ((line % lines) + lines) % lines;
        pos = ((pos % along) + along) % along;
        return across ? channel(img, line, pos, c) : channel(img, pos, line, c);
    };
    auto side = [&](int first, int pos, int c) {
        int sum = 0;
        for (int l = first; l < first + 3; ++l)
            for (int k = -8; k <= 8; ++k) sum += pixel(l, pos + k, c);
        return sum / 51.0;
    };
    std::vector<double> steps;
    for (int l = 0; l < lines; ++l) {
        double total = 0;
        for (int p = 0; p < along; ++p)
            for (int c = 0; c < 4; ++c) total += std::abs(side(l - 2, p, c) - side(l + 1, p, c));
        steps.push_back(total / along);
    }
    return steps;
}

TEST(RenderTextureTest, EveryTextureTilesWithoutASeamAndIsTheSameEachTime) {
    size_t bytes = 0;
    for (const std::string& name : render::surfaceTextureNames()) {
        SCOPED_TRACE(name);
        Image a = render::makeSurfaceTexture(name);
        ASSERT_FALSE(a.empty());
        // Powers of two (mipmaps all the way down on any GLES 3.0 device), small.
        EXPECT_EQ(a.width & (a.width - 1), 0);
        EXPECT_EQ(a.height & (a.height - 1), 0);
        EXPECT_LE(std::max(a.width, a.height), 256);
        bytes += a.rgba.size();
        EXPECT_EQ(render::makeSurfaceTexture(name).rgba, a.rgba) << "made twice, it differs";

        for (bool across : {true, false}) {
            std::vector<double> steps = stepsBetweenLines(a, across);
            double seam = steps.back();  // the last line against the first
            steps.pop_back();
            for (int k = 0; k < 3; ++k) steps.pop_back();  // lines whose sides reach over the seam
            std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() / 2), steps.end());
            double typical = steps[steps.size() / 2];
            EXPECT_LE(seam, 1.5 * typical) << (across ? "right edge against left" : "bottom edge against top") << ": a step of "
                                                << seam << " where neighbours step " << typical;
        }
    }
    EXPECT_LE(bytes, 600u * 1024u) << "the textures together";
}

TEST(RenderTextureTest, GroundKeepsItsSceneColourOnAverage) {
    // Where the tint is taken in full (no paint), the factors on the colour
    // average about 1: textured ground is as light as its colour says.
    for (const std::string& name : render::surfaceTextureNames()) {
        Image img = render::makeSurfaceTexture(name);
        double sum[3] = {0, 0, 0};
        int count = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                if (channel(img, x, y, 3) != 255) continue;
                for (int c = 0; c < 3; ++c) sum[c] += channel(img, x, y, c) * 2 / 255.0;
                ++count;
            }
        ASSERT_GT(count, img.width * img.height / 2) << name << ": most of it should be ground, not paint";
        for (double s : sum) {
            EXPECT_GT(s / count, 0.9) << name;
            EXPECT_LT(s / count, 1.1) << name;
        }
    }
}

TEST(RenderTextureTest, RoadLinesRunAlongV) {
    Image road = render::makeSurfaceTexture("road");
    // The share of a column's pixels that are mostly paint.
    auto painted = [&](float u) {
        int x = static_cast<int>(u * static_cast<float>(road.width));
        int n = 0;
        for (int y = 0; y < road.height; ++y) n += channel(road, x, y, 3) < 128;
        return static_cast<double>(n) / road.height;
    };
    EXPECT_GT(painted(0.055f), 0.95) << "an edge line, all along";
    EXPECT_GT(painted(0.945f), 0.95) << "the other edge line";
    EXPECT_NEAR(painted(0.5f), 0.5, 0.08) << "the centre line: one dash and one gap a tile";
    EXPECT_EQ(painted(0.25f), 0.0) << "a lane";
    // The dash sits mid-tile, so the tile's first and last rows are in the gap.
    int mid = road.width / 2;
    EXPECT_EQ(channel(road, mid, 0, 3), 255);
    EXPECT_EQ(channel(road, mid, road.height - 1, 3), 255);
    EXPECT_LT(channel(road, mid, road.height / 2, 3), 128);
    EXPECT_TRUE(render::makeSurfaceTexture("Grass").empty()) << "names are exact";
}

class RenderTextureSceneTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
    const Material& material(const std::string& path) {
        Entity* e = world().find(path);
        EXPECT_NE(e, nullptr) << path;
        static Material none;
        auto* r = e ? e->getComponent<MeshRenderer>() : nullptr;
        return r ? r->material : none;
    }
};

TEST_F(RenderTextureSceneTest, ScenesNameATextureItsScaleAndItsSpace) {
    ASSERT_TRUE(load(R"(
entity Meadow { MeshRenderer { material: { color: "#7BD389", texture: "grass", textureScale: (0.25, 0.5), textureSpace: World } } }
entity Road { MeshRenderer { material: { color: "#5C6470", texture: "road", textureScale: (1, 4) } } }
)"));
    const Material& meadow = material("/Meadow");
    EXPECT_EQ(meadow.texture, "grass");
    EXPECT_EQ(meadow.textureScale, (Vector2{0.25f, 0.5f}));
    EXPECT_EQ(meadow.textureSpace, TextureSpace::World);
    const Material& road = material("/Road");
    EXPECT_EQ(road.texture, "road");
    EXPECT_EQ(road.textureSpace, TextureSpace::Mesh) << "the mesh's UVs unless told";
}

TEST_F(RenderTextureSceneTest, AMisspeltTextureSaysWhereAndKeepsThePlainColour) {
    loggedErrors();
    std::string error;
    ASSERT_TRUE(load("# the meadow\n"
                     "entity Meadow {\n"
                     "  MeshRenderer { material: { color: \"#7BD389\",\n"
                     "    texture: \"grss\" } }\n"
                     "}\n",
                     &error, "Misspelt"))
        << "a wrong texture is no reason to refuse the level: " << error;
    const Material& m = material("/Meadow");
    EXPECT_EQ(m.texture, "") << "drawn in its plain colour";
    Color green;
    Color::fromHex("#7BD389", green);
    EXPECT_EQ(m.color, green);
    std::vector<std::string> errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"Misspelt", ":4:", "unknown texture 'grss'", "grass, tarmac"}))
        << "the file, the line of the name, the name, and the names there are";
}

TEST_F(RenderTextureSceneTest, ATemplateBuiltManyTimesSaysSoOnce) {
    loggedErrors();
    addTemplate("BadTile", "entity BadTile { MeshRenderer { material: { texture: \"tarmack\" } } }");
    std::string err;
    ASSERT_TRUE(load("entity A { template: template(\"BadTile\") }\n"
                     "entity B { template: template(\"BadTile\") }\n"
                     "entity C { template: template(\"BadTile\") }\n",
                     &err, "ManyTiles"))
        << err;
    std::vector<std::string> errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"BadTile", "unknown texture 'tarmack'"}));
    EXPECT_EQ(material("/C").texture, "");
}

}  // namespace
