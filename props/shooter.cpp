#include "props/shooter.h"

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "props/bullet.h"

namespace truckyard {

namespace {

// What the main camera sees under the pointer, within reach. A pointer on a
// button or the joystick points at the control, not at the scene behind it.
bool pick(ty::RaycastHit& hit) {
    ty::Vector2 p = ty::input::pointerPosition();
    if (ty::input::pointerOverUi(p) || ty::Joystick::anyContains(p)) return false;
    ty::Camera* cam = ty::Camera::main();
    return cam && ty::physics::raycast(cam->screenPointToRay(p), hit, Shooter::kPickDistance);
}

}  // namespace

void Shooter::onUpdate() {
    // Once a press, by mouse or finger alike: a finger held on the screen
    // (on the joystick, say) kicks once as the held button does, not every
    // frame, and a finger with the mouse press a phone makes from it is one
    // press.
    if (!ty::input::primaryPressed()) return;
    ++presses;
    if (attackType == WeaponType::kick) Kick();
    else Shoot();
}

void Shooter::Shoot() {
    if (!projectile) return;
    ty::Transform& me = transform();
    ty::Entity* ball = ty::instantiate(projectile, me.position() + me.forward() + me.up(), me.rotation());
    if (!ball) return;
    if (auto* body = ball->getComponent<ty::Rigidbody>()) body->addForce((me.forward() + me.up()) * power, mode);
    else ty::log::error("Shooter on '" + entity().path() + "': its projectile '" + projectile.name() + "' has no Rigidbody");
}

void Shooter::Kick() {
    if (auto* a = entity().getComponentInChildren<ty::Animator>()) a->setTrigger("Kick");
}

void Shooter::ShootBT() {
    if (!projectile) return;
    ty::Transform& me = transform();
    ty::Entity* ball = ty::instantiate(projectile, me.position() + me.forward() * offfset, me.rotation());
    if (!ball) return;
    if (auto* b = ball->getComponent<Bullet>()) b->Setup(me.forward());
    else ty::log::error("Shooter on '" + entity().path() + "': its projectile '" + projectile.name() + "' has no Bullet");
}

void Shooter::ClickHitName() {
    if (!ty::input::getMouseButtonDown(0)) return;
    ty::RaycastHit hit;
    if (!pick(hit) || !hit.entity()) return;
    startRoutine(ScaleMe(hit.transform()));
    ty::log::info("You selected the " + hit.entity()->name());
}

std::string Shooter::GetNameTag() const {
    ty::RaycastHit hit;
    if (!pick(hit) || !hit.entity()) return "";
    return hit.entity()->name().substr(0, 3);
}

ty::Routine Shooter::ScaleMe(ty::Handle<ty::Transform> objTr) {
    if (ty::Transform* t = objTr.get()) t->setLocalScale(t->localScale() * 1.2f);
    co_await ty::wait(0.5f);
    if (ty::Transform* t = objTr.get()) t->setLocalScale(t->localScale() / 1.2f);
}

void registerShooterTypes(ty::Registry& r) {
    r.addEnum<WeaponType>("WeaponType", {{"bullet", 0}, {"kick", 1}});
    r.add<Shooter>("Shooter")
        .field("attackType", &Shooter::attackType)
        .field("projectile", &Shooter::projectile)
        .field("offfset", &Shooter::offfset)
        .field("power", &Shooter::power)
        .field("mode", &Shooter::mode)
        .field("presses", &Shooter::presses)
        .method("Shoot", &Shooter::Shoot)
        .method("Kick", &Shooter::Kick)
        .method("ShootBT", &Shooter::ShootBT)
        .method("ClickHitName", &Shooter::ClickHitName);
}

}  // namespace truckyard
