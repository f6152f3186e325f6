// Stunt traps: each kind's pose through its cycle (resting until it is set
// going, and after its delay), the switch plate that sets its linked traps
// going when the truck drives onto it, and the bump that puts the truck back
// at the start once the truck has left the trap's skin.
#include <cmath>

#include "course_support.h"
#include "games/course/course_trap.h"

namespace {

using coursetest::CourseTest;
using truckyard::StuntTrap;
using truckyard::StuntTrapKind;

class TrapTest : public CourseTest {};

struct PoseCase {
    StuntTrapKind kind;
    double t;
    ty::Vector3 position;  // from the rest position (0, 4, 0)
    float angle;           // degrees about the kind's axis
};

TEST_F(TrapTest, EachKindMovesAboutItsRestingPose) {
    StuntTrap trap;
    trap.restPosition = {0, 4, 0};
    trap.restRotation = ty::Quaternion::identity();
    trap.amplitude = 2;
    trap.period = 4;
    const PoseCase cases[] = {
        {StuntTrapKind::Switch, -0.1, {0, 4, 0}, 0},    {StuntTrapKind::Switch, 0, {0, 2, 0}, 0},
        {StuntTrapKind::Switch, 9, {0, 2, 0}, 0},       {StuntTrapKind::Falling, -1, {0, 4, 0}, 0},
        {StuntTrapKind::Falling, 0.2, {0, 3, 0}, 0},    {StuntTrapKind::Falling, 0.8, {0, 2, 0}, 0},
        {StuntTrapKind::Falling, 2.6, {0, 3, 0}, 0},    {StuntTrapKind::Falling, 4, {0, 4, 0}, 0},
        {StuntTrapKind::Sliding, 0, {0, 4, 0}, 0},      {StuntTrapKind::Sliding, 2, {2, 4, 0}, 0},
        {StuntTrapKind::Sliding, 1, {1, 4, 0}, 0},      {StuntTrapKind::Swinging, 0, {0, 4, 0}, 0},
        {StuntTrapKind::Swinging, 1, {0, 4, 0}, -2},    {StuntTrapKind::Swinging, 2, {0, 4, 0}, -4},
        {StuntTrapKind::Revolving, 1.5, {0, 4, 0}, 3},  {StuntTrapKind::Revolving, -1, {0, 4, 0}, 0},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " at " + std::to_string(c.t));
        trap.kind = c.kind;
        ty::Vector3 p;
        ty::Quaternion q;
        trap.poseAt(c.t, p, q);
        EXPECT_NEAR(p.x, c.position.x, 1e-4f);
        EXPECT_NEAR(p.y, c.position.y, 1e-4f);
        EXPECT_NEAR(p.z, c.position.z, 1e-4f);
        ty::Vector3 axis = c.kind == StuntTrapKind::Swinging ? ty::Vector3::forward() : ty::Vector3::up();
        EXPECT_EQ(q, ty::Quaternion::angleAxis(c.angle, axis));
    }
}

const char* const kRun = R"(
entity Road { position: (0, -0.5, 0) BoxCollider { size: (6, 1, 80) } }
entity Start { position: (-5, -0.5, -10) BoxCollider { size: (3, 1, 3) } }
entity Truck {
  tag: "Player"
  position: (0, 0.6, -10)
  Rigidbody { mass: 1000, useGravity: false, constraints: FreezeRotation }
  BoxCollider { size: (1.8, 1, 4) }
  TouchHoldAccelerate { isGrounded: true, deadHeight: -10 }
  entity FlipDetector { }
}
entity Plate {
  position: (0, 0, 0)
  Rigidbody { isKinematic: true }
  BoxCollider { size: (6, 0.1, 2) }
  StuntTrap { kind: Switch, amplitude: 0.05, linked: [@/Block:StuntTrap] }
  entity Skin { BoxCollider { isTrigger: true, size: (6, 3, 2.4), center: (0, 1.5, 0) } }
}
entity Block {
  position: (0, 3, 12)
  Rigidbody { isKinematic: true }
  BoxCollider { size: (3, 1, 2) }
  StuntTrap { kind: Falling, amplitude: 2.6, period: 2, delay: 0.5, startsItself: false }
  entity Skin { BoxCollider { isTrigger: true, size: (3.6, 1.6, 2.6) } }
}
)";

TEST_F(TrapTest, TheSwitchSetsItsTrapsGoingAndABumpedTruckGoesBackToTheStart) {
    scene(kRun);
    steps(2);
    auto* plate = component<StuntTrap>("/Plate");
    auto* block = component<StuntTrap>("/Block");
    EXPECT_FALSE(plate->going);
    EXPECT_FALSE(block->going);
    // the truck rolls slowly over the plate and on under the block
    auto* rb = component<ty::Rigidbody>("/Truck");
    rb->setVelocity({0, 0, 4});
    for (int i = 0; i < 100 && !plate->going; ++i) steps(1);
    ASSERT_TRUE(plate->going);
    EXPECT_TRUE(block->going);
    EXPECT_NEAR(plate->startTime, block->startTime, 1e-9);
    steps(2);
    EXPECT_NEAR(at("/Plate")->transform().position().y, -0.05f, 1e-4f) << "pressed down";
    // the block comes down on it, and when it lifts off the truck is put back
    bool bumped = false;
    for (int i = 0; i < 300 && at("/Truck")->transform().position().z > -5; ++i) {
        steps(1);
        bumped = bumped || block->bumped;
        if (at("/Truck")->transform().position().z > 12) rb->setVelocity(ty::Vector3::zero());
    }
    EXPECT_TRUE(bumped);
    EXPECT_FALSE(block->bumped) << "the bump is over";
    // put above the start pad: its position + (0, 5, the start's z), then the centre line
    EXPECT_NEAR(at("/Truck")->transform().position().z, -20, 1e-3f);
    EXPECT_NEAR(at("/Truck")->transform().position().y, 4.5f, 0.2f);
}

}  // namespace
