#pragma once
// Colliders: the shapes that bodies touch, triggers notice, rays hit and the
// pointer clicks. A collider with a Rigidbody on its entity or on a parent
// moves with that body; one without is static, and moving its transform
// moves it. Sizes are scaled by the transform's lossy scale.
//
// Contacts reach behaviours as Behaviour::onTriggerEnter/onTriggerExit
// (Collider&) and Behaviour::onCollisionEnter(const Collision&), on every
// behaviour of both entities (and of the body's entity when the collider sits
// on a child of it). A contact needs a Rigidbody on at least one side; a
// solid contact needs a body that is not kinematic.
#include <limits>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/physics/rigidbody.h"

namespace ty {

class Collider;
class Rigidbody;

namespace physics::detail {
struct ColliderRec;
class PhysicsWorld;
}  // namespace physics::detail

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The first thing a ray met.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;        // the surface's outward normal at the point
    float distance = 0;    // from the ray's origin
    Handle<Collider> hitCollider;

    Collider* collider() const { return hitCollider.get(); }
    Entity* entity() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;  // the body the collider moves with, or null
};

// One point of a solid contact, as seen from the entity that receives it.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;          // from the other collider towards this one
    float separation = 0;    // negative while the two overlap
    Handle<Collider> thisCollider;
    Handle<Collider> otherCollider;
};

// A solid contact that began in the last physics step, as seen from one side.
struct Collision {
    Handle<Collider> otherCollider;
    Handle<Rigidbody> otherBody;
    // This side's velocity minus the other side's at the contact, taken
    // before the step resolved it: how fast the two closed in.
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;

    Collider* collider() const { return otherCollider.get(); }
    Rigidbody* rigidbody() const { return otherBody.get(); }
    // The other side's body entity when it has a body, else the collider's.
    Entity* entity() const;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& contact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

enum class ColliderShape { Box, Sphere, Capsule, Box2D, Wheel };

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports overlaps and never pushes anything.
    bool isTrigger = false;
    // Offset of the shape in the entity's local space (scaled with it).
    Vector3 center;

    virtual ColliderShape shape() const = 0;

    // The body this collider moves with: the first enabled Rigidbody on its
    // entity or a parent, or null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // Casts a ray against this collider alone, wherever its transform is
    // now, whatever its layer, trigger or not. Rays that start inside miss.
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity) const;
    // The world box around the collider as it is now.
    void worldBounds(Vector3& min, Vector3& max) const;

    void onEnable() override;
    void onDisable() override;

protected:
    Collider() = default;
    physics::detail::ColliderRec* physicsRecord() const { return rec_; }

private:
    friend class physics::detail::PhysicsWorld;
    physics::detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};
    ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;     // end to end, caps included
    int direction = 1;    // the long axis: 0 x, 1 y, 2 z
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// A flat box for boards and their pieces: size in x and y, thin in z. In the
// 3D world it is a box kThickness deep, enough for overlaps and ray casts.
class BoxCollider2D : public Collider {
public:
    static constexpr float kThickness = 0.02f;
    Vector2 size{1, 1};
    ColliderShape shape() const override { return ColliderShape::Box2D; }
};

inline Entity* RaycastHit::entity() const {
    Collider* c = collider();
    return c ? &c->entity() : nullptr;
}
inline Transform* RaycastHit::transform() const {
    Collider* c = collider();
    return c ? &c->transform() : nullptr;
}
inline Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider();
    return c ? c->attachedRigidbody() : nullptr;
}

}  // namespace ty
