#pragma once
// What the props ask of a contact: whether the other side is the player, and
// the entity that moves when it is carried somewhere.
#include "platform/physics/collider.h"
#include "shell/catalogue.h"

namespace truckyard {

// The entity behind a collider: the body it moves with, else its own.
inline ty::Entity& movingEntity(ty::Collider& c) {
    if (ty::Rigidbody* b = c.attachedRigidbody()) return b->entity();
    return c.entity();
}

// The collider's entity (or the body it moves with) is tagged "Player".
inline bool isPlayer(ty::Collider& c) {
    return c.entity().compareTag(tags::Player) || movingEntity(c).compareTag(tags::Player);
}

}  // namespace truckyard
