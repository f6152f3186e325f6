// The primary pointer as game code reads it: the same for the mouse, a finger
// alone and a finger with the mouse events a phone makes from it; the device
// type following what is used; pointer deltas without a jump at a press; and
// an overlay that hides every input until its presses are let go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/input/input.h"

namespace {

using namespace ty;

// The input functions share one process-wide state, so the fixture puts it back to neutral on both
// sides of each test. The tests queue events, call frame() to have them applied, and then read the
// result.
class InputPointer : public ::testing::Test {
protected:
    void SetUp() override {
        input::setPointerCaptured(false);
        input::reset();
        input::setDeviceType(DeviceType::Desktop);
        // Runs one empty frame, so the first frame() of a test is not also the first after the
        // reset.
        input::beginFrame();
    }
    // Capture and device type are put back as well as the queues, because tests outside this
    // fixture read the same global state.
    void TearDown() override {
        input::setPointerCaptured(false);
        input::reset();
        input::setDeviceType(DeviceType::Desktop);
    }
    // Starts the next input frame without a world: queued events take effect here, and the pressed
    // and released edges of the frame before end here.
    static void frame() { input::beginFrame(); }
    // The three primary-pointer readings of one frame. Pressed and released are edges that last a
    // single frame, while held is a level.
    struct Seen {
        bool held, pressed, released;
    };
    static Seen seen() { return {input::primaryHeld(), input::primaryPressed(), input::primaryReleased()}; }
};

// How a pointer goes down and comes up, in each of the ways it reaches the game.
struct Way {
    // Names the way in the failure trace, since one loop runs them all.
    const char* name;
    std::function<void(Vector2)> down;
    std::function<void(Vector2)> up;
};

// Each entry must leave nothing down after its up, because the tests run them one after another
// without a reset between.
const Way kWays[] = {
    {"mouse", [](Vector2 p) { input::queuePointerDown(0, p); }, [](Vector2 p) { input::queuePointerUp(0, p); }},
    {"finger alone", [](Vector2 p) { input::queueFinger(7, TouchPhase::Began, p); },
     [](Vector2 p) { input::queueFinger(7, TouchPhase::Ended, p); }},
    {"finger with its mouse events",
     [](Vector2 p) {
         // The true argument marks a mouse event as made from a touch. The finger event for the
         // same contact follows it, and the pair must read as one press, not two.
         input::queuePointerMove(p, true);
         input::queuePointerDown(0, p, true);
         input::queueFinger(7, TouchPhase::Began, p);
     },
     [](Vector2 p) {
         input::queuePointerUp(0, p, true);
         input::queueFinger(7, TouchPhase::Ended, p);
     }},
    {"fingers by count", [](Vector2 p) {
         // A count of touches carries no position, so the pointer is moved first to say where the
         // finger is. For the same reason the matching up ignores its point.
         input::queuePointerMove(p);
         input::queueTouches(1);
     },
     [](Vector2) { input::queueTouches(0); }},
};

TEST_F(InputPointer, ALiftedFingerIsAReleaseInItsFrameWhateverThePointer) {
    for (const Way& w : kWays) {
        SCOPED_TRACE(w.name);
        w.down({300, 200});
        frame();
        Seen s = seen();
        EXPECT_TRUE(s.held && s.pressed && !s.released);
        EXPECT_EQ(input::pointerPosition(), Vector2(300, 200));
        // Nothing is queued for this frame, so the press edge must end while the hold goes on.
        frame();
        s = seen();
        EXPECT_TRUE(s.held && !s.pressed && !s.released);
        w.up({300, 200});
        frame();
        s = seen();
        EXPECT_TRUE(!s.held && !s.pressed && s.released) << "the frame it comes up";
        EXPECT_EQ(input::touchCount(), 0) << "a lifted finger is not on the screen";
        // One more empty frame ends the release edge, which also gives the next way a neutral
        // start.
        frame();
        s = seen();
        EXPECT_TRUE(!s.held && !s.pressed && !s.released);
    }
}

TEST_F(InputPointer, APressAndReleaseWithinOneFrameIsBoth) {
    for (const Way& w : kWays) {
        SCOPED_TRACE(w.name);
        // Both events are queued before a single frame, so a quick tap must show both edges
        // although held is already false when it is read.
        w.down({10, 10});
        w.up({10, 10});
        frame();
        Seen s = seen();
        EXPECT_TRUE(!s.held && s.pressed && s.released);
        // Lets the two edges expire before the next way is tried.
        frame();
    }
}

TEST_F(InputPointer, TheLastFingerUpIsTheRelease) {
    input::queueFinger(0, TouchPhase::Began, {100, 100});
    input::queueFinger(1, TouchPhase::Began, {500, 100});
    frame();
    EXPECT_EQ(input::touchCount(), 2);
    input::queueFinger(1, TouchPhase::Ended, {500, 100});
    frame();
    // One of two fingers is still down, so the primary stays held and no release is reported.
    EXPECT_TRUE(input::primaryHeld());
    EXPECT_FALSE(input::primaryReleased());
    EXPECT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).fingerId, 0);
    // The lifted finger is gone from the count and from getTouch, yet a lookup by its id still
    // finds it for this one frame, with phase Ended.
    Touch lifted;
    ASSERT_TRUE(input::findTouch(1, lifted)) << "still found in the frame it ended";
    EXPECT_EQ(lifted.phase, TouchPhase::Ended);
    EXPECT_EQ(input::pointerPosition(), Vector2(100, 100)) << "the pointer is the first finger";
    // The lift is at a new place, so the position carried by an Ended event must reach the pointer
    // too.
    input::queueFinger(0, TouchPhase::Ended, {120, 100});
    frame();
    EXPECT_TRUE(input::primaryReleased());
    EXPECT_EQ(input::pointerPosition(), Vector2(120, 100));
}

// A drag that follows the pointer (a road drawn in the parking game) must
// not jump to a second finger when the first lifts: the pointer stays with
// the finger that took it, as the mouse a phone makes from it does.
TEST_F(InputPointer, OnlyTheFingerThatTookThePointerMovesIt) {
    input::queueFinger(0, TouchPhase::Began, {100, 100});
    frame();
    input::queueFinger(1, TouchPhase::Began, {500, 400});
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(100, 100)) << "a second finger takes nothing";
    input::queueFinger(0, TouchPhase::Moved, {120, 100});
    // Both fingers move in the same frame, but only finger 0 may count: its 20 pixels from x 100
    // to 120 read as 2 on the axis, a tenth of the pixels.
    input::queueFinger(1, TouchPhase::Moved, {520, 300});
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(120, 100));
    EXPECT_FLOAT_EQ(input::getAxis("Mouse X"), 2);
    // Finger 0 gives up the pointer here, and the pointer rests where it lifted. Finger 1 stays
    // down but does not inherit it.
    input::queueFinger(0, TouchPhase::Ended, {130, 100});
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(130, 100));
    input::queueFinger(1, TouchPhase::Moved, {700, 600});
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(130, 100)) << "the finger left behind does not move it";
    EXPECT_EQ(input::getAxis("Mouse X"), 0);
    EXPECT_EQ(input::getAxis("Mouse Y"), 0);
    EXPECT_TRUE(input::primaryHeld()) << "the screen is still held";
    // a finger landing while none has the pointer takes it, with no movement
    input::queueFinger(2, TouchPhase::Began, {40, 600});
    // The pointer goes from (130, 100) to (40, 600) in this frame, yet both axes must read zero,
    // or a drag would jump by that distance.
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(40, 600));
    EXPECT_EQ(input::getAxis("Mouse X"), 0);
    input::queueFinger(2, TouchPhase::Moved, {50, 600});
    frame();
    EXPECT_FLOAT_EQ(input::getAxis("Mouse X"), 1);
    // The two remaining fingers lift in one frame, which makes a single release.
    input::queueFinger(1, TouchPhase::Ended, {700, 600});
    input::queueFinger(2, TouchPhase::Ended, {50, 600});
    frame();
    EXPECT_TRUE(input::primaryReleased());
    // and after every finger is up, the next one takes it again
    input::queueFinger(1, TouchPhase::Began, {300, 300});
    frame();
    EXPECT_EQ(input::pointerPosition(), Vector2(300, 300));
}

TEST_F(InputPointer, TheDeviceFollowsWhatThePlayerUses) {
    // The steps build on each other: each starts from the touches and device type the one before
    // left, so their order matters.
    struct Step {
        const char* what;
        std::function<void()> act;
        DeviceType after;
    } steps[] = {
        {"a finger down", [] { input::queueFinger(0, TouchPhase::Began, {5, 5}); }, DeviceType::Handheld},
        {"the mouse events made from it", [] { input::queuePointerMove({9, 9}, true); }, DeviceType::Handheld},
        {"the finger up", [] { input::queueFinger(0, TouchPhase::Ended, {9, 9}); }, DeviceType::Handheld},
        {"a mouse moved", [] { input::queuePointerMove({50, 50}); }, DeviceType::Desktop},
        {"fingers by count", [] { input::queueTouches(2); }, DeviceType::Handheld},
        {"the pointer moving them", [] { input::queuePointerMove({60, 60}); }, DeviceType::Handheld},
        {"lifted, then the mouse pressed", [] {
             // The count drops to zero ahead of the press. With touches still counted, as in the
             // step before, pointer events leave the device Handheld.
             input::queueTouches(0);
             input::queuePointerDown(0, {70, 70});
         },
         DeviceType::Desktop},
    };
    for (const Step& s : steps) {
        s.act();
        frame();
        EXPECT_EQ(input::deviceType(), s.after) << s.what;
    }
}

TEST_F(InputPointer, APressLandingElsewhereIsNoMovement) {
    // Parks the pointer far from where the presses land. A jump to (640, 10) counted as movement
    // would read 54 on Mouse X rather than 0.
    input::queuePointerMove({100, 600});
    frame();
    struct Case {
        const char* name;
        std::function<void()> press;
    } cases[] = {
        {"mouse", [] { input::queuePointerDown(0, {640, 10}); }},
        {"finger", [] { input::queueFinger(3, TouchPhase::Began, {640, 10}); }},
        {"finger with its mouse events",
         [] {
             input::queuePointerMove({640, 10}, true);
             input::queuePointerDown(0, {640, 10}, true);
             input::queueFinger(3, TouchPhase::Began, {640, 10});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        frame();
        EXPECT_EQ(input::getAxis("Mouse X"), 0);
        EXPECT_EQ(input::getAxis("Mouse Y"), 0);
        // a movement after the press counts
        input::queuePointerMove({650, 30});
        frame();
        // From (640, 10) to (650, 30) is 10 pixels right and 20 down. At a tenth per pixel that
        // gives 1 and -2, as screen y grows downward while the axis is positive upward.
        EXPECT_FLOAT_EQ(input::getAxis("Mouse X"), 1);
        EXPECT_FLOAT_EQ(input::getAxis("Mouse Y"), -2);
        // Lifts both the mouse button and the finger whichever case pressed, then moves the
        // pointer back to the starting point, so one ending serves all cases.
        input::queuePointerUp(0, {650, 30});
        input::queueFinger(3, TouchPhase::Ended, {650, 30});
        input::queuePointerMove({100, 600});
        frame();
        // The second frame clears the release edge and the movement back to (100, 600) before the
        // next case.
        frame();
    }
}

TEST_F(InputPointer, AnOverlayHidesEveryInputUntilItsPressIsLetGo) {
    // A button, a key and a virtual axis are all active before the capture, so the checks below
    // show that each kind is hidden.
    input::queuePointerDown(0, {10, 10});
    input::queueKey('a', true);
    input::setVirtualAxis("Horizontal", 1);
    frame();
    ASSERT_TRUE(input::primaryHeld());
    input::setPointerCaptured(true);  // the card appears under a held press
    // What the game must read while the overlay has the input. No release is reported either, so
    // the game does not take a hidden press for a finished click.
    auto nothing = [] {
        EXPECT_FALSE(input::primaryHeld());
        EXPECT_FALSE(input::primaryReleased());
        EXPECT_FALSE(input::getMouseButton(0));
        EXPECT_FALSE(input::getKey('a'));
        EXPECT_EQ(input::getAxis("Horizontal"), 0);
        EXPECT_EQ(input::touchCount(), 0);
        EXPECT_TRUE(input::inputHeldByOverlay());
    };
    // Checked without a frame between, because capture hides the input at once.
    nothing();
    input::queueFinger(1, TouchPhase::Began, {40, 40});
    frame();
    nothing();
    // The overlay's press is the edge from nothing down to something down, so a finger added to a
    // held mouse button makes none.
    EXPECT_FALSE(input::overlayPressed()) << "the mouse was already down";
    input::queuePointerUp(0, {10, 10});
    input::queueFinger(1, TouchPhase::Ended, {40, 40});
    frame();
    EXPECT_TRUE(input::overlayReleased()) << "the overlay itself sees it";
    nothing();
    input::setPointerCaptured(false);
    // a new press under the card, and the card gone before it is let go
    input::setPointerCaptured(true);
    input::queueFinger(2, TouchPhase::Began, {50, 50});
    frame();
    // Finger 2 is still down, so ending the capture does not give the input back yet.
    input::setPointerCaptured(false);
    frame();
    nothing();
    input::queueFinger(2, TouchPhase::Ended, {50, 50});
    // The frame of the lift is hidden as well, otherwise the game would see a release without its
    // press. Input returns one frame later.
    frame();
    nothing();
    frame();
    EXPECT_FALSE(input::inputHeldByOverlay());
    EXPECT_TRUE(input::getKey('a')) << "what is held outside the overlay reads again";
    // A fresh press, begun after the overlay has let go, reaches the game as usual.
    input::queuePointerDown(0, {60, 60});
    frame();
    EXPECT_TRUE(input::primaryPressed());
}

}  // namespace
