/*
 * Reacts to the truck's contacts and spins props. The trigger handlers ask isPlayer whether a
 * collider belongs to the truck, while DeleteObstacles tests the tag of the colliding entity
 * directly. TrekObstrContakt goes from the held state, set on start, to the released one, and no
 * handler here turns it back.
 */
#include "games/course/course_pickups.h"

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
// The truck's collider, on the truck itself or on a part of it.
bool isPlayer(ty::Collider& c) {
    if (c.entity().compareTag(tags::Player)) return true;
    // A part of the truck may lack the tag, so the body it is attached to is asked next; without a
    // body the answer is no.
    ty::Rigidbody* body = c.attachedRigidbody();
    return body && body->entity().compareTag(tags::Player);
}
}  // namespace

// ---- DeleteObstacles ---------------------------------------------------------

void DeleteObstacles::onCollisionEnter(const ty::Collision& c) {
    ty::Entity* other = c.entity();
    // An obstacle already marked for destruction ignores further hits, so it leaves a single
    // effect.
    if (!other || !other->compareTag(tags::Player) || entity().destroyMarked()) return;
    // The effect is given no parent, so it is not a child of the obstacle destroyed next.
    if (_victoriEffect) pufEffect = ty::instantiate(_victoriEffect, transform().position(), ty::Quaternion::identity());
    ty::destroy(&entity());
}

// ---- TrekObstrContakt ------------------------------------------------------------

void TrekObstrContakt::onStart() {
    _rigidbodyTrek = entity().getComponent<ty::Rigidbody>();
    if (!_rigidbodyTrek) ty::log::error("TrekObstrContakt on '" + entity().path() + "': no Rigidbody on its entity");
    EnableRagdoll();
}

void TrekObstrContakt::EnableRagdoll() {
    if (ty::Rigidbody* b = _rigidbodyTrek.get()) {
        // A kinematic body is not moved by gravity or by hits, so the obstacle keeps its place.
        b->isKinematic = true;
        b->detectCollisions = true;
    }
}

void TrekObstrContakt::DisableRagdoll() {
    if (ty::Rigidbody* b = _rigidbodyTrek.get()) {
        // Both flags change together; entering the zone again sets the same values.
        b->isKinematic = false;
        b->detectCollisions = false;
    }
}

void TrekObstrContakt::onTriggerEnter(ty::Collider& other) {
    if (isPlayer(other)) DisableRagdoll();
}

// ---- CoinContact -------------------------------------------------------------------

void CoinContact::onTriggerEnter(ty::Collider& other) {
    if (isPlayer(other)) ty::log::info("999999");
}

// ---- RotatorObject -----------------------------------------------------------------

void RotatorObject::onUpdate() { transform().rotate(speedRotation * (ty::time::deltaTime() / 0.01f)); }

// ---- registration --------------------------------------------------------------------

void registerCoursePickupTypes(ty::Registry& r) {
    r.add<DeleteObstacles>("DeleteObstacles")
        .field("pufEffect", &DeleteObstacles::pufEffect)
        .field("_victoriEffect", &DeleteObstacles::_victoriEffect);
    r.add<TrekObstrContakt>("TrekObstrContakt")
        .field("_rigidbodyTrek", &TrekObstrContakt::_rigidbodyTrek)
        .method("EnableRagdoll", &TrekObstrContakt::EnableRagdoll)
        .method("DisableRagdoll", &TrekObstrContakt::DisableRagdoll);
    r.add<CoinContact>("CoinContact");
    // The turn is scaled by frame time: a speed of 1 on an axis gives 2 degrees in a 0.02 second
    // frame, or 100 degrees a second at any frame rate.
    r.add<RotatorObject>("RotatorObject").field("speedRotation", &RotatorObject::speedRotation);
}

}  // namespace truckyard
