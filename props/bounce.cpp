/*
 * Turns a player's collision into a throw: the first contact gives the direction, and the player's
 * CharacterController carries out the push and the stun.
 */
#include "props/bounce.h"

#include "platform/core/log.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "shell/catalogue.h"

namespace truckyard {

void Bounce::onCollisionEnter(const ty::Collision& c) {
    ty::Entity* other = c.entity();
    if (!other || !other->compareTag(tags::Player) || c.contactCount() == 0) return;
    hitDir = c.contact(0).normal;
    auto* character = other->getComponent<ty::CharacterController>();
    if (!character) {
        ty::log::error("Bounce on '" + entity().path() + "': the player '" + other->path() + "' has no CharacterController");
        return;
    }
    // The normal points at the bouncer, so it is negated: (0, -1, 0) with force 10 throws the
    // player by (0, 10, 0).
    character->hit(-hitDir * force, stunTime);
}

void registerBounceTypes(ty::Registry& r) {
    r.add<Bounce>("Bounce")
        .field("force", &Bounce::force)
        .field("stunTime", &Bounce::stunTime)
        .field("hitDir", &Bounce::hitDir);
}

}  // namespace truckyard
