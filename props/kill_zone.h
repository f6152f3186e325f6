#pragma once
// A zone the character must not touch (the pool under a gap): the player
// entering its trigger goes back to its last checkpoint.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: a trigger collider; the player needs a CharacterController.
class KillZone : public ty::Behaviour {
public:
    void onTriggerEnter(ty::Collider& other) override;
};

void registerKillZoneTypes(ty::Registry& r);

}  // namespace truckyard
