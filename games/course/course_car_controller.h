#pragma once
// The wheeled truck of the course: CarController turns four inputs (steering,
// accelerator, foot brake, handbrake) into steer angles and torques on its
// wheel colliders once a physics step, caps the speed at the shared top speed
// and simulates gears and revolutions; CarUserControl feeds it from the input
// axes and reloads the course on Escape.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace truckyard {

enum class CarDriveType : int { FrontWheelDrive = 0, BackWheelDrive = 1, FourWheelDrive = 2 };
enum class SpeedType : int { MPH = 0, KPH = 1 };

// Units per second to miles per hour and to kilometres per hour.
inline constexpr float kToMph = 2.23693629f;
inline constexpr float kToKph = 3.6f;

// Scene wiring: a Rigidbody on its own entity; m_WheelColliders (four for the
// handbrake and rear-wheel drive, wheels 0 and 1 steer) and m_WheelMeshes, the
// visible wheel of each, in the same order.
class CarController : public ty::Behaviour {
public:
    // ---- set by the scene ----
    CarDriveType m_CarDriveType = CarDriveType::FourWheelDrive;
    std::vector<ty::Handle<ty::WheelCollider>> m_WheelColliders;
    std::vector<ty::EntityRef> m_WheelMeshes;
    ty::Vector3 m_CentreOfMassOffset;       // body units, given to the body on the first frame
    float m_MaximumSteerAngle = 0;          // degrees at full steering
    float m_SteerHelper = 0;                // 0 no help, 1 the velocity turns with the body
    float m_TractionControl = 0;            // 0 to 1
    float m_FullTorqueOverAllWheels = 0;    // newton metres shared by the driven wheels
    float m_ReverseTorque = 0;              // newton metres per wheel, full pedal
    float m_MaxHandbrakeTorque = 0;         // set to the largest finite real on the first frame
    float m_Downforce = 100;                // newtons per unit per second of speed
    SpeedType m_SpeedType = SpeedType::MPH;
    float MaxCarSpeed = 30;                 // in m_SpeedType: the top speed's start and ceiling
    float m_RevRangeBoundary = 1;
    float m_SlipLimit = 0;                  // forward slip where traction control cuts in
    float m_BrakeTorque = 0;                // newton metres per wheel, full pedal

    // ---- shared by every controller (class-level) ----
    // The top speed in the unit of m_SpeedType: grows while the accelerator is
    // held fully down, decays while it is released. 0 until a first frame.
    static float m_Topspeed;
    static int NoOfGears;
    // Raised after every drive step of any controller.
    static ty::StaticEvent OnSpeed;

    // ---- run-time state ----
    float m_SteerAngle = 0;
    int m_GearNum = 0;
    float m_GearFactor = 0;
    float m_OldRotation = 0;
    float m_CurrentTorque = 0;
    ty::Handle<ty::Rigidbody> m_Rigidbody;
    float BrakeInput = 0;
    float Revs = 0;
    float AccelInput = 0;
    bool braketorque = false;  // the handbrake holds the wheels

    float CurrentSteerAngle() const { return m_SteerAngle; }
    // The body's speed in miles per hour, whatever m_SpeedType says.
    float CurrentSpeed() const;
    float MaxSpeed() const { return m_Topspeed; }
    bool Skidding() const { return false; }

    void onStart() override;

    // The drive step, once a physics step.
    void Move(float steering, float accel, float footbrake, float handbrake);

private:
    void SteerHelper();
    void ApplyDrive(float accel, float footbrake);
    void CapSpeed();
    void CalculateGearFactor();
    void CalculateRevs();
    void GearChanging();
    void AddDownForce();
    void TractionControl();
    void AdjustTorque(float forwardSlip);

    ty::WheelCollider* wheel(size_t i) const;
    ty::Rigidbody* wheelBody() const;
};

// Scene wiring: a CarController on its own entity.
class CarUserControl : public ty::Behaviour {
public:
    // Its own input kind (the parking ground has another of the same name).
    enum class InputType : int { Keyboard = 0, Mobile = 1 };

    InputType inputType = InputType::Mobile;
    ty::Handle<CarController> controller;

    void onCreate() override;
    void onUpdate() override;
    void onPhysicsStep() override;
};

void registerCourseCarTypes(ty::Registry& r);

}  // namespace truckyard
