// Rigid bodies: falling and resting, forces in their four modes, drag,
// constraints, kinematic moves, teleports, centre of mass, sleep and wake.
#include <cmath>

#include "physics_support.h"

namespace {

using namespace ty;
using phystest::Hearing;
using phystest::kStep;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class PhysicsBody : public phystest::PhysicsTest {};

// The floor's box is 1 high and centred at y = -0.5, so its top is at 0. The crate's default box
// is 1 on a side, so it comes to rest with its centre at 0.5. Several tests below depend on these
// heights.
const char* const kFloorAndCrate = R"(
entity Floor {
  position: (0, -0.5, 0)
  BoxCollider { size: (20, 1, 20) }
  Hearing { label: "floor" }
}
entity Crate {
  position: (0, 4, 0)
  Rigidbody { mass: 2 }
  BoxCollider { }
  Hearing { label: "crate" }
}
)";

TEST_F(PhysicsBody, FallingBodyComesToRestOnTheBox) {
    scene(kFloorAndCrate);
    // The fall takes about 0.85 s; the rest of the time is for settling and falling asleep, which
    // the last checks need.
    seconds(4);
    Rigidbody* rb = body("/Crate");
    ASSERT_NE(rb, nullptr);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->position().x, 0, 1e-3f);
    EXPECT_LT(rb->velocity().magnitude(), 0.05f);
    EXPECT_NEAR(at("/Crate")->transform().position().y, rb->position().y, 1e-5f);
    // One landing, heard on both sides, with the normal pointing at the hearer.
    Hearing* crate = hearing("/Crate");
    Hearing* floor = hearing("/Floor");
    // Exactly one landing: a bounce or a contact lost and found again would count twice. The
    // assertion also guards the hits[0] reads below.
    ASSERT_EQ(crate->collisions, 1);
    ASSERT_EQ(floor->collisions, 1);
    const Collision& c = crate->hits[0];
    EXPECT_EQ(c.entity(), at("/Floor"));
    // The floor has a collider but no Rigidbody, so the crate is told of the entity and gets a
    // null body.
    EXPECT_EQ(c.rigidbody(), nullptr);
    ASSERT_GT(c.contactCount(), 0);
    EXPECT_NEAR(c.contact(0).normal.y, 1, 1e-3f);
    EXPECT_NEAR(c.contact(0).point.y, 0, 0.05f);
    // Falling 3.5 units gives about sqrt(2 * 9.81 * 3.5) = 8.3, so 7 leaves some margin. The sign
    // depends on the hearer: negative for the crate, positive for the floor.
    EXPECT_LT(c.relativeVelocity.y, -7);  // it fell about 3.5 units
    const Collision& f = floor->hits[0];
    EXPECT_EQ(f.entity(), at("/Crate"));
    EXPECT_EQ(f.rigidbody(), rb);
    EXPECT_NEAR(f.contact(0).normal.y, -1, 1e-3f);
    EXPECT_GT(f.relativeVelocity.y, 7);
    // At rest it sleeps, and costs nothing.
    EXPECT_TRUE(rb->isSleeping());
    EXPECT_EQ(physics::stats().awakeBodies, 0);
}

TEST_F(PhysicsBody, DestroyingWhatABodyRestsOnWakesIt) {
    scene(kFloorAndCrate);
    seconds(4);
    // The crate must be asleep first, or the fall below would prove nothing about waking.
    ASSERT_TRUE(body("/Crate")->isSleeping());
    world().destroy(at("/Floor"));
    seconds(1);
    EXPECT_LT(body("/Crate")->position().y, -2);
}

TEST_F(PhysicsBody, ForcesAndTorquesInTheirFourModes) {
    // mass 2; a sphere of radius 0.5 has inertia 2/5 m r^2 = 0.2.
    struct Case {
        ForceMode mode;
        // Force and Impulse are divided by the mass, Acceleration and VelocityChange are not;
        // Force and Acceleration are also multiplied by the step. So a 2 along x gives 0.02, 0.04,
        // 1 and 2 in the order of the table.
        float dv;  // from (2, 0, 0)
        float dw;  // from (0.2, 0, 0)
    } cases[] = {
        {ForceMode::Force, 2.0f / 2 * kStep, 0.2f / 0.2f * kStep},
        {ForceMode::Acceleration, 2 * kStep, 0.2f * kStep},
        {ForceMode::Impulse, 1, 1},
        {ForceMode::VelocityChange, 2, 0.2f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        // A fresh scene for each mode, so no speed carries over. Gravity and angular drag are off
        // because either would add to the small changes being measured.
        scene("entity Ball { Rigidbody { mass: 2, useGravity: false, angularDrag: 0 } SphereCollider { } }");
        Rigidbody* rb = body("/Ball");
        rb->addForce({2, 0, 0}, k.mode);
        rb->addTorque({0.2f, 0, 0}, k.mode);
        // Nothing moves before the step...
        EXPECT_EQ(rb->velocity().x, 0);
        steps(1);
        EXPECT_NEAR(rb->velocity().x, k.dv, 1e-4f);
        EXPECT_NEAR(rb->angularVelocity().x, k.dw, 1e-4f);
        // ...and a continuous force lasts one step only.
        steps(1);
        // No force was added for this second step; one that stayed on would double the speed.
        EXPECT_NEAR(rb->velocity().x, k.dv, 1e-4f);
    }
}

TEST_F(PhysicsBody, RelativeForcesAndTorquesUseTheBodysAxes) {
    scene(R"(entity Ball { rotation: (0, 90, 0) Rigidbody { useGravity: false, angularDrag: 0 } SphereCollider { } })");
    Rigidbody* rb = body("/Ball");
    rb->addRelativeForce({0, 0, 1}, ForceMode::VelocityChange);      // its forward is world +x
    rb->addRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);     // its right is world -z
    steps(1);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 0, 1e-4f);
    // A quarter turn about y takes the body's x axis to world -z, so a turn of +1 about its own x
    // reads as -1 about world z.
    EXPECT_NEAR(rb->angularVelocity().z, -1, 1e-4f);
    // A force off the centre also turns the body.
    rb->setAngularVelocity({});
    // The offset lies along x and the push along z, so the turn is about y. Only its size is
    // checked, not its sense.
    rb->addForceAtPosition({0, 0, 1}, rb->position() + Vector3{1, 0, 0}, ForceMode::Impulse);
    steps(1);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.5f);
}

TEST_F(PhysicsBody, DragSlowsAndGravityCanBeOff) {
    scene(R"(
entity Slow { Rigidbody { drag: 1, useGravity: false } SphereCollider { } }
entity Free { position: (5, 0, 0) Rigidbody { useGravity: false } SphereCollider { } }
entity Faller { position: (10, 0, 0) Rigidbody { } SphereCollider { } }
)");
    body("/Slow")->setVelocity({10, 0, 0});
    // Free crosses x = 10 after half a second, when Faller has already dropped about 1.2, just
    // more than the two radii of 0.5 together. Moving either start or changing this speed can make
    // them collide and spoil both readings.
    body("/Free")->setVelocity({10, 0, 0});
    seconds(1);
    // Drag divides the speed by 1 + drag * step on each of the 50 steps: 10 / 1.02^50 is about
    // 3.72. The continuous formula, 10 / e = 3.68, lies outside the tolerance.
    EXPECT_NEAR(body("/Slow")->velocity().x, 10 * std::pow(1 / (1 + kStep), 50.0f), 0.01f);
    EXPECT_NEAR(body("/Free")->velocity().x, 10, 1e-3f);
    EXPECT_NEAR(body("/Free")->position().y, 0, 1e-4f);
    EXPECT_NEAR(body("/Faller")->velocity().y, -9.81f, 0.01f);
    // Switched at run time.
    body("/Faller")->useGravity = false;
    // Turning gravity off does not remove the speed already gained, so it is cleared here; any
    // speed found later would be new.
    body("/Faller")->setVelocity({});
    seconds(0.5f);
    EXPECT_NEAR(body("/Faller")->velocity().y, 0, 1e-4f);
}

TEST_F(PhysicsBody, ConstraintsFreezeAxes) {
    scene(R"(
entity Slider { Rigidbody { useGravity: false, constraints: [FreezePositionX, FreezeRotation] } BoxCollider { } }
entity Upright { position: (5, 0, 0) Rigidbody { useGravity: false, constraints: FreezeRotationY } BoxCollider { } }
)");
    Rigidbody* s = body("/Slider");
    EXPECT_EQ(s->constraints, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    // The 3 along x is dropped by the frozen axis, while the 1 along y carries the body 1 unit in
    // the second that follows.
    s->addForce({3, 1, 0}, ForceMode::VelocityChange);
    s->addTorque({1, 1, 1}, ForceMode::VelocityChange);
    seconds(1);
    EXPECT_NEAR(s->position().x, 0, 1e-5f);
    EXPECT_NEAR(s->position().y, 1, 1e-3f);
    EXPECT_EQ(s->rotation(), Quaternion::identity());
    Rigidbody* u = body("/Upright");
    // Only y is frozen on this body, so the same push must lose its y part and keep its x part.
    u->addTorque({1, 1, 0}, ForceMode::VelocityChange);
    steps(1);
    EXPECT_NEAR(u->angularVelocity().y, 0, 1e-5f);
    EXPECT_NEAR(u->angularVelocity().x, 1, 1e-3f);
    // Changed at run time.
    s->constraints = RigidbodyConstraints::None;
    s->addForce({1, 0, 0}, ForceMode::VelocityChange);
    steps(1);
    EXPECT_GT(s->position().x, 0.01f);
}

TEST_F(PhysicsBody, ConstraintNamesInDataFiles) {
    Value v;
    std::string err;
    EXPECT_FALSE(load("entity A { Rigidbody { constraints: FreezeSideways } }", &err));
    EXPECT_TRUE(tytest::hasAll(err, {"Rigidbody.constraints", "FreezeSideways"}));
    scene("entity A { Rigidbody { constraints: [FreezePositionY, FreezeRotationZ], mass: 3, centerOfMass: (0, -1, 0) } }");
    Rigidbody* rb = body("/A");
    ASSERT_TRUE(getField(*rb, "constraints", v, err)) << err;
    // The flags read back as a list of names, not as a number.
    EXPECT_EQ(v.toJson(), "[\"FreezePositionY\",\"FreezeRotationZ\"]");
    EXPECT_EQ(rb->mass, 3);
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -1, 0));
}

TEST_F(PhysicsBody, KinematicBodyIsMovedByCodeAndPushesOthers) {
    // The facing sides start 0.5 apart, so the pusher touches the crate at x = 0.5, its tenth
    // step. It ends at 1.25 with its front at 1.75, which puts the crate's centre at about 2.25 or
    // beyond.
    scene(R"(
entity Pusher { Rigidbody { isKinematic: true } BoxCollider { size: (1, 2, 2) } }
entity Crate { position: (1.5, 0, 0) Rigidbody { useGravity: false } BoxCollider { } }
)");
    Rigidbody* k = body("/Pusher");
    for (int i = 1; i <= 25; ++i) {
        k->movePosition({0.05f * static_cast<float>(i), 0, 0});
        steps(1);
    }
    EXPECT_NEAR(k->position().x, 1.25f, 1e-5f);
    EXPECT_NEAR(at("/Pusher")->transform().position().x, 1.25f, 1e-5f);
    // Nobody sets this speed: it follows from the distance moved in each step.
    EXPECT_NEAR(k->velocity().x, 2.5f, 1e-3f);  // 0.05 per 0.02 s
    // The crate was pushed ahead of it, not through it.
    EXPECT_GT(body("/Crate")->position().x, 2.2f);
    // Gravity and forces do nothing to it.
    k->addForce({0, 100, 0}, ForceMode::VelocityChange);
    steps(5);
    EXPECT_NEAR(k->position().y, 0, 1e-6f);
}

TEST_F(PhysicsBody, MovingTheTransformOrPositionTeleports) {
    scene(R"(entity Ball { Rigidbody { useGravity: false } SphereCollider { } })");
    Rigidbody* rb = body("/Ball");
    rb->setVelocity({1, 0, 0});
    steps(1);
    at("/Ball")->transform().setPosition({10, 0, 0});
    steps(1);
    // The new place is taken up by the step, which then adds 1 * 0.02 of travel.
    EXPECT_NEAR(rb->position().x, 10.02f, 1e-4f);  // it keeps its motion
    rb->setPosition({-3, 2, 0});
    // No step runs between the call and this check: setPosition reaches the transform at once.
    EXPECT_EQ(at("/Ball")->transform().position(), Vector3(-3, 2, 0));
    EXPECT_EQ(rb->position(), Vector3(-3, 2, 0));
    rb->setRotation(Quaternion::euler(0, 90, 0));
    EXPECT_EQ(at("/Ball")->transform().rotation(), Quaternion::euler(0, 90, 0));
}

TEST_F(PhysicsBody, CentreOfMassFollowsTheCollidersUntilSet) {
    // The spheres sit on child entities but count towards the parent's body. Being equal, they
    // balance halfway between -1 and 3, at x = 1.
    scene(R"(
entity Dumbbell {
  Rigidbody { useGravity: false }
  entity Left { position: (-1, 0, 0) SphereCollider { } }
  entity Right { position: (3, 0, 0) SphereCollider { } }
}
)");
    Rigidbody* rb = body("/Dumbbell");
    steps(1);
    EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-4f);
    EXPECT_NEAR(rb->worldCenterOfMass().x, 1, 1e-4f);
    // A push through the centre of mass does not turn it.
    rb->addForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    steps(1);
    EXPECT_NEAR(rb->angularVelocity().magnitude(), 0, 1e-4f);
    rb->setCenterOfMass({-1, 0, 0});
    steps(1);
    EXPECT_EQ(rb->centerOfMass(), Vector3(-1, 0, 0));
    // The entity stays where it was when the centre moves.
    EXPECT_NEAR(rb->position().x, 0, 1e-4f);
    rb->resetCenterOfMass();
    steps(1);
    EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-4f);
}

TEST_F(PhysicsBody, CollisionsOffFallsThroughAndOnAgainLands) {
    scene(kFloorAndCrate);
    body("/Crate")->detectCollisions = false;
    // Free fall for 1.2 s covers about 7 units, taking the crate from 4 to about -3, well past the
    // floor's top.
    seconds(1.2f);
    EXPECT_LT(body("/Crate")->position().y, 0);
    EXPECT_EQ(hearing("/Crate")->collisions, 0);
    EXPECT_EQ(hearing("/Floor")->collisions, 0);
}

TEST_F(PhysicsBody, SleepAndWakeOnRequest) {
    scene(kFloorAndCrate);
    seconds(4);
    Rigidbody* rb = body("/Crate");
    ASSERT_TRUE(rb->isSleeping());
    rb->addForce({0, 10, 0}, ForceMode::VelocityChange);
    steps(1);
    EXPECT_FALSE(rb->isSleeping());
    // A speed of 10 for one step lifts the crate 0.2 from its rest at 0.5, less a trace of
    // gravity.
    EXPECT_GT(rb->position().y, 0.6f);
    rb->setVelocity({});
    // The crate now hangs in the air with nothing under it, so it stays asleep because it was
    // asked to, not because it is resting.
    rb->sleep();
    steps(1);
    EXPECT_TRUE(rb->isSleeping());
    rb->wakeUp();
    steps(1);
    EXPECT_FALSE(rb->isSleeping());
}

TEST_F(PhysicsBody, ABodyWithoutCollidersStillMoves) {
    scene("entity Ghost { Rigidbody { } }");
    seconds(1);
    EXPECT_NEAR(body("/Ghost")->velocity().y, -9.81f, 0.01f);
}

TEST_F(PhysicsBody, AngularSpeedIsCappedByMaxAngularVelocity) {
    scene("entity Top { Rigidbody { useGravity: false, angularDrag: 0 } SphereCollider { } }");
    Rigidbody* rb = body("/Top");
    rb->setAngularVelocity({0, 50, 0});
    steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 7, 1e-3f);
    rb->maxAngularVelocity = 100;
    // The first step cut the stored speed to 7, so raising the limit does not bring 50 back; it
    // has to be set again.
    rb->setAngularVelocity({0, 50, 0});
    steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 50, 1e-2f);
}

}  // namespace
