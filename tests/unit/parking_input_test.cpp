// Parking's InputManager: a finger's drag must turn the orbit camera exactly
// as far and the same way as a mouse drag of the same length, and a pinch
// must zoom in turns of the scroll wheel, not in raw pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "games/parking/parking_ground.h"
#include "platform/input/input.h"

namespace {

using truckyard::InputManager;
using truckyard::InputType;
using ty::TouchPhase;
using ty::Vector2;
namespace input = ty::input;

class ParkingInput : public ::testing::Test {
protected:
    void SetUp() override {
        savedScreen_ = input::screenSize();
        input::setScreenSize({1280, 720});
        input::reset();
        input::beginFrame();
    }
    void TearDown() override {
        input::reset();
        input::setDeviceType(ty::DeviceType::Desktop);
        input::setScreenSize(savedScreen_);
    }
    // One frame: the queue applied, then the manager's update.
    static void frame(InputManager& m) {
        input::beginFrame();
        m.onUpdate();
    }

private:
    Vector2 savedScreen_;
};

// A drag along points in screen pixels (origin top left), one point a frame
// after the press; what the manager reads on each of those frames.
struct Drag {
    const char* name;
    std::vector<Vector2> points;  // the first is where it goes down
};

std::vector<Vector2> byMouse(const Drag& d) {
    InputManager m;
    m.inputType = InputType::Mouse;
    input::queuePointerDown(0, d.points.front());
    input::beginFrame();
    m.onUpdate();
    std::vector<Vector2> seen;
    for (size_t i = 1; i < d.points.size(); ++i) {
        input::queuePointerMove(d.points[i]);
        input::beginFrame();
        m.onUpdate();
        seen.push_back(m.getDeltaPosition());
    }
    input::queuePointerUp(0, d.points.back());
    input::beginFrame();
    return seen;
}

std::vector<Vector2> byFinger(const Drag& d) {
    InputManager m;
    m.inputType = InputType::TouchPad;
    input::queueFinger(3, TouchPhase::Began, d.points.front());
    input::beginFrame();
    m.onUpdate();
    std::vector<Vector2> seen;
    for (size_t i = 1; i < d.points.size(); ++i) {
        input::queueFinger(3, TouchPhase::Moved, d.points[i]);
        input::beginFrame();
        m.onUpdate();
        seen.push_back(m.getDeltaPosition());
    }
    input::queueFinger(3, TouchPhase::Ended, d.points.back());
    input::beginFrame();
    return seen;
}

TEST_F(ParkingInput, AFingerDragTurnsAsFarAndTheSameWayAsTheSameMouseDrag) {
    const Drag kDrags[] = {
        {"right", {{600, 400}, {620, 400}, {650, 400}}},
        {"left", {{600, 400}, {590, 400}, {560, 400}}},
        {"up the screen", {{600, 400}, {600, 380}, {600, 330}}},
        {"down the screen", {{600, 400}, {600, 412}, {600, 460}}},
        {"slantwise, uneven steps", {{100, 650}, {103, 641}, {140, 600}, {141, 599}}},
    };
    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.name);
        const std::vector<Vector2> mouse = byMouse(d);
        const std::vector<Vector2> finger = byFinger(d);
        ASSERT_EQ(mouse.size(), finger.size());
        for (size_t i = 0; i < mouse.size(); ++i) {
            SCOPED_TRACE(i);
            const Vector2 step = d.points[i + 1] - d.points[i];
            // the "Mouse X"/"Mouse Y" axes: pixels times the scale, up positive
            EXPECT_FLOAT_EQ(mouse[i].x, step.x * input::kPointerAxisPerPixel);
            EXPECT_FLOAT_EQ(mouse[i].y, -step.y * input::kPointerAxisPerPixel);
            EXPECT_FLOAT_EQ(finger[i].x, mouse[i].x);
            EXPECT_FLOAT_EQ(finger[i].y, mouse[i].y);
        }
    }
}

TEST_F(ParkingInput, AFingerLandingIsNoTurnAndARestingOneKeepsOnlyItsOwnLastTurn) {
    InputManager m;
    m.inputType = InputType::TouchPad;
    // the pointer was elsewhere: the finger's first frame turns nothing
    input::queuePointerMove({10, 10});
    frame(m);
    input::queueFinger(0, TouchPhase::Began, {900, 500});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0));
    input::queueFinger(0, TouchPhase::Moved, {880, 530});
    frame(m);
    const Vector2 last{-20 * input::kPointerAxisPerPixel, -30 * input::kPointerAxisPerPixel};
    EXPECT_EQ(m.getDeltaPosition(), last);
    frame(m);
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), last) << "a finger that stops without lifting keeps its last delta";
    input::queueFinger(0, TouchPhase::Ended, {880, 530});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0));
    EXPECT_EQ(m.getDeltaDistance(), 0);

    // Another finger that becomes the first does not inherit the turn: a
    // new one landing as the old one lifts, or one left resting.
    input::queueFinger(0, TouchPhase::Began, {500, 500});
    frame(m);
    input::queueFinger(0, TouchPhase::Moved, {510, 500});
    frame(m);
    ASSERT_EQ(m.getDeltaPosition(), Vector2(10 * input::kPointerAxisPerPixel, 0));
    input::queueFinger(0, TouchPhase::Ended, {510, 500});
    input::queueFinger(1, TouchPhase::Began, {200, 200});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0)) << "a new finger as the old one lifts";
    input::queueFinger(2, TouchPhase::Began, {300, 300});
    input::queueFinger(1, TouchPhase::Moved, {200, 190});
    frame(m);
    ASSERT_EQ(m.getDeltaPosition(), Vector2(0, 10 * input::kPointerAxisPerPixel));
    input::queueFinger(1, TouchPhase::Ended, {200, 190});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0)) << "the finger left resting when the first lifted";
    input::queueFinger(2, TouchPhase::Ended, {300, 300});
    frame(m);
}

// Two fingers about the screen's middle, `gap` pixels apart along x, moved
// to `to` apart over `frames` frames; the manager's zoom summed over them.
float pinch(InputManager& m, float gap, float to, int frames) {
    const Vector2 mid{640, 360};
    input::queueFinger(0, TouchPhase::Began, mid - Vector2{gap / 2, 0});
    input::queueFinger(1, TouchPhase::Began, mid + Vector2{gap / 2, 0});
    input::beginFrame();
    m.onUpdate();
    float sum = 0;
    for (int f = 1; f <= frames; ++f) {
        const float g = gap + (to - gap) * static_cast<float>(f) / static_cast<float>(frames);
        input::queueFinger(0, TouchPhase::Moved, mid - Vector2{g / 2, 0});
        input::queueFinger(1, TouchPhase::Moved, mid + Vector2{g / 2, 0});
        input::beginFrame();
        m.onUpdate();
        sum += m.getDeltaDistance();
    }
    return sum;
}

TEST_F(ParkingInput, APinchZoomsInTurnsOfTheScrollWheelWithItsSign) {
    // One notch of the wheel, as the mouse reads it.
    InputManager mouse;
    mouse.inputType = InputType::Mouse;
    input::queueScroll(1);
    frame(mouse);
    EXPECT_FLOAT_EQ(mouse.getDeltaDistance(), 1);

    // Closing two fingers by a quarter of the shorter side (720 / 4) is that
    // notch, over any number of frames; spreading them is the notch back.
    struct Case {
        const char* name;
        float gap, to;
        int frames;
        float notches;
    } const kCases[] = {
        {"pinched in one frame", 400, 220, 1, 1},
        {"pinched over half a second", 400, 220, 30, 1},
        {"spread wide", 100, 640, 20, -3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InputManager m;
        m.inputType = InputType::TouchPad;
        EXPECT_NEAR(pinch(m, c.gap, c.to, c.frames), c.notches, 1e-4);
        // the second finger lifts while the pinch moved: the zoom stops
        input::queueFinger(1, TouchPhase::Ended, {0, 0});
        frame(m);
        EXPECT_EQ(m.getDeltaDistance(), 0);
        input::queueFinger(0, TouchPhase::Ended, {0, 0});
        frame(m);
    }
}

}  // namespace
