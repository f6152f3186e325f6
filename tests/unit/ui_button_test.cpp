// Buttons under the pointer: a click is a press and a release on the same
// button; the topmost control gets the pointer; switched-off buttons ignore
// it; callback lists from scene files call the registered methods; and the
// driver's `press` finds where to tap.
#include "ui_support.h"

namespace {

using tytest::Trace;
using ty::Vector2;

// Two buttons side by side on a 1920 x 1080 canvas, wired to a probe.
const char* const kTwoButtons = R"(
entity Hub { Probe { label: "hub" } }
entity Canvas {
  Canvas { }
  entity A {
    UiRect { anchoredPosition: (-300, 0), sizeDelta: (200, 200) }
    Image { }
    Button { onClick: [call(@/Hub:Probe, SetValue, 7), call(@/Hub:Probe, Fire)] }
    entity Label { Text { text: "A" } }
  }
  entity B {
    UiRect { anchoredPosition: (300, 0), sizeDelta: (200, 200) }
    Image { }
    Button { onClick: [call(@/Hub:Probe, Other)] }
  }
}
)";
// The canvas centre is (960, 540) and anchoredPosition counts from it, so A's -300 gives x 660 and
// B's 300 gives 1260. These points hold while the screen has the canvas's 1920 x 1080 size; move a
// button in the scene text and they must move too.
const Vector2 kA{660, 540};
const Vector2 kB{1260, 540};
// Each button is 200 wide, so A ends at x 760 and B starts at 1160; x 960 lies in the gap, and y
// 100 is well above their top edge at 440.
const Vector2 kNowhere{960, 100};

// Clicks are counted from the probe's trace rather than from the buttons, so a count covers what
// has happened since the last Trace::clear() and can still be read after a button is destroyed.
class UiButton : public uitest::UiTest {
protected:
    tytest::Probe* hub() { return probe("/Hub"); }
    // In kTwoButtons, Fire stands once in A's list and nowhere in B's, and Other the other way
    // round, so the number of trace lines of each name is the number of clicks.
    int clicksOfA() { return static_cast<int>(Trace::of("Fire").size()); }
    int clicksOfB() { return static_cast<int>(Trace::of("Other").size()); }
};

TEST_F(UiButton, AClickRunsTheCallbacksWithTheirArgumentsInOrder) {
    scene(kTwoButtons);
    frames(1);
    // The whole trace is compared below, so it is emptied first to leave nothing in it but what
    // the tap causes.
    Trace::clear();
    tap(kA);
    EXPECT_EQ(Trace::lines(), (std::vector<std::string>{"hub:SetValue(7)", "hub:Fire"}));
    EXPECT_EQ(hub()->value, 7);
    // Callbacks added at run time follow the scene's.
    int extra = 0;
    // The callback holds the local counter by reference and stays in the button's list, so A must
    // not be clicked once this test's body has ended.
    comp<ty::Button>("/Canvas/A")->onClick.add([&] {
        ++extra;
        Trace::note("code", "extra");
    });
    Trace::clear();
    tap(kA);
    EXPECT_EQ(Trace::lines(), (std::vector<std::string>{"hub:SetValue(7)", "hub:Fire", "code:extra"}));
    EXPECT_EQ(extra, 1);
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(UiButton, AClickNeedsDownAndUpOnTheSameButton) {
    // The steps of a case run in order; all but TapInOneFrame go through the fixture's helpers.
    struct Step {
        enum Kind { Down, Move, Up, TapInOneFrame } kind;
        Vector2 at;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int a, b;  // clicks expected
    };
    // A click needs the press to begin on the button and the release to fall on it; what lies
    // between does not matter, so sliding off and back still counts. The label case releases at
    // (710, 590), inside A's square of 560 to 760 by 440 to 640. A slide from B onto A gives
    // neither a click, since the press was B's and the release was not.
    const Case cases[] = {
        {"down and up on A", {{Step::Down, kA}, {Step::Up, kA}}, 1, 0},
        {"down and up within one frame", {{Step::TapInOneFrame, kA}}, 1, 0},
        {"up on the label inside A", {{Step::Down, kA}, {Step::Up, {kA.x + 50, kA.y + 50}}}, 1, 0},
        {"released elsewhere", {{Step::Down, kA}, {Step::Up, kNowhere}}, 0, 0},
        {"released over the other button", {{Step::Down, kA}, {Step::Up, kB}}, 0, 0},
        {"pressed elsewhere, released on A", {{Step::Down, kNowhere}, {Step::Up, kA}}, 0, 0},
        {"slid off and back before release", {{Step::Down, kA}, {Step::Move, kNowhere}, {Step::Move, kA}, {Step::Up, kA}}, 1, 0},
        {"slid from B onto A", {{Step::Down, kB}, {Step::Move, kA}, {Step::Up, kA}}, 0, 0},
        {"held, no release", {{Step::Down, kA}, {Step::Move, kA}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kTwoButtons);
        // The case before may have left the pointer down, as "held, no release" does; without the
        // reset its press would run on into this one.
        ty::input::reset();
        Trace::clear();
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case Step::Down: down(s.at); break;
                case Step::Move: move(s.at); break;
                case Step::Up: up(s.at); break;
                case Step::TapInOneFrame:
                    // Both events are queued before one frame runs, so press and release arrive
                    // together. A button that looked just at whether the pointer is down at the
                    // end of a frame would miss this tap.
                    ty::input::queuePointerDown(0, s.at);
                    ty::input::queuePointerUp(0, s.at);
                    frames(1);
                    break;
            }
        }
        // The extra frames give a late or repeated click the time to show up in the counts.
        frames(2);
        EXPECT_EQ(clicksOfA(), c.a);
        EXPECT_EQ(clicksOfB(), c.b);
    }
}

TEST_F(UiButton, TheFirstTouchPressesLikeTheMouse) {
    scene(kTwoButtons);
    // No mouse event is queued in this test: the finger alone has to press the button.
    ty::input::queueFinger(0, ty::TouchPhase::Began, kA);
    frames(1);
    EXPECT_TRUE(comp<ty::Button>("/Canvas/A")->isPressed());
    ty::input::queueFinger(1, ty::TouchPhase::Began, kB);  // a second finger is not a second press
    frames(1);
    EXPECT_FALSE(comp<ty::Button>("/Canvas/B")->isPressed());
    // The second finger lifts over B while A's press is still held. It must neither click B nor
    // end the press of the first finger, whose own release comes next and clicks A.
    ty::input::queueFinger(1, ty::TouchPhase::Ended, kB);
    ty::input::queueFinger(0, ty::TouchPhase::Ended, kA);
    frames(2);
    EXPECT_EQ(clicksOfA(), 1);
    EXPECT_EQ(clicksOfB(), 0);

    // A touch the system cancels does not click.
    ty::input::queueFinger(0, ty::TouchPhase::Began, kB);
    frames(1);
    // The touch ends over B, where a release would have clicked, so the phase alone makes the
    // difference.
    ty::input::queueFinger(0, ty::TouchPhase::Canceled, kB);
    frames(2);
    EXPECT_EQ(clicksOfB(), 0);
    EXPECT_FALSE(comp<ty::Button>("/Canvas/B")->isPressed());
}

// A child holds the tablet with a thumb on the screen: the buttons are
// still the other fingers', with or without the mouse press a phone makes
// from the resting thumb.
TEST_F(UiButton, AFingerRestingOffTheButtonsLeavesThemToAnother) {
    for (bool thumbMakesMouse : {false, true}) {
        SCOPED_TRACE(thumbMakesMouse ? "the thumb with its mouse press" : "the thumb alone");
        scene(kTwoButtons);
        ty::input::reset();
        Trace::clear();
        // The mouse press lies where the thumb does, off both buttons. If it kept the pointer to
        // itself, the finger that comes next could press nothing.
        if (thumbMakesMouse) ty::input::queuePointerDown(0, kNowhere, true);
        ty::input::queueFinger(0, ty::TouchPhase::Began, kNowhere);
        // The thumb is already resting when the next finger arrives, so the two touches do not
        // begin in the same frame.
        frames(2);
        // In the test above finger 1 was refused because finger 0 held a button. Here finger 0
        // holds none, so the press is free for finger 1 although it is not the first touch.
        ty::input::queueFinger(1, ty::TouchPhase::Began, kA);
        frames(1);
        EXPECT_TRUE(comp<ty::Button>("/Canvas/A")->isPressed());
        ty::input::queueFinger(2, ty::TouchPhase::Began, kB);  // still one press at a time
        frames(1);
        EXPECT_FALSE(comp<ty::Button>("/Canvas/B")->isPressed());
        // Both fingers lift over a button in the same frame, but finger 2 never got a press, so B
        // stays without a click.
        ty::input::queueFinger(1, ty::TouchPhase::Ended, kA);
        ty::input::queueFinger(2, ty::TouchPhase::Ended, kB);
        frames(2);
        EXPECT_EQ(clicksOfA(), 1);
        EXPECT_EQ(clicksOfB(), 0);
        // the thumb lifting clicks nothing
        if (thumbMakesMouse) ty::input::queuePointerUp(0, kNowhere, true);
        ty::input::queueFinger(0, ty::TouchPhase::Ended, kNowhere);
        frames(2);
        EXPECT_EQ(clicksOfA(), 1);
        EXPECT_EQ(clicksOfB(), 0);
    }
}

TEST_F(UiButton, SwitchedOffButtonsIgnorePresses) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table may capture nothing; they reach
        // the canvas as A's parent.
        void (*switchOff)(ty::Entity& a);
    };
    const Case cases[] = {
        {"not interactable", [](ty::Entity& a) { a.getComponent<ty::Button>()->interactable = false; }},
        {"Button disabled", [](ty::Entity& a) { a.getComponent<ty::Button>()->setEnabled(false); }},
        {"entity inactive", [](ty::Entity& a) { a.setActive(false); }},
        {"canvas inactive", [](ty::Entity& a) { a.parent()->setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kTwoButtons);
        Trace::clear();
        // Switched off before the pointer goes down, so no press may start at all; the next test
        // covers a button that goes off while it is held.
        c.switchOff(*at("/Canvas/A"));
        down(kA);
        EXPECT_FALSE(comp<ty::Button>("/Canvas/A")->isPressed()) << "not even shown pressed";
        up(kA);
        EXPECT_EQ(clicksOfA(), 0);
    }
}

TEST_F(UiButton, APressEndsWithoutAClickWhenTheButtonGoesAwayMeanwhile) {
    struct Case {
        const char* what;
        void (*off)(ty::Entity& a);
        void (*on)(ty::Entity& a);
        // With true, the button is off and on again between two frames, so a check made once a
        // frame would find it unchanged. The press has to end all the same.
        bool sameFrame;  // switched back on before the next frame
    };
    auto hide = [](ty::Entity& a) { a.setActive(false); };
    auto show = [](ty::Entity& a) { a.setActive(true); };
    auto hidePanel = [](ty::Entity& a) { a.parent()->setActive(false); };
    auto showPanel = [](ty::Entity& a) { a.parent()->setActive(true); };
    // Being made not interactable is tried just with a frame in between: it is a plain member
    // write, which by itself tells the button nothing.
    const Case cases[] = {
        {"deactivated and shown again", hide, show, false},
        {"deactivated and shown again at once", hide, show, true},
        {"its panel hidden and shown again", hidePanel, showPanel, false},
        {"its panel hidden and shown again at once", hidePanel, showPanel, true},
        {"made not interactable and back", [](ty::Entity& a) { a.getComponent<ty::Button>()->interactable = false; },
         [](ty::Entity& a) { a.getComponent<ty::Button>()->interactable = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene(kTwoButtons);
        Trace::clear();
        down(kA);
        // Without a press really held here, the zero clicks expected below would prove nothing.
        ASSERT_TRUE(comp<ty::Button>("/Canvas/A")->isPressed());
        c.off(*at("/Canvas/A"));
        if (!c.sameFrame) frames(1);
        c.on(*at("/Canvas/A"));
        // The pointer is still down over a button that works again, and this frame must not turn
        // that into a new press.
        frames(1);
        EXPECT_FALSE(comp<ty::Button>("/Canvas/A")->isPressed());
        up(kA);
        EXPECT_EQ(clicksOfA(), 0);
        tap(kA);  // and the next press works again
        EXPECT_EQ(clicksOfA(), 1);
    }
    // Destroyed while held.
    scene(kTwoButtons);
    Trace::clear();
    down(kA);
    // From here on A must not be looked up by path. The release falls where it was, and neither a
    // click nor a logged error may come from the press it held.
    ty::destroy(at("/Canvas/A"));
    frames(1);
    up(kA);
    EXPECT_EQ(clicksOfA(), 0);
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(UiButton, TheTopmostControlGetsThePointer) {
    // Three full-screen buttons on two canvases, and a panel over one corner.
    scene(R"(
entity Hub { Probe { label: "hub" } }
entity Front {
  Canvas { sortingOrder: 1 }
  entity Over { UiRect { anchorMin: (0, 0), anchorMax: (0.5, 1), sizeDelta: (0, 0) }
                Button { onClick: [call(@/Hub:Probe, SetValue, 1)] } }
}
entity Back {
  Canvas { }
  entity Under { Button { onClick: [call(@/Hub:Probe, SetValue, 2)] } }
  entity Later { UiRect { anchorMin: (0.5, 0.5), anchorMax: (1, 1), sizeDelta: (0, 0) }
                 Image { }
                 Button { onClick: [call(@/Hub:Probe, SetValue, 3)] } }
  entity Glass { UiRect { anchorMin: (0.75, 0), anchorMax: (1, 1), sizeDelta: (0, 0) }
                 Image { raycastTarget: false } }
  entity Panel { UiRect { anchorMin: (0.5, 0), anchorMax: (0.75, 0.5), sizeDelta: (0, 0) }
                 Image { color: (0, 0, 0, 0.5) } }
}
)");
    // Each button sets its own number, so the value tells which of them got the click.
    struct Case {
        const char* what;
        Vector2 at;
        int value;  // what the click set; 0: nothing
    };
    // Anchors count y upwards and the pointer downwards. On the 1920 x 1080 screen Over takes x 0
    // to 960 at full height, Later x 960 to 1920 with y 0 to 540, Panel x 960 to 1440 with y 540
    // to 1080, and Glass x 1440 to 1920 at full height. Under fills the canvas behind them. So
    // (1700, 200) goes through Glass to Later and gives 3, while (1700, 800) goes through Glass to
    // Under and gives 2.
    const Case cases[] = {
        {"a later canvas sorting order beats scene order", {400, 500}, 1},
        {"a later sibling beats an earlier one", {1200, 200}, 3},
        {"an image that does not catch the pointer lets it through", {1700, 200}, 3},
        {"only the button below is left", {1700, 800}, 2},
        {"a panel swallows presses on what is under it", {1200, 800}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back each time, or the panel case, which expects 0, would read the number left by
        // the case before it.
        hub()->value = 0;
        tap(c.at);
        EXPECT_EQ(hub()->value, c.value);
    }
    // A switched-off control on top still covers what is under it.
    comp<ty::Button>("/Front/Over")->interactable = false;
    // Under lies beneath this point too and would set 2 if the press fell through Over, so 0 shows
    // that neither button ran.
    hub()->value = 0;
    tap({400, 500});
    EXPECT_EQ(hub()->value, 0);
}

TEST_F(UiButton, TheHitTestTellsCollidersWhatTheUiCovers) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Play { UiRect { anchoredPosition: (-500, 0), sizeDelta: (200, 200) }, Button { } }
  entity Panel { UiRect { anchoredPosition: (0, 0), sizeDelta: (200, 200) }, Image { } }
  entity Label { UiRect { anchoredPosition: (500, 0), sizeDelta: (200, 200) }, Text { text: "3" } }
  entity Sign { UiRect { anchoredPosition: (500, 300), sizeDelta: (200, 200) }, Text { text: "+", raycastTarget: true } }
  entity Hidden { active: false, UiRect { anchoredPosition: (0, -300), sizeDelta: (200, 200) }, Image { } }
}
)");
    struct Case {
        const char* what;
        Vector2 at;
        bool over;
    };
    // A Button catches the pointer even without an Image, and an Image does so by itself, but a
    // Text must ask for it with raycastTarget. Label and Sign differ in that flag; Sign's 300
    // upwards puts it at y 540 - 300 = 240.
    const Case cases[] = {
        {"a button", {460, 540}, true},
        {"an image", {960, 540}, true},
        {"a label", {1460, 540}, false},
        {"a label that catches the pointer", {1460, 240}, true},
        {"a hidden panel", {960, 840}, false},
        {"empty screen", {960, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The question is put for a bare point: no pointer event is queued and no press is needed
        // for the answer.
        EXPECT_EQ(ty::input::pointerOverUi(c.at), c.over);
    }
}

TEST_F(UiButton, ButtonCentreIsWhereTheDriverTaps) {
    scene(R"(
entity Hub { Probe { label: "hub" } }
entity Plain { }
entity Canvas {
  Canvas { }
  entity Play { UiRect { anchoredPosition: (-400, 100), sizeDelta: (300, 200) }
                Image { }
                Button { onClick: [call(@/Hub:Probe, SetLabel, "played")] }
                entity Label { Text { text: "Play", raycastTarget: true } } }
  entity Title { UiRect { sizeDelta: (300, 100) }, Text { text: "Yard" } }
  entity Hidden { active: false, Button { } }
  entity Off { Button { } }
  entity Locked { UiRect { anchoredPosition: (400, 0), sizeDelta: (200, 200) }, Button { interactable: false } }
  entity Covered { UiRect { anchoredPosition: (0, -300), sizeDelta: (200, 200) }, Button { } }
  entity Away { UiRect { anchoredPosition: (3000, 0), sizeDelta: (200, 200) }, Button { } }
  entity Flat { UiRect { sizeDelta: (0, 100) }, Button { } }
  entity Cover { UiRect { anchoredPosition: (0, -300), sizeDelta: (400, 400) }, Image { } }
}
)");
    comp<ty::Button>("/Canvas/Off")->setEnabled(false);
    struct Case {
        const char* path;
        const char* error;  // empty: found
    };
    // The places in the messages come from the scene: Covered and Cover share the centre (960, 540
    // + 300), and Cover, the later sibling, lies on top. Away is at 960 + 3000 = 3960, past the
    // right edge at 1920. Play's label catches the pointer over the button's centre, yet it is the
    // button's own child and so no cover.
    const Case cases[] = {
        {"/Plain", "'/Plain' has no Button"},
        {"/Canvas/Title", "'/Canvas/Title' has no Button"},
        {"/Canvas/Hidden", "'/Canvas/Hidden' is inactive"},
        {"/Canvas/Off", "'/Canvas/Off': its Button is disabled"},
        {"/Canvas/Locked", "'/Canvas/Locked': its Button is not interactable"},
        {"/Canvas/Covered", "'/Canvas/Covered' is covered by '/Canvas/Cover' at its centre (960, 840)"},
        {"/Canvas/Away", "'/Canvas/Away': its centre (3960, 540) is off the screen"},
        {"/Canvas/Flat", "'/Canvas/Flat' has no size on the screen"},
        {"/Canvas/Play", ""},  // its own label over its centre does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The place found is not compared here, just the success and the exact message; the next
        // test checks the numbers.
        Vector2 centre{-1, -1};
        std::string error;
        bool ok = ty::ui::buttonCentre(*at(c.path), centre, error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
    // A Button outside any canvas.
    scene("entity Loose { Button { } }");
    Vector2 centre;
    std::string error;
    EXPECT_FALSE(ty::ui::buttonCentre(*at("/Loose"), centre, error));
    EXPECT_EQ(error, "'/Loose' is not on an active Canvas");
}

TEST_F(UiButton, ThePressTheDriverMakesClicksThroughThePointer) {
    scene(R"(
entity Hub { Probe { label: "hub" } }
entity Canvas {
  Canvas { }
  entity Play { UiRect { anchoredPosition: (-400, 100), sizeDelta: (300, 200) }
                Image { }
                Button { onClick: [call(@/Hub:Probe, SetLabel, "played")] } }
}
)");
    // 1280 / 1920 and 720 / 1080 are both 2/3, so the canvas shrinks evenly and Play's centre
    // moves from (560, 440) to about (373.3, 293.3). The test runs no frame before it asks, so the
    // answer must already follow the new size.
    ty::screen::setSize({1280, 720});
    Vector2 centre;
    std::string error;
    ASSERT_TRUE(ty::ui::buttonCentre(*at("/Canvas/Play"), centre, error)) << error;
    EXPECT_NEAR(centre.x, (960 - 400) * 2.0f / 3, 1e-3f);
    EXPECT_NEAR(centre.y, (540 - 100) * 2.0f / 3, 1e-3f);
    // The centre is in screen pixels, the same measure the pointer uses, so it can be tapped as it
    // is.
    tap(centre);
    EXPECT_EQ(hub()->label, "played");

    // The driver's action:Class.method selector finds buttons by their list.
    const ty::ClassInfo* info = ty::Registry::instance().find("Button");
    // Both the class entry and its function for reaching the callback list are needed for the next
    // call.
    ASSERT_TRUE(info && info->buttonCallbacks);
    const ty::CallbackList* list = info->buttonCallbacks(comp<ty::Button>("/Canvas/Play"));
    ASSERT_NE(list, nullptr);
    ty::Value arg = ty::Value::fromString("played");
    // The match takes in the argument as well as class and method, so the value must be the text
    // "played" that the scene gives to SetLabel.
    EXPECT_TRUE(list->calls("Probe", "SetLabel", &arg));
}

}  // namespace
