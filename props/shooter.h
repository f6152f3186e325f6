#pragma once
// The play-yard character's hands and feet: a press (the mouse button or a
// first finger going down, once however long it is held) throws a ball or
// kicks; ShootBT
// (a throw button) sends a self-moving ball straight ahead; ClickHitName
// makes the toy under a click jump up in size for half a second.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"

namespace truckyard {

enum class WeaponType { bullet = 0, kick = 1 };

// Scene: projectile, a template with a Rigidbody (Shoot) and a Bullet
// (ShootBT); for kicks an Animator with the trigger "Kick" on the entity.
class Shooter : public ty::Behaviour {
public:
    WeaponType attackType = WeaponType::bullet;
    ty::TemplateRef projectile;
    float offfset = 0;                       // units ahead where ShootBT's ball appears ("offfset" as the scenes spell it)
    float power = 1;                         // force factor of Shoot
    ty::ForceMode mode = ty::ForceMode::Force;

    int presses = 0;                         // run-time: presses acted on

    static constexpr float kPickDistance = 100;  // how far a click reaches into the scene

    void onUpdate() override;

    void Shoot();
    void Kick();
    void ShootBT();
    void ClickHitName();
    // The first three characters of the name of what is under the pointer,
    // or "" when nothing is.
    std::string GetNameTag() const;
    ty::Routine ScaleMe(ty::Handle<ty::Transform> objTr);
};

void registerShooterTypes(ty::Registry& r);

}  // namespace truckyard
