// The on-screen joystick on a canvas: the UI places the stick where its
// element is laid out and draws its base and knob; a finger on it moves the
// stick, not the buttons below.
#include "platform/input/joystick.h"
#include "ui_support.h"

namespace {

using ty::DrawCommand;
using ty::Vector2;
using uitest::expectRect;

class UiJoystick : public uitest::UiTest {};

// Half the reference screen: the 400 x 300 stick area is 200 x 150 pixels,
// its centre 200 pixels from the left and 150 from the bottom.
const char* const kStickScene = R"(
entity Hub { Probe { label: "hub" } }
entity Canvas {
  Canvas { }
  entity Under { Button { onClick: [call(@/Hub:Probe, Fire)] } }
  entity Stick {
    tag: Joystick
    UiRect { anchorMin: (0, 0), anchorMax: (0, 0), anchoredPosition: (400, 300), sizeDelta: (400, 300) }
    Joystick { }
  }
}
)";

TEST_F(UiJoystick, TheStickIsPlacedAndDrawnFromItsElement) {
    ty::screen::setSize({960, 540});
    scene(kStickScene);
    auto* stick = comp<ty::Joystick>("/Canvas/Stick");
    ASSERT_NE(stick, nullptr);
    // Placed as soon as the scene is loaded.
    EXPECT_NEAR(stick->center.x, 200, 1e-3f);
    EXPECT_NEAR(stick->center.y, 390, 1e-3f);
    EXPECT_NEAR(stick->radius, 75, 1e-3f);

    auto circles = [] {
        std::vector<DrawCommand> out;
        for (const auto& c : commands())
            if (c.kind == DrawCommand::Kind::Rect) out.push_back(c);
        return out;
    };
    frames(1);
    auto drawn = circles();
    ASSERT_EQ(drawn.size(), 2u);  // base, then knob
    expectRect(drawn[0].rect, {125, 315, 150, 150});
    EXPECT_FLOAT_EQ(drawn[0].cornerRadius, 75);
    EXPECT_LT(drawn[1].rect.width, drawn[0].rect.width);
    Vector2 rest = drawn[1].rect.center();
    expectRect({rest.x, rest.y, 0, 0}, {200, 390, 0, 0});

    // The knob follows the value and stays inside the base; up is up.
    stick->setValue(1, 0);
    frames(1);
    drawn = circles();
    EXPECT_GT(drawn[1].rect.center().x, 200);
    EXPECT_LE(drawn[1].rect.x + drawn[1].rect.width, drawn[0].rect.x + drawn[0].rect.width + 1e-3f);
    stick->setValue(0, 1);
    frames(1);
    EXPECT_LT(circles()[1].rect.center().y, 390);
    EXPECT_GE(circles()[1].rect.y, drawn[0].rect.y - 1e-3f);

    // A new screen size moves the stick with its element.
    ty::screen::setSize({1920, 1080});
    frames(1);
    EXPECT_NEAR(stick->center.x, 400, 1e-3f);
    EXPECT_NEAR(stick->radius, 150, 1e-3f);
}

TEST_F(UiJoystick, AFingerOnTheStickSteersAndPressesNothingBelow) {
    scene(kStickScene);
    frames(1);
    auto* stick = comp<ty::Joystick>("/Canvas/Stick");
    Vector2 c = stick->center;
    EXPECT_TRUE(ty::input::pointerOverUi(c));
    down(c);
    move({c.x + stick->radius, c.y});
    EXPECT_NEAR(stick->horizontal(), 1, 1e-4f);
    EXPECT_NEAR(ty::input::getAxis("Horizontal"), 1, 1e-4f);
    EXPECT_FALSE(comp<ty::Button>("/Canvas/Under")->isPressed());
    up({c.x + stick->radius, c.y});
    EXPECT_EQ(stick->horizontal(), 0);
    EXPECT_TRUE(tytest::Trace::of("Fire").empty());
    // Elsewhere the full-screen button below still works.
    tap({1500, 300});
    EXPECT_EQ(tytest::Trace::of("Fire").size(), 1u);
}

}  // namespace
