// The component side of the physics service: colliders and bodies joining
// and leaving it, and the Rigidbody API over its Bullet body.
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ty {

using physics::detail::bt;
using physics::detail::physicsWorld;
using physics::detail::ty3;
using physics::detail::tyq;

// ---- contacts -------------------------------------------------------------------

Entity* Collision::entity() const {
    // A hit on a child collider thus reports the entity that owns the body. Null when neither
    // handle resolves.
    if (Rigidbody* b = rigidbody()) return &b->entity();
    Collider* c = collider();
    return c ? &c->entity() : nullptr;
}
Transform* Collision::transform() const {
    Entity* e = entity();
    return e ? &e->transform() : nullptr;
}

// ---- colliders ------------------------------------------------------------------

Collider::~Collider() {
    // A collider that still has a record is taken out of the world before its memory goes.
    if (rec_) physicsWorld().removeCollider(*this);
}
void Collider::onEnable() { physicsWorld().addCollider(*this); }
void Collider::onDisable() { physicsWorld().removeCollider(*this); }

// Climbs from the collider's own entity to the root and takes the nearest usable body. A disabled
// body, or one marked for destruction, is passed over and the search goes on upwards, so the
// collider may then belong to a parent's body.
Rigidbody* Collider::attachedRigidbody() const {
    for (const Entity* e = &entity(); e; e = e->parent())
        for (auto& c : e->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled() && !rb->destroyMarked())
                return rb;
    return nullptr;
}

// ---- bodies ---------------------------------------------------------------------

Rigidbody::~Rigidbody() {
    if (rec_) physicsWorld().removeBody(*this);
}
void Rigidbody::onEnable() { physicsWorld().addBody(*this); }
void Rigidbody::onDisable() { physicsWorld().removeBody(*this); }

namespace {
// Null both without a record and with a record that has no Bullet body; callers then fall back to
// stored values or the transform.
btRigidBody* bulletBody(physics::detail::BodyRec* r) { return r && r->body ? r->body.get() : nullptr; }
}  // namespace

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = bulletBody(rec_)) return ty3(b->getLinearVelocity());
    return velocity_;
}
// The value is stored even when no Bullet body exists, so velocity() can return it. For a
// kinematic body Bullet's own velocity is left alone.
void Rigidbody::setVelocity(Vector3 v) {
    velocity_ = v;
    if (btRigidBody* b = bulletBody(rec_); b && !rec_->kinematic) {
        // The factor works per axis: (3, 5, 2) with factor (1, 1, 0) gives (3, 5, 0), so a locked
        // axis gains no speed.
        b->setLinearVelocity(bt(v) * b->getLinearFactor());
        // Setting zero does not wake a sleeping body, so code that stops it every step lets it
        // rest.
        if (!v.isZero()) b->activate(true);
    }
}
Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = bulletBody(rec_)) return ty3(b->getAngularVelocity());
    return angularVelocity_;
}
void Rigidbody::setAngularVelocity(Vector3 w) {
    angularVelocity_ = w;
    if (btRigidBody* b = bulletBody(rec_); b && !rec_->kinematic) {
        b->setAngularVelocity(bt(w) * b->getAngularFactor());
        if (!w.isZero()) b->activate(true);
    }
}
// Adds the spin's share, angular velocity cross the arm from the centre of mass: a spin of (0, 0,
// 2) with an arm of (1, 0, 0) adds (0, 2, 0).
Vector3 Rigidbody::getPointVelocity(Vector3 p) const {
    return velocity() + cross(angularVelocity(), p - worldCenterOfMass());
}

Vector3 Rigidbody::position() const {
    if (btRigidBody* b = bulletBody(rec_)) {
        const btTransform& x = b->getWorldTransform();
        // Bullet's origin is the centre of mass, so the rotated offset is taken off: origin (5, 3,
        // 0), com (0, 1, 0) and no rotation give (5, 2, 0). It uses rec_->com because a centre
        // just set is not yet in the Bullet body.
        return ty3(x.getOrigin()) - tyq(x.getRotation()) * rec_->com;
    }
    return transform().position();
}
void Rigidbody::setPosition(Vector3 p) {
    // Passes the present rotation along, so only the position changes; setRotation does the
    // reverse.
    if (rec_ && rec_->body) physicsWorld().teleport(*rec_, p, rotation());
    else transform().setPosition(p);
}
Quaternion Rigidbody::rotation() const {
    if (btRigidBody* b = bulletBody(rec_)) return tyq(b->getWorldTransform().getRotation()).normalized();
    return transform().rotation();
}
void Rigidbody::setRotation(Quaternion q) {
    if (rec_ && rec_->body) physicsWorld().teleport(*rec_, position(), q.normalized());
    else transform().setRotation(q);
}
// Only notes the target and wakes the body; nothing moves during the call, and a later call
// replaces an earlier target.
void Rigidbody::movePosition(Vector3 p) {
    hasMovePosition_ = true;
    movePosition_ = p;
    if (btRigidBody* b = bulletBody(rec_)) b->activate(true);
}
void Rigidbody::moveRotation(Quaternion q) {
    hasMoveRotation_ = true;
    moveRotation_ = q.normalized();
    if (btRigidBody* b = bulletBody(rec_)) b->activate(true);
}

// Each mode has its own sum, since they differ in whether mass and step length count. Calls add
// up: (1, 0, 0) and (0, 2, 0) leave (1, 2, 0). Bullet's velocity is not touched here.
void Rigidbody::addForce(Vector3 f, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: accel_ += f; break;
        case ForceMode::Impulse: impulse_ += f; break;
        case ForceMode::VelocityChange: velocityChange_ += f; break;
    }
    if (btRigidBody* b = bulletBody(rec_); b && !f.isZero()) b->activate(true);
}
void Rigidbody::addRelativeForce(Vector3 f, ForceMode mode) { addForce(rotation() * f, mode); }
void Rigidbody::addTorque(Vector3 t, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: torque_ += t; break;
        case ForceMode::Acceleration: angularAccel_ += t; break;
        case ForceMode::Impulse: angularImpulse_ += t; break;
        case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
    }
    if (btRigidBody* b = bulletBody(rec_); b && !t.isZero()) b->activate(true);
}
void Rigidbody::addRelativeTorque(Vector3 t, ForceMode mode) { addTorque(rotation() * t, mode); }
void Rigidbody::addForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
    addForce(f, mode);
    // An off-centre push also turns the body: an arm of (2, 0, 0) and a force of (0, 3, 0) give a
    // torque of (0, 0, 6). At the centre of mass the torque is 0.
    addTorque(cross(p - worldCenterOfMass(), f), mode);
}

Vector3 Rigidbody::centerOfMass() const {
    if (centerOfMassSet_) return centerOfMass_;
    return rec_ ? rec_->com : Vector3{};
}
void Rigidbody::setCenterOfMass(Vector3 c) {
    centerOfMass_ = c;
    centerOfMassSet_ = true;
    if (rec_) {
        // The Bullet body is placed by its centre of mass, so a new centre is not patched in here
        // but marked for a rebuild.
        rec_->rebuild = true;
        physicsWorld().structureChanged();
    }
}
void Rigidbody::resetCenterOfMass() {
    centerOfMassSet_ = false;
    if (rec_) {
        rec_->rebuild = true;
        physicsWorld().structureChanged();
    }
}
Vector3 Rigidbody::worldCenterOfMass() const { return position() + rotation() * centerOfMass(); }

// False for a kinematic body and for one without a Bullet body, not only for one that is awake.
bool Rigidbody::isSleeping() const {
    btRigidBody* b = bulletBody(rec_);
    return b && !rec_->kinematic && !b->isActive();
}
// Only records the wish; a wakeUp after it withdraws the wish again.
void Rigidbody::sleep() { sleepWanted_ = true; }
void Rigidbody::wakeUp() {
    sleepWanted_ = false;
    if (btRigidBody* b = bulletBody(rec_)) b->activate(true);
}

// ---- constraints in data files ------------------------------------------------------

namespace {
// One bit per axis, and the group names are sums: 14 = 2 + 4 + 8, 112 = 16 + 32 + 64, 126 = 14 +
// 112.
const std::pair<const char*, int> kConstraintNames[] = {
    {"None", 0},
    {"FreezePositionX", 2},
    {"FreezePositionY", 4},
    {"FreezePositionZ", 8},
    {"FreezeRotationX", 16},
    {"FreezeRotationY", 32},
    {"FreezeRotationZ", 64},
    {"FreezePosition", 14},
    {"FreezeRotation", 112},
    {"FreezeAll", 126},
};
bool constraintByName(const std::string& n, int& out) {
    for (auto& [name, v] : kConstraintNames)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}
}  // namespace

// A value with a name of its own becomes one word; others become a list of single axes.
// FreezeRotation with FreezePositionZ is 120, which has no name, so it is written as four words
// that read back as 120.
Value Codec<RigidbodyConstraints>::toValue(RigidbodyConstraints c) {
    int v = static_cast<int>(c);
    for (auto& [name, bits] : kConstraintNames)
        if (bits == v) return Value::word(name);
    Value out = Value::list({});
    for (int bit = 2; bit <= 64; bit <<= 1)
        if (v & bit)
            for (auto& [name, bits] : kConstraintNames)
                if (bits == bit) out.items.push_back(Value::word(name));
    return out;
}

bool Codec<RigidbodyConstraints>::fromValue(const Value& v, RigidbodyConstraints& out, ConvertContext&, std::string& err) {
    auto one = [&](const Value& x, int& bits) {
        if (x.kind == Value::Kind::Word || x.kind == Value::Kind::String) {
            int b;
            if (!constraintByName(x.text, b)) {
                err = "'" + x.text + "' is not a rigid body constraint (FreezePositionX ... FreezeRotationZ, "
                      "FreezePosition, FreezeRotation, FreezeAll, None)";
                return false;
            }
            bits |= b;
            return true;
        }
        // Bit 1 names no constraint and is masked off, so 3 reads as 2; 127 and fractions are
        // refused.
        if (x.kind == Value::Kind::Number && x.integral && x.number >= 0 && x.number <= 126) {
            bits |= static_cast<int>(x.number) & 126;
            return true;
        }
        // Null adds no bits, so on its own it means no constraints.
        if (x.kind == Value::Kind::Null) return true;
        err = "expected constraint names, got " + x.toJson();
        return false;
    };
    // List items are combined with OR, so order and repeats do not matter. One bad item fails the
    // whole value, and out keeps what it had.
    int bits = 0;
    if (v.kind == Value::Kind::List) {
        for (const Value& x : v.items)
            if (!one(x, bits)) return false;
    } else if (!one(v, bits)) {
        return false;
    }
    out = static_cast<RigidbodyConstraints>(bits);
    return true;
}

}  // namespace ty
