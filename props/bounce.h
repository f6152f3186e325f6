#pragma once
// A bouncer of the obstacle course: a pad or a bumper that throws the
// character away from itself and takes the controls from the child for a
// moment. The character needs a CharacterController on its entity.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: a solid collider on the entity (or on a body it belongs to).
class Bounce : public ty::Behaviour {
public:
    float force = 10;        // units per second of the throw
    float stunTime = 0.5f;   // seconds without the child's control

    ty::Vector3 hitDir;      // run-time: the normal of the last contact, towards the bouncer

    void onCollisionEnter(const ty::Collision& c) override;
};

void registerBounceTypes(ty::Registry& r);

}  // namespace truckyard
