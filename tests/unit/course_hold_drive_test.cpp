// TouchHoldAccelerate on a flat test track with a truck on real wheel
// colliders: the respawn search (ten rays down, stepping left from the last
// fall, at the start's z; traps are passed over), the fall below the dead
// height, the centre line and the turn-back test, what counts as holding,
// the push, and the three events of its contacts.
#include <cmath>

#include "course_support.h"
#include "games/course/course_trap.h"

namespace {

using coursetest::CourseTest;
using truckyard::TouchHoldAccelerate;

// The road runs along z at x = 0 and is narrow, so the first ray (x = -5)
// misses it; what lies beside it differs per test.
const char* const kTruck = R"(
entity Road { position: (0, -0.5, 40) BoxCollider { size: (6, 1, 120) } }
entity Truck {
  tag: "Player"
  position: (0, 1, 0)
  Rigidbody { mass: 1000, constraints: [FreezeRotationY, FreezeRotationZ] }
  BoxCollider { size: (1.8, 0.6, 4), center: (0, 0.2, 0) }
  TouchHoldAccelerate { isGrounded: true, deadHeight: -10, _destroyCoinEffect: template("Sparkle") }
  entity FlipDetector { position: (0, 1.5, 0) }
  entity FL { position: (-0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity FR { position: (0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity RL { position: (-0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
  entity RR { position: (0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
}
)";

int overs = 0, restarts = 0, coins = 0;
bool kinematicAtOver = true;
void onOver() {
    ++overs;
    if (ty::Entity* t = ty::world().findWithTag("Player")) kinematicAtOver = t->getComponent<ty::Rigidbody>()->isKinematic;
}
void onRestart() { ++restarts; }
void onCoin() { ++coins; }

class HoldDriveTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        addTemplate("Sparkle", "entity Sparkle { }");
        overs = restarts = coins = 0;
        kinematicAtOver = true;
        TouchHoldAccelerate::OnGameOver.add(&onOver);
        TouchHoldAccelerate::OnGameRestart.add(&onRestart);
        TouchHoldAccelerate::OnCoin.add(&onCoin);
    }
    void TearDown() override {
        TouchHoldAccelerate::OnGameOver.remove(&onOver);
        TouchHoldAccelerate::OnGameRestart.remove(&onRestart);
        TouchHoldAccelerate::OnCoin.remove(&onCoin);
        ty::input::setVirtualAxis("Vertical", 0);
        CourseTest::TearDown();
    }
    // The truck and its road, with `beside` added to the scene.
    void track(const std::string& beside) {
        scene(std::string(kTruck) + beside);
        steps(1);
        seconds(1);  // settled on its springs
    }
    static TouchHoldAccelerate* tha() { return component<TouchHoldAccelerate>("/Truck"); }
    static ty::Transform& truck() { return at("/Truck")->transform(); }
    static ty::Rigidbody* body() { return component<ty::Rigidbody>("/Truck"); }
};

// ---- the respawn search ----------------------------------------------------------

struct SearchCase {
    const char* what;
    const char* beside;
    bool moves;
    ty::Vector3 to;  // the surface's position + (0, 5, the start's z)
};

TEST_F(HoldDriveTest, RespawnSearchTakesTheFirstSurfaceLeftOfTheFallThatIsNoTrap) {
    const SearchCase cases[] = {
        {"the fourth ray (x = -20) meets a strip",
         "entity Strip { position: (-20, -0.5, 30) BoxCollider { size: (4, 1, 80) } }", true, {-20, 4.5f, 30}},
        {"a trap under the first ray is passed over for the ground under the second",
         "entity Trap { position: (-5, 0, 0) Rigidbody { isKinematic: true } BoxCollider { size: (3, 1, 3) } StuntTrap { kind: Sliding, startsItself: false } }\n"
         "entity Ground { position: (-10, -0.5, 10) BoxCollider { size: (3, 1, 40) } }",
         true, {-10, 4.5f, 10}},
        {"a trap's child collider counts as the trap",
         "entity Trap { position: (-5, 0, 0) Rigidbody { isKinematic: true } StuntTrap { kind: Sliding, startsItself: false } "
         "entity Part { BoxCollider { size: (3, 1, 3) } } }\n"
         "entity Ground { position: (-15, -0.5, 0) BoxCollider { size: (3, 1, 40) } }",
         true, {-15, 4.5f, 0}},
        {"nothing within ten rays (-5 to -50): the truck stays",
         "entity Far { position: (-55, -0.5, 0) BoxCollider { size: (4, 1, 80) } }", false, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        track(c.beside);
        body()->setVelocity({0, 0, 5});
        ty::Vector3 before = truck().position();
        ty::physics::syncTransforms();
        tha()->ReGeneration({});
        if (c.moves) {
            EXPECT_EQ(truck().position(), c.to + (ty::Vector3{0, 0, tha()->startPos.z}));
            EXPECT_EQ(truck().rotation(), ty::Quaternion::identity());
            EXPECT_EQ(body()->velocity(), ty::Vector3::zero());
            EXPECT_EQ(body()->angularVelocity(), ty::Vector3::zero());
            EXPECT_TRUE(tha()->hit.collider());
            EXPECT_NEAR(tha()->hit.point.z, tha()->startPos.z, 1e-3f) << "the rays fall at the start's z";
        } else {
            EXPECT_EQ(truck().position(), before);
            EXPECT_EQ(body()->velocity(), (ty::Vector3{0, 0, 5}));
        }
    }
}

TEST_F(HoldDriveTest, AFallBelowTheDeadHeightIsRememberedAndSearchedFrom) {
    track("entity Strip { position: (-25, -0.5, 30) BoxCollider { size: (4, 1, 80) } }");
    EXPECT_NEAR(tha()->startPos.z, 0, 1e-4f);
    EXPECT_EQ(tha()->endPos, tha()->startPos);
    body()->setPosition({0, -11, 60});
    frames(1);
    EXPECT_EQ(tha()->endPos, (ty::Vector3{0, -11, 60}));
    // put at the strip's z plus the start's, then back onto the centre line
    EXPECT_NEAR(truck().position().z, 30, 1e-3f);
    EXPECT_NEAR(truck().position().x, 0, 1e-4f);
    EXPECT_GT(truck().position().y, 3);
}

TEST_F(HoldDriveTest, WithoutItsFlipDetectorTheTruckSaysSoAndIsPutBackAtOnce) {
    scene("entity Strip { position: (-5, -0.5, 12) BoxCollider { size: (4, 1, 80) } }\n"
          "entity Truck { tag: \"Player\" position: (3, 8, 3) Rigidbody { } BoxCollider { } TouchHoldAccelerate { } "
          "entity Cab { } }\n"
          "entity NoBody { position: (40, 0, 0) TouchHoldAccelerate { } entity FlipDetector { } }");
    steps(1);
    auto log = ty::log::take();
    auto said = [&](const std::string& line) {
        for (auto& l : log)
            if (l.text == line) return true;
        return false;
    };
    EXPECT_TRUE(said("There is no FlipDetector."));
    EXPECT_TRUE(said("The object requires a rigid body."));
    EXPECT_FALSE(tha()->flipDecetor);
    EXPECT_TRUE(component<TouchHoldAccelerate>("/NoBody")->flipDecetor);
    // searched with the start and the fall still at the origin: x = -5, z = 0
    EXPECT_NEAR(tha()->hit.point.x, -5, 1e-4f);
    EXPECT_NEAR(tha()->hit.point.z, 0, 1e-4f);
    EXPECT_GT(truck().position().z, 11);
    // the start is where the truck stood on its first frame, after the search
    EXPECT_NEAR(tha()->startPos.z, 12, 1e-3f);
}

// ---- the centre line and the turn-back test -----------------------------------------

TEST_F(HoldDriveTest, OffTheCentreLineTheTruckIsPutBackUprightKeepingItsHeading) {
    track("");
    at("/Truck")->getComponent<ty::Rigidbody>()->constraints = ty::RigidbodyConstraints::None;
    body()->setPosition({0.5f, 1, 5});
    body()->setRotation(ty::Quaternion::euler(10, 30, 20));
    tha()->CarControl();
    EXPECT_NEAR(truck().position().x, 0, 1e-5f);
    EXPECT_NEAR(truck().position().z, 5, 1e-5f);
    ty::Vector3 e = truck().eulerAngles();
    EXPECT_NEAR(ty::mathf::deltaAngle(0, e.z), 0, 1e-3f) << "no roll";
    EXPECT_NEAR(e.y, 30, 1e-3f) << "the heading stays";
    EXPECT_NEAR(e.x, 10, 1e-3f) << "and so does the pitch";
    // exactly on the line: left alone, roll and all
    truck().setPosition({0, 1, 5});
    truck().setRotation(ty::Quaternion::euler(0, 10, 20));
    tha()->CarControl();
    EXPECT_NEAR(truck().eulerAngles().z, 20, 1e-3f);
}

// 200 is 160 to the left: still driving the course; 199.5 is past it.
TEST_F(HoldDriveTest, TurnedBackMoreThan160DegreesEitherWayTheTruckIsPutBack) {
    track("entity Strip { position: (-20, -0.5, 30) BoxCollider { size: (4, 1, 80) } }");
    struct Case {
        float yaw;
        bool putBack;
    };
    for (Case c : {Case{160, false}, Case{160.5f, true}, Case{180, true}, Case{199.5f, true}, Case{200, false},
                   Case{359, false}, Case{1, false}}) {
        SCOPED_TRACE(c.yaw);
        body()->setPosition({0, 1, 5});
        body()->setRotation(ty::Quaternion::euler(0, c.yaw, 0));
        ty::physics::syncTransforms();
        tha()->CarControl();
        EXPECT_EQ(truck().position().z > 20, c.putBack);
    }
    // the self-righting companion makes the same test
    auto* righting = at("/Truck")->addComponent<truckyard::CarSelfRighting>();
    steps(1);
    EXPECT_EQ(righting->tha.get(), tha());
    body()->setPosition({0, 1, 5});
    body()->setRotation(ty::Quaternion::euler(0, 170, 0));
    ty::physics::syncTransforms();
    righting->onUpdate();
    EXPECT_GT(truck().position().z, 20);
}

// ---- holding and the push -------------------------------------------------------------

TEST_F(HoldDriveTest, HoldingIsTheMouseButtonOrAnyFingerForAsLongAsItIsDown) {
    track("");
    auto held = [&] {
        frames(1);
        EXPECT_EQ(ty::input::getAxis("Vertical"), tha()->move ? 1.0f : 0.0f) << "the accelerator follows";
        return tha()->move;
    };
    EXPECT_FALSE(held());
    ty::input::queuePointerDown(0, {100, 100});
    EXPECT_TRUE(held());
    EXPECT_TRUE(held());
    ty::input::queuePointerUp(0, {100, 100});
    EXPECT_FALSE(held());
    ty::input::queueTouches(1);
    EXPECT_TRUE(held());
    EXPECT_TRUE(held()) << "the same finger a frame later, with no mouse events made from it";
    ty::input::queueTouches(0);
    EXPECT_FALSE(held());
    ty::input::queueTouches(2);
    EXPECT_TRUE(held()) << "two fingers";
    ty::input::queueTouches(1);
    EXPECT_TRUE(held()) << "one of them lifted";
    ty::input::queueTouches(0);
    EXPECT_FALSE(held());
    // a finger with the mouse events a phone makes from it
    ty::input::queuePointerDown(0, {100, 100}, true);
    ty::input::queueFinger(4, ty::TouchPhase::Began, {100, 100});
    EXPECT_TRUE(held());
    EXPECT_TRUE(held());
    ty::input::queuePointerUp(0, {100, 100}, true);
    ty::input::queueFinger(4, ty::TouchPhase::Ended, {100, 100});
    EXPECT_FALSE(held());
}

TEST_F(HoldDriveTest, ThePushIsForwardAndNeverLiftsMoreThanHalfOfGravity) {
    track("");
    ty::Rigidbody* rb = body();
    rb->useGravity = false;
    rb->constraints = ty::RigidbodyConstraints::FreezeRotation;
    rb->setPosition({0, 30, 0});  // in the air: the wheels touch nothing
    rb->setVelocity(ty::Vector3::zero());
    tha()->speed = 20;
    ty::input::queuePointerDown(0, {100, 100});
    frames(1);  // move is set in the frame's update, after its step
    rb->setVelocity(ty::Vector3::zero());
    steps(1);
    EXPECT_NEAR(rb->velocity().z, 0.8f, 1e-3f) << "20 x 0.02 x 100 units a second squared for one step";
    // nose up steeply: the forward push would lift it off; its lift is capped
    rb->setRotation(ty::Quaternion::euler(-60, 0, 0));
    rb->setVelocity(ty::Vector3::zero());
    steps(1);
    EXPECT_NEAR(rb->velocity().z, 0.4f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 9.81f * 0.5f * 0.02f, 1e-3f);
    ty::input::queuePointerUp(0, {100, 100});
    frames(1);
    rb->setVelocity(ty::Vector3::zero());
    steps(1);
    EXPECT_EQ(rb->velocity(), ty::Vector3::zero()) << "no push once let go";
}

// ---- contacts ---------------------------------------------------------------------------

TEST_F(HoldDriveTest, TheFinishGateWinsAndStopsTheTruckAfterTheEvent) {
    track("entity Gate { tag: \"FinishBox\" position: (0, 1, 9) BoxCollider { size: (6, 3, 1) } }\n"
          "entity Wall { position: (0, 1, -9) BoxCollider { size: (6, 3, 1) } }");
    body()->setVelocity({0, 0, -6});
    seconds(1.5f);
    EXPECT_EQ(overs, 0) << "another wall is nothing";
    body()->setVelocity({0, 0, 8});
    seconds(2);
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(kinematicAtOver) << "raised while the truck was still moving";
    EXPECT_TRUE(body()->isKinematic);
    EXPECT_FALSE(body()->detectCollisions);
    EXPECT_EQ(restarts, 0);
}

TEST_F(HoldDriveTest, FailZonesAndCoinsAreTriggers) {
    track("entity Fail { tag: \"ContactBox\" position: (0, 1, 14) BoxCollider { isTrigger: true, size: (6, 3, 1) } }\n"
          "entity Coin { tag: \"Coin\" position: (0, 1.5, 6) SphereCollider { isTrigger: true, radius: 1 } }\n"
          "entity Coin2 { tag: \"Coin\" position: (0, 1.5, 8) SphereCollider { isTrigger: true, radius: 1 } }");
    body()->setVelocity({0, 0, 8});
    for (int i = 0; i < 60 && coins == 0; ++i) steps(1);
    EXPECT_EQ(coins, 1);
    EXPECT_EQ(restarts, 0);
    float truckZ = truck().position().z;
    steps(1);  // the taken coin goes at the end of its frame
    EXPECT_FALSE(at("/Coin"));
    ty::Entity* sparkle = ty::world().find("Sparkle");
    ASSERT_TRUE(sparkle);
    EXPECT_NEAR(sparkle->transform().position().x, 0, 1e-4f);
    EXPECT_NEAR(sparkle->transform().position().y, 2.7f, 1e-4f);
    EXPECT_NEAR(sparkle->transform().position().z, truckZ, 0.2f) << "at the truck's z";
    seconds(1.5f);
    EXPECT_EQ(coins, 2);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(overs, 0);
    EXPECT_GT(body()->velocity().z, 1) << "a fail zone does not stop the truck";
}

}  // namespace
