#pragma once
// The obstacle-course character: a body that walks by two named axes (the
// keyboard or the on-screen joystick), jumps when asked while it stands on
// something, can be knocked about by props (hit: a velocity and a time out of
// the player's control) and goes back to the last checkpoint it passed.
//
//   entity Truck {
//     tag: "Player"
//     Rigidbody { constraints: [FreezeRotation, FreezePositionZ] }
//     CapsuleCollider { radius: 0.8, height: 2, center: (0, 1, 0) }
//     CharacterController { walkSpeed: 6, jumpSpeed: 8, verticalAxis: "" }  # a side-on course
//   }
//   entity Flag {
//     BoxCollider { isTrigger: true, size: (2, 4, 6) }
//     CharacterCheckpoint { order: 1, onReached: [call(@/Flag:Animator, SetTrigger, "Raise")] }
//   }
//
// The entity needs a Rigidbody that is not kinematic, with its rotation
// frozen (the controller turns it itself) and at least one solid collider
// under or on it; without a body the controller says so once and does
// nothing. The controller works in the physics step: it sets the body's
// horizontal velocity towards the wanted walk and leaves the vertical one
// to gravity, except at a jump.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace ty {

class CharacterController : public Behaviour {
public:
    // ---- set by the scene ----------------------------------------------------
    float walkSpeed = 6;          // units per second at full deflection
    float acceleration = 40;      // units per second squared: how fast the walk follows the stick
    float jumpSpeed = 8;          // upward units per second at take-off: about 3.3 units high
    float groundDistance = 0.15f; // a gap below the feet this small still counts as standing
    float stunDamping = 1.5f;     // per second: how fast a hit's sideways push wears off
    float turnSpeed = 720;        // degrees per second towards the walk; 0 keeps the rotation
    std::string horizontalAxis = "Horizontal";  // walks along world x
    std::string verticalAxis = "Vertical";      // walks along world z; empty: along x only
    std::string jumpAxis = "Jump";              // held above 0.5 also jumps; empty: only Jump()
    int groundLayers = physics::kDefaultRaycastLayers;

    // ---- run-time state (scripts may read it) ---------------------------------
    bool grounded = false;
    Vector3 checkpoint;           // where returnToCheckpoint puts the character
    int checkpointOrder = -1;     // the order of the checkpoint stored last; -1: the start
    int checkpointsPassed = 0;    // checkpoints stored so far
    float stunLeft = 0;           // seconds until the player steers again
    int returns = 0;              // times sent back to a checkpoint

    // The start is the first checkpoint.
    void onCreate() override;
    void onPhysicsStep() override;

    // The character's velocity becomes `velocity` and for `stunTime` seconds
    // the walk input is ignored while the push wears off.
    void hit(Vector3 velocity, float stunTime);
    // Puts the character at its last checkpoint, standing still.
    void returnToCheckpoint();
    // Asks for a jump: taken at once when standing, else if the character
    // lands within kJumpBuffer seconds (a child presses a little early).
    void jump();
    // Stores a checkpoint unless one of a higher order is stored already
    // (walking back past an earlier flag does not move it back).
    bool storeCheckpoint(Vector3 position, int order);

    bool stunned() const { return stunLeft > 0; }
    // The walk asked for by the axes, each in [-1, 1], length at most 1.
    Vector3 walkInput() const;

    static constexpr float kJumpBuffer = 0.15f;

private:
    bool probeGround(Rigidbody& body) const;
    float jumpAsked_ = -1;        // seconds since jump() was asked; < 0: none
    float sinceJump_ = 1;         // seconds since the last take-off
    bool reported_ = false;
};

// A trigger that stores its point in every character that passes through it.
// The point is `spawnPoint`'s position when set, else the checkpoint's own.
class CharacterCheckpoint : public Behaviour {
public:
    int order = 0;                 // later checkpoints of a course have higher orders
    Handle<Transform> spawnPoint;  // none: the checkpoint's own position
    CallbackList onReached;        // run each time a character stores this checkpoint

    bool reached = false;          // run-time: a character has stored it

    void onTriggerEnter(Collider& other) override;
    Vector3 point() const;
};

// The character controller of a collider's entity or of the body it moves
// with, or null.
CharacterController* characterOf(Collider& c);

namespace physics {
// Registers CharacterController and CharacterCheckpoint for data files.
void registerCharacterTypes(Registry& r);
}  // namespace physics

}  // namespace ty
