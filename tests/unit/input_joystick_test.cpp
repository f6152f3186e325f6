// The on-screen joystick: dragged by the mouse or a finger inside its
// rectangle, read from -1 to 1 with up positive, fed to the named axes, and
// held at a value the driver sets.
#include "physics_support.h"

namespace {

using namespace ty;

class InputJoystick : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        scene(R"(
entity Canvas {
  entity Stick { tag: Joystick Joystick { center: (100, 500), radius: 50 } }
  entity Pad { Joystick { center: (700, 500), radius: 50, horizontalAxis: "Turn", verticalAxis: "" } }
}
)");
        steps(1);
    }
    Joystick* stick() { return at("/Canvas/Stick")->getComponent<Joystick>(); }
    Joystick* pad() { return at("/Canvas/Pad")->getComponent<Joystick>(); }
};

TEST_F(InputJoystick, TheMouseDragsItWithinItsRectangle) {
    struct Case {
        Vector2 to;
        float h, v;
    } cases[] = {
        {{125, 500}, 0.5f, 0},
        {{100, 450}, 0, 1},             // up the screen is up
        {{200, 500}, 1, 0},             // clamped to the rim
        {{100 + 60, 500 + 80}, 0.6f, -0.8f},
    };
    for (const Case& k : cases) {
        input::queuePointerDown(0, {100, 500});
        steps(1);
        ASSERT_TRUE(stick()->dragging());
        input::queuePointerMove(k.to);
        steps(1);
        EXPECT_NEAR(stick()->horizontal(), k.h, 1e-4f);
        EXPECT_NEAR(stick()->vertical(), k.v, 1e-4f);
        EXPECT_NEAR(input::getAxis("Horizontal"), k.h, 1e-4f);
        EXPECT_NEAR(input::getAxis("Vertical"), k.v, 1e-4f);
        input::queuePointerUp(0, k.to);
        steps(1);
        EXPECT_FALSE(stick()->dragging());
        EXPECT_EQ(stick()->horizontal(), 0);
        EXPECT_EQ(input::getAxis("Horizontal"), 0);
    }
    // A press outside the rectangle does not take it.
    input::queuePointerDown(0, {300, 500});
    steps(1);
    input::queuePointerMove({110, 500});
    steps(1);
    EXPECT_FALSE(stick()->dragging());
    EXPECT_EQ(stick()->horizontal(), 0);
}

TEST_F(InputJoystick, FingersEachTakeTheirOwnStick) {
    input::queueFinger(3, TouchPhase::Began, {700, 500});
    input::queueFinger(5, TouchPhase::Began, {100, 500});
    steps(1);
    input::queueFinger(3, TouchPhase::Moved, {675, 500});
    input::queueFinger(5, TouchPhase::Moved, {100, 525});
    steps(1);
    EXPECT_NEAR(pad()->horizontal(), -0.5f, 1e-4f);
    EXPECT_NEAR(input::getAxis("Turn"), -0.5f, 1e-4f);
    EXPECT_NEAR(stick()->vertical(), -0.5f, 1e-4f);
    EXPECT_NEAR(stick()->horizontal(), 0, 1e-4f);
    input::queueFinger(3, TouchPhase::Ended, {675, 500});
    steps(1);
    EXPECT_EQ(pad()->horizontal(), 0);
    EXPECT_NEAR(stick()->vertical(), -0.5f, 1e-4f);  // the other finger still holds it
}

TEST_F(InputJoystick, ASetValueHoldsUntilChanged) {
    ASSERT_EQ(Joystick::firstActive(), stick());
    stick()->setValue(0.25f, 2);
    steps(10);
    EXPECT_EQ(stick()->horizontal(), 0.25f);
    EXPECT_EQ(stick()->vertical(), 1);
    EXPECT_EQ(input::getAxis("Horizontal"), 0.25f);
    // Through reflection, as the driver and data files reach it.
    Value v;
    std::string err;
    ASSERT_TRUE(getField(*stick(), "horizontal", v, err)) << err;
    EXPECT_EQ(v.number, 0.25);
    RuntimeContext ctx;
    Value arg = Value::fromNumber(-1);
    ASSERT_TRUE(invokeMethod(*stick(), "SetHorizontal", &arg, ctx, err)) << err;
    EXPECT_EQ(input::getAxis("Horizontal"), -1);
    // A disabled stick lets go of its axes; the next one becomes the first.
    stick()->setEnabled(false);
    EXPECT_EQ(input::getAxis("Horizontal"), 0);
    EXPECT_EQ(Joystick::firstActive(), pad());
    EXPECT_EQ(world().findWithTag("Joystick")->getComponent<Joystick>(), stick());
}

TEST_F(InputJoystick, TheDeadZoneReadsZero) {
    stick()->deadZone = 0.2f;
    input::queuePointerDown(0, {100, 500});
    input::queuePointerMove({105, 500});
    steps(1);
    EXPECT_EQ(stick()->horizontal(), 0);
    input::queuePointerMove({120, 500});
    steps(1);
    EXPECT_NEAR(stick()->horizontal(), 0.4f, 1e-4f);
}

TEST(InputKeys, KeyCodesFollowTheirCharacters) {
    EXPECT_EQ(keycode::A, 97);
    EXPECT_EQ(keycode::Z, 122);
    EXPECT_EQ(keycode::Alpha0, 48);
    EXPECT_EQ(keycode::LeftArrow, 276);
    EXPECT_EQ(keycode::Mouse0, 323);
    input::reset();
    input::queueKey(keycode::RightArrow, true);
    input::beginFrame();
    EXPECT_EQ(input::getAxis("Horizontal"), 1);
    input::reset();
}

}  // namespace
