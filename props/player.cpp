/*
 * Moves the entity each frame by axis value times speed times frame time, so its pace does not
 * depend on the frame rate.
 */
#include "props/player.h"

#include "platform/core/time.h"
#include "platform/input/input.h"

namespace truckyard {

void Player::onUpdate() {
    float dt = ty::time::deltaTime();
    float h = ty::input::getAxis("Horizontal"), v = ty::input::getAxis("Vertical");
    transform().translate({h * speed * dt, 0, v * speed * dt});
}

void registerPlayerTypes(ty::Registry& r) { r.add<Player>("Player").field("speed", &Player::speed); }

}  // namespace truckyard
