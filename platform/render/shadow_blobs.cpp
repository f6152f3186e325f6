// Where the soft shadows fall: casters merged into things, a ray straight
// down from each to the surface under it (see shadow_blobs.h).
#include "platform/render/shadow_blobs.h"

#include <algorithm>
#include <cmath>

namespace ty::render::detail {

namespace {

// What a blob stands over at most: past this a box is a wall of the world
// or a hill, which neither casts nor takes a blob (metres, across x or z).
constexpr float kLargestThing = 24;

struct Extent {
    Vector3 lo, hi;
};
Extent extentOf(const OrientedBox& b) {
    Vector3 half = Vector3::zero();
    for (int i = 0; i < 3; ++i) {
        half.x += std::fabs(b.axis[i].x) * b.half[i];
        half.y += std::fabs(b.axis[i].y) * b.half[i];
        half.z += std::fabs(b.axis[i].z) * b.half[i];
    }
    return {b.centre - half, b.centre + half};
}

// A slab in its own frame: five times as wide as it is thick along its axis
// nearest to up, which leans 45 degrees at most, and not thick.
bool isSlab(const OrientedBox& b) {
    int up = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(b.axis[i].y) > std::fabs(b.axis[up].y)) up = i;
    if (std::fabs(b.axis[up].y) < 0.7f) return false;
    const float thick = 2 * b.half[up];
    const float wide = 2 * std::max(b.half[(up + 1) % 3], b.half[(up + 2) % 3]);
    return thick < 3 && thick < 0.2f * wide;
}

float distanceTo(const Extent& e, Vector3 p) {
    const Vector3 q{std::clamp(p.x, e.lo.x, e.hi.x), std::clamp(p.y, e.lo.y, e.hi.y), std::clamp(p.z, e.lo.z, e.hi.z)};
    return (q - p).magnitude();
}

struct Thing {
    float x0, z0, x1, z1;  // the footprint, world x and z
    float bottom, top;
    std::vector<size_t> parts;  // indices into the casters
    // Half the size of its shadow across x and z: a little past its footprint.
    float shadowX() const { return (x1 - x0) * 0.5f * 1.3f + 0.25f; }
    float shadowZ() const { return (z1 - z0) * 0.5f * 1.3f + 0.25f; }
};

// The top of a footprint holds a thing's whole shadow: what it stands on is
// its ground then, and the shadow does not hang in the air past its edges.
bool holdsShadow(float x0, float z0, float x1, float z1, const Thing& t) {
    const float cx = (t.x0 + t.x1) * 0.5f, cz = (t.z0 + t.z1) * 0.5f;
    return x0 <= cx - t.shadowX() && cx + t.shadowX() <= x1 && z0 <= cz - t.shadowZ() && cz + t.shadowZ() <= z1;
}

// `a` stands on top of `b`, which holds its shadow (a truck on a raised
// road): two things, and b is a's ground. A board on a truck's roof is
// wider than the roof holds, and one thing with the truck.
bool standsOn(const Thing& a, const Thing& b) { return a.bottom >= b.top - 0.3f && holdsShadow(b.x0, b.z0, b.x1, b.z1, a); }

// Things whose footprints overlap and that touch in height are one thing.
bool sameThing(const Thing& a, const Thing& b) {
    const bool across = a.x0 < b.x1 && b.x0 < a.x1 && a.z0 < b.z1 && b.z0 < a.z1;
    const bool height = a.bottom <= b.top + 0.5f && b.bottom <= a.top + 0.5f;
    return across && height && !standsOn(a, b) && !standsOn(b, a);
}

}  // namespace

OrientedBox orientedBox(const Matrix4& model, Vector3 boundsCentre, Vector3 boundsExtents) {
    OrientedBox b;
    b.centre = model.transformPoint(boundsCentre);
    const float ext[3] = {boundsExtents.x, boundsExtents.y, boundsExtents.z};
    const Vector3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Vector3 column{model.at(0, i), model.at(1, i), model.at(2, i)};
        const float length = column.magnitude();
        b.axis[i] = length > 1e-6f ? column / length : unit[i];
        b.half[i] = std::fabs(ext[i]) * length;
    }
    return b;
}

bool rayEntersBox(const OrientedBox& box, Vector3 from, Vector3 dir, float& distance, Vector3& normal) {
    const Vector3 rel = from - box.centre;
    float enter = -1e30f, leave = 1e30f;
    int enterAxis = -1;
    float enterSign = 1;
    for (int i = 0; i < 3; ++i) {
        const float o = dot(rel, box.axis[i]), d = dot(dir, box.axis[i]);
        const float h = box.half[i];
        if (std::fabs(d) < 1e-7f) {
            if (std::fabs(o) > h) return false;
            continue;
        }
        float t0 = (-h - o) / d, t1 = (h - o) / d;
        // Entering by the face on the side the ray comes from.
        const float side = d > 0 ? -1.0f : 1.0f;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            enterAxis = i;
            enterSign = side;
        }
        leave = std::min(leave, t1);
    }
    if (enterAxis < 0 || enter > leave || enter < 0) return false;
    distance = enter;
    normal = box.axis[enterAxis] * enterSign;
    return true;
}

std::vector<ShadowBlob> placeShadows(const std::vector<OrientedBox>& boxes, const ShadowLook& look) {
    const float reach = look.distance + 10;
    std::vector<const OrientedBox*> receivers, casters;
    std::vector<Thing> things;
    for (const OrientedBox& b : boxes) {
        const Extent e = extentOf(b);
        if (distanceTo(e, look.camera) > reach) continue;
        if (isSlab(b)) {
            receivers.push_back(&b);
            continue;
        }
        if (e.hi.x - e.lo.x > kLargestThing || e.hi.z - e.lo.z > kLargestThing) continue;
        if ((b.centre - look.camera).magnitude() > reach) continue;
        Thing thing{e.lo.x, e.lo.z, e.hi.x, e.hi.z, e.lo.y, e.hi.y, {casters.size()}};
        casters.push_back(&b);
        // Merged into a thing it is part of, which may then reach others.
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < things.size(); ++i)
                if (sameThing(things[i], thing)) {
                    Thing& o = things[i];
                    thing.x0 = std::min(o.x0, thing.x0);
                    thing.z0 = std::min(o.z0, thing.z0);
                    thing.x1 = std::max(o.x1, thing.x1);
                    thing.z1 = std::max(o.z1, thing.z1);
                    thing.bottom = std::min(o.bottom, thing.bottom);
                    thing.top = std::max(o.top, thing.top);
                    thing.parts.insert(thing.parts.end(), o.parts.begin(), o.parts.end());
                    things[i] = std::move(things.back());
                    things.pop_back();
                    merged = true;
                    break;
                }
        }
        things.push_back(std::move(thing));
    }

    // The sun's lean: how far a shadow moves across the ground per metre of
    // height (kept short: a blob stays under its thing).
    Vector3 lean = Vector3::zero();
    if (look.lightDir.y < -0.1f) lean = Vector3{look.lightDir.x, 0, look.lightDir.z} / -look.lightDir.y;
    const float fadeLength = std::max(1.0f, look.distance * 0.25f);
    const Vector3 down{0, -1, 0};
    std::vector<bool> own(casters.size(), false);
    std::vector<ShadowBlob> blobs;
    for (const Thing& t : things) {
        const float cx = (t.x0 + t.x1) * 0.5f, cz = (t.z0 + t.z1) * 0.5f;
        // From a little above its foot (a truck tilted on a ramp has its
        // middle above its lowest wheel), down to the first surface.
        const float height = t.top - t.bottom;
        const Vector3 from{cx, t.bottom + std::clamp(height * 0.5f, 0.3f, 1.5f), cz};
        for (size_t p : t.parts) own[p] = true;
        float nearest = 1e30f;
        Vector3 normal{0, 1, 0};
        auto tryBox = [&](const OrientedBox& b) {
            float d;
            Vector3 n;
            if (rayEntersBox(b, from, down, d, n) && d < nearest) {
                nearest = d;
                normal = n;
            }
        };
        for (const OrientedBox* r : receivers) tryBox(*r);
        // Another thing is ground only where its top holds the whole shadow.
        for (size_t c = 0; c < casters.size(); ++c) {
            if (own[c]) continue;
            const Extent e = extentOf(*casters[c]);
            if (holdsShadow(e.lo.x, e.lo.z, e.hi.x, e.hi.z, t)) tryBox(*casters[c]);
        }
        for (size_t p : t.parts) own[p] = false;
        if (nearest > 1e29f) continue;  // nothing under it
        const Vector3 hit = from + down * nearest;
        if (normal.y < 0.5f) normal = {0, 1, 0};  // a steep face: laid flat rather than stretched

        const float lift = std::max(0.0f, t.bottom - hit.y);
        // Fainter for things high above the ground, and towards the reach's end.
        const float dist = (hit - look.camera).magnitude();
        const float alpha = look.strength * std::clamp(1 - lift / 6, 0.0f, 1.0f) *
                            std::clamp((look.distance - dist) / fadeLength, 0.0f, 1.0f);
        if (alpha <= 0.01f) continue;
        const float shift = std::min((t.top - hit.y) * 0.25f, 1.5f);
        const float x = cx + lean.x * shift, z = cz + lean.z * shift;
        const float rx = t.shadowX(), rz = t.shadowZ();
        // On the surface's plane through the hit, a little above it.
        auto onSurface = [&](float px, float pz) {
            const float y = hit.y - (normal.x * (px - hit.x) + normal.z * (pz - hit.z)) / normal.y;
            return Vector3{px, y + 0.02f, pz};
        };
        ShadowBlob s;
        s.corner[0] = onSurface(x - rx, z + rz);
        s.corner[1] = onSurface(x + rx, z + rz);
        s.corner[2] = onSurface(x + rx, z - rz);
        s.corner[3] = onSurface(x - rx, z - rz);
        s.centre = onSurface(x, z);
        for (const Vector3& c : s.corner) s.radius = std::max(s.radius, (c - s.centre).magnitude());
        s.alpha = alpha;
        blobs.push_back(s);
    }
    return blobs;
}

}  // namespace ty::render::detail
