// Parking's InputManager: a finger's drag must turn the orbit camera exactly
// as far and the same way as a mouse drag of the same length, and a pinch
// must zoom in turns of the scroll wheel, not in raw pixels. A thumb resting
// on the screen (a child holding the tablet) must neither turn the view nor
// make half a pinch: beside it one finger turns as it would alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "games/parking/parking_ground.h"
#include "platform/core/time.h"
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
        ty::time::engine::reset();
    }
    void TearDown() override {
        ty::time::engine::reset();
        input::reset();
        input::setDeviceType(ty::DeviceType::Desktop);
        input::setScreenSize(savedScreen_);
    }
    // One frame of 1/60 s: the queue applied, then the manager's update.
    static void frame(InputManager& m) {
        ty::time::engine::beginFrame(1.0f / 60);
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

// ---- a thumb resting on the screen --------------------------------------------

// Fingers over frames: each frame lists where fingers land, move to or lift.
struct Touching {
    int finger;
    TouchPhase phase;
    Vector2 at;
};
using Frames = std::vector<std::vector<Touching>>;

struct Seen {
    Vector2 turn;
    float zoom;
};

// What a touch-pad manager reads on each frame; every finger still down is
// lifted afterwards.
std::vector<Seen> play(const Frames& frames) {
    InputManager m;
    m.inputType = InputType::TouchPad;
    std::vector<Seen> seen;
    std::vector<std::pair<int, Vector2>> down;
    for (const auto& f : frames) {
        for (const Touching& t : f) {
            input::queueFinger(t.finger, t.phase, t.at);
            std::erase_if(down, [&](const auto& d) { return d.first == t.finger; });
            if (t.phase != TouchPhase::Ended) down.push_back({t.finger, t.at});
        }
        ty::time::engine::beginFrame(1.0f / 60);
        input::beginFrame();
        m.onUpdate();
        seen.push_back({m.getDeltaPosition(), m.getDeltaDistance()});
    }
    for (const auto& [finger, at] : down) input::queueFinger(finger, TouchPhase::Ended, at);
    input::beginFrame();
    return seen;
}

// Finger 1 lands on the first point in frame 1 (after frame 0, where a thumb
// may land) and moves along the others, a point a frame; `with` adds other
// fingers' touches to the frames (by index).
Frames dragOf(const std::vector<Vector2>& points, const Frames& with = {}) {
    Frames f(std::max(points.size() + 1, with.size()));
    for (size_t i = 0; i < points.size(); ++i)
        f[i + 1].push_back({1, i == 0 ? TouchPhase::Began : TouchPhase::Moved, points[i]});
    for (size_t i = 0; i < with.size(); ++i) f[i].insert(f[i].end(), with[i].begin(), with[i].end());
    return f;
}

TEST_F(ParkingInput, AFingerBesideARestingThumbTurnsAsItWouldAloneAndZoomsNothing) {
    const Vector2 thumb{60, 650};
    // A thumb as a child rests it: still, or wobbling by a pixel or two (a
    // real screen reports that as movement), down before the finger or
    // landing while it drags.
    const Frames kStill = {{{0, TouchPhase::Began, thumb}}};
    Frames wobbling = {{{0, TouchPhase::Began, thumb}}};
    for (int i = 1; i < 12; ++i) wobbling.push_back({{0, TouchPhase::Moved, thumb + Vector2(i % 3 * 1.5f, -(i % 2) * 2.0f)}});
    const Frames kLate = {{}, {}, {}, {{0, TouchPhase::Began, thumb}}};
    struct Thumb {
        const char* name;
        Frames frames;
    } const kThumbs[] = {{"still", kStill}, {"wobbling", wobbling}, {"landing mid-drag", kLate}};

    // Finger 1's drags, one point a frame after it lands at the first.
    const Drag kDrags[] = {
        {"right", {{600, 400}, {620, 400}, {650, 400}, {650, 400}}},
        {"up, slowly, in steps under the slop", {{600, 400}, {600, 397}, {600, 394}, {600, 391}, {600, 388}, {600, 360}}},
        {"slantwise, then resting", {{100, 650}, {103, 641}, {140, 600}, {140, 600}, {140, 600}, {140, 600}}},
    };
    for (const Drag& d : kDrags) {
        SCOPED_TRACE(d.name);
        const std::vector<Seen> alone = play(dragOf(d.points));
        for (const Thumb& t : kThumbs) {
            SCOPED_TRACE(t.name);
            const std::vector<Seen> seen = play(dragOf(d.points, t.frames));
            ASSERT_EQ(seen.size(), std::max(alone.size(), t.frames.size()));
            for (size_t i = 0; i < alone.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_FLOAT_EQ(seen[i].turn.x, alone[i].turn.x);
                EXPECT_FLOAT_EQ(seen[i].turn.y, alone[i].turn.y);
                EXPECT_EQ(seen[i].zoom, 0) << "the thumb and the finger are no pinch";
            }
        }
        // Alone, the frames it moved turn it as far as the whole drag: the
        // slop a finger moves before it counts as moving is not lost.
        Vector2 turned;
        for (size_t i = 1; i < d.points.size(); ++i)
            if (d.points[i] != d.points[i - 1]) turned += alone[i + 1].turn;
        const Vector2 whole = input::pointerAxes(d.points.back() - d.points.front());
        EXPECT_NEAR(turned.x, whole.x, 1e-4);
        EXPECT_NEAR(turned.y, whole.y, 1e-4);
    }
}

TEST_F(ParkingInput, APinchIsTwoFingersThatBothMoveWithItsSign) {
    // Fingers 1 and 2 about the middle, along x; finger 0, a thumb resting
    // in the corner, is down first when asked. Each moving finger goes from
    // its start to its end over the frames at an even speed.
    struct Case {
        const char* name;
        float a0, a1, b0, b1;  // x of fingers 1 and 2, at the start and the end
        int frames;
        bool thumb;
        float notches;  // the zoom summed over the frames
    } const kCases[] = {
        {"closed by both, no thumb", 440, 530, 840, 750, 30, false, 1},
        {"closed by both beside the thumb", 440, 530, 840, 750, 30, true, 1},
        {"spread by both beside the thumb", 590, 320, 690, 960, 20, true, -3},
        {"closed by one, the other resting", 440, 440, 840, 660, 20, false, 0},
        {"spread by one beside the thumb, the other resting", 440, 440, 840, 1020, 20, true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Frames f(static_cast<size_t>(c.frames) + 2);
        if (c.thumb) f[0].push_back({0, TouchPhase::Began, {60, 650}});
        f[1].push_back({1, TouchPhase::Began, {c.a0, 360}});
        f[1].push_back({2, TouchPhase::Began, {c.b0, 360}});
        for (int i = 1; i <= c.frames; ++i) {
            const float k = static_cast<float>(i) / static_cast<float>(c.frames);
            auto& fr = f[static_cast<size_t>(i) + 1];
            if (c.a1 != c.a0) fr.push_back({1, TouchPhase::Moved, {c.a0 + (c.a1 - c.a0) * k, 360}});
            if (c.b1 != c.b0) fr.push_back({2, TouchPhase::Moved, {c.b0 + (c.b1 - c.b0) * k, 360}});
        }
        const std::vector<Seen> seen = play(f);
        float sum = 0;
        for (const Seen& s : seen) {
            // closing is positive, spreading negative, frame by frame
            if (c.notches > 0) {
                EXPECT_GE(s.zoom, 0);
            } else {
                EXPECT_LE(s.zoom, 0);
            }
            sum += s.zoom;
        }
        EXPECT_NEAR(sum, c.notches, 1e-4);
        if (c.notches == 0) {
            // the one that moves turns the view as one finger does
            const float step = (c.b1 - c.b0) / static_cast<float>(c.frames);
            EXPECT_FLOAT_EQ(seen.back().turn.x, step * input::kPointerAxisPerPixel);
        }
    }
}

TEST_F(ParkingInput, TheTurnGoesToTheFingerThatMovesAndKeepsItsLastDelta) {
    InputManager m;
    m.inputType = InputType::TouchPad;
    const float px = input::kPointerAxisPerPixel;
    // the thumb rests; finger 1 drags and stops without lifting
    input::queueFinger(0, TouchPhase::Began, {60, 650});
    frame(m);
    input::queueFinger(1, TouchPhase::Began, {600, 400});
    frame(m);
    input::queueFinger(1, TouchPhase::Moved, {620, 400});
    frame(m);
    ASSERT_EQ(m.getDeltaPosition(), Vector2(20 * px, 0));
    for (int i = 0; i < 30; ++i) frame(m);  // half a second, long past kRestingSeconds
    EXPECT_EQ(m.getDeltaPosition(), Vector2(20 * px, 0)) << "a finger that stops without lifting keeps its last delta";
    // it lifts: the thumb left down starts still, and stays so
    input::queueFinger(1, TouchPhase::Ended, {620, 400});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0));
    input::queueFinger(0, TouchPhase::Moved, {61, 651});
    frame(m);
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0)) << "the thumb's wobble turns nothing";

    // Finger 2 lands and drags, stops, and rests; then the thumb moves
    // (the child slides it): the turn is the thumb's own, not the rested
    // finger's last delta.
    input::queueFinger(2, TouchPhase::Began, {900, 300});
    frame(m);
    input::queueFinger(2, TouchPhase::Moved, {900, 330});
    frame(m);
    ASSERT_EQ(m.getDeltaPosition(), Vector2(0, -30 * px));
    for (int i = 0; i < 12; ++i) frame(m);
    input::queueFinger(0, TouchPhase::Moved, {61, 671});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, -20 * px)) << "counted from where the thumb last rested";
    EXPECT_EQ(m.getDeltaDistance(), 0) << "a rested finger is no half of a pinch";
    input::queueFinger(0, TouchPhase::Ended, {61, 671});
    input::queueFinger(2, TouchPhase::Ended, {900, 330});
    frame(m);
    EXPECT_EQ(m.getDeltaPosition(), Vector2(0, 0));
}

}  // namespace
