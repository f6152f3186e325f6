#include "props/bullet.h"

#include "platform/core/time.h"

namespace truckyard {

void Bullet::onUpdate() {
    float dt = ty::time::deltaTime();
    if (privateMove) transform().translate(shootDir * moveSpeed * dt);
    // Only the first frame follows the given direction: from then on the
    // ball flies along +z, at twice moveSpeed.
    shootDir = {0, 0, 2};
    DestoryCount();
}

void Bullet::DestoryCount() {
    if (destorySec > 0) destorySec -= ty::time::deltaTime();
    else ty::destroy(&entity());
}

void Bullet::onCollisionEnter(const ty::Collision&) {
    if (entity().destroyMarked()) return;
    if (exp) ty::instantiate(exp, transform().position(), ty::Quaternion::identity());
    ty::destroy(&entity());
}

void registerBulletTypes(ty::Registry& r) {
    r.add<Bullet>("Bullet")
        .field("privateMove", &Bullet::privateMove)
        .field("shootDir", &Bullet::shootDir)
        .field("moveSpeed", &Bullet::moveSpeed)
        .field("destorySec", &Bullet::destorySec)
        .field("exp", &Bullet::exp)
        .method("Setup", &Bullet::Setup)
        .method("DestoryCount", &Bullet::DestoryCount);
}

}  // namespace truckyard
