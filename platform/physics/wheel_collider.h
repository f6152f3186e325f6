#pragma once
// Wheels for vehicles. A WheelCollider sits on an entity at or under a
// Rigidbody (the vehicle) and is not a shape: every physics step it casts a
// ray down its suspension, pushes the body up with a spring and damper along
// the ground's normal, and grips the ground with tyre forces worked out from
// the wheel's own spin against the ground speed, through a friction curve.
//
// Axes: the suspension runs along the entity's down axis, the wheel rolls
// along its forward axis (turned by steerAngle about its up axis) and spins
// about its right axis.
#include "platform/physics/collider.h"

namespace ty {

struct JointSpring {
    float spring = 35000;        // newtons per unit of compression
    float damper = 4500;         // newtons per unit per second
    float targetPosition = 0.5f; // where the spring rests along the travel: 0 extended, 1 compressed
};

// Grip as a function of slip: rises to the extremum, falls to the asymptote.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;         // multiplies the whole curve (a surface's grip)
    // The grip factor (times the load) at this slip.
    float evaluate(float slip) const;
};

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;          // the tyre's rolling direction on the ground
    Vector3 sidewaysDir;
    float force = 0;             // suspension load, newtons
    // (wheel surface speed - ground speed) / max(|ground speed|, 0.1):
    // positive while spinning, -1 while locked and sliding.
    float forwardSlip = 0;
    // Slip angle in radians: positive when the ground slides to the right.
    float sidewaysSlip = 0;
    Handle<Collider> hitCollider;
    Collider* collider() const { return hitCollider.get(); }
};

class WheelCollider : public Collider {
public:
    float radius = 0.5f;
    float mass = 20;                  // of the wheel, for its spin
    float wheelDampingRate = 0.25f;   // torque per radian per second slowing the spin
    float suspensionDistance = 0.3f;  // travel of the suspension
    float forceAppPointDistance = 0;  // how far above the contact the forces act
    float rollingResistance = 0.015f; // share of the load that holds back a rolling wheel
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;            // newton metres; positive drives forward
    float brakeTorque = 0;            // newton metres, always holding back
    float steerAngle = 0;             // degrees about the entity's up axis

    ColliderShape shape() const override { return ColliderShape::Wheel; }

    // The wheel's centre and rotation (steer and spin included) in the world.
    void getWorldPose(Vector3& position, Quaternion& rotation) const;
    // False, with `hit` untouched, while the wheel is off the ground.
    bool getGroundHit(WheelHit& hit) const;
    bool isGrounded() const { return grounded_; }
    float rpm() const;                // spin in revolutions per minute
    float angularVelocity() const { return omega_; }  // radians per second
    float sprungMass() const { return sprungMass_; }

private:
    friend class physics::detail::PhysicsWorld;
    // The ground test, then one step of the wheel's forces and spin.
    bool probe();
    void simulate(float dt, int groundedWheels);

    bool grounded_ = false;
    WheelHit hit_;
    float travel_ = 0;      // from the suspension top to the wheel centre
    float omega_ = 0;       // spin, radians per second
    float spin_ = 0;        // accumulated spin angle, degrees
    float sprungMass_ = 0;
    float hitDistance_ = 0;
};

}  // namespace ty
