#pragma once
// Rigid bodies: an entity with a Rigidbody is moved by the physics step
// (gravity, contacts, forces) and moves its colliders, those on its own
// entity and on children that have no body of their own.
//
// Forces and torques added between steps are summed and applied in the next
// physics step, whatever their mode; velocities and positions written
// through the API take effect at once. A kinematic body is moved only by
// code (movePosition, or its transform) and pushes dynamic bodies out of the
// way; it still enters triggers.
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace ty {

namespace physics::detail {
struct BodyRec;
class PhysicsWorld;
}  // namespace physics::detail

enum class ForceMode {
    Force,           // continuous, in newtons: mass matters, spread over the step
    Acceleration,    // continuous, mass ignored
    Impulse,         // instant, in newton seconds: mass matters
    VelocityChange,  // instant, mass ignored
};

// Axes a body may not move along or turn about (world axes), as flags.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & 126);
}
constexpr bool any(RigidbodyConstraints c) { return static_cast<int>(c) != 0; }

// In data files: one name (FreezeRotation), a list of names
// ([FreezePositionX, FreezeRotationY]), None, or the flags as a number.
template <>
struct Codec<RigidbodyConstraints> {
    static const char* typeName() { return "constraints"; }
    static Value toValue(RigidbodyConstraints c);
    static bool fromValue(const Value& v, RigidbodyConstraints& out, ConvertContext&, std::string& err);
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    // Settings, read at every physics step (change them at any time).
    float mass = 1;
    float drag = 0;               // linear: v *= 1 / (1 + drag * dt) per step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool detectCollisions = true; // off: no contacts and no triggers at all
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    float maxAngularVelocity = 7; // radians per second

    // Velocity of the centre of mass, world units per second.
    Vector3 velocity() const;
    void setVelocity(Vector3 v);
    // Radians per second about the world axes.
    Vector3 angularVelocity() const;
    void setAngularVelocity(Vector3 w);
    // The velocity of a world point carried by the body.
    Vector3 getPointVelocity(Vector3 worldPoint) const;

    // The body's pose (its entity's world pose). Writing teleports the body
    // and its transform at once.
    Vector3 position() const;
    void setPosition(Vector3 p);
    Quaternion rotation() const;
    void setRotation(Quaternion q);
    // Moves the body to this pose in the next physics step: a kinematic body
    // sweeps there with the matching velocity and pushes what is in the way.
    void movePosition(Vector3 p);
    void moveRotation(Quaternion q);

    void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
    void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);

    // Centre of mass relative to the entity's origin, in the entity's
    // (unscaled) axes. Until set, it is the middle of the solid colliders.
    Vector3 centerOfMass() const;
    void setCenterOfMass(Vector3 local);
    void resetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    bool isSleeping() const;
    void sleep();
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

private:
    friend class physics::detail::PhysicsWorld;
    physics::detail::BodyRec* rec_ = nullptr;

    // Kept here while the body is not in the physics world, and for the
    // forces and moves waiting for the next step.
    Vector3 velocity_, angularVelocity_;
    Vector3 centerOfMass_;
    bool centerOfMassSet_ = false;
    // Summed per mode, world axes, until the next step applies them.
    Vector3 force_, accel_, impulse_, velocityChange_;
    Vector3 torque_, angularAccel_, angularImpulse_, angularVelocityChange_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
    bool sleepWanted_ = false;
};

}  // namespace ty
