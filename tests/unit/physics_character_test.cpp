// The obstacle-course character: walking by the axes, standing and jumping,
// hits that take the controls away for a while, and checkpoints.
#include "physics_support.h"
#include "platform/physics/character_controller.h"

namespace {

using namespace ty;

class PhysicsCharacter : public phystest::PhysicsTest {
protected:
    // A long floor with its top at y = 0 and a character standing on it.
    void course(const std::string& controller = "", const std::string& extra = "") {
        scene(R"(
entity Floor { position: (0, -0.5, 0) BoxCollider { size: (200, 1, 20) } }
entity Hero {
  position: (0, 0, 0)
  Rigidbody { constraints: FreezeRotation }
  CapsuleCollider { radius: 0.5, height: 2, center: (0, 1, 0) }
  CharacterController { )" + controller + R"( }
}
)" + extra);
        steps(5);  // settle on the floor
    }
    static CharacterController* hero() { return at("/Hero")->getComponent<CharacterController>(); }
    static Vector3 where() { return at("/Hero")->transform().position(); }
    static Vector3 velocity() { return body("/Hero")->velocity(); }
};

TEST_F(PhysicsCharacter, WalksAlongTheAxesItIsGiven) {
    struct Case {
        const char* controller;
        float h, v;
        Vector3 direction;  // where it should have gone
    } cases[] = {
        {"", 1, 0, {1, 0, 0}},
        {"", 0, -1, {0, 0, -1}},
        {"", 1, 1, {0.7071f, 0, 0.7071f}},      // no faster on the diagonal
        {"verticalAxis: \"\"", 1, 1, {1, 0, 0}},  // a side-on course ignores the depth axis
        {"horizontalAxis: \"Steer\"", 1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.controller) + " " + std::to_string(c.h) + "," + std::to_string(c.v));
        course(c.controller);
        input::setVirtualAxis("Horizontal", c.h);
        input::setVirtualAxis("Vertical", c.v);
        Vector3 from = where();
        seconds(1);
        Vector3 moved = where() - from;
        // 6 units a second, reached after 0.15 s of acceleration.
        Vector3 expected = c.direction * 5.55f;
        EXPECT_NEAR(moved.x, expected.x, 0.1f);
        EXPECT_NEAR(moved.z, expected.z, 0.1f);
        EXPECT_NEAR(moved.y, 0, 0.02f);
        EXPECT_TRUE(hero()->grounded);
        input::setVirtualAxis("Horizontal", 0);
        input::setVirtualAxis("Vertical", 0);
    }
}

TEST_F(PhysicsCharacter, TurnsToFaceItsWalk) {
    course();
    input::setVirtualAxis("Horizontal", -1);
    seconds(0.5f);
    Vector3 f = at("/Hero")->transform().forward();
    EXPECT_NEAR(f.x, -1, 1e-3f);
    EXPECT_NEAR(f.y, 0, 1e-3f);
}

TEST_F(PhysicsCharacter, JumpsOnlyFromTheGround) {
    course();
    ASSERT_TRUE(hero()->grounded);
    hero()->jump();
    steps(1);
    EXPECT_NEAR(velocity().y, 8, 0.3f);
    EXPECT_FALSE(hero()->grounded);
    // Up in the air: asking again does nothing.
    seconds(0.3f);
    float vy = velocity().y;
    hero()->jump();
    steps(1);
    EXPECT_LT(velocity().y, vy);
    // About 3.3 units high, and back on the floor after 2 x 8 / 9.81 s.
    float top = 0;
    for (int i = 0; i < 100 && !hero()->grounded; ++i) {
        steps(1);
        top = std::max(top, where().y);
    }
    EXPECT_NEAR(top, 3.26f, 0.15f);
    EXPECT_TRUE(hero()->grounded);
    EXPECT_NEAR(where().y, 0, 0.1f);  // standing, or within a step of touching down
}

TEST_F(PhysicsCharacter, AJumpAskedJustBeforeLandingIsTaken) {
    for (float early : {0.1f, 0.3f}) {
        SCOPED_TRACE(early);
        course();
        hero()->jump();
        steps(1);
        // Fall until `early` seconds before the feet touch again.
        while (velocity().y > 0 || where().y > -velocity().y * early + 0.5f * 9.81f * early * early) steps(1);
        hero()->jump();
        seconds(early + 0.1f);
        bool again = velocity().y > 4;
        EXPECT_EQ(again, early <= CharacterController::kJumpBuffer);
    }
}

TEST_F(PhysicsCharacter, TheSpaceKeyJumpsThroughTheJumpAxis) {
    course();
    input::queueKey(keycode::Space, true);
    steps(2);
    input::queueKey(keycode::Space, false);
    EXPECT_GT(velocity().y, 6);
}

TEST_F(PhysicsCharacter, NotStandingOverAGapOrOnATrigger) {
    scene(R"(
entity Mist { position: (0, -0.5, 0) BoxCollider { isTrigger: true, size: (20, 1, 20) } }
entity Hero {
  position: (0, 0, 0)
  Rigidbody { constraints: FreezeRotation, useGravity: false }
  CapsuleCollider { radius: 0.5, height: 2, center: (0, 1, 0) }
  CharacterController { }
}
)");
    steps(3);
    EXPECT_FALSE(hero()->grounded);
    hero()->jump();
    steps(1);
    EXPECT_NEAR(velocity().y, 0, 1e-4f);
}

TEST_F(PhysicsCharacter, AHitPushesAndTakesTheControlsForItsTime) {
    course();
    input::setVirtualAxis("Horizontal", 1);
    seconds(0.5f);
    hero()->hit({-10, 0, 0}, 0.5f);
    EXPECT_TRUE(hero()->stunned());
    steps(1);
    // The push, not the walk: going left although the stick says right.
    EXPECT_LT(velocity().x, -9);
    seconds(0.44f);
    EXPECT_TRUE(hero()->stunned());
    EXPECT_LT(velocity().x, -3);  // wearing off
    seconds(0.06f);
    EXPECT_FALSE(hero()->stunned());
    // Control is back: in 0.4 s the stick has the character going right again.
    seconds(0.4f);
    EXPECT_NEAR(velocity().x, 6, 0.15f);  // less the floor's friction
    input::setVirtualAxis("Horizontal", 0);
}

TEST_F(PhysicsCharacter, AHitWithNoStunLeavesTheControlsAlone) {
    course();
    hero()->hit({0, 5, 0}, 0);
    EXPECT_FALSE(hero()->stunned());
    steps(1);
    EXPECT_GT(velocity().y, 4);
    hero()->hit({0, 0, 0}, -3);  // a bad time counts as none
    EXPECT_FALSE(hero()->stunned());
}

TEST_F(PhysicsCharacter, ReturnsToTheStartUntilItPassesACheckpoint) {
    course("", R"(
entity Flag1 { position: (5, 1, 0) BoxCollider { isTrigger: true, size: (1, 4, 4) } CharacterCheckpoint { order: 1 } }
entity Flag2 {
  position: (10, 1, 0)
  BoxCollider { isTrigger: true, size: (1, 4, 4) }
  CharacterCheckpoint { order: 2, spawnPoint: @/Flag2/Spot }
  entity Spot { position: (1, -1, 0) }
}
)");
    Vector3 start = where();
    input::setVirtualAxis("Horizontal", 1);
    seconds(0.3f);
    hero()->returnToCheckpoint();
    EXPECT_NEAR(distance(where(), start), 0, 1e-3f);
    EXPECT_NEAR(velocity().magnitude(), 0, 1e-4f);
    EXPECT_EQ(hero()->returns, 1);
    // Past both flags: the second one's spawn point is the checkpoint.
    seconds(2.2f);
    EXPECT_TRUE(at("/Flag1")->getComponent<CharacterCheckpoint>()->reached);
    EXPECT_EQ(hero()->checkpointOrder, 2);
    EXPECT_EQ(hero()->checkpointsPassed, 2);
    // Walking back through the first flag keeps the later checkpoint.
    input::setVirtualAxis("Horizontal", -1);
    seconds(2.5f);
    EXPECT_LT(where().x, 4);
    EXPECT_EQ(hero()->checkpointOrder, 2);
    input::setVirtualAxis("Horizontal", 0);
    hero()->returnToCheckpoint();
    steps(1);
    EXPECT_NEAR(where().x, 11, 0.05f);
    EXPECT_NEAR(where().y, 0, 0.05f);
}

TEST_F(PhysicsCharacter, ACheckpointRunsItsCallbacksForCharactersOnly) {
    course("", R"(
entity Flag { position: (3, 1, 0) BoxCollider { isTrigger: true, size: (1, 4, 4) }
              CharacterCheckpoint { onReached: [call(@/Counter:Probe, Fire)] } }
entity Counter { Probe { } }
entity Crate { position: (3, 1, 3) Rigidbody { useGravity: false } BoxCollider { size: (0.5, 0.5, 0.5) } }
)");
    body("/Crate")->setVelocity({0, 0, -5});  // slides through the flag on its own
    seconds(1);
    EXPECT_EQ(probe("/Counter")->fired, 0);
    input::setVirtualAxis("Horizontal", 1);
    seconds(1);
    input::setVirtualAxis("Horizontal", 0);
    EXPECT_EQ(probe("/Counter")->fired, 1);
}

TEST_F(PhysicsCharacter, WithoutABodyItSaysSoOnceAndDoesNothing) {
    scene(R"(entity Ghost { CharacterController { } })");
    input::setVirtualAxis("Horizontal", 1);
    seconds(0.5f);
    input::setVirtualAxis("Horizontal", 0);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "CharacterController on '/Ghost': needs a Rigidbody that is not kinematic");
    EXPECT_NEAR(at("/Ghost")->transform().position().x, 0, 1e-6f);
}

}  // namespace
