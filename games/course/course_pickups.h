#pragma once
// What the truck meets on the course besides the road: obstacles that burst
// when it hits them (DeleteObstacles), obstacles held in place until it
// comes near (TrekObstrContakt), the coins' own diagnostic (CoinContact; the
// truck collects coins itself) and props that spin (RotatorObject).
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace truckyard {

// Scene wiring: a collider the truck can hit; the effect template.
class DeleteObstacles : public ty::Behaviour {
public:
    ty::TemplateRef _victoriEffect;  // (sic) spawned where it bursts
    ty::EntityRef pufEffect;         // the effect spawned

    void onCollisionEnter(const ty::Collision& c) override;
};

// Scene wiring: a Rigidbody on its own entity and a trigger collider (its
// zone). Held kinematic until the truck enters the zone; then it falls free
// and touches nothing any more.
class TrekObstrContakt : public ty::Behaviour {
public:
    ty::Handle<ty::Rigidbody> _rigidbodyTrek;

    void onStart() override;
    void onTriggerEnter(ty::Collider& other) override;

    void EnableRagdoll();
    void DisableRagdoll();
};

// On a coin's trigger: notes the truck's pass in the log.
class CoinContact : public ty::Behaviour {
public:
    void onTriggerEnter(ty::Collider& other) override;
};

// Spins its entity about its own axes.
class RotatorObject : public ty::Behaviour {
public:
    ty::Vector3 speedRotation;  // degrees per hundredth of a second, per axis

    void onUpdate() override;
};

void registerCoursePickupTypes(ty::Registry& r);

}  // namespace truckyard
