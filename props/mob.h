#pragma once
// A guard of the play yard (a toy robot): it notices the player walking into
// its trigger, turns towards it, lights its sensor and throws a ball when the
// player is in front of it, one ball in flight at a time. Without the player
// it turns back to where it looked at first and its sensor fades.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"

namespace truckyard {

// Scene: a trigger collider on the entity (what it notices); sensor, boundary
// and projectile (a template with a Rigidbody); an Animator with the state
// "Mob_Idle" on the entity or a child.
class Mob : public ty::Behaviour {
public:
    // ---- set by the scene ----------------------------------------------------
    float damping = 1;                       // how fast it turns to the target
    ty::Handle<ty::SpriteRenderer> sensor;   // shows whether the target is in front
    ty::Color detectColor{1, 1, 1, 1};       // the sensor while the target is in front
    float sensorAlpha = 1;                   // the alpha the sensor fades in to
    float speed = 1;                         // sensor fade, alpha per second
    ty::Handle<ty::ParticleSystem> boundary; // on while a target is present
    ty::TemplateRef projectile;              // the ball it throws
    float bulletSpeed = 1;                   // force factor of the throw

    // ---- run-time state --------------------------------------------------------
    ty::Handle<ty::Transform> target;        // the player while it is inside the trigger
    ty::Color normalColor;                   // the sensor's colour at the start
    ty::EntityRef projectilePool;            // the last ball, while it exists
    ty::Quaternion returnRot;                // the rotation at the start
    int shots = 0;                           // balls thrown

    static constexpr float kFrontAngle = 45;  // degrees off its forward axis it still throws at

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(ty::Collider& other) override;
    void onTriggerExit(ty::Collider& other) override;

    // Degrees between the forward axis and the way to the target.
    float TargetAngle(const ty::Transform& t) const;
    // The first four characters of the collider's entity's name.
    static std::string GetNameTag(const ty::Collider& hit);
    void Shoot();

private:
    void setSensorAlpha(float a);
};

void registerMobTypes(ty::Registry& r);

}  // namespace truckyard
