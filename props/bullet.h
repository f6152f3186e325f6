#pragma once
// A thrown ball: it may move itself (one frame along the direction it was
// given, then along +z at twice its speed), lives destorySec seconds, and
// pops with an effect on its first collision.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace truckyard {

// Scene: a Rigidbody and a solid collider, so that it meets what it hits.
class Bullet : public ty::Behaviour {
public:
    bool privateMove = false;   // moves itself every frame
    ty::Vector3 shootDir;       // the self-move's direction
    float moveSpeed = 10;       // units per second per unit of direction length
    float destorySec = 5;       // seconds of life left ("destory" as the scenes spell it)
    ty::TemplateRef exp;        // the pop effect, spawned where it hits

    void onUpdate() override;
    void onCollisionEnter(const ty::Collision& c) override;

    void Setup(ty::Vector3 dir) { shootDir = dir; }
    // Counts the life down by the frame's time; once it is used up, the
    // ball is destroyed.
    void DestoryCount();
};

void registerBulletTypes(ty::Registry& r);

}  // namespace truckyard
