// The physics world over Bullet: keeping Bullet's objects in step with the
// components and transforms, the simulation step, and the contacts it found.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/physics_internal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

namespace ty::physics::detail {

namespace {

// A new pair counts as touching once it is this close; a pair already
// touching stays so while Bullet keeps any contact point for it (up to its
// breaking distance, 0.02), so that resting contacts do not flicker.
constexpr float kEnterSlop = 1e-3f;
// Speeds below which Bullet counts a body as resting. A body has to stay under both the linear and
// the angular one for a while before it may fall asleep.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// Bullet multiplies the friction of the two sides by default, so a contact works with 0.6 * 0.6 =
// 0.36.
constexpr float kFriction = 0.6f;
constexpr float kBoxMargin = 0.02f;

// Compared exactly, with no tolerance, so any change to a pose or size is noticed. That works
// because the records keep values read from the same transforms they are compared with later.
bool same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

Vector3 absV(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The index fills the upper half and the generation the lower: index 5, generation 2 gives
// 0x0000000500000002. collectContacts() splits keys back the same way, so the two places must
// agree.
uint64_t keyOf(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

// Shape dimensions after scaling: box and flat box full sizes; sphere
// (radius); capsule (radius, height, direction).
Vector3 scaledDims(const Collider& c, Vector3 scale) {
    // A mirrored (negative) scale must not give negative sizes, so only its magnitude is used.
    Vector3 s = absV(scale);
    switch (c.shape()) {
        case ColliderShape::Box: return ty::scale(absV(static_cast<const BoxCollider&>(c).size), s);
        // A sphere can't be stretched, so the largest axis counts: radius 0.5 under scale (1, 2,
        // 3) becomes 1.5.
        case ColliderShape::Sphere:
            return {std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z}), 0, 0};
        case ColliderShape::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            // The height follows the scale along the capsule's axis and the radius the larger of
            // the other two. Radius 0.5, height 2, direction 1 under scale (1, 3, 2) gives radius
            // 1 and height 6. The clamped direction travels in the third component, where
            // makeShape() reads it.
            int d = std::clamp(k.direction, 0, 2);
            float across = d == 0 ? std::max(s.y, s.z) : d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            return {std::fabs(k.radius) * across, std::fabs(k.height) * s[d], static_cast<float>(d)};
        }
        // The depth of a flat box is a constant and doesn't follow the entity's z scale.
        case ColliderShape::Box2D: {
            Vector2 z = static_cast<const BoxCollider2D&>(c).size;
            return {std::fabs(z.x) * s.x, std::fabs(z.y) * s.y, BoxCollider2D::kThickness};
        }
        // A wheel has no Bullet shape. It gives the same empty dimensions each time, so a changed
        // wheel radius doesn't cause a rebuild.
        case ColliderShape::Wheel: return {};
    }
    return {};
}

// Volumes only serve to share out a body's mass and to place its centre of mass. The floor keeps a
// collider flattened to nothing from having no weight at all, while wheels count for nothing.
float volumeOf(ColliderShape kind, Vector3 d) {
    switch (kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D: return std::max(d.x * d.y * d.z, 1e-6f);
        case ColliderShape::Sphere: return std::max(4.18879f * d.x * d.x * d.x, 1e-6f);
        case ColliderShape::Capsule: {
            // The height includes both caps. Radius 0.5 and height 2 leave a cylinder of length 1,
            // so the volume is 0.524 + 0.785 = 1.309. A capsule shorter than its caps counts as a
            // sphere.
            float cyl = std::max(0.0f, d.y - 2 * d.x);
            return std::max(4.18879f * d.x * d.x * d.x + mathf::kPi * d.x * d.x * cyl, 1e-6f);
        }
        case ColliderShape::Wheel: return 0;
    }
    return 0;
}

// Sizes are held at 1e-4 or more, so a collider scaled to zero still gives Bullet a usable shape.
// The result is null for a wheel, and buildCollider() returns before asking for that one.
std::unique_ptr<btCollisionShape> makeShape(ColliderShape kind, Vector3 d) {
    std::unique_ptr<btCollisionShape> s;
    switch (kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D: {
            btVector3 half(std::max(d.x, 1e-4f) * 0.5f, std::max(d.y, 1e-4f) * 0.5f, std::max(d.z, 1e-4f) * 0.5f);
            auto box = std::make_unique<btBoxShape>(half);
            // Bullet takes the margin off the inside of the box, so it must not exceed the
            // smallest half size. A box of 1 x 1 x 0.01 gets 0.005 instead of 0.02.
            box->setMargin(std::min(kBoxMargin, half.minAxis() == 0 ? half.x() : half[half.minAxis()]) );
            s = std::move(box);
            break;
        }
        case ColliderShape::Sphere: s = std::make_unique<btSphereShape>(std::max(d.x, 1e-4f)); break;
        case ColliderShape::Capsule: {
            float r = std::max(d.x, 1e-4f);
            // Bullet measures a capsule between the centres of its caps, not from end to end:
            // height 2 with radius 0.5 is passed as 1.
            float h = std::max(0.0f, d.y - 2 * r);
            int dir = static_cast<int>(d.z);
            if (dir == 0) s = std::make_unique<btCapsuleShapeX>(r, h);
            else if (dir == 2) s = std::make_unique<btCapsuleShapeZ>(r, h);
            else s = std::make_unique<btCapsuleShape>(r, h);
            break;
        }
        case ColliderShape::Wheel: break;
    }
    return s;
}

// The second gate for a pair, asked each time Bullet is about to work out its contacts. The
// broadphase filter is asked when a pair is formed, so this one catches rules that have changed
// since.
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* c, PhysicsWorld& w) : btCollisionDispatcher(c), world_(w) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        // Static colliders are put to sleep when built, so a body sleeping on the floor costs no
        // contact work. The points found earlier stay in the manifold, and the pair goes on
        // counting as touching.
        if (!a->isActive() && !b->isActive()) return false;
        return world_.objectsMayTouch(a, b);
    }

private:
    PhysicsWorld& world_;
};

// With this callback set, Bullet asks it instead of comparing groups and masks when it forms
// pairs. The groups passed when objects are added therefore don't decide what collides.
class Filter : public btOverlapFilterCallback {
public:
    explicit Filter(PhysicsWorld& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return world_.objectsMayTouch(static_cast<const btCollisionObject*>(a->m_clientObject),
                                      static_cast<const btCollisionObject*>(b->m_clientObject));
    }

private:
    PhysicsWorld& world_;
};

bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ra = static_cast<const ColliderRec*>(a->getUserPointer());
    auto* rb = static_cast<const ColliderRec*>(b->getUserPointer());
    if (!ra || !rb) return false;
    return physicsWorld().collidersMayTouch(ra, rb);
}

// Which side of a Bullet object a contact or a ray is on.
struct Side {
    ColliderRec* single = nullptr;  // static collider or a body's trigger
    BodyRec* body = nullptr;
    // True only while the components behind the object are still there. The pointers above may be
    // filled even when this is false, so it has to be checked first.
    bool ok = false;
};
// The user index tells what type the user pointer has. Both must be set together whenever an
// object is built, or the cast here would read the wrong kind of record.
Side sideOf(const btCollisionObject* o) {
    Side s;
    switch (o->getUserIndex()) {
        case kStaticObj:
            s.single = static_cast<ColliderRec*>(o->getUserPointer());
            s.ok = s.single && s.single->comp;
            break;
        case kGhostObj:
            s.single = static_cast<ColliderRec*>(o->getUserPointer());
            s.body = s.single ? s.single->body : nullptr;
            s.ok = s.single && s.single->comp && s.body && s.body->comp;
            break;
        case kBodyObj:
            s.body = static_cast<BodyRec*>(o->getUserPointer());
            s.ok = s.body && s.body->comp;
            break;
        default: break;
    }
    return s;
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------

PhysicsWorld& physicsWorld() {
    // Never destroyed: components still leave it while the process exits.
    static PhysicsWorld* w = new PhysicsWorld();
    return *w;
}

PhysicsWorld::PhysicsWorld() {
    matrix_.fill(0xFFFFFFFFu);
    // Bullet's pools start at 4096 contacts and pairs, some 4 MB written
    // through at start; the game's scenes touch far fewer, and past the pool
    // Bullet allocates as it goes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    // The dispatcher keeps a plain pointer to the configuration, and the world to all four parts
    // made before it, so they must be built first and outlive it.
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->setGravity(bt(gravity_));
    // Static colliders are few to move and are updated when they do.
    world_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<Filter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // These two hooks are globals in Bullet, not members of a world, which is why childPairAllowed
    // is a free function that finds the world itself.
    gCompoundChildShapePairCallback = childPairAllowed;
    gCompoundCompoundChildShapePairCallback = childPairAllowed;
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vector3 g) {
    gravity_ = g;
    world_->setGravity(bt(g));
    // Bullet's own setGravity passes over sleeping bodies. They are set and woken here, or they
    // would stay where the old gravity left them.
    for (auto& b : bodies_)
        if (b->body && b->gravity) {
            b->body->setGravity(bt(g));
            b->body->activate();
        }
}

void PhysicsWorld::setSleeping(bool on) {
    if (sleeping_ == on) return;
    sleeping_ = on;
    // Whether a body may sleep is settled when it is built, so each one has to be built again.
    for (auto& b : bodies_) b->rebuild = true;
    structureDirty_ = true;
}

void PhysicsWorld::setLayersCollide(int a, int b, bool on) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Both directions are written, which keeps the matrix symmetric: the answer must not depend on
    // which object Bullet names first.
    auto set = [&](int x, int y) {
        if (on) matrix_[x] |= 1u << y;
        else matrix_[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
    // Pairs already found were let through by the old matrix.
    for (auto& c : colliders_) c->rebuild = true;
    structureDirty_ = true;
}

void PhysicsWorld::setMatrix(const std::array<uint32_t, 32>& m) {
    // An unchanged matrix costs nothing; otherwise every collider would be rebuilt each time the
    // same settings are loaded.
    if (m == matrix_) return;
    matrix_ = m;
    for (auto& c : colliders_) c->rebuild = true;
    structureDirty_ = true;
}

// Records whose component has left remain until the next sync, so they are skipped. Kinematic
// bodies never sleep and therefore always count as awake once built.
Stats PhysicsWorld::stats() const {
    Stats s;
    for (auto& b : bodies_)
        if (b->comp) {
            ++s.bodies;
            if (b->body && b->body->isActive()) ++s.awakeBodies;
        }
    for (auto& c : colliders_)
        if (c->comp) ++s.colliders;
    s.touchingPairs = static_cast<int>(touching_.size());
    return s;
}

// ---- rules ----------------------------------------------------------------------

bool PhysicsWorld::collidersMayTouch(const ColliderRec* a, const ColliderRec* b) const {
    if (!a->comp || !b->comp) return false;
    if (a->body && a->body == b->body) return false;
    // Two static colliders never pair, not even when one of them is a trigger: a trigger needs a
    // body on at least one side.
    if (!a->body && !b->body) return false;
    if ((a->body && !a->body->detect) || (b->body && !b->body->detect)) return false;
    if (!layersCollide(a->layer, b->layer)) return false;
    if (a->trigger || b->trigger) return true;
    // Solid contacts need something that can be pushed. A kinematic body against a static collider
    // or another kinematic body gives none, though a trigger would have been accepted just above.
    return (a->body && a->body->dynamic()) || (b->body && b->body->dynamic());
}

// The same rules for whole Bullet objects. Where a compound is involved the answer is coarse: it
// may be yes although no single pair of children is allowed to meet, and the child test then sorts
// them out.
bool PhysicsWorld::objectsMayTouch(const btCollisionObject* oa, const btCollisionObject* ob) const {
    Side a = sideOf(oa), b = sideOf(ob);
    if (!a.ok || !b.ok) return false;
    // A body of one collider stands for that collider.
    ColliderRec* ca = a.single ? a.single : (a.body->children.size() == 1 ? a.body->children[0] : nullptr);
    ColliderRec* cb = b.single ? b.single : (b.body->children.size() == 1 ? b.body->children[0] : nullptr);
    if (ca && cb) return collidersMayTouch(ca, cb);
    // A body's compound of solid colliders on one side at least: the layers
    // are checked child by child (childPairAllowed).
    if (a.body && a.body == b.body) return false;
    if ((a.body && !a.body->detect) || (b.body && !b.body->detect)) return false;
    if ((!a.single && a.body->children.empty()) || (!b.single && b.body->children.empty())) return false;
    bool trigger = (a.single && a.single->trigger) || (b.single && b.single->trigger);
    if (trigger) return true;
    return (a.body && a.body->dynamic()) || (b.body && b.body->dynamic());
}

// Finds the collider behind a contact or a hit. For a compound the child index picks it. A body
// using its one collider's shape directly has no valid index and falls back to that collider. With
// several children and no valid index the result is null.
ColliderRec* PhysicsWorld::colliderOf(const btCollisionObject* obj, int childIndex) const {
    Side s = sideOf(obj);
    if (s.single) return s.single;
    if (s.body && childIndex >= 0 && childIndex < static_cast<int>(s.body->children.size())) return s.body->children[childIndex];
    if (s.body && s.body->children.size() == 1) return s.body->children[0];
    return nullptr;
}

// ---- components join and leave ----------------------------------------------------

void PhysicsWorld::addCollider(Collider& c) {
    auto rec = std::make_unique<ColliderRec>();
    rec->comp = &c;
    rec->id = c.id();
    rec->kind = c.shape();
    // The component keeps a plain pointer. It stays good while the list grows, because each record
    // has its own allocation and only the owning pointers move. Nothing is built in Bullet until
    // the next sync.
    c.rec_ = rec.get();
    colliders_.push_back(std::move(rec));
    structureDirty_ = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.rec_) return;
    // The record and its shape stay until the next syncStructure(), since Bullet may still point
    // to them. Until then its comp is null, which is why the pair rules test for that first.
    c.rec_->comp = nullptr;
    c.rec_ = nullptr;
    hasDead_ = true;
    structureDirty_ = true;
}

void PhysicsWorld::addBody(Rigidbody& b) {
    auto rec = std::make_unique<BodyRec>();
    rec->comp = &b;
    rec->id = b.id();
    b.rec_ = rec.get();
    bodies_.push_back(std::move(rec));
    structureDirty_ = true;
}

void PhysicsWorld::removeBody(Rigidbody& b) {
    if (!b.rec_) return;
    BodyRec& r = *b.rec_;
    // Keep the motion for a body that comes back (enabled again).
    if (r.body) {
        b.velocity_ = ty3(r.body->getLinearVelocity());
        b.angularVelocity_ = ty3(r.body->getAngularVelocity());
    }
    r.comp = nullptr;
    b.rec_ = nullptr;
    hasDead_ = true;
    structureDirty_ = true;
}

// The touching pairs are forgotten without exit events, so behaviours of the old scene hear
// nothing more.
void PhysicsWorld::sceneUnloading() {
    touching_.clear();
    events_.clear();
    pressed_.reset();
    pressActive_ = false;
}

// The nearest body on the way up wins, starting with the collider's own entity. One that hasn't
// joined the world is passed over, so the collider may end up with a body further up or become
// static.
BodyRec* PhysicsWorld::bodyFor(const Collider& c) const {
    for (const Entity* e = &c.entity(); e; e = e->parent())
        for (auto& comp : e->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->rec_) return rb->rec_;
    return nullptr;
}

// ---- keeping Bullet in step --------------------------------------------------------

void PhysicsWorld::removeFromWorld(ColliderRec& c) {
    // The leaves of the ray-cast tree hold plain pointers to records and objects, so the version
    // moves on whenever one of them may go.
    ++treeVersion_;
    if (c.object && c.inWorld) world_->removeCollisionObject(c.object.get());
    c.inWorld = false;
}

void PhysicsWorld::removeFromWorld(BodyRec& b) {
    ++treeVersion_;
    if (b.body && b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Wakes dynamic bodies near a box. A sleeping body doesn't notice by itself that its support has
// gone or that something has appeared beside it, so this is called whenever an object comes, goes
// or is moved.
void PhysicsWorld::wakeAround(const btVector3& min, const btVector3& max) {
    struct Wake : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            if (o->getUserIndex() == kBodyObj && !o->isStaticOrKinematicObject()) o->activate(true);
            return true;
        }
    } wake;
    // A resting body may sit slightly apart from its support. With the padding, a body whose box
    // starts 0.03 above the changed one is still found.
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(min - pad, max + pad, wake);
}

// Moves a record to the body it belongs to now. The old body leaves the world at once, because its
// compound still holds the collider's shape. The new body is only marked here; sync() puts the
// collider in the right list when it rebuilds it.
void PhysicsWorld::attach(ColliderRec& c) {
    BodyRec* want = bodyFor(*c.comp);
    if (want == c.body) return;
    if (c.body) {
        c.body->rebuild = true;
        removeFromWorld(*c.body);
        auto drop = [&](std::vector<ColliderRec*>& v) { v.erase(std::remove(v.begin(), v.end(), &c), v.end()); };
        drop(c.body->children);
        drop(c.body->triggers);
        drop(c.body->wheels);
    }
    removeFromWorld(c);
    c.body = want;
    c.rebuild = true;
    if (want) want->rebuild = true;
}

// Replaces the shape and object of one collider. If it belongs to a body, that body must already
// be out of the world, since its compound still points to the shape freed here.
void PhysicsWorld::buildCollider(ColliderRec& c) {
    ++treeVersion_;
    Collider& comp = *c.comp;
    Transform& t = comp.transform();
    // Bullet keeps plain pointers to its objects, so the old one has to leave the world before it
    // is destroyed.
    removeFromWorld(c);
    c.object.reset();
    c.trigger = comp.isTrigger;
    c.layer = comp.entity().layer() & 31;
    c.scale = t.lossyScale();
    c.dims = scaledDims(comp, c.scale);
    // The centre is scaled but not rotated, so the shape's place in the world is pos + rot *
    // scaledCenter. The other placing code uses the same form.
    c.scaledCenter = ty::scale(comp.center, c.scale);
    c.pos = t.position();
    c.rot = t.rotation();
    c.childIndex = -1;
    c.rebuild = false;
    if (c.kind == ColliderShape::Wheel) {
        c.shape.reset();
        return;
    }
    c.shape = makeShape(c.kind, c.dims);
    c.shape->setUserPointer(&c);
    if (c.body && !c.trigger) return;  // part of the body's compound
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setUserPointer(&c);
    c.object->setFriction(kFriction);
    if (!c.body) {
        c.object->setUserIndex(kStaticObj);
        c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    (c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        c.object->setWorldTransform(btTransform(bt(c.rot), bt(c.pos + c.rot * c.scaledCenter)));
        // Asleep from the start: only an awake partner makes the dispatcher look at a pair with
        // this object.
        c.object->setActivationState(ISLAND_SLEEPING);
        world_->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
        c.inWorld = true;
        noteAdded();
        btVector3 mn, mx;
        c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), mn, mx);
        // A collider that appears under, beside or inside a sleeping body has to wake it, or the
        // body wouldn't react.
        wakeAround(mn, mx);
    } else {
        // A trigger on a body: its own object, carried along by the body.
        c.object->setUserIndex(kGhostObj);
        c.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // The object isn't added to the world yet. buildBody() does that once the body's pose, and
        // with it the trigger's place, is known.
        c.object->setActivationState(DISABLE_DEACTIVATION);
    }
}

// Bullet puts a body's origin at its centre of mass. An entity at (0, 1, 0) with its centre of
// mass at (0, 0.5, 0) and no rotation becomes a body at (0, 1.5, 0). writeBack() does the reverse.
btTransform PhysicsWorld::bodyTransform(const BodyRec& b, Vector3 pos, Quaternion rot) {
    return btTransform(bt(rot), bt(pos + rot * b.com));
}

// Makes a new Bullet body from the component and the colliders in its lists, and carries the
// velocities over. The colliders must have been built first, because their shapes and dimensions
// are used here.
void PhysicsWorld::buildBody(BodyRec& b) {
    ++treeVersion_;
    Rigidbody& rb = *b.comp;
    Transform& t = rb.transform();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    bool hadBody = static_cast<bool>(b.body);
    bool wasActive = true;
    if (hadBody) {
        linear = b.body->getLinearVelocity();
        angular = b.body->getAngularVelocity();
        wasActive = b.body->isActive();
        removeFromWorld(b);
    } else {
        // On the first build the velocity comes from the component, which also holds the motion
        // removeBody() saved when a body was switched off.
        linear = bt(rb.velocity_);
        angular = bt(rb.angularVelocity_);
    }
    b.rebuild = false;
    // Bullet reads a mass of zero as immovable, so a mass of zero or less becomes a tiny one and
    // the body stays dynamic.
    b.mass = rb.mass > 0 ? rb.mass : 1e-7f;
    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.detect = rb.detectCollisions;
    b.constraints = static_cast<int>(rb.constraints);
    b.pos = t.position();
    b.rot = t.rotation();
    const Quaternion inv = b.rot.inverse();

    // Where each collider sits in the body's frame (unscaled, rotated).
    float volume = 0;
    Vector3 centroid;
    for (ColliderRec* c : b.children) {
        Transform& ct = c->comp->transform();
        // Takes the collider's world centre into the body's frame by subtracting the position and
        // undoing the rotation. The scale stays in the offset, as the shapes are built at full
        // scaled size too.
        Vector3 p = inv * (ct.position() + ct.rotation() * c->scaledCenter - b.pos);
        Quaternion q = inv * ct.rotation();
        c->bodyLocal = btTransform(bt(q), bt(p));
        float v = volumeOf(c->kind, c->dims);
        volume += v;
        centroid += p * v;
    }
    for (ColliderRec* c : b.triggers) {
        Transform& ct = c->comp->transform();
        Vector3 p = inv * (ct.position() + ct.rotation() * c->scaledCenter - b.pos);
        c->bodyLocal = btTransform(bt(inv * ct.rotation()), bt(p));
    }
    // A centre of mass set by hand wins. Otherwise it is the centroid weighted by volume: volumes
    // 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3. Triggers and wheels have no say, and without
    // solid colliders it is the entity's origin.
    if (rb.centerOfMassSet_) b.com = rb.centerOfMass_;
    else b.com = volume > 0 ? centroid / volume : Vector3{};

    // With its own tree: compound against compound needs one on both sides.
    auto compound = std::make_unique<btCompoundShape>(true);
    btVector3 inertia(0, 0, 0);
    for (size_t i = 0; i < b.children.size(); ++i) {
        ColliderRec* c = b.children[i];
        btTransform local = c->bodyLocal;
        local.setOrigin(local.getOrigin() - bt(b.com));
        c->local = local;
        c->childIndex = static_cast<int>(i);
        compound->addChildShape(local, c->shape.get());
        // Each collider's share of the mass by volume, moved to the centre of
        // mass (diagonal terms only: the body's axes are its entity's).
        float m = volume > 0 ? b.mass * volumeOf(c->kind, c->dims) / volume : 0;
        btVector3 own;
        c->shape->calculateLocalInertia(m, own);
        // Only the diagonal of the rotated inertia is needed, so each term is the squared row of
        // the rotation times the shape's own inertia.
        btMatrix3x3 r(local.getRotation());
        btVector3 d = local.getOrigin();
        for (int k = 0; k < 3; ++k) {
            float rotated = r[k][0] * r[k][0] * own.x() + r[k][1] * r[k][1] * own.y() + r[k][2] * r[k][2] * own.z();
            // The parallel axis rule. A share of mass 3 at offset (2, 0, 0) adds nothing about x
            // and 3 * 4 = 12 about y and z.
            inertia[k] += rotated + m * (d.length2() - d[k] * d[k]);
        }
    }
    for (ColliderRec* c : b.triggers) {
        c->local = c->bodyLocal;
        c->local.setOrigin(c->local.getOrigin() - bt(b.com));
    }
    if (b.children.empty()) {
        // A body with nothing solid still moves; a tiny stand-in shape that
        // the pair rules keep out of every contact.
        static btSphereShape standIn(0.01f);
        compound->addChildShape(btTransform::getIdentity(), &standIn);
        inertia = btVector3(1, 1, 1) * (0.4f * b.mass * 0.25f);
    }
    // Bullet takes zero inertia as an axis that can't turn, so a small value goes in instead.
    // Written with a negated test, it also replaces a value that is not a number.
    for (int k = 0; k < 3; ++k)
        if (!(inertia[k] > 1e-7f)) inertia[k] = 1e-7f;
    b.localInertia = inertia;

    // One collider placed at the centre of mass needs no compound around it
    // (cheaper contacts); the compound is kept for its child transforms.
    b.direct = b.children.size() == 1 && b.children[0]->local.getOrigin().fuzzyZero() &&
               std::fabs(std::fabs(b.children[0]->local.getRotation().w()) - 1) < 1e-6f;
    btCollisionShape* shape = b.direct ? b.children[0]->shape.get() : static_cast<btCollisionShape*>(compound.get());
    // Bullet wants zero mass for a kinematic body. b.mass keeps the component's value, which
    // sync() compares against.
    float bulletMass = b.kinematic ? 0 : b.mass;
    btRigidBody::btRigidBodyConstructionInfo info(bulletMass, nullptr, shape,
                                                  b.kinematic ? btVector3(0, 0, 0) : inertia);
    info.m_friction = kFriction;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    info.m_startWorldTransform = bodyTransform(b, b.pos, b.rot);
    auto body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(&b);
    body->setUserIndex(kBodyObj);
    if (b.kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
    } else if (!sleeping_ || !b.wheels.empty()) {
        // A body with wheels is kept awake as well, because step() runs its wheels every time,
        // whatever the state of the body.
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    int f = b.constraints;
    // A set bit locks one axis: 2, 4 and 8 stop movement along x, y and z, and 16, 32 and 64 stop
    // turning about them. A value of 80 = 16 + 64 leaves only the turn about y free.
    body->setLinearFactor(btVector3(f & 2 ? 0 : 1, f & 4 ? 0 : 1, f & 8 ? 0 : 1));
    body->setAngularFactor(btVector3(f & 16 ? 0 : 1, f & 32 ? 0 : 1, f & 64 ? 0 : 1));
    // This has to come before the body is added, because Bullet gives a joining body the world's
    // gravity unless the flag is set.
    if (!b.gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world_->addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    noteAdded();
    body->setGravity(b.gravity ? bt(gravity_) : btVector3(0, 0, 0));
    if (!b.kinematic) {
        // The carried-over velocity loses its part along locked axes, so a rebuild can't bring
        // back motion that the constraints forbid.
        body->setLinearVelocity(linear * body->getLinearFactor());
        body->setAngularVelocity(angular * body->getAngularFactor());
        if (hadBody && !wasActive && sleeping_ && b.wheels.empty()) body->setActivationState(ISLAND_SLEEPING);
    }
    b.inWorld = true;
    // The old shape goes only after the new body holds its own.
    b.body = std::move(body);
    b.compound = std::move(compound);
    btVector3 mn, mx;
    b.body->getAabb(mn, mx);
    wakeAround(mn, mx);

    for (ColliderRec* c : b.triggers) {
        if (!c->object) continue;
        // local is relative to the centre of mass, as the Bullet pose is, so the two multiply
        // directly.
        c->object->setWorldTransform(b.body->getWorldTransform() * c->local);
        if (!c->inWorld) {
            world_->addCollisionObject(c->object.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
            c->inWorld = true;
        }
    }
}

// Settles who is there and who belongs to whom. Leavers are taken out and freed first, and only
// then is each remaining collider attached, so no record is tied to a body that is about to go.
void PhysicsWorld::syncStructure() {
    // Leavers first: their Bullet objects go, and what rested on them wakes.
    if (hasDead_) {
        for (auto& c : colliders_) {
            if (c->comp) continue;
            if (c->object && c->inWorld) {
                // The box is read while the object still stands in its place. The neighbours are
                // woken after it has left.
                btVector3 mn, mx;
                c->object->getCollisionShape()->getAabb(c->object->getWorldTransform(), mn, mx);
                removeFromWorld(*c);
                wakeAround(mn, mx);
            }
            if (c->body) {
                BodyRec* b = c->body;
                auto drop = [&](std::vector<ColliderRec*>& v) { v.erase(std::remove(v.begin(), v.end(), c.get()), v.end()); };
                drop(b->children);
                drop(b->triggers);
                drop(b->wheels);
                b->rebuild = true;
            }
        }
        // A body that leaves sets its colliders free. The attach pass below gives them to a body
        // further up, if there is one, or leaves them static.
        for (auto& b : bodies_) {
            if (b->comp) continue;
            if (b->body && b->inWorld) {
                btVector3 mn, mx;
                b->body->getAabb(mn, mx);
                removeFromWorld(*b);
                wakeAround(mn, mx);
            }
            for (ColliderRec* c : b->children) c->body = nullptr, c->rebuild = true;
            for (ColliderRec* c : b->triggers) {
                // The trigger's object was set up to be carried by this body. It leaves the world
                // now and is built anew for its next role.
                removeFromWorld(*c);
                c->body = nullptr;
                c->rebuild = true;
            }
            for (ColliderRec* c : b->wheels) c->body = nullptr, c->rebuild = true;
        }
        // Bodies whose compound held a leaver drop their Bullet body before
        // the leaver's shape is freed.
        for (auto& b : bodies_)
            if (b->comp && b->rebuild) removeFromWorld(*b);
        ++treeVersion_;
        // Erasing a record frees its shape and object. Bodies that used them are already out of
        // the world and get a new compound later in the same sync().
        std::erase_if(colliders_, [](const std::unique_ptr<ColliderRec>& c) { return !c->comp; });
        std::erase_if(bodies_, [](const std::unique_ptr<BodyRec>& b) { return !b->comp; });
        hasDead_ = false;
    }
    // All colliders are looked at, not just new ones, because a body that joins or leaves can
    // change the nearest body of any collider below it.
    for (auto& c : colliders_) {
        attach(*c);
        c->chain.clear();
        for (Entity* e = &c->comp->entity(); e; e = e->parent()) c->chain.push_back(e);
    }
    structureDirty_ = false;
}

// Both limits have to be met: at least 64 additions, and at least an eighth of the registered
// colliders. With 1000 colliders that takes 125. Only a flag is raised here, so a large batch
// costs one rebuild, at the end of sync().
void PhysicsWorld::noteAdded() {
    // Objects added one by one make a poor tree for ray casts; rebuild it
    // once many have come (a scene load, a level being laid).
    if (++addedSinceOptimise_ >= 64 && addedSinceOptimise_ * 8 >= static_cast<int>(colliders_.size())) optimisePending_ = true;
}

// Colliders are handled before bodies, since a rebuilt collider marks its body and the body pass
// then builds it from the new shapes. Poses of bodies come last, when the bodies are complete.
// With transformsToo false the pose passes are skipped, but changes of settings and hierarchy are
// still picked up.
void PhysicsWorld::sync(bool transformsToo) {
    if (structureDirty_ || hasDead_) syncStructure();
    // Colliders: moved in the hierarchy, or changed in shape, trigger or layer.
    for (auto& cp : colliders_) {
        ColliderRec& c = *cp;
        Collider& comp = *c.comp;
        bool moved = false;
        uint64_t stamp = 0;
        {
            // One walk to the root does two jobs: it checks the parents against the stored chain
            // and sums the change counts of their transforms.
            const Entity* e = &comp.entity();
            size_t i = 0;
            for (; e && i < c.chain.size(); e = e->parent(), ++i) {
                if (c.chain[i] != e) break;
                stamp += e->transform().changeCount();
            }
            // Catches a chain that has grown as well as one that has shrunk. If three entities
            // were stored and the walk ends after two, i is 2 and the collider has moved in the
            // hierarchy.
            moved = e != nullptr || i != c.chain.size();
        }
        if (moved) {
            attach(c);
            c.chain.clear();
            // The walk above may have stopped part of the way, so the sum starts again over the
            // whole new chain.
            stamp = 0;
            for (Entity* e = &comp.entity(); e; e = e->parent()) {
                c.chain.push_back(e);
                stamp += e->transform().changeCount();
            }
            c.rebuild = true;
        }
        // Nothing on the way to the root was written since the last look:
        // the scale and the pose are as seen then.
        const bool still = transformsToo && stamp == c.poseStamp;
        if (!c.rebuild) {
            if (comp.isTrigger != c.trigger || (comp.entity().layer() & 31) != c.layer) {
                c.rebuild = true;
            } else if (still) {
                // The scale is known to be unchanged, so only the component's own size and centre
                // need comparing and the transforms aren't read.
                if (!same(scaledDims(comp, c.scale), c.dims) || !same(ty::scale(comp.center, c.scale), c.scaledCenter))
                    c.rebuild = true;
            } else if (transformsToo || c.body == nullptr) {
                // Only scale, size and centre call for a new shape. A static collider that has
                // merely moved keeps its shape and is handled by syncStatic() below.
                Transform& t = comp.transform();
                Vector3 s = t.lossyScale();
                if (!same(s, c.scale) || !same(scaledDims(comp, s), c.dims) || !same(ty::scale(comp.center, s), c.scaledCenter))
                    c.rebuild = true;
            }
        }
        // A collider built without a look at the transforms gets a stamp of all ones, so that the
        // next full sync compares it again.
        if (c.rebuild) {
            // Built from the transforms as they are now.
            c.poseStamp = transformsToo ? stamp : ~uint64_t(0);
            // The body lets go of the old shape before it is replaced.
            if (c.body) removeFromWorld(*c.body);
            buildCollider(c);
            if (c.body) {
                // The collider is dropped from all three lists before it joins one, because a
                // change of isTrigger may have left it in another. This also keeps it from being
                // entered twice.
                auto& v = c.kind == ColliderShape::Wheel ? c.body->wheels : c.trigger ? c.body->triggers : c.body->children;
                auto drop = [&](std::vector<ColliderRec*>& l) { l.erase(std::remove(l.begin(), l.end(), &c), l.end()); };
                drop(c.body->children);
                drop(c.body->triggers);
                drop(c.body->wheels);
                v.push_back(&c);
                c.body->rebuild = true;
            }
            continue;
        }
        if (!transformsToo) continue;
        // Only static colliders are placed here; those on a body are compared with that body's
        // pose further down.
        if (!still && !c.body && c.object) syncStatic(c, true);
        c.poseStamp = stamp;
    }
    // Bodies: changed settings, or colliders that joined or left.
    for (auto& bp : bodies_) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.comp;
        if (!b.rebuild && b.body) {
            // The same floor as in buildBody(). Without it a mass of 0 would differ from the
            // stored 1e-7 at every sync and rebuild the body each time.
            float m = rb.mass > 0 ? rb.mass : 1e-7f;
            // When no centre of mass is set, the stored one is compared with itself, so the
            // computed value never looks like a change.
            Vector3 com = rb.centerOfMassSet_ ? rb.centerOfMass_ : b.com;
            if (m != b.mass || rb.isKinematic != b.kinematic || rb.detectCollisions != b.detect || !same(com, b.com))
                b.rebuild = true;
        }
        if (b.rebuild) {
            // Children in the order they were registered, so that a rebuild
            // gives the same compound every time.
            auto order = [&](std::vector<ColliderRec*>& v) {
                std::sort(v.begin(), v.end(), [](const ColliderRec* x, const ColliderRec* y) {
                    return x->id.index != y->id.index ? x->id.index < y->id.index : x->id.generation < y->id.generation;
                });
            };
            order(b.children);
            order(b.triggers);
            order(b.wheels);
            buildBody(b);
            continue;
        }
        // Gravity and constraints can be changed on the living body, so they don't cost a rebuild.
        // The body is woken, as it may be resting in a state that no longer holds.
        if (b.gravity != rb.useGravity) {
            b.gravity = rb.useGravity;
            int flags = b.body->getFlags();
            b.body->setFlags(b.gravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(b.gravity ? bt(gravity_) : btVector3(0, 0, 0));
            b.body->activate();
        }
        if (b.constraints != static_cast<int>(rb.constraints)) {
            b.constraints = static_cast<int>(rb.constraints);
            int f = b.constraints;
            b.body->setLinearFactor(btVector3(f & 2 ? 0 : 1, f & 4 ? 0 : 1, f & 8 ? 0 : 1));
            b.body->setAngularFactor(btVector3(f & 16 ? 0 : 1, f & 32 ? 0 : 1, f & 64 ? 0 : 1));
            // Bullet's factors scale the pushes a body receives, not the speed it already has.
            // Motion along a newly locked axis has to be taken out here or it would go on.
            b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
            b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
            b.body->activate();
        }
    }
    if (transformsToo) {
        for (auto& bp : bodies_) {
            BodyRec& b = *bp;
            // Kinematic bodies are left to syncBodyPre(), where the way from the old pose to the
            // new one becomes a velocity. Moving them here would lose that.
            if (!b.body || b.kinematic) continue;
            Transform& t = b.comp->transform();
            Vector3 p = t.position();
            Quaternion q = t.rotation();
            // b.pos and b.rot hold the pose last written or seen, so a difference means that
            // something other than the simulation moved the entity.
            if (!same(p, b.pos) || !same(q, b.rot)) teleport(b, p, q);
            // Colliders on child entities that moved against the body.
            bool changed = false;
            const Quaternion inv = b.rot.inverse();
            for (ColliderRec* c : b.children) {
                // A collider on the body's own entity can't move against it; changes of its centre
                // or scale were already caught as a rebuild.
                if (&c->comp->entity() == &b.comp->entity()) continue;
                Transform& ct = c->comp->transform();
                Vector3 lp = inv * (ct.position() + ct.rotation() * c->scaledCenter - b.pos);
                Quaternion lq = inv * ct.rotation();
                btTransform want(bt(lq), bt(lp));
                // A quaternion and its negative are the same rotation, so the absolute value of
                // the dot product is compared with 1.
                if (!(want.getOrigin() - c->bodyLocal.getOrigin()).fuzzyZero() ||
                    std::fabs(std::fabs(want.getRotation().dot(c->bodyLocal.getRotation())) - 1) > 1e-6f) {
                    // Here the collider's shape is the body's shape, with no child transform to
                    // change, so the body has to be rebuilt. The loop that does so has already
                    // run, and structureDirty_ makes the next query sync even within this phase.
                    if (b.direct) {
                        b.rebuild = true;
                        structureDirty_ = true;
                        break;
                    }
                    c->bodyLocal = want;
                    c->local = want;
                    c->local.setOrigin(want.getOrigin() - bt(b.com));
                    // The compound's own box isn't recomputed for each child but once after the
                    // loop. The centre of mass and the inertia stay as they were built.
                    b.compound->updateChildTransform(c->childIndex, c->local, false);
                    changed = true;
                }
            }
            if (changed) {
                b.compound->recalculateLocalAabb();
                world_->updateSingleAabb(b.body.get());
                b.body->activate();
            }
        }
    }
    if (optimisePending_) {
        broadphase_->optimize();
        optimisePending_ = false;
        addedSinceOptimise_ = 0;
    }
    syncedPhase_ = phase_;
}

void PhysicsWorld::syncStatic(ColliderRec& c, bool) {
    Transform& t = c.comp->transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    if (same(p, c.pos) && same(q, c.rot)) return;
    btVector3 mn0, mx0, mn1, mx1;
    // The old box has to be taken before the transform changes. Bodies are woken at both places:
    // those that rested on the collider may now fall, and those at the new place may be hit.
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), mn0, mx0);
    c.pos = p;
    c.rot = q;
    c.object->setWorldTransform(btTransform(bt(q), bt(p + q * c.scaledCenter)));
    world_->updateSingleAabb(c.object.get());
    // A move keeps the structure of the ray-cast tree, so it raises this flag instead of
    // treeVersion_.
    staticMoved_ = true;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), mn1, mx1);
    wakeAround(mn0, mx0);
    wakeAround(mn1, mx1);
}

void PhysicsWorld::syncForQuery() {
    // Many queries in one phase pay for one sync. The other side of this is that a transform moved
    // after the first query isn't seen until the phase changes or the structure does.
    if (structureDirty_ || hasDead_ || syncedPhase_ != phase_) sync(true);
}

// Moves the entity and its Bullet body to a pose at once and leaves the velocity alone. Without a
// Bullet body only the entity is moved, and the body is later built at that place.
void PhysicsWorld::teleport(BodyRec& b, Vector3 pos, Quaternion rot) {
    Transform& t = b.comp->transform();
    if (!same(t.position(), pos)) t.setPosition(pos);
    if (!same(t.rotation(), rot)) t.setRotation(rot);
    // Read back, not copied from the arguments: going through a parent's transform may round the
    // values, and the next sync would take the difference for another move.
    b.pos = t.position();
    b.rot = t.rotation();
    if (!b.body) return;
    btTransform x = bodyTransform(b, b.pos, b.rot);
    b.body->setWorldTransform(x);
    // For a kinematic body Bullet derives a velocity from the difference between these two poses.
    // Setting both keeps the jump from counting as motion.
    b.body->setInterpolationWorldTransform(x);
    if (b.inWorld) world_->updateSingleAabb(b.body.get());
    for (ColliderRec* c : b.triggers)
        if (c->object) {
            c->object->setWorldTransform(x * c->local);
            if (c->inWorld) world_->updateSingleAabb(c->object.get());
        }
    b.body->activate(true);
}

// ---- the step -------------------------------------------------------------------

void PhysicsWorld::syncBodyPre(BodyRec& b, float dt) {
    // Turns what the component was asked for since the last step into poses and velocities, and
    // then clears the requests so that each one acts once.
    Rigidbody& rb = *b.comp;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
        Vector3 p = rb.hasMovePosition_ ? rb.movePosition_ : rb.transform().position();
        Quaternion q = rb.hasMoveRotation_ ? rb.moveRotation_ : rb.transform().rotation();
        if (!same(p, b.pos) || !same(q, b.rot)) {
            // Bullet works out the sweep's velocity from the old pose.
            body.setWorldTransform(bodyTransform(b, p, q));
            // The entity itself isn't moved yet; writeBack() gives it this pose after the step.
            b.pos = p;
            b.rot = q;
        }
    } else {
        if (rb.hasMovePosition_ || rb.hasMoveRotation_)
            teleport(b, rb.hasMovePosition_ ? rb.movePosition_ : b.pos, rb.hasMoveRotation_ ? rb.moveRotation_ : b.rot);
        bool push = !rb.force_.isZero() || !rb.accel_.isZero() || !rb.impulse_.isZero() || !rb.velocityChange_.isZero() ||
                    !rb.torque_.isZero() || !rb.angularAccel_.isZero() || !rb.angularImpulse_.isZero() ||
                    !rb.angularVelocityChange_.isZero();
        if (push) {
            // Forces and accelerations are spread over the step, while impulses and velocity
            // changes act at once. With mass 2, force 10, impulse 1 and dt 0.02 the change is 10 /
            // 2 * 0.02 + 1 / 2 = 0.6.
            btVector3 dv = bt((rb.force_ / b.mass + rb.accel_) * dt + rb.impulse_ / b.mass + rb.velocityChange_);
            // Torque and angular impulse go through the inverse inertia, as force does through the
            // mass. Angular acceleration and velocity change are taken as they are.
            btVector3 dw = body.getInvInertiaTensorWorld() * bt(rb.torque_ * dt + rb.angularImpulse_) +
                           bt(rb.angularAccel_ * dt + rb.angularVelocityChange_);
            body.setLinearVelocity(body.getLinearVelocity() + dv * body.getLinearFactor());
            body.setAngularVelocity(body.getAngularVelocity() + dw * body.getAngularFactor());
            body.activate(true);
        }
        // Comes after the pushes, so a request to sleep cancels them. It is ignored for a body
        // with wheels and while sleeping is switched off.
        if (rb.sleepWanted_ && b.wheels.empty() && sleeping_) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.setActivationState(ISLAND_SLEEPING);
        }
        if (body.isActive()) {
            // Dividing by 1 + drag * dt can only slow a body, never turn it round, however large
            // the drag. Drag 5 with dt 0.02 leaves 1 / 1.1, about 91 percent of the speed.
            if (rb.drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1 / (1 + rb.drag * dt)));
            if (rb.angularDrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1 / (1 + rb.angularDrag * dt)));
        }
    }
    // Cleared for kinematic bodies too, so forces given to one are dropped and don't burst out
    // when it becomes dynamic.
    rb.sleepWanted_ = false;
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    rb.force_ = rb.accel_ = rb.impulse_ = rb.velocityChange_ = {};
    rb.torque_ = rb.angularAccel_ = rb.angularImpulse_ = rb.angularVelocityChange_ = {};
    // Kept for the collision events: after the solver has run, the speed of the impact is gone
    // from the body.
    b.velocityBeforeStep = ty3(body.getLinearVelocity());
    b.angularBeforeStep = ty3(body.getAngularVelocity());
    // Triggers are placed before the step, so that their overlaps are tested where the body now
    // is.
    for (ColliderRec* c : b.triggers)
        if (c->object) c->object->setWorldTransform(body.getWorldTransform() * c->local);
}

void PhysicsWorld::writeBack(BodyRec& b) {
    btRigidBody& body = *b.body;
    if (!b.kinematic) {
        // The entity of a sleeping body isn't written. Its change count stays as it was, and
        // sync() can skip the pose work for its colliders.
        if (!body.isActive()) return;
        float maxW = b.comp->maxAngularVelocity;
        btVector3 w = body.getAngularVelocity();
        // The spin keeps its axis and only loses speed: 10 with a limit of 7 is scaled by 0.7. A
        // negative limit means none.
        if (maxW >= 0 && w.length2() > maxW * maxW) body.setAngularVelocity(w * (maxW / w.length()));
        const btTransform& x = body.getWorldTransform();
        Quaternion q = tyq(x.getRotation()).normalized();
        // Undoes bodyTransform(): the centre of mass offset is turned into the world and taken
        // off, which leaves the entity's origin.
        Vector3 p = ty3(x.getOrigin()) - q * b.com;
        Transform& t = b.comp->transform();
        t.setPosition(p);
        t.setRotation(q);
        b.pos = t.position();
        b.rot = t.rotation();
        // Bullet takes its boxes before it moves the bodies. Without this update the broadphase,
        // which wakeAround() searches, would show the old place until the next step.
        world_->updateSingleAabb(&body);
    } else {
        Transform& t = b.comp->transform();
        if (!same(t.position(), b.pos)) t.setPosition(b.pos);
        if (!same(t.rotation(), b.rot)) t.setRotation(b.rot);
        b.pos = t.position();
        b.rot = t.rotation();
        world_->updateSingleAabb(&body);
    }
    for (ColliderRec* c : b.triggers)
        if (c->object) {
            c->object->setWorldTransform(body.getWorldTransform() * c->local);
            world_->updateSingleAabb(c->object.get());
        }
}

// Runs one step in a fixed order: bring Bullet up to date, apply the requests, run the wheels,
// solve, write the poses back, and gather the contacts. Contact events are only queued here, so
// their callbacks can't change the world in the middle of a step.
void PhysicsWorld::step(float dt) {
    sync(true);
    for (auto& b : bodies_)
        if (b->body && b->inWorld) syncBodyPre(*b, dt);
    // Wheels push their bodies before the solver runs.
    for (auto& bp : bodies_) {
        BodyRec& b = *bp;
        if (b.wheels.empty() || !b.body || b.kinematic) continue;
        int grounded = 0;
        // All wheels of a body are probed before the first is simulated, because each one is given
        // the number that touch the ground.
        for (ColliderRec* c : b.wheels)
            if (static_cast<WheelCollider*>(c->comp)->probe()) ++grounded;
        for (ColliderRec* c : b.wheels) static_cast<WheelCollider*>(c->comp)->simulate(dt, grounded);
    }
    // With no substeps allowed Bullet advances exactly once by dt, and doesn't save up or
    // interpolate time by itself.
    world_->stepSimulation(dt, 0, dt);
    for (auto& b : bodies_)
        if (b->body && b->inWorld) writeBack(*b);
    collectContacts();
    // A new phase is still needed although the poses are in step, because the ray-cast leaves of
    // moving bodies are refitted once per phase.
    ++phase_;
    syncedPhase_ = phase_;  // everything was just written back
}

// ---- contacts -------------------------------------------------------------------

void PhysicsWorld::collectContacts() {
    auto addPoint = [](Contact& c, const btManifoldPoint& pt, bool flip) {
        ContactPoint cp;
        // The two surfaces may be slightly apart or overlap, so the point midway between them is
        // reported.
        cp.point = ty3((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 to body 0; seen from a.
        Vector3 normal = ty3(pt.m_normalWorldOnB);
        cp.normal = flip ? -normal : normal;
        cp.separation = pt.getDistance();
        cp.thisCollider = Handle<Collider>(c.a->comp);
        cp.otherCollider = Handle<Collider>(c.b->comp);
        c.points.push_back(cp);
    };
    std::vector<Contact> now;
    // Maps a pair to its place in the list above, so that all points of one pair end up in a
    // single contact. Places are stored instead of pointers, since the list moves as it grows.
    std::unordered_map<uint64_t, size_t> index;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // A manifold exists as soon as two boxes overlap, so one without points means near but not
        // touching.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColliderRec* r0 = colliderOf(o0, pt.m_index0);
            ColliderRec* r1 = colliderOf(o1, pt.m_index1);
            // Asked again for the two colliders, because the manifold only shows that their
            // objects were allowed to meet.
            if (!r0 || !r1 || r0 == r1 || !collidersMayTouch(r0, r1)) continue;
            // The lower key always becomes a. Bullet may name the two objects in either order, and
            // the pair must have the same key at every step.
            bool flip = keyOf(r1->id) < keyOf(r0->id);
            ColliderRec* a = flip ? r1 : r0;
            ColliderRec* b = flip ? r0 : r1;
            PairKey key{keyOf(a->id), keyOf(b->id)};
            uint64_t hash = key.a * 0x9E3779B97F4A7C15ull ^ key.b;
            auto [slot, fresh] = index.try_emplace(hash, now.size());
            if (!fresh && !(now[slot->second].key == key)) {
                // Two pairs on one hash: fall back to a search (never in practice).
                auto found = std::find_if(now.begin(), now.end(), [&](const Contact& t) { return t.key == key; });
                if (found == now.end()) {
                    now.push_back({key, a, b, a->trigger || b->trigger, pt.getDistance(), {}});
                    found = now.end() - 1;
                }
                Contact* c = &*found;
                c->minDistance = std::min(c->minDistance, pt.getDistance());
                if (!c->trigger) addPoint(*c, pt, flip);
                continue;
            }
            if (fresh) now.push_back({key, a, b, a->trigger || b->trigger, pt.getDistance(), {}});
            auto it = now.begin() + static_cast<long>(slot->second);
            it->minDistance = std::min(it->minDistance, pt.getDistance());
            if (!it->trigger) addPoint(*it, pt, flip);
        }
    }
    // The order carries over into the list of touching pairs, which the binary searches here and
    // in the next step depend on.
    std::sort(now.begin(), now.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });

    std::vector<PairKey> next;
    next.reserve(now.size());
    auto wasTouching = [&](const PairKey& k) { return std::binary_search(touching_.begin(), touching_.end(), k); };
    std::vector<Event> enters;
    for (Contact& t : now) {
        bool before = wasTouching(t.key);
        // A new pair 0.005 apart is above the 0.001 limit and isn't recorded, so it can still
        // enter later. A pair already touching stays in at the same distance.
        if (!before && t.minDistance > kEnterSlop) continue;
        next.push_back(t.key);
        if (before) continue;
        Event e;
        e.kind = t.trigger ? Event::TriggerEnter : Event::CollisionEnter;
        e.a = Handle<Collider>(t.a->comp);
        e.b = Handle<Collider>(t.b->comp);
        if (t.a->body) e.bodyA = Handle<Rigidbody>(t.a->body->comp);
        if (t.b->body) e.bodyB = Handle<Rigidbody>(t.b->body->comp);
        if (!t.trigger) {
            Vector3 at = t.points.empty() ? Vector3{} : t.points[0].point;
            // The speed of a body at the contact is its linear velocity plus spin cross offset. A
            // spin of (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0). A static side gives zero.
            auto pointVelocity = [&](const BodyRec* b) {
                if (!b || !b->body) return Vector3{};
                Vector3 com = ty3(b->body->getCenterOfMassPosition());
                return b->velocityBeforeStep + cross(b->angularBeforeStep, at - com);
            };
            e.relativeVelocity = pointVelocity(t.a->body) - pointVelocity(t.b->body);
            e.points = std::move(t.points);
        }
        enters.push_back(std::move(e));
    }
    // Pairs that came apart: an exit for triggers, unless one side left the
    // simulation (destroyed, deactivated, disabled, collisions off): that
    // ends its contacts without a word.
    std::vector<Event> exits;
    for (const PairKey& k : touching_) {
        if (std::binary_search(next.begin(), next.end(), k)) continue;
        auto find = [](uint64_t key) -> ColliderRec* {
            // The pair is looked up by id and not by a stored pointer, since the record may have
            // been freed since the last step. A collider that has left gives null and the pair
            // ends quietly.
            ObjectId id{static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key & 0xFFFFFFFFu)};
            auto* c = dynamic_cast<Collider*>(findObject(id));
            return c ? c->rec_ : nullptr;
        };
        ColliderRec* a = find(k.a);
        ColliderRec* b = find(k.b);
        if (!a || !b) continue;
        auto present = [](const ColliderRec* r) { return !r->body || (r->body->comp && r->body->comp->detectCollisions); };
        if (!present(a) || !present(b)) continue;
        // Only triggers report an exit; a solid pair that comes apart just drops out of the list.
        if (!(a->trigger || b->trigger)) continue;
        Event e;
        e.kind = Event::TriggerExit;
        e.a = Handle<Collider>(a->comp);
        e.b = Handle<Collider>(b->comp);
        exits.push_back(std::move(e));
    }
    touching_ = std::move(next);
    // Exits are queued before enters, so something passing from one trigger straight into another
    // leaves the first before it enters the second.
    for (auto& e : exits) events_.push_back(std::move(e));
    for (auto& e : enters) events_.push_back(std::move(e));
}

namespace {

// The behaviours that hear about a collider: those on its entity, and on its
// body's entity when that is another one. Disabled behaviours hear too, so
// that a contact can switch one on; inactive entities hear nothing.
std::vector<Handle<Behaviour>> listeners(Collider& c) {
    // Returns handles and not pointers, because any of these behaviours may be destroyed by a
    // callback before its turn comes.
    std::vector<Handle<Behaviour>> out;
    auto add = [&](Entity& e) {
        if (!e.activeInHierarchy() || e.destroyMarked()) return;
        for (auto& comp : e.components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !b->destroyMarked()) out.emplace_back(b);
    };
    add(c.entity());
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->entity() != &c.entity()) add(rb->entity());
    return out;
}

bool stillListening(Behaviour* b) { return b && !b->destroyMarked() && b->entity().activeInHierarchy(); }

}  // namespace

void PhysicsWorld::deliverContacts() {
    if (events_.empty()) return;
    // The events are taken out of the member first, so a callback that clears the queue, as
    // sceneUnloading() does, can't pull the list away from under this loop.
    std::vector<Event> events = std::move(events_);
    events_.clear();
    for (Event& e : events) {
        // Each event is told twice, first to a about b and then to b about a. The handles are
        // looked up again for the second side, because a callback on the first may have destroyed
        // either collider.
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? e.a : e.b).get();
            Collider* other = (side == 0 ? e.b : e.a).get();
            // A collider switched off by an earlier callback has nothing more to say.
            if (!self || !other || !self->isActiveAndEnabled() || !other->isActiveAndEnabled()) break;
            std::vector<Handle<Behaviour>> targets = listeners(*self);
            if (e.kind == Event::CollisionEnter) {
                Collision col;
                col.otherCollider = Handle<Collider>(other);
                col.otherBody = side == 0 ? e.bodyB : e.bodyA;
                // The stored velocity is a minus b, so the second side gets it reversed. The
                // normals and the two colliders of each point are turned round below in the same
                // way, on a copy that leaves the event as it was.
                col.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
                col.contacts = e.points;
                if (side == 1)
                    for (ContactPoint& p : col.contacts) {
                        p.normal = -p.normal;
                        std::swap(p.thisCollider, p.otherCollider);
                    }
                for (auto& h : targets)
                    if (Behaviour* b = h.get(); stillListening(b)) b->onCollisionEnter(col);
            } else {
                for (auto& h : targets) {
                    Behaviour* b = h.get();
                    // The other collider is passed by reference, so it is looked up again before
                    // each call; an earlier listener may have destroyed it or switched it off.
                    Collider* o = (side == 0 ? e.b : e.a).get();
                    if (!stillListening(b) || !o || !o->isActiveAndEnabled()) continue;
                    if (e.kind == Event::TriggerEnter) b->onTriggerEnter(*o);
                    else b->onTriggerExit(*o);
                }
            }
        }
    }
}

}  // namespace ty::physics::detail
