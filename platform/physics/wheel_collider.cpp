// The wheel model. Each step: a ray down the suspension finds the ground; the
// spring and damper give the load; the tyre's grip along and across its
// rolling direction is whatever keeps the contact from sliding, up to what
// the friction curve allows at the current slip; and the wheel's own spin
// moves with motor torque, brake torque and the road's reaction. Grip forces
// are worked out as the force that would cancel the slip within the step
// (shared among the wheels on the ground), which keeps the model steady at
// the 0.02 s step whatever the masses.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ty {

using physics::detail::bt;
using physics::detail::physicsWorld;
using physics::detail::ty3;

namespace {
constexpr float kSlowSpeed = 0.1f;     // below this the slip ratio counts against it
constexpr float kMaxSpin = 600;        // radians per second
}  // namespace

float WheelFrictionCurve::evaluate(float slip) const {
    float s = std::fabs(slip);
    float v;
    if (s <= extremumSlip) v = extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
    else if (s < asymptoteSlip)
        v = extremumValue + (asymptoteValue - extremumValue) * (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    else v = asymptoteValue;
    return v * stiffness;
}

float WheelCollider::rpm() const { return omega_ * 60 / (2 * mathf::kPi); }

void WheelCollider::getWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    Vector3 top = t.transformPoint(center);
    float travel = grounded_ ? std::clamp(travel_, 0.0f, suspensionDistance) : suspensionDistance;
    position = top - t.up() * travel;
    rotation = t.rotation() * Quaternion::angleAxis(steerAngle, Vector3::up()) * Quaternion::angleAxis(spin_, Vector3::right());
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

bool WheelCollider::probe() {
    auto* rec = physicsRecord();
    grounded_ = false;
    if (!rec || !rec->body || !isActiveAndEnabled()) return false;
    const Transform& t = transform();
    Vector3 top = t.transformPoint(center);
    Vector3 down = -t.up();
    RaycastHit h;
    float reach = std::max(0.0f, suspensionDistance) + std::max(radius, 0.01f);
    int mask = physics::collisionMask(entity().layer() & 31);
    if (!physicsWorld().raycast(top, down, reach, mask, false, &h, nullptr, rec->body, true)) {
        travel_ = suspensionDistance;
        return false;
    }
    grounded_ = true;
    hitDistance_ = h.distance;
    travel_ = h.distance - radius;
    hit_.point = h.point;
    hit_.normal = h.normal;
    hit_.hitCollider = h.hitCollider;
    return true;
}

void WheelCollider::simulate(float dt, int groundedWheels) {
    auto* rec = physicsRecord();
    if (!rec || !rec->body || !rec->body->body) return;
    btRigidBody& body = *rec->body->body;
    const Transform& t = transform();
    const float r = std::max(radius, 0.01f);
    const float inertia = std::max(0.5f * std::max(mass, 0.01f) * r * r, 1e-3f);

    // Spin from the engine, the wheel's own damping and the brake.
    omega_ += motorTorque / inertia * dt;
    omega_ -= omega_ * std::min(1.0f, wheelDampingRate * dt / inertia);
    float brakeStep = std::fabs(brakeTorque) / inertia * dt;
    bool locked = false;
    if (std::fabs(omega_) <= brakeStep) {
        locked = brakeTorque != 0;
        omega_ = 0;
    } else {
        omega_ -= std::copysign(brakeStep, omega_);
    }

    if (!grounded_) {
        sprungMass_ = 0;
        spin_ = mathf::repeat(spin_ + omega_ * dt * mathf::kRad2Deg, 360);
        return;
    }

    const Vector3 up = t.up();
    const Vector3 n = hit_.normal;
    const Vector3 p = hit_.point;
    const Vector3 com = ty3(body.getCenterOfMassPosition());
    const Vector3 rel = p - com;
    Vector3 vPoint = ty3(body.getLinearVelocity()) + cross(ty3(body.getAngularVelocity()), rel);
    Rigidbody* groundBody = hit_.collider() ? hit_.collider()->attachedRigidbody() : nullptr;
    if (groundBody) vPoint -= groundBody->getPointVelocity(p);

    // Load: spring about its rest point, damper against the compression speed.
    float rest = suspensionDistance * (1 - std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f));
    float springForce = suspensionSpring.spring * (rest - travel_);
    float damperForce = -suspensionSpring.damper * dot(vPoint, up);
    float load = std::max(0.0f, springForce + damperForce);

    // The tyre's frame on the ground.
    Vector3 heading = Quaternion::angleAxis(steerAngle, up) * t.forward();
    Vector3 fwd = (heading - n * dot(heading, n)).normalized();
    if (fwd.isZero()) fwd = t.forward();
    Vector3 right = cross(n, fwd).normalized();
    float vLong = dot(vPoint, fwd);
    float vLat = dot(vPoint, right);

    // The body's mass as felt at the contact along a direction, shared out
    // among the wheels on the ground.
    const btMatrix3x3& invI = body.getInvInertiaTensorWorld();
    auto share = [&](Vector3 dir) {
        Vector3 rc = cross(rel, dir);
        float inv = body.getInvMass() + dot(rc, ty3(invI * bt(rc)));
        return inv > 0 ? 1 / (inv * std::max(1, groundedWheels)) : 0.0f;
    };
    const float mLong = share(fwd);
    const float mLat = share(right);
    const float gripLong = load * forwardFriction.extremumValue * forwardFriction.stiffness;
    const float gripLat = load * sidewaysFriction.extremumValue * sidewaysFriction.stiffness;

    // Along: a held wheel stops the contact; a free one meets the ground speed.
    float fLong = 0;
    if (locked && mLong > 0) {
        float need = -vLong * mLong / dt;
        if (std::fabs(need) <= gripLong) {
            fLong = need;
        } else {
            float slip = -vLong / std::max(std::fabs(vLong), kSlowSpeed);
            fLong = std::copysign(load * forwardFriction.evaluate(slip), need);
        }
        if (std::fabs(fLong) * r > std::fabs(brakeTorque)) locked = false;  // the road turns the wheel after all
    }
    if (!locked) {
        float denom = dt * (r * r / inertia + (mLong > 0 ? 1 / mLong : 0));
        float need = (omega_ * r - vLong) / denom;
        if (std::fabs(need) <= gripLong) {
            fLong = need;
        } else {
            float slip = (omega_ * r - vLong) / std::max(std::fabs(vLong), kSlowSpeed);
            fLong = std::copysign(load * forwardFriction.evaluate(slip), need);
        }
    }
    // Across: cancel the sideways slide.
    float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), kSlowSpeed));
    float fLat = 0;
    if (mLat > 0) {
        float need = -vLat * mLat / dt;
        fLat = std::fabs(need) <= gripLat ? need : std::copysign(load * sidewaysFriction.evaluate(slipAngle), need);
    }
    // Both come from one patch of rubber: keep them inside the friction ellipse.
    if (gripLong > 0 && gripLat > 0) {
        float e = (fLong / gripLong) * (fLong / gripLong) + (fLat / gripLat) * (fLat / gripLat);
        if (e > 1) {
            float k = 1 / std::sqrt(e);
            fLong *= k;
            fLat *= k;
        }
    } else {
        fLong = fLat = 0;
    }
    if (!locked) omega_ -= fLong * r * dt / inertia;
    omega_ = std::clamp(omega_, -kMaxSpin, kMaxSpin);

    // Rolling resistance holds the body back a little, never past standstill.
    float roll = 0;
    if (mLong > 0) roll = -std::copysign(std::min(rollingResistance * load, std::fabs(vLong + fLong * dt / mLong) * mLong / dt), vLong);

    Vector3 force = n * load + fwd * (fLong + roll) + right * fLat;
    Vector3 at = p + up * forceAppPointDistance;
    body.applyForce(bt(force), bt(at - com));
    body.activate(true);
    if (groundBody && !groundBody->isKinematic) groundBody->addForceAtPosition(-force, p);

    float vAfter = mLong > 0 ? vLong + (fLong + roll) * dt / mLong : vLong;
    hit_.forwardDir = fwd;
    hit_.sidewaysDir = right;
    hit_.force = load;
    hit_.forwardSlip = (omega_ * r - vAfter) / std::max(std::fabs(vAfter), kSlowSpeed);
    hit_.sidewaysSlip = slipAngle;
    float g = physicsWorld().gravity().magnitude();
    sprungMass_ = g > 0 ? load / g : 0;
    spin_ = mathf::repeat(spin_ + omega_ * dt * mathf::kRad2Deg, 360);
}

}  // namespace ty
