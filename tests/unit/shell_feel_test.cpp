// The shared motions: the camera's shake leaves the camera where its
// controller puts it, the pop-in's curve, the hop that moves only the look,
// and the first hold that fires once.
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "props_support.h"
#include "shell/feel.h"

namespace {

using namespace ty;
using truckyard::CameraShake;
using truckyard::OnFirstHold;
using truckyard::PopIn;
using truckyard::SquashHop;

// A camera controller that closes part of the gap to a target every frame,
// from wherever the camera is: it would carry any offset left on the camera
// into its next position.
class Chaser : public Behaviour {
public:
    EntityRef target;
    Vector3 offset{0, 5, -10};
    void onUpdate() override {
        Entity* t = target.get();
        if (!t) return;
        Vector3 c = transform().position();
        transform().setPosition(c + (t->transform().position() + offset - c) * 0.2f);
    }
};

class Feel : public propstest::PropsTest {
protected:
    void SetUp() override {
        PropsTest::SetUp();
        static bool done = false;
        if (!done) {
            done = true;
            Registry::instance().add<Chaser>("FeelChaser").field("target", &Chaser::target);
        }
    }
};

TEST_F(Feel, TheShakeLeavesTheCameraWhereItsControllerPutsIt) {
    // Two cameras alike but for the shake, still or chasing a moving target:
    // during the shake they part, after it they are at one place again.
    struct Case {
        const char* name;
        bool chase;
    } cases[] = {{"a still camera", false}, {"a camera that chases a moving target", true}};
    for (const Case& c : cases) {
        std::string chaser = c.chase ? "FeelChaser { target: @/Target }" : "";
        scene(R"(
entity Target { }
entity Shaken { tag: "MainCamera" position: (1, 5, -10) rotation: (20, 0, 0) Camera { } )" + chaser + R"( CameraShake { strength: 0.5, duration: 0.4 } }
entity Calm { position: (1, 5, -10) rotation: (20, 0, 0) )" + chaser + R"( }
)");
        frames(1);
        get<CameraShake>("/Shaken")->Shake();
        float parted = 0;
        for (int f = 0; f < 40; ++f) {
            at("/Target")->transform().setPosition({0.3f * f, 0, 0.5f * f});
            frames(1, 1.0f / 60);
            parted = std::max(parted, distance(at("/Shaken")->transform().position(), at("/Calm")->transform().position()));
        }
        EXPECT_GT(parted, 0.05f) << c.name;
        EXPECT_LT(parted, 0.5f + 1e-4f) << c.name;
        EXPECT_FALSE(get<CameraShake>("/Shaken")->shaking()) << c.name;
        EXPECT_LT(distance(at("/Shaken")->transform().position(), at("/Calm")->transform().position()), 1e-5f)
            << c.name;
        EXPECT_TRUE(at("/Shaken")->transform().rotation() == at("/Calm")->transform().rotation()) << c.name;
    }
}

TEST_F(Feel, TheMainCameraGetsAShakeWhenItHasNone) {
    scene(R"(entity Cam { tag: "MainCamera" Camera { } })");
    frames(1);
    CameraShake::shakeMain();
    CameraShake* shake = get<CameraShake>("/Cam");
    ASSERT_NE(shake, nullptr);
    EXPECT_TRUE(shake->shaking());
    // a second crash while shaking starts it again rather than piling up
    frames(10);
    CameraShake::shakeMain();
    EXPECT_EQ(at("/Cam")->components().size(), 3u);  // transform, camera, one shake
    frames(1);
    EXPECT_LT(shake->elapsed, 0.02f);
}

TEST_F(Feel, ThePopInSwellsPastItsSizeAndSettles) {
    PopIn pop;
    pop.delay = 0.2f;
    pop.duration = 0.4f;
    pop.overshoot = 1.7f;
    struct Case {
        float t, lo, hi;
    } cases[] = {
        {0, 0, 0}, {0.19f, 0, 0},   // nothing before its delay
        {0.2f, 0, 0.01f},           // it starts from nothing
        {0.6f, 1, 1}, {5, 1, 1},    // and ends at its size
    };
    for (const Case& c : cases) {
        EXPECT_GE(pop.factorAt(c.t), c.lo - 1e-5f) << c.t;
        EXPECT_LE(pop.factorAt(c.t), c.hi + 1e-5f) << c.t;
    }
    float peak = 0;
    for (float t = 0.2f; t < 0.6f; t += 0.005f) peak = std::max(peak, pop.factorAt(t));
    EXPECT_GT(peak, 1.05f);
    EXPECT_LT(peak, 1.15f);
    pop.overshoot = 0;
    for (float t = 0.2f; t < 0.6f; t += 0.005f) EXPECT_LE(pop.factorAt(t), 1 + 1e-5f);
}

TEST_F(Feel, AStarPopsAgainEachTimeItsPanelShows) {
    scene(R"(entity Panel { active: false entity Star { scale: 2 PopIn { delay: 0.1, duration: 0.3 } } })");
    for (int round = 0; round < 2; ++round) {
        at("/Panel")->setActive(true);
        frames(1);
        EXPECT_LT(at("/Panel/Star")->transform().localScale().x, 0.01f) << round;
        frames(40);
        EXPECT_TRUE(at("/Panel/Star")->transform().localScale() == Vector3(2, 2, 2)) << round;
        at("/Panel")->setActive(false);
    }
}

TEST_F(Feel, TheHopMovesTheLookOnlyAndComesBackToRest) {
    scene(R"(
entity Truck {
  position: (3, 0, 4)
  BoxCollider { size: (2, 2, 4), center: (0, 1, 0) }
  SquashHop { height: 1, duration: 0.4, hops: 2, squash: 0.2 }
  entity Cab { position: (0, 1.5, 1) scale: (2, 1, 1) }
  entity Wheel { position: (1, 0.5, 1) rotation: (0, 0, 90) scale: (1, 0.4, 1) }
}
)");
    frames(1);
    const Vector3 cab = at("/Truck/Cab")->transform().localPosition();
    const Vector3 wheelScale = at("/Truck/Wheel")->transform().localScale();
    SquashHop* hop = get<SquashHop>("/Truck");
    hop->Hop();
    frames(12, 1.0f / 60);  // near the top of the first hop
    EXPECT_GT(at("/Truck/Cab")->transform().localPosition().y, cab.y + 0.5f);
    // the wheel is turned: the look's upward stretch lengthens its own x axis
    EXPECT_GT(at("/Truck/Wheel")->transform().localScale().x, wheelScale.x * 1.02f);
    EXPECT_LT(at("/Truck/Wheel")->transform().localScale().y, wheelScale.y);
    // a hop asked for while hopping starts again from the rest, not from the pose
    frames(5, 1.0f / 60);
    hop->Hop();
    frames(120, 1.0f / 60);
    EXPECT_FALSE(hop->playing);
    EXPECT_TRUE(at("/Truck/Cab")->transform().localPosition() == cab);
    EXPECT_TRUE(at("/Truck/Cab")->transform().localScale() == Vector3(2, 1, 1));
    EXPECT_TRUE(at("/Truck/Wheel")->transform().localScale() == wheelScale);
    // the truck itself, with its collider, never moved
    EXPECT_TRUE(at("/Truck")->transform().position() == Vector3(3, 0, 4));
    EXPECT_TRUE(at("/Truck")->transform().localScale() == Vector3(1, 1, 1));
}

TEST_F(Feel, TheFirstHoldFiresOnce) {
    scene(R"(
entity Start { OnFirstHold { } }
)");
    int fired = 0;
    get<OnFirstHold>("/Start")->onHold.add([&] { ++fired; });
    frames(5);
    EXPECT_EQ(fired, 0) << "nothing held yet";
    input::queuePointerDown(0, {100, 100});
    frames(3);
    EXPECT_EQ(fired, 1);
    input::queuePointerUp(0, {100, 100});
    frames(2);
    input::queueFinger(1, TouchPhase::Began, {200, 200});
    frames(3);
    EXPECT_EQ(fired, 1) << "a later hold, by a finger too, does not fire again";
}

}  // namespace
