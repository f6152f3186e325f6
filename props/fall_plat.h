#pragma once
// A platform that drops away a moment after the character steps onto it:
// its entity is gone fallTime seconds after the player enters its trigger.
// A solid collision alone never makes it fall.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace truckyard {

// Scene: a solid collider to stand on and a trigger just above it.
class FallPlat : public ty::Behaviour {
public:
    float fallTime = 0.5f;   // seconds from the step onto it to its fall

    int falling = 0;         // run-time: routines started (one per entry)

    void onTriggerEnter(ty::Collider& other) override;
    ty::Routine Fall(float seconds);
};

void registerFallPlatTypes(ty::Registry& r);

}  // namespace truckyard
