/*
 * Carries what enters the trigger to the linked spot, with a flag on the far Potal to keep it from
 * going straight back. The start finds that Potal through linkSpot; an entry sets its goingOn, and
 * an exit from the far trigger clears it. Entry and exit also set the size of the effect's first
 * burst.
 */
#include "props/potal.h"

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "props/contact.h"

namespace truckyard {

void Potal::onStart() {
    if (ty::Transform* spot = linkSpot.get()) pt = spot->entity().getComponent<Potal>();
}

bool Potal::setBurst(int count) {
    ty::ParticleSystem* ps = fx.get();
    if (!ps) return false;
    if (ps->bursts.empty()) {
        ty::log::error("Potal on '" + entity().path() + "': its effect '" + ps->entity().path() + "' has no burst");
        return false;
    }
    ps->bursts.front().minCount = count;
    ps->bursts.front().maxCount = count;
    return true;
}

void Potal::onTriggerEnter(ty::Collider& other) {
    if (ty::ParticleSystem* ps = fx.get()) {
        // Off and on again: the swirl starts over with a full burst.
        ps->entity().setActive(false);
        setBurst(kBurst);
        ps->entity().setActive(true);
    }
    if (goingOn) return;
    ty::Transform* spot = linkSpot.get();
    if (!spot) {
        ty::log::error("Potal on '" + entity().path() + "': no linkSpot");
        return;
    }
    // Set before the move, so the far trigger already finds goingOn true when the traveller
    // arrives and stops after restarting its swirl.
    if (Potal* there = pt.get()) there->goingOn = true;
    ty::Entity& traveller = movingEntity(other);
    if (ty::Rigidbody* body = traveller.getComponent<ty::Rigidbody>()) body->setPosition(spot->position());
    else traveller.transform().setPosition(spot->position());
    ++carried;
}

void Potal::onTriggerExit(ty::Collider&) {
    goingOn = false;
    setBurst(0);
}

void registerPotalTypes(ty::Registry& r) {
    r.add<Potal>("Potal")
        .field("pt", &Potal::pt)
        .field("linkSpot", &Potal::linkSpot)
        .field("fx", &Potal::fx)
        .field("goingOn", &Potal::goingOn)
        .field("carried", &Potal::carried);
}

}  // namespace truckyard
