// Pointer events on colliders: down on what the main camera's ray meets, drag
// every held frame to that same collider, up to it wherever the pointer is,
// click only when down and up met the same collider; the UI and the joystick
// take their own points first.
#include "physics_support.h"

namespace {

using namespace ty;
using phystest::Hearing;

const char* const kBoard = R"(
entity Camera { tag: MainCamera position: (0, 0, -10) Camera { } }
entity A { position: (-2, 0, 0) BoxCollider { } Hearing { label: "A" } Hearing { label: "A2" } }
entity B { position: (2, 0, 0) BoxCollider2D { size: (1, 1) } Hearing { label: "B" } }
entity Back { position: (0, 0, 5) layer: "Ignore Raycast" BoxCollider { size: (20, 20, 1) } Hearing { label: "Back" } }
)";

class PointerEvents : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        scene(kBoard);
        steps(1);
        tytest::Trace::clear();
    }
    Vector2 screenOf(const char* path) {
        Vector3 s = Camera::main()->worldToScreenPoint(at(path)->transform().position());
        return {s.x, s.y};
    }
    Vector2 empty() { return {400, 10}; }
    void down(Vector2 p) { input::queuePointerDown(0, p), steps(1); }
    void move(Vector2 p) { input::queuePointerMove(p), steps(1); }
    void up(Vector2 p) { input::queuePointerUp(0, p), steps(1); }
    static std::vector<std::string> trace() { return tytest::Trace::lines(); }
};

TEST_F(PointerEvents, AClickNeedsDownAndUpOnTheSameCollider) {
    struct Case {
        const char* what;
        const char* downOn;  // null: empty screen
        const char* upOn;
        std::vector<std::string> heard;
    } cases[] = {
        {"down and up on A", "/A", "/A", {"A:down", "A2:down", "A:up", "A2:up", "A:click", "A2:click"}},
        {"down on A, up on B", "/A", "/B", {"A:down", "A2:down", "A:up", "A2:up"}},
        {"down on B, up on nothing", "/B", nullptr, {"B:down", "B:up"}},
        {"down on nothing, up on B", nullptr, "/B", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        tytest::Trace::clear();
        down(k.downOn ? screenOf(k.downOn) : empty());
        up(k.upOn ? screenOf(k.upOn) : empty());
        EXPECT_EQ(trace(), k.heard);
    }
}

TEST_F(PointerEvents, ADragKeepsGoingToTheColliderThatGotTheDown) {
    down(screenOf("/A"));
    move(screenOf("/B"));
    move(empty());
    steps(1);  // held still
    up(screenOf("/B"));
    EXPECT_EQ(hearing("/A")->downs, 1);
    EXPECT_EQ(hearing("/A")->drags, 3);
    EXPECT_EQ(hearing("/A")->ups, 1);
    EXPECT_EQ(hearing("/A")->clicks, 0);
    EXPECT_EQ(hearing("/B")->downs + hearing("/B")->drags + hearing("/B")->ups, 0);
}

TEST_F(PointerEvents, ATapWithinOneFrameIsAClick) {
    input::queuePointerDown(0, screenOf("/B"));
    input::queuePointerUp(0, screenOf("/B"));
    steps(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"B:down", "B:up", "B:click"}));
}

TEST_F(PointerEvents, FingersWorkAsThePointer) {
    input::queueFinger(0, TouchPhase::Began, screenOf("/A"));
    steps(1);
    input::queueFinger(0, TouchPhase::Moved, screenOf("/B"));
    steps(1);
    input::queueFinger(0, TouchPhase::Ended, screenOf("/A"));
    steps(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"A:down", "A2:down", "A:drag", "A2:drag", "A:up", "A2:up", "A:click", "A2:click"}));
}

// A thumb resting on the screen (holding the tablet) holds the pointer; a
// finger that lands on a collider still presses it, and the press point is
// that finger's, so a part dragged by it follows it and not the thumb.
TEST_F(PointerEvents, AFingerPressesPastAThumbRestingOnTheScreen) {
    for (bool thumbMakesMouse : {false, true}) {
        SCOPED_TRACE(thumbMakesMouse ? "the thumb with its mouse press" : "the thumb alone");
        tytest::Trace::clear();
        if (thumbMakesMouse) input::queuePointerDown(0, empty(), true);
        input::queueFinger(0, TouchPhase::Began, empty());
        steps(2);
        input::queueFinger(1, TouchPhase::Began, screenOf("/A"));
        steps(1);
        EXPECT_EQ(physics::pressPoint(), screenOf("/A"));
        input::queueFinger(1, TouchPhase::Moved, screenOf("/B"));
        steps(1);
        EXPECT_EQ(physics::pressPoint(), screenOf("/B"));
        EXPECT_EQ(input::pointerPosition(), empty()) << "the thumb keeps the pointer";
        input::queueFinger(1, TouchPhase::Moved, screenOf("/A"));
        steps(1);
        input::queueFinger(1, TouchPhase::Ended, screenOf("/A"));
        steps(1);
        EXPECT_EQ(trace(), (std::vector<std::string>{"A:down", "A2:down", "A:drag", "A2:drag", "A:drag", "A2:drag",
                                                     "A:up", "A2:up", "A:click", "A2:click"}));
        EXPECT_EQ(physics::pressPoint(), empty()) << "no press: the pointer";
        if (thumbMakesMouse) input::queuePointerUp(0, empty(), true);
        input::queueFinger(0, TouchPhase::Ended, empty());
        steps(1);
        EXPECT_EQ(hearing("/Back")->downs, 0);
    }
}

TEST_F(PointerEvents, TheUiAndTheJoystickTakeTheirPointsFirst) {
    input::setUiHitTest([](Vector2 p) { return p.x < 400; });  // the left half is a panel
    down(screenOf("/A"));
    up(screenOf("/A"));
    down(screenOf("/B"));
    up(screenOf("/B"));
    EXPECT_EQ(trace(), (std::vector<std::string>{"B:down", "B:up", "B:click"}));
    input::setUiHitTest(nullptr);
    tytest::Trace::clear();
    Entity* stick = world().createEntity("Stick");
    stick->addComponent<Joystick>()->center = screenOf("/A");
    down(screenOf("/A"));
    up(screenOf("/A"));
    EXPECT_EQ(trace(), std::vector<std::string>{});
}

TEST_F(PointerEvents, ColliderSwitchedOffOrDestroyedMidPress) {
    // Switched off while held: no more drags, no up, no click.
    down(screenOf("/A"));
    at("/A")->getComponent<Collider>()->setEnabled(false);
    move(screenOf("/A"));
    up(screenOf("/A"));
    EXPECT_EQ(trace(), (std::vector<std::string>{"A:down", "A2:down"}));
    // Destroyed by its own down handler: safe, and nothing after.
    tytest::Trace::clear();
    hearing("/B")->onDown = [](Hearing& h) { world().destroy(&h.entity()); };
    Vector2 b = screenOf("/B");
    down(b);
    up(b);
    EXPECT_EQ(trace(), std::vector<std::string>{"B:down"});
    EXPECT_EQ(at("/B"), nullptr);
}

TEST_F(PointerEvents, NothingWithoutAMainCamera) {
    Vector2 a = screenOf("/A");
    at("/Camera")->setTag("Untagged");
    down(a);
    up(a);
    EXPECT_TRUE(trace().empty());
}

}  // namespace
