#pragma once
// Trucks that roll on wheel colliders and drive by the input alone, for free
// driving: CarScriptCgcs by the on-screen joystick's horizontal value (no
// steering; a stick at exactly 0 brakes), CarScriptCgcsHummer by the
// "Horizontal" (front-wheel steering) and "Vertical" (torque) axes. Both move
// their wheel meshes onto the wheels and pitch their engine sound from a
// simulated gear and revolutions.
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"

namespace truckyard {

// Scene wiring: a Rigidbody on its own entity; wheelCollider and wheelMesh
// in the same order (meshes at least as many); t_CenterOfMass; highAccel,
// the engine's audio source; a joystick entity tagged "Joystick".
class CarScriptCgcs : public ty::Behaviour {
public:
    // ---- set by the scene ----
    float maxTorque = 500;                               // newton metres at full stick
    ty::Handle<ty::Transform> t_CenterOfMass;
    std::vector<ty::Handle<ty::Transform>> wheelMesh;
    std::vector<ty::Handle<ty::WheelCollider>> wheelCollider;
    float gearLength = 3;
    float lowPitch = 1;
    float highPitch = 6;
    int numGears = 5;
    float m_BrakeTorque = 0;                             // newton metres while the stick rests at 0
    ty::Handle<ty::audio::AudioSource> highAccel;

    // ---- run-time state ----
    ty::EntityRef objectJoystick;
    ty::Handle<ty::Joystick> _joystick;
    ty::Handle<ty::Rigidbody> r_Rigidbody;
    float rpm = 0;
    int currentGear = 1;
    float currentGearPerc = 0;

    // The body's speed times gearLength.
    float currentSpeed() const;

    void onStart() override;
    void onUpdate() override;
    void onPhysicsStep() override;

    void UpdateMeshPosition();
    void CalculateEngineSound();
};

// Scene wiring: as CarScriptCgcs, with exactly four wheels and meshes (0 and
// 1 steer) and rb, the body whose speed the engine sound follows; no
// joystick.
class CarScriptCgcsHummer : public ty::Behaviour {
public:
    // ---- set by the scene ----
    float maxTorque = 500;
    float maxSteerAngle = 45;                            // degrees at full "Horizontal"
    ty::Handle<ty::Transform> t_CenterOfMass;
    std::vector<ty::Handle<ty::Transform>> wheelMesh = std::vector<ty::Handle<ty::Transform>>(4);
    std::vector<ty::Handle<ty::WheelCollider>> wheelCollider = std::vector<ty::Handle<ty::WheelCollider>>(4);
    ty::Handle<ty::Rigidbody> r_Rigidbody;               // found on the first frame: its own body
    ty::Handle<ty::audio::AudioSource> highAccel;
    ty::Handle<ty::Rigidbody> rb;
    float gearLength = 3;
    float lowPitch = 1;
    float highPitch = 6;
    int numGears = 5;

    // ---- run-time state ----
    float rpm = 0;
    int currentGear = 1;
    float currentGearPerc = 0;

    // ---- set by the scene ----
    float maxSpeed = 200;                                // currentSpeed at the top of the gears

    float currentSpeed() const;

    void onStart() override;
    void onUpdate() override;
    void onPhysicsStep() override;

    void UpdateMeshPosition();
    void CalculateEngineSound();
};

void registerCourseJoystickTypes(ty::Registry& r);

}  // namespace truckyard
