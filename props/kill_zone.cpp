/*
 * Hands an entering player to its CharacterController, which does the return; other colliders are
 * ignored, and a player without a controller stays where it is and is logged.
 */
#include "props/kill_zone.h"

#include "platform/core/log.h"
#include "platform/physics/character_controller.h"
#include "props/contact.h"

namespace truckyard {

void KillZone::onTriggerEnter(ty::Collider& other) {
    if (!isPlayer(other)) return;
    if (ty::CharacterController* c = ty::characterOf(other)) {
        c->returnToCheckpoint();
        return;
    }
    ty::log::error("KillZone on '" + entity().path() + "': the player '" + movingEntity(other).path() +
                   "' has no CharacterController");
}

void registerKillZoneTypes(ty::Registry& r) { r.add<KillZone>("KillZone"); }

}  // namespace truckyard
