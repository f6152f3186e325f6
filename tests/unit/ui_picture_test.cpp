// Pictures on buttons: every picture draws at any size in its own shape
// and in several colours; a name that draws nothing is named by the layout
// check, and its button still works.
#include <algorithm>
#include <set>
#include <string>

#include "platform/render/picture.h"
#include "ui_support.h"

namespace {

using tytest::Trace;
namespace render = ty::render;

// The colours an image shows where it is opaque, to the nearest 1/8.
std::set<int> opaqueColours(const render::Image& img) {
    std::set<int> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            ty::Color c = img.pixel(x, y);
            // Pixels on soft edges are blends, which would count as extra colours, so only
            // practically solid ones are kept.
            if (c.a < 0.99f) continue;
            // Each channel is cut to a step from 0 to 7 and the three are packed as base-8 digits,
            // so pure red gives 7 * 64 = 448. The factor is 7.99 because 8 would turn a full
            // channel into 8 and spill into its neighbour's digit.
            out.insert(static_cast<int>(c.r * 7.99f) * 64 + static_cast<int>(c.g * 7.99f) * 8 + static_cast<int>(c.b * 7.99f));
        }
    return out;
}

TEST(Pictures, EachDrawsInItsOwnShapeAtAnySize) {
    // Also keeps the loop below from passing on an empty list.
    ASSERT_GE(render::pictureNames().size(), 14u);
    for (const std::string& name : render::pictureNames()) {
        SCOPED_TRACE(name);
        const float aspect = render::pictureAspect(name);
        // Wide, tall, square and large boxes, so that either side can be the one that limits the
        // picture.
        for (auto [w, h] : {std::pair{410, 200}, std::pair{120, 300}, std::pair{64, 64}, std::pair{900, 630}}) {
            render::Image img = render::drawPicture(name, w, h);
            // Stops here on an empty image, since the ratio checks below divide by its sides.
            ASSERT_FALSE(img.empty());
            EXPECT_LE(img.width, w);
            EXPECT_LE(img.height, h);
            EXPECT_TRUE(img.width == w || img.height == h) << "as large as fits";
            // A side off by a pixel or so shifts the ratio most in small images: at 64 x 64 and
            // aspect 1 the slack is 2 / 64 + 0.02, about 0.05.
            const float slack = 2.0f / static_cast<float>(std::min(img.width, img.height)) * aspect + 0.02f;  // rounding
            EXPECT_NEAR(static_cast<float>(img.width) / static_cast<float>(img.height), aspect, slack);
            // Premultiplied: no channel above its alpha.
            for (size_t i = 0; i < img.rgba.size(); i += 4)
                ASSERT_LE(std::max({img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]}), img.rgba[i + 3]) << "at byte " << i;
        }
        render::Image big = render::drawPicture(name, 400, 400);
        size_t opaque = 0;
        // Starts at byte 3 and steps by 4 to read alpha alone.
        for (size_t i = 3; i < big.rgba.size(); i += 4) opaque += big.rgba[i] == 255;
        const size_t all = big.rgba.size() / 4;
        EXPECT_GT(opaque, all / 12) << "a picture, not a speck";
        EXPECT_LT(opaque, all) << "the button's colour shows around it";
        // rfind from position 0 can match only at the start, so this is a prefix test; other names
        // may use fewer colours.
        if (name.rfind("picture", 0) == 0) {
            EXPECT_GE(opaqueColours(big).size(), 3u) << "a game's picture is in colours";
        }
    }
}

TEST(Pictures, AnUnknownNameOrNoRoomDrawsNothing) {
    EXPECT_TRUE(render::drawPicture("pictureNope", 200, 200).empty());
    // The name is a drawable one, so the zero width alone makes the result empty.
    EXPECT_TRUE(render::drawPicture("pictureBuild", 0, 200).empty());
    EXPECT_FALSE(render::pictureExists("pictureNope"));
    EXPECT_TRUE(render::spriteKnown("star"));
    EXPECT_TRUE(render::spriteKnown(""));
    EXPECT_TRUE(render::spriteKnown("symbolHome"));
}

class UiPicture : public uitest::UiTest {};

TEST_F(UiPicture, APictureThatDrawsNothingNamesItselfAndItsButtonStillWorks) {
    scene(R"(
entity Hub { Probe { label: "hub" } }
entity Canvas {
  Canvas { referenceResolution: (1920, 1080) }
  entity Go {
    UiRect { sizeDelta: (400, 300) }
    Image { color: "#FF6B6B" }
    Button { onClick: [call(@/Hub:Probe, Fire)] }
    entity Picture { UiRect { anchorMin: (0, 0.3), anchorMax: (1, 1), sizeDelta: (0, 0) }
                     Image { sprite: asset("pictureMisspelt"), raycastTarget: false } }
    entity Fine { UiRect { anchorMin: (0, 0), anchorMax: (1, 0.3), sizeDelta: (0, 0) }
                  Image { sprite: asset("pictureBuild"), raycastTarget: false } }
  }
}
)");
    ty::screen::setSize({1280, 720});
    auto faults = ty::ui::layoutFaults();
    // Exactly one fault also shows that the sibling with a valid name is not reported. The assert
    // protects the reads of faults[0] below.
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults.front());
    EXPECT_NE(faults[0].find("'/Canvas/Go/Picture'"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("pictureMisspelt"), std::string::npos) << faults[0];
    // A press on the picture reaches its button.
    tap(centreOf("/Canvas/Go/Picture"));
    // The picture has raycastTarget off, so the tap passes through it to Go and fires the probe
    // once.
    EXPECT_EQ(Trace::of("Fire").size(), 1u);
}

}  // namespace
