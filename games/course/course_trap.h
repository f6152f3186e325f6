#pragma once
// Stunt traps on the course: moving props that knock the truck. A truck that
// bumped into one is put back on the course (TouchHoldAccelerate's respawn
// search) once the bump is over, and the respawn search never puts a truck
// down on a trap. A switch plate sets the traps linked to it going when the
// truck drives onto it, so that a truck that keeps going is past each trap
// before it strikes, and one that dawdles is caught.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace truckyard {

class TouchHoldAccelerate;

// How a trap moves about its resting pose (the pose it has in the scene),
// with u running from 0 to 1 through each period. At u = 0 every kind is at
// its resting pose, which is where it waits until it is set going.
enum class StuntTrapKind : int {
    Switch = 0,     // a plate: sinks by `amplitude` when the truck drives on, and sets its linked traps going
    Falling = 1,    // drops by `amplitude` in the first tenth of the period, waits, then climbs back
    Revolving = 2,  // turns about its up axis at `amplitude` degrees a second
    Swinging = 3,   // swings about its forward axis from `amplitude` degrees through 0 to -`amplitude` and back
    Sliding = 4,    // slides `amplitude` units along its right axis and back
};

// Scene wiring: a kinematic Rigidbody and a solid collider on its own entity,
// and a trigger collider a little larger than the solid one on a child (its
// "skin"): leaving the skin after a bump is the end of the bump. A switch's
// skin is the zone the truck drives into.
class StuntTrap : public ty::Behaviour {
public:
    // ---- set by the scene ----
    StuntTrapKind kind = StuntTrapKind::Swinging;
    float amplitude = 1;                  // units, or degrees (degrees a second when revolving)
    float period = 2;                     // seconds of one cycle
    float delay = 0;                      // seconds from being set going to the first move
    bool startsItself = true;             // false: waits for a switch
    std::vector<ty::Handle<StuntTrap>> linked;  // a switch's traps

    // ---- run-time state ----
    ty::Handle<ty::Rigidbody> body;
    ty::Vector3 restPosition;
    ty::Quaternion restRotation;
    bool going = false;
    double startTime = 0;                 // game time it was set going
    ty::Handle<TouchHoldAccelerate> bumped;  // the truck in a bump now, or none

    void onStart() override;
    void onPhysicsStep() override;
    void onCollisionEnter(const ty::Collision& c) override;
    void onTriggerEnter(ty::Collider& other) override;
    void onTriggerExit(ty::Collider& other) override;

    // Sets the trap going now (a switch: presses it).
    void SetGoing();
    // The pose `t` seconds after the trap's first move (t < 0: resting).
    void poseAt(double t, ty::Vector3& position, ty::Quaternion& rotation) const;
};

void registerCourseTrapTypes(ty::Registry& r);

}  // namespace truckyard
