// Ray casts and overlap tests. Bullet's broadphase finds the candidates; the
// shapes themselves are tested exactly here, so that every hit has its true
// point and face normal and names the collider it hit.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ty::physics::detail {

namespace {

// Rays longer than this are cut here (a scene is far smaller).
constexpr float kFarAway = 1e6f;
// Colliders per leaf of the query tree.
constexpr int kLeafSize = 2;

// Inline here: the shape tests run thousands of times a frame.
inline float dot3(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The meaning of dims depends on kind: full edge lengths for the boxes, the radius in x for a
// sphere, and for a capsule the radius in x, the full height in y and the axis index (0 to 2) in
// z. Every function that switches on kind relies on this layout.
struct ShapeRef {
    ColliderShape kind;
    Vector3 dims;
    btTransform pose;  // the shape's centre and axes in the world
};

// Ray against a shape in its own frame; false when it misses, or when the
// origin is inside (a ray from inside does not hit).
bool rayBox(Vector3 o, Vector3 d, Vector3 half, float maxT, float& t, Vector3& n) {
    // The box is the overlap of three slabs. tNear is the latest entry into a slab and tFar the
    // earliest exit; once tNear passes tFar the ray has left one slab before entering another, so
    // it misses.
    float tNear = -kInfinity, tFar = kInfinity;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing by its component
        // would give huge or undefined distances. It can hit only if the origin already lies
        // between the faces, with the faces themselves counted in.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i]) return false;
            continue;
        }
        float inv = 1 / d[i];
        float t0 = (-half[i] - o[i]) * inv, t1 = (half[i] - o[i]) * inv;
        // The sign of the face normal on entry. With half 1, a ray from -3 going +1 gets distances
        // 2 and 4 and enters the negative face, so -1. From 3 going -1 they come out as 4 and 2,
        // are swapped, and the normal is +1.
        float s = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    // A negative tNear means the origin is inside or the box lies behind it. An origin exactly on
    // the face it enters gives 0 and still hits. The axis stays -1 when no component of the
    // direction was large enough to use.
    if (axis < 0 || tNear < 0 || tNear > maxT) return false;
    t = tNear;
    n = {};
    n[axis] = sign;
    return true;
}

// Expects d to have length 1, which drops the leading factor from the quadratic and makes t a
// distance. From (-5,0,0) along +x at radius 1: c is 24, b is -5, disc is 1, so t is 4 and the
// normal points along -x.
bool raySphere(Vector3 o, Vector3 d, float r, float maxT, float& t, Vector3& n) {
    float c = dot3(o, o) - r * r;
    // An origin on the surface counts as inside, so it does not hit either.
    if (c <= 0) return false;
    float b = dot3(o, d);
    // The origin is outside here, so a positive b means the ray is heading away from the centre
    // and can be dropped before the square root.
    if (b > 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    if (t < 0 || t > maxT) return false;
    n = (o + d * t).normalized();
    return true;
}

// Capsule along axis k, half segment h, radius r.
bool rayCapsule(Vector3 o, Vector3 d, float r, float h, int k, float maxT, float& t, Vector3& n) {
    auto axisPoint = [&](float y) {
        Vector3 p;
        p[k] = y;
        return p;
    };
    // Inside: nearer to the segment than r.
    Vector3 closest = axisPoint(std::clamp(o[k], -h, h));
    if ((o - closest).sqrMagnitude() <= r * r) return false;
    bool found = false;
    // Starting from maxT lets the side and both ends share one limit: each later part replaces the
    // result only if it is no farther than what was found before.
    float best = maxT;
    // The side: the ray projected across the axis.
    Vector3 oa = o, da = d;
    oa[k] = 0;
    da[k] = 0;
    // The projected direction is shorter than 1 unless the ray runs straight across the axis, so
    // the full quadratic with a is needed. The root s is still a distance along the original ray.
    // When a is near zero the ray runs along the axis and only the ends can be hit.
    float a = dot3(da, da);
    if (a > 1e-12f) {
        float b = dot3(oa, da), c = dot3(oa, oa) - r * r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float s = (-b - std::sqrt(disc)) / a;
            float y = o[k] + d[k] * s;
            // The quadratic describes an endless cylinder, so y keeps only hits beside the
            // segment. An origin within that cylinder but beyond an end gives a negative s here,
            // and the end spheres decide.
            if (s >= 0 && s <= best && y >= -h && y <= h) {
                best = s;
                Vector3 p = o + d * s;
                p[k] = 0;
                n = p.normalized();
                found = true;
            }
        }
    }
    // Each end is a whole sphere moved to the origin for raySphere; passing best as its limit
    // makes it reject anything beyond the nearest hit so far.
    for (float end : {-h, h}) {
        float s;
        Vector3 cn;
        if (raySphere(o - axisPoint(end), d, r, best, s, cn)) {
            Vector3 p = o + d * s;
            // Only the outer half of an end sphere is surface; its inner half lies inside the
            // cylinder. With h at 0 the two spheres coincide and the capsule is a plain sphere, so
            // any point on it counts.
            if ((end < 0 && p[k] <= end) || (end > 0 && p[k] >= end) || h == 0) {
                best = s;
                n = cn;
                found = true;
            }
        }
    }
    if (found) t = best;
    return found;
}

// A ray in a shape's own frame against the shape of `kind` and `dims`; a
// wheel is hit by nothing.
bool rayLocal(ColliderShape kind, Vector3 dims, Vector3 o, Vector3 d, float maxT, float& t, Vector3& n) {
    switch (kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D: return rayBox(o, d, dims * 0.5f, maxT, t, n);
        case ColliderShape::Sphere: return raySphere(o, d, dims.x, maxT, t, n);
        case ColliderShape::Capsule:
            // The height includes both round ends, so the segment is what remains: height 2 and
            // radius 0.5 give a half segment of 0.5. A height below twice the radius would go
            // negative and is held at 0, which gives a sphere.
            return rayCapsule(o, d, dims.x, std::max(0.0f, dims.y * 0.5f - dims.x), static_cast<int>(dims.z), maxT, t, n);
        case ColliderShape::Wheel: return false;
    }
    return false;
}

// The pose only turns and moves, without scale, so lengths survive the change of frame: maxT can
// be passed in as it is and t holds in the world too. The direction goes through the basis alone,
// since a translation would bend it.
bool rayShape(const ShapeRef& s, Vector3 origin, Vector3 dir, float maxT, float& t, Vector3& normal) {
    btTransform inv = s.pose.inverse();
    Vector3 o = ty3(inv * bt(origin));
    Vector3 d = ty3(inv.getBasis() * bt(dir));
    Vector3 n;
    if (!rayLocal(s.kind, s.dims, o, d, maxT, t, n)) return false;
    normal = ty3(s.pose.getBasis() * bt(n)).normalized();
    return true;
}

// The point of a shape nearest to p (p itself when inside).
Vector3 closestOnShape(const ShapeRef& s, Vector3 p) {
    btTransform inv = s.pose.inverse();
    Vector3 l = ty3(inv * bt(p));
    Vector3 q = l;
    switch (s.kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D:
            // Clamping each axis leaves a point inside the box unchanged, so its distance comes
            // out as zero up to rounding.
            for (int i = 0; i < 3; ++i) q[i] = std::clamp(l[i], -s.dims[i] * 0.5f, s.dims[i] * 0.5f);
            break;
        case ColliderShape::Sphere:
            // The comparison keeps inside points as they are and also avoids normalizing a zero
            // vector when p is at the centre.
            if (l.magnitude() > s.dims.x) q = l.normalized() * s.dims.x;
            break;
        case ColliderShape::Capsule: {
            int k = static_cast<int>(s.dims.z);
            float h = std::max(0.0f, s.dims.y * 0.5f - s.dims.x);
            Vector3 c;
            // The nearest point on the inner segment reduces the capsule to a sphere of the same
            // radius around c.
            c[k] = std::clamp(l[k], -h, h);
            Vector3 off = l - c;
            q = off.magnitude() > s.dims.x ? c + off.normalized() * s.dims.x : l;
            break;
        }
        // A wheel leaves q at p, which reads as distance zero; overlapSphere drops wheels before
        // it gets here.
        case ColliderShape::Wheel: break;
    }
    return ty3(s.pose * bt(q));
}

ShapeRef shapeOf(const ColliderRec& c, const btCollisionObject* obj) {
    ShapeRef s{c.kind, c.dims, obj->getWorldTransform()};
    // A body's Bullet object carries the pose of the whole body, so the collider's own offset
    // within it must be added. For other objects the world transform is already the collider's
    // pose.
    if (obj->getUserIndex() == kBodyObj) s.pose = obj->getWorldTransform() * c.local;
    return s;
}

// A collider's shape where its transform is now (no Bullet involved).
ShapeRef liveShape(const Collider& c) {
    const Transform& t = c.transform();
    Vector3 s = t.lossyScale();
    ShapeRef r;
    r.kind = c.shape();
    r.dims = {};
    // Same sizes as the simulation uses.
    switch (c.shape()) {
        case ColliderShape::Box: {
            Vector3 z = static_cast<const BoxCollider&>(c).size;
            r.dims = {std::fabs(z.x * s.x), std::fabs(z.y * s.y), std::fabs(z.z * s.z)};
            break;
        }
        case ColliderShape::Sphere:
            // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1,3,2) becomes 1.5.
            r.dims = {std::fabs(static_cast<const SphereCollider&>(c).radius) *
                          std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}),
                      0, 0};
            break;
        case ColliderShape::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            // Clamped because the direction indexes the scale here and vector components in the
            // shape tests later.
            int d = std::clamp(k.direction, 0, 2);
            Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
            // The radius follows the larger scale across the axis and the height follows the scale
            // along it. Radius 0.5, height 2, direction 1 at scale (2,3,1) gives radius 1 and
            // height 6.
            float across = d == 0 ? std::max(a.y, a.z) : d == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
            r.dims = {std::fabs(k.radius) * across, std::fabs(k.height) * a[d], static_cast<float>(d)};
            break;
        }
        case ColliderShape::Box2D: {
            Vector2 z = static_cast<const BoxCollider2D&>(c).size;
            // The depth is a fixed thickness that ignores the z scale.
            r.dims = {std::fabs(z.x * s.x), std::fabs(z.y * s.y), BoxCollider2D::kThickness};
            break;
        }
        case ColliderShape::Wheel: break;
    }
    Quaternion q = t.rotation();
    // The centre is scaled, then turned, then moved. It uses the signed scale, so a mirrored
    // entity carries its collider to the other side, while the sizes above take absolute values.
    r.pose = btTransform(bt(q), bt(t.position() + q * ty::scale(c.center, s)));
    return r;
}

// Entry distance of a ray into a box, or false when it misses within maxT.
struct RayBits {
    float o[3], inv[3];
};
// Unlike rayBox, a ray that starts inside the box is accepted, with an entry distance of 0: a tree
// node must be opened even when the ray begins in it. tEnter is written on a miss as well, so it
// means something only when the result is true.
[[gnu::always_inline]] inline bool slabBox(const float* mn, const float* mx, const RayBits& r, float maxT, float& tEnter) {
    float ax = (mn[0] - r.o[0]) * r.inv[0], bx = (mx[0] - r.o[0]) * r.inv[0];
    float ay = (mn[1] - r.o[1]) * r.inv[1], by = (mx[1] - r.o[1]) * r.inv[1];
    float az = (mn[2] - r.o[2]) * r.inv[2], bz = (mx[2] - r.o[2]) * r.inv[2];
    float t0 = std::max({0.0f, std::min(ax, bx), std::min(ay, by), std::min(az, bz)});
    float t1 = std::min({maxT, std::max(ax, bx), std::max(ay, by), std::max(az, bz)});
    tEnter = t0;
    return t0 <= t1;
}

void boundsOf(ColliderShape kind, Vector3 dims, const btTransform& pose, float* mn, float* mx) {
    Vector3 half;
    switch (kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D: half = dims * 0.5f; break;
        case ColliderShape::Sphere: half = {dims.x, dims.x, dims.x}; break;
        case ColliderShape::Capsule: {
            half = {dims.x, dims.x, dims.x};
            int k = static_cast<int>(dims.z);
            // Along its axis a capsule reaches half its height, but never less than its radius,
            // which matches the clamp on the half segment in the ray test.
            half[k] = std::max(dims.x, dims.y * 0.5f);
            break;
        }
        case ColliderShape::Wheel: break;
    }
    const btMatrix3x3& r = pose.getBasis();
    const btVector3& o = pose.getOrigin();
    for (int i = 0; i < 3; ++i) {
        // Projects the turned half sizes onto each world axis. A cube with half size 1 turned 45
        // degrees about y reaches about 1.414 along x. A turned sphere gets a box larger than it
        // needs, which still encloses it; the exact test follows.
        float e = std::fabs(r[i][0]) * half.x + std::fabs(r[i][1]) * half.y + std::fabs(r[i][2]) * half.z;
        mn[i] = o[i] - e;
        mx[i] = o[i] + e;
    }
}

}  // namespace

void PhysicsWorld::ensureQueryTree() {
    // Comes first, so that the comparisons below see the state it leaves behind.
    syncForQuery();
    // A changed version means the set of leaves may be out of date, so the tree is rebuilt.
    // Otherwise the leaves are kept and only their poses and boxes are refreshed: all of them if
    // something static moved, else just those on bodies.
    if (builtTreeVersion_ != treeVersion_) {
        buildQueryTree();
    } else if (treePhase_ != phase_ || staticMoved_) {
        refitQueryTree(staticMoved_);
    }
    treePhase_ = phase_;
    staticMoved_ = false;
}

namespace {
void placeLeaf(PhysicsWorld::QueryLeaf& l) {
    // Pose, inverse and bounds must come from one transform: raycast carries the ray in with the
    // inverse and the normal out with the pose. Keeping the inverse here saves inverting once per
    // ray.
    l.pose = l.object->getWorldTransform();
    if (l.object->getUserIndex() == kBodyObj) l.pose = l.pose * l.rec->local;
    l.inverse = l.pose.inverse();
    boundsOf(l.kind, l.dims, l.pose, l.mn, l.mx);
}
}  // namespace

void PhysicsWorld::buildQueryTree() {
    queryLeaves_.clear();
    for (auto& c : colliders_) {
        if (!c->comp || c->kind == ColliderShape::Wheel || !c->shape) continue;
        const btCollisionObject* obj = nullptr;
        if (c->object && c->inWorld) obj = c->object.get();
        else if (c->body && c->body->body && c->body->inWorld && c->childIndex >= 0) obj = c->body->body.get();
        if (!obj) continue;
        // The leaf copies kind and dims and holds raw pointers to the record and the Bullet
        // object. A refit renews none of these, so a resized or removed collider needs a new
        // treeVersion_ before the next query. The last value marks leaves on bodies, which an
        // ordinary refit moves.
        QueryLeaf l{c.get(), obj, c->kind, c->dims, {}, {}, {}, {}, c->body != nullptr};
        placeLeaf(l);
        queryLeaves_.push_back(l);
    }
    queryOrder_.resize(queryLeaves_.size());
    for (size_t i = 0; i < queryOrder_.size(); ++i) queryOrder_[i] = static_cast<int>(i);
    queryNodes_.clear();
    // A binary tree over n leaves has at most 2n - 1 nodes, so the array does not grow during the
    // build.
    queryNodes_.reserve(queryLeaves_.size() * 2);
    if (!queryLeaves_.empty()) buildQueryNodes(0, static_cast<int>(queryLeaves_.size()));
    builtTreeVersion_ = treeVersion_;
}

// Builds the subtree over queryOrder_[begin, end) and returns its node index. Nodes are stored
// parent first, then the whole left subtree, then the right, so the left child is always at index
// + 1 and only the right one's index is stored.
int PhysicsWorld::buildQueryNodes(int begin, int end) {
    int at = static_cast<int>(queryNodes_.size());
    // Takes the slot before recursing, which fixes the order that raycast and the refit depend on.
    // The contents are filled in by index at the end.
    queryNodes_.push_back({});
    QueryNode n{};
    float cmn[3] = {kInfinity, kInfinity, kInfinity}, cmx[3] = {-kInfinity, -kInfinity, -kInfinity};
    for (int k = 0; k < 3; ++k) n.mn[k] = kInfinity, n.mx[k] = -kInfinity;
    for (int i = begin; i < end; ++i) {
        const QueryLeaf& l = queryLeaves_[static_cast<size_t>(queryOrder_[static_cast<size_t>(i)])];
        for (int k = 0; k < 3; ++k) {
            n.mn[k] = std::min(n.mn[k], l.mn[k]);
            n.mx[k] = std::max(n.mx[k], l.mx[k]);
            float c = 0.5f * (l.mn[k] + l.mx[k]);
            cmn[k] = std::min(cmn[k], c);
            cmx[k] = std::max(cmx[k], c);
        }
    }
    if (end - begin <= kLeafSize) {
        // A count above zero marks a leaf node, with first as a position in queryOrder_. In an
        // inner node count is 0 and first is the right child's index.
        n.first = begin;
        n.count = end - begin;
        queryNodes_[static_cast<size_t>(at)] = n;
        return at;
    }
    // Split where the surface-area cost is least, over a few bins of the
    // leaves' centres along the longest axis (a median split when they all
    // share one centre).
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (cmx[k] - cmn[k] > cmx[axis] - cmn[axis]) axis = k;
    // The fallback split. At least three leaves remain here, so neither half is empty and the
    // recursion ends.
    int mid = (begin + end) / 2;
    float extent = cmx[axis] - cmn[axis];
    auto centre = [&](int leaf) {
        const QueryLeaf& l = queryLeaves_[static_cast<size_t>(leaf)];
        return 0.5f * (l.mn[axis] + l.mx[axis]);
    };
    if (extent > 1e-6f) {
        constexpr int kBins = 12;
        struct Bin {
            float mn[3] = {kInfinity, kInfinity, kInfinity}, mx[3] = {-kInfinity, -kInfinity, -kInfinity};
            int count = 0;
        } bins[kBins];
        auto binOf = [&](int leaf) {
            // The largest centre would land one past the last bin, hence the min. For centres from
            // 0 to 6, a centre of 3 falls in bin 6, and 6 gives 12, which is held to 11.
            return std::min(kBins - 1, static_cast<int>((centre(leaf) - cmn[axis]) / extent * kBins));
        };
        for (int i = begin; i < end; ++i) {
            int leaf = queryOrder_[static_cast<size_t>(i)];
            Bin& b = bins[binOf(leaf)];
            const QueryLeaf& l = queryLeaves_[static_cast<size_t>(leaf)];
            ++b.count;
            for (int k = 0; k < 3; ++k) b.mn[k] = std::min(b.mn[k], l.mn[k]), b.mx[k] = std::max(b.mx[k], l.mx[k]);
        }
        auto area = [](const float* mn, const float* mx) {
            float dx = mx[0] - mn[0], dy = mx[1] - mn[1], dz = mx[2] - mn[2];
            // Half the surface area; the missing factor of 2 is the same for every candidate and
            // does not change which is cheapest.
            return dx * dy + dy * dz + dz * dx;
        };
        float bestCost = kInfinity;
        int bestSplit = -1;
        for (int split = 1; split < kBins; ++split) {
            Bin l, r;
            for (int i = 0; i < kBins; ++i) {
                Bin& side = i < split ? l : r;
                if (!bins[i].count) continue;
                side.count += bins[i].count;
                for (int k = 0; k < 3; ++k)
                    side.mn[k] = std::min(side.mn[k], bins[i].mn[k]), side.mx[k] = std::max(side.mx[k], bins[i].mx[k]);
            }
            // A split with an empty side divides nothing, and the empty side's infinite bounds
            // would spoil the cost.
            if (!l.count || !r.count) continue;
            float cost = area(l.mn, l.mx) * static_cast<float>(l.count) + area(r.mn, r.mx) * static_cast<float>(r.count);
            if (cost < bestCost) bestCost = cost, bestSplit = split;
        }
        if (bestSplit > 0) {
            // Uses the same binOf as the cost did, so the leaves fall on the sides that were
            // counted.
            auto it = std::partition(queryOrder_.begin() + begin, queryOrder_.begin() + end,
                                     [&](int leaf) { return binOf(leaf) < bestSplit; });
            int m = static_cast<int>(it - queryOrder_.begin());
            if (m > begin && m < end) mid = m;
        }
    }
    // Reached when no binned split was taken, and then puts the smaller centres before mid. If the
    // binned split happened to land on the median, the two groups stay the same, since lower bins
    // hold smaller centres.
    if (mid == (begin + end) / 2)
        std::nth_element(queryOrder_.begin() + begin, queryOrder_.begin() + mid, queryOrder_.begin() + end,
                         [&](int a, int b) { return centre(a) < centre(b); });
    buildQueryNodes(begin, mid);
    n.first = buildQueryNodes(mid, end);
    n.count = 0;
    queryNodes_[static_cast<size_t>(at)] = n;
    return at;
}

// Keeps the splits chosen at build time and only updates boxes. Results stay correct however far
// things move, but boxes may overlap more until the next rebuild.
void PhysicsWorld::refitQueryTree(bool all) {
    bool any = false;
    for (QueryLeaf& l : queryLeaves_)
        if (all || l.moves) {
            placeLeaf(l);
            any = true;
        }
    if (!any) return;
    // Children come after their parent: refit from the back.
    for (size_t i = queryNodes_.size(); i-- > 0;) {
        QueryNode& n = queryNodes_[i];
        for (int k = 0; k < 3; ++k) n.mn[k] = kInfinity, n.mx[k] = -kInfinity;
        auto grow = [&](const float* mn, const float* mx) {
            for (int k = 0; k < 3; ++k) {
                n.mn[k] = std::min(n.mn[k], mn[k]);
                n.mx[k] = std::max(n.mx[k], mx[k]);
            }
        };
        if (n.count > 0) {
            for (int j = n.first; j < n.first + n.count; ++j) {
                const QueryLeaf& l = queryLeaves_[static_cast<size_t>(queryOrder_[static_cast<size_t>(j)])];
                grow(l.mn, l.mx);
            }
        } else {
            // The left child is the next node and the right one is at first; both have higher
            // indices, so the backward loop has already renewed them.
            grow(queryNodes_[i + 1].mn, queryNodes_[i + 1].mx);
            grow(queryNodes_[static_cast<size_t>(n.first)].mn, queryNodes_[static_cast<size_t>(n.first)].mx);
        }
    }
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& dirIn, float maxDistance, int mask, bool triggers,
                           RaycastHit* best, std::vector<RaycastHit>* all, const BodyRec* ignoreBody, bool solidOnly) {
    Vector3 dir = dirIn.normalized();
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (dir.isZero() || !(maxDistance > 0)) return false;
    ensureQueryTree();
    if (queryNodes_.empty()) return false;
    float reach = std::min(maxDistance, kFarAway);
    RayBits bits;
    for (int i = 0; i < 3; ++i) {
        bits.o[i] = origin[i];
        // A large finite number stands in for infinity: an origin exactly on a box plane gives 0
        // times it, which is 0, where 0 times infinity would be NaN and break the min and max in
        // slabBox.
        bits.inv[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    }
    // Front to back; with every hit wanted nothing is skipped, otherwise
    // whatever starts beyond the nearest hit so far.
    float limit = reach;
    bool any = false;
    auto test = [&](const QueryLeaf& l) {
        ColliderRec* c = l.rec;
        if (!c->comp) return;
        if (ignoreBody && c->body == ignoreBody) return;
        if (c->trigger && (!triggers || solidOnly)) return;
        float box;
        // The cheap box test runs before the layer check and the exact shape test, so most work is
        // spared for leaves the ray does not come near.
        if (!slabBox(l.mn, l.mx, bits, all ? reach : limit, box)) return;
        // The mask has one bit per layer: layer 3 with mask 8 shifts down to 1 and passes. The &
        // 31 keeps the shift within the width of the mask.
        if (!((mask >> (c->comp->entity().layer() & 31)) & 1)) return;
        Vector3 o = ty3(l.inverse * bt(origin));
        Vector3 d = ty3(l.inverse.getBasis() * bt(dir));
        float t;
        Vector3 n;
        if (!rayLocal(l.kind, l.dims, o, d, all ? reach : limit, t, n)) return;
        RaycastHit h;
        h.point = origin + dir * t;
        h.normal = ty3(l.pose.getBasis() * bt(n)).normalized();
        h.distance = t;
        h.hitCollider = Handle<Collider>(c->comp);
        if (all) all->push_back(h);
        // The first hit is taken even when it lies exactly at the limit; later ones must be
        // strictly nearer, so on a tie the earlier one stays.
        if (!any || t < limit) {
            if (!all) limit = t;
            if (best) *best = h;
        }
        any = true;
    };
    struct Item {
        int node;
        float t;
    };
    // The first 96 pending nodes live on the stack without allocation, and deeper ones spill into
    // big. Push and pop both decide by top, so big holds exactly the entries from index 96 up.
    Item small[96];
    std::vector<Item> big;
    size_t top = 0;
    auto push = [&](int node, float at) {
        if (top < 96) small[top] = {node, at};
        else big.push_back({node, at});
        ++top;
    };
    auto pop = [&]() {
        --top;
        if (top < 96) return small[top];
        Item i = big.back();
        big.pop_back();
        return i;
    };
    auto enter = [&](int node, float& t) {
        const QueryNode& n = queryNodes_[static_cast<size_t>(node)];
        return slabBox(n.mn, n.mx, bits, limit, t);
    };
    float t;
    if (enter(0, t)) push(0, t);
    while (top > 0) {
        Item it = pop();
        // The limit may have shrunk since this node was pushed. If the far child was entered at 8
        // and the near one then gave a hit at 5, the far one is dropped here unopened.
        if (it.t > limit) continue;
        const QueryNode& n = queryNodes_[static_cast<size_t>(it.node)];
        if (n.count > 0) {
            for (int j = n.first; j < n.first + n.count; ++j) test(queryLeaves_[static_cast<size_t>(queryOrder_[static_cast<size_t>(j)])]);
            continue;
        }
        int a = it.node + 1, b = n.first;
        float ta, tb;
        bool ha = enter(a, ta), hb = enter(b, tb);
        if (ha && hb) {
            // The stack returns the last item first, so the farther child is pushed first and the
            // nearer one is opened next, which shortens the limit early.
            if (ta <= tb) {
                push(b, tb);
                push(a, ta);
            } else {
                push(a, ta);
                push(b, tb);
            }
        } else if (ha) {
            push(a, ta);
        } else if (hb) {
            push(b, tb);
        }
    }
    if (all) std::sort(all->begin(), all->end(), [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return any;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vector3 center, float radius, int mask, bool triggers) {
    syncForQuery();
    struct Cands : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*> found;
        bool process(const btBroadphaseProxy* p) override {
            found.push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } cands;
    btVector3 r(radius, radius, radius);
    // The cube around the sphere also catches objects near its corners; the exact distance test
    // below removes them.
    broadphase_->aabbTest(bt(center) - r, bt(center) + r, cands);
    std::vector<Collider*> out;
    auto test = [&](ColliderRec* c, const btCollisionObject* obj) {
        if (!c || !c->comp || c->kind == ColliderShape::Wheel) return;
        if (c->trigger && !triggers) return;
        if (!((mask >> (c->comp->entity().layer() & 31)) & 1)) return;
        // Touching counts as overlap, and a centre inside a collider gives a distance of about
        // zero.
        if ((closestOnShape(shapeOf(*c, obj), center) - center).sqrMagnitude() <= radius * radius) out.push_back(c->comp);
    };
    for (const btCollisionObject* obj : cands.found) {
        // The user index tells what the user pointer points to, so each cast is valid only under
        // its own case. A body has one object for all its colliders, which are therefore tested
        // one by one and can each be reported.
        switch (obj->getUserIndex()) {
            case kStaticObj:
            case kGhostObj: test(static_cast<ColliderRec*>(obj->getUserPointer()), obj); break;
            case kBodyObj:
                for (ColliderRec* c : static_cast<BodyRec*>(obj->getUserPointer())->children) test(c, obj);
                break;
            default: break;
        }
    }
    return out;
}

}  // namespace ty::physics::detail

namespace ty {

using physics::detail::physicsWorld;

// Tests this collider alone, at its current transform, with no layer mask, no trigger filter and
// no cut on long rays. On a miss hit is left untouched.
bool Collider::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    if (shape() == ColliderShape::Wheel || !isActiveAndEnabled()) return false;
    Vector3 dir = ray.direction.normalized();
    if (dir.isZero() || !(maxDistance > 0)) return false;
    float t;
    Vector3 n;
    if (!physics::detail::rayShape(physics::detail::liveShape(*this), ray.origin, dir, maxDistance, t, n)) return false;
    hit.point = ray.origin + dir * t;
    hit.normal = n;
    hit.distance = t;
    hit.hitCollider = Handle<Collider>(const_cast<Collider*>(this));
    return true;
}

void Collider::worldBounds(Vector3& mn, Vector3& mx) const {
    physics::detail::ShapeRef s = physics::detail::liveShape(*this);
    Vector3 half;
    switch (s.kind) {
        case ColliderShape::Box:
        case ColliderShape::Box2D: half = s.dims * 0.5f; break;
        case ColliderShape::Sphere: half = {s.dims.x, s.dims.x, s.dims.x}; break;
        case ColliderShape::Capsule: {
            half = {s.dims.x, s.dims.x, s.dims.x};
            int k = static_cast<int>(s.dims.z);
            half[k] = std::max(s.dims.x, s.dims.y * 0.5f);
            break;
        }
        case ColliderShape::Wheel: break;
    }
    const btMatrix3x3& r = s.pose.getBasis();
    // Does the same projection as boundsOf, but from the live transform, so the bounds do not
    // depend on a physics sync or on the query tree.
    btVector3 ext(0, 0, 0);
    // (a sphere's box is the same however it turns)
    if (s.kind == ColliderShape::Sphere) ext = btVector3(half.x, half.y, half.z);
    else
        for (int i = 0; i < 3; ++i) ext[i] = std::fabs(r[i][0]) * half.x + std::fabs(r[i][1]) * half.y + std::fabs(r[i][2]) * half.z;
    mn = physics::detail::ty3(s.pose.getOrigin() - ext);
    mx = physics::detail::ty3(s.pose.getOrigin() + ext);
}

namespace physics {

// Reports the nearest hit; hit keeps its old contents when the result is false.
bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask, bool queryTriggers) {
    return physicsWorld().raycast(origin, direction, maxDistance, layerMask, queryTriggers, &hit, nullptr, nullptr, false);
}
bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool queryTriggers) {
    return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, queryTriggers);
}
bool raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool queryTriggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask, queryTriggers);
}
std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance, int layerMask, bool queryTriggers) {
    std::vector<RaycastHit> out;
    // Passing a list instead of a single hit switches off the shrinking limit, so every collider
    // along the ray is reported once, nearest first.
    physicsWorld().raycast(ray.origin, ray.direction, maxDistance, layerMask, queryTriggers, nullptr, &out, nullptr, false);
    return out;
}
std::vector<Collider*> overlapSphere(Vector3 center, float radius, int layerMask, bool queryTriggers) {
    return physicsWorld().overlapSphere(center, radius, layerMask, queryTriggers);
}
void syncTransforms() { physicsWorld().sync(true); }

}  // namespace physics
}  // namespace ty
