#pragma once
// Stunt traps on the course: moving props that knock the truck. A truck that
// bumped into one is put back on the course (TouchHoldAccelerate's respawn
// search) once the bump is over, and the respawn search never puts a truck
// down on a trap.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace truckyard {

class TouchHoldAccelerate;

// How a trap moves about its resting pose (taken on its first frame).
enum class StuntTrapKind : int {
    Switch = 0,     // pops up by `amplitude` for the first `duty` share of each period, else rests
    Falling = 1,    // drops by `amplitude` at once each period, then climbs back over the rest of it
    Revolving = 2,  // turns about its up axis at `amplitude` degrees a second
    Swinging = 3,   // swings about its forward axis, `amplitude` degrees either way
    Sliding = 4,    // slides along its right axis, `amplitude` units either way
};

// Scene wiring: a kinematic Rigidbody and a solid collider on its own entity,
// and a trigger collider around the solid one, a little larger (its "skin"):
// leaving the skin after a bump is the end of the bump.
class StuntTrap : public ty::Behaviour {
public:
    // ---- set by the scene ----
    StuntTrapKind kind = StuntTrapKind::Swinging;
    float amplitude = 1;   // units, or degrees (degrees a second when revolving)
    float period = 2;      // seconds of one cycle
    float phase = 0;       // seconds into the cycle at time 0
    float duty = 0.5f;     // share of the period a switch stays up

    // ---- run-time state ----
    ty::Handle<ty::Rigidbody> body;
    ty::Vector3 restPosition;
    ty::Quaternion restRotation;
    ty::Handle<TouchHoldAccelerate> bumped;  // the truck in a bump now, or none

    void onStart() override;
    void onPhysicsStep() override;
    void onCollisionEnter(const ty::Collision& c) override;
    void onTriggerExit(ty::Collider& other) override;

    // The pose the trap takes `t` seconds into the game.
    void poseAt(double t, ty::Vector3& position, ty::Quaternion& rotation) const;
};

void registerCourseTrapTypes(ty::Registry& r);

}  // namespace truckyard
