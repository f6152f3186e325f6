/*
 * A guard driven by its trigger: entering sets target, leaving clears it, and onUpdate acts on
 * whichever state it finds. With a target it turns, fades the sensor in and shoots once the target
 * is in front; without one it turns back to its starting rotation and fades out. projectilePool
 * links the shots, since onUpdate fires only while it is empty.
 */
#include "props/mob.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animator.h"
#include "shell/catalogue.h"

namespace truckyard {

void Mob::onStart() {
    returnRot = transform().rotation();
    if (ty::SpriteRenderer* s = sensor.get()) {
        // Saved before the alpha is zeroed, so normalColor keeps the sprite's own alpha.
        normalColor = s->color;
        setSensorAlpha(0);
    }
    // Out of step with the other guards: a random point of the idle loop.
    if (auto* a = entity().getComponentInChildren<ty::Animator>(true))
        a->play("Mob_Idle", 0, static_cast<float>(ty::random::range(0, 70)) / 70.0f);
}

void Mob::setSensorAlpha(float a) {
    if (ty::SpriteRenderer* s = sensor.get()) s->color.a = a;
}

float Mob::TargetAngle(const ty::Transform& t) const {
    ty::Vector3 f = transform().forward(), d = t.position() - transform().position();
    double lf = f.magnitude(), ld = d.magnitude();
    // With no distance there is no direction to measure; 0 means dead ahead and avoids a division
    // by zero.
    if (lf * ld < 1e-15) return 0;
    // Rounding can push the cosine just past 1, where acos would give NaN.
    double c = std::clamp(static_cast<double>(ty::dot(f, d)) / (lf * ld), -1.0, 1.0);
    return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

// The first four characters, so "Abcd (3)" gives "Abcd"; a shorter name comes back whole.
std::string Mob::GetNameTag(const ty::Collider& hit) { return hit.entity().name().substr(0, 4); }

void Mob::onUpdate() {
    const float dt = ty::time::deltaTime();
    ty::SpriteRenderer* s = sensor.get();
    ty::Entity* fx = boundary ? &boundary->entity() : nullptr;
    if (ty::Transform* t = target.get()) {
        ty::Vector3 to = t->position() - transform().position();
        to.y = 0;
        // With the height dropped the guard turns only on the level; a target straight above or
        // below leaves no direction to look in, so the rotation is kept.
        if (to.sqrMagnitude() > 1e-8f)
            transform().setRotation(ty::slerp(transform().rotation(), ty::Quaternion::lookRotation(to),
                                              std::clamp(dt * damping, 0.0f, 1.0f)));
        if (fx && !fx->activeSelf()) fx->setActive(true);
        if (s && s->color.a < sensorAlpha) s->color.a = std::min(sensorAlpha, s->color.a + dt * speed);
        // Measured after this frame's turn and with height included: a target ahead but as far up
        // as it is away reads 45 degrees.
        if (TargetAngle(*t) < kFrontAngle) {
            if (s) s->color = detectColor;
            if (!projectilePool) Shoot();
        } else if (s) {
            s->color = normalColor;
        }
        return;
    }
    transform().setRotation(ty::lerp(transform().rotation(), returnRot, std::clamp(dt, 0.0f, 1.0f)));
    // The boundary waits for the fade: it is switched off in a later frame than the one that
    // brings the alpha to 0, or at once if there is no sensor.
    if (s && s->color.a > 0) s->color.a = std::max(0.0f, s->color.a - dt * speed);
    else if (fx && fx->activeSelf()) fx->setActive(false);
}

void Mob::Shoot() {
    if (!projectile) {
        ty::log::error("Mob on '" + entity().path() + "': no projectile template");
        return;
    }
    ty::Transform& me = transform();
    ty::Entity* ball = ty::instantiate(projectile, me.position() + me.forward() + ty::Vector3::up() * 2, me.rotation());
    if (!ball) return;
    ++shots;
    // Not normalised, so the push grows with distance: a target 5 units ahead on the level gives a
    // forward part of 5 and an upward part of 1, both times bulletSpeed.
    ty::Vector3 aim = (target ? target->position() : me.position() + me.forward()) - me.position() + ty::Vector3::up();
    if (auto* body = ball->getComponent<ty::Rigidbody>()) body->addForce(aim * bulletSpeed, ty::ForceMode::Force);
    else ty::log::error("Mob on '" + entity().path() + "': its projectile '" + projectile.name() + "' has no Rigidbody");
    // Shoot can also be called by its registered name while a ball is still held; that earlier
    // ball then keeps its place.
    if (!projectilePool) projectilePool = ball;
}

void Mob::onTriggerEnter(ty::Collider& other) {
    if (GetNameTag(other) == names::Man2) target = &other.transform();
}

void Mob::onTriggerExit(ty::Collider& other) {
    if (GetNameTag(other) == names::Man2) target.reset();
}

void registerMobTypes(ty::Registry& r) {
    r.add<Mob>("Mob")
        .field("target", &Mob::target)
        .field("damping", &Mob::damping)
        .field("sensor", &Mob::sensor)
        .field("detectColor", &Mob::detectColor)
        .field("normalColor", &Mob::normalColor)
        .field("sensorAlpha", &Mob::sensorAlpha)
        .field("speed", &Mob::speed)
        .field("boundary", &Mob::boundary)
        .field("projectile", &Mob::projectile)
        .field("projectilePool", &Mob::projectilePool)
        .field("bulletSpeed", &Mob::bulletSpeed)
        .field("returnRot", &Mob::returnRot)
        .field("shots", &Mob::shots)
        .method("Shoot", &Mob::Shoot);
}

}  // namespace truckyard
