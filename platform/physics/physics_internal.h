#pragma once
// Inside the physics service: what stands behind the components in Bullet.
// Only the physics sources include this.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"

namespace ty::physics::detail {

struct BodyRec;

// What a Bullet collision object stands for (its user index).
enum ObjKind : int { kStaticObj = 1, kBodyObj = 2, kGhostObj = 3 };

// One registered collider. Its Bullet shape lives here, so that a collider
// that leaves (and is deleted at the end of the frame) never leaves a
// dangling shape behind: the record goes at the next sync.
struct ColliderRec {
    Collider* comp = nullptr;   // null once the collider has left
    ObjectId id;
    ColliderShape kind = ColliderShape::Box;
    BodyRec* body = nullptr;    // the body it moves with; null: static
    // As built into Bullet.
    bool trigger = false;
    int layer = 0;
    Vector3 dims;               // scaled shape dimensions
    Vector3 scaledCenter;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static collider or a body's trigger
    int childIndex = -1;        // index in the body's compound (solid body colliders)
    btTransform local = btTransform::getIdentity();  // relative to the body's centre of mass frame
    btTransform bodyLocal = btTransform::getIdentity();  // relative to the body entity's frame
    // Seen at the last sync.
    Vector3 pos;
    Quaternion rot;
    Vector3 scale{1, 1, 1};
    std::vector<Entity*> chain; // the entity and its parents
    // The chain's transforms' change counts summed when scale and pose were
    // last seen: while the sum holds, neither needs working out again.
    uint64_t poseStamp = ~uint64_t(0);
    bool inWorld = false;
    bool rebuild = true;        // shape or placement must be built again
};

struct BodyRec {
    Rigidbody* comp = nullptr;
    ObjectId id;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> children;  // solid colliders, by compound index
    std::vector<ColliderRec*> triggers;  // trigger colliders, each its own object
    std::vector<ColliderRec*> wheels;
    bool inWorld = false;
    bool rebuild = true;
    bool direct = false;        // the one collider's shape stands in for the compound
    // As built into Bullet.
    float mass = 1;
    bool kinematic = false;
    bool gravity = true;
    bool detect = true;
    int constraints = 0;
    Vector3 com;                // centre of mass in the entity's frame
    btVector3 localInertia{1, 1, 1};
    // The entity pose written (or seen) last, to notice teleports.
    Vector3 pos;
    Quaternion rot;
    Vector3 velocityBeforeStep;
    Vector3 angularBeforeStep;
    bool dynamic() const { return !kinematic; }
};

// One pair of colliders touching, keyed by their component ids.
struct PairKey {
    uint64_t a = 0, b = 0;  // a < b
    bool operator==(const PairKey&) const = default;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    // Components join and leave.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void structureChanged() { structureDirty_ = true; }

    // Brings Bullet up to date with the components and transforms.
    void sync(bool transformsToo);
    // For queries: once per phase of the frame.
    void syncForQuery();
    void newPhase() { ++phase_; }

    void step(float dt);
    void deliverContacts();
    void pointerEvents();
    // Where the press colliders hear is now (see physics::pressPoint).
    Vector2 pressPoint() const;
    void sceneUnloading();

    // Queries.
    bool raycast(const Vector3& origin, const Vector3& dir, float maxDistance, int mask, bool triggers,
                 RaycastHit* best, std::vector<RaycastHit>* all, const BodyRec* ignoreBody, bool solidOnly);
    std::vector<Collider*> overlapSphere(Vector3 c, float r, int mask, bool triggers);

    // Rules.
    bool layersCollide(int a, int b) const { return (matrix_[a & 31] >> (b & 31)) & 1u; }
    void setLayersCollide(int a, int b, bool on);
    const std::array<uint32_t, 32>& matrix() const { return matrix_; }
    void setMatrix(const std::array<uint32_t, 32>& m);
    bool objectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const;
    bool collidersMayTouch(const ColliderRec* a, const ColliderRec* b) const;

    btDiscreteDynamicsWorld& dynamics() { return *world_; }
    Vector3 gravity() const { return gravity_; }
    void setGravity(Vector3 g);
    void setSleeping(bool on);
    Stats stats() const;

    // Body state helpers used by the components.
    static btTransform bodyTransform(const BodyRec& b, Vector3 pos, Quaternion rot);
    void teleport(BodyRec& b, Vector3 pos, Quaternion rot);
    void wakeAround(const btVector3& min, const btVector3& max);

    ColliderRec* colliderOf(const btCollisionObject* obj, int childIndex) const;

    // The tree that ray casts walk: every collider's shape where it is,
    // in one flat array, rebuilt when colliders come or go and refitted
    // when they move.
    struct QueryLeaf {
        ColliderRec* rec;
        const btCollisionObject* object;
        ColliderShape kind;
        Vector3 dims;
        btTransform pose, inverse;
        float mn[3], mx[3];
        bool moves;  // on a body: refitted at every new phase
    };
    struct QueryNode {
        float mn[3], mx[3];
        int first;   // leaf: first index into queryOrder_; inner: the right child
        int count;   // leaf: how many; inner: 0 (the left child follows)
    };
    void ensureQueryTree();

private:
    void syncStructure();
    void attach(ColliderRec& c);
    void buildCollider(ColliderRec& c);
    void buildBody(BodyRec& b);
    void removeFromWorld(ColliderRec& c);
    void removeFromWorld(BodyRec& b);
    void addToWorld(ColliderRec& c);
    void addToWorld(BodyRec& b);
    void syncStatic(ColliderRec& c, bool transformsToo);
    void syncBodyPre(BodyRec& b, float dt);
    void writeBack(BodyRec& b);
    void collectContacts();
    BodyRec* bodyFor(const Collider& c) const;
    void noteAdded();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    void buildQueryTree();
    void refitQueryTree(bool all);
    int buildQueryNodes(int begin, int end);
    std::vector<QueryLeaf> queryLeaves_;
    std::vector<int> queryOrder_;
    std::vector<QueryNode> queryNodes_;
    uint64_t treeVersion_ = 1, builtTreeVersion_ = 0, treePhase_ = 0;
    bool staticMoved_ = false;

    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<BodyRec>> bodies_;
    bool structureDirty_ = true;
    bool hasDead_ = false;
    uint64_t phase_ = 1, syncedPhase_ = 0;
    std::array<uint32_t, 32> matrix_;
    Vector3 gravity_{0, -9.81f, 0};
    bool sleeping_ = true;
    int addedSinceOptimise_ = 0;
    bool optimisePending_ = false;

    // Contacts: the pairs touching after the last step, and the events of
    // the last step waiting to be delivered.
    struct Contact {
        PairKey key;
        ColliderRec* a;
        ColliderRec* b;
        bool trigger;
        float minDistance;
        std::vector<ContactPoint> points;  // as seen from a
    };
    std::vector<PairKey> touching_;  // sorted
    struct Event {
        enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
        Handle<Collider> a, b;
        Handle<Rigidbody> bodyA, bodyB;
        Vector3 relativeVelocity;          // a minus b
        std::vector<ContactPoint> points;  // as seen from a
    };
    std::vector<Event> events_;

    // Pointer events: the collider that got the down, and how it was pressed.
    Handle<Collider> pressed_;
    bool pressActive_ = false;
    bool pressByTouch_ = false;
    int pressFinger_ = 0;
    friend class ::ty::Rigidbody;
};

PhysicsWorld& physicsWorld();

inline btVector3 bt(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 ty3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion tyq(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace ty::physics::detail
