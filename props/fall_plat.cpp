#include "props/fall_plat.h"

#include "platform/core/world.h"
#include "props/contact.h"

namespace truckyard {

void FallPlat::onTriggerEnter(ty::Collider& other) {
    if (!isPlayer(other)) return;
    // Every entry starts a fall of its own; the first to end takes the
    // platform and with it the others.
    ++falling;
    startRoutine(Fall(fallTime));
}

ty::Routine FallPlat::Fall(float seconds) {
    co_await ty::wait(seconds);
    ty::destroy(&entity());
}

void registerFallPlatTypes(ty::Registry& r) {
    r.add<FallPlat>("FallPlat").field("fallTime", &FallPlat::fallTime).field("falling", &FallPlat::falling);
}

}  // namespace truckyard
