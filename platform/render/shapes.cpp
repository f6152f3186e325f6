#include "platform/render/shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/core/camera.h"
#include "platform/render/mesh.h"

namespace ty {

bool ShapeDesc::operator==(const ShapeDesc& o) const {
    return kind == o.kind && size == o.size && round == o.round && count == o.count && seed == o.seed;
}

std::string shapeDescError(const ShapeDesc& s) {
    for (int k = 0; k < 3; ++k)
        if (!(s.size[k] > 0 && s.size[k] <= 1000))
            return "a shape's size must be above 0 and at most 1000 in x, y and z";
    if (!(s.round >= 0 && s.round <= 1000)) return "a shape's round must be 0 to 1000";
    if (s.count < 0 || s.count > 64) return "a shape's count must be 0 to 64";
    return {};
}

namespace {

constexpr float kPi = mathf::kPi;

// cos and sin with the quarter turns exact, so that poles and rims built from
// them meet the points that close them.
float cosOf(float angle) {
    float c = std::cos(angle);
    return std::abs(c) < 1e-6f ? 0.0f : c;
}
float sinOf(float angle) {
    float s = std::sin(angle);
    return std::abs(s) < 1e-6f ? 0.0f : s;
}

// Vertices with their normals; every triangle is turned so that its front
// faces the way its corners' normals point.
class Builder {
public:
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    int vertex(Vector3 p, Vector3 normal, Vector2 u = {0, 0}) {
        v.push_back(p);
        float len = normal.magnitude();
        n.push_back(len > 1e-9f ? normal / len : Vector3::up());
        uv.push_back(u);
        return static_cast<int>(v.size()) - 1;
    }
    // Triangles with two corners in one place (the poles, creases, a radius
    // of 0) are left out.
    void triangle(int a, int b, int c) {
        auto same = [&](int i, int j) { return (v[i] - v[j]).sqrMagnitude() < 1e-12f; };
        if (same(a, b) || same(b, c) || same(a, c)) return;
        Vector3 face = cross(v[b] - v[a], v[c] - v[a]);
        if (face.sqrMagnitude() < 1e-16f) return;
        if (dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    void quad(int a, int b, int c, int d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    int size() const { return static_cast<int>(v.size()); }

    // Scales and moves the vertices from `first` on (normals follow the scale).
    void transform(int first, Vector3 scale, Vector3 offset) {
        for (int i = first; i < size(); ++i) {
            v[i] = Vector3{v[i].x * scale.x, v[i].y * scale.y, v[i].z * scale.z} + offset;
            Vector3 m{n[i].x / scale.x, n[i].y / scale.y, n[i].z / scale.z};
            n[i] = m.normalized();
        }
    }
    // Stretches everything to fill `size` around the origin exactly.
    void fit(Vector3 size) {
        if (v.empty()) return;
        Vector3 lo = v.front(), hi = v.front();
        for (const Vector3& p : v)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        Vector3 scale, offset;
        for (int k = 0; k < 3; ++k) {
            float extent = std::max(1e-6f, hi[k] - lo[k]);
            scale[k] = size[k] / extent;
            offset[k] = -(lo[k] + hi[k]) * 0.5f * scale[k];
        }
        transform(0, scale, offset);
    }

    std::shared_ptr<Mesh> finish() {
        auto m = std::make_shared<Mesh>();
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};

// ---- lathe: a profile turned about an axis ----------------------------------------

struct ProfilePoint {
    float r, a;    // distance from the axis, position along it
    float nr, na;  // the outward normal in the same terms
};

// A profile turned about `axis` (e1, e2 span the plane across it). Points with
// r = 0 close the shape on the axis; a crease is the same point twice with two
// normals.
void lathe(Builder& b, const std::vector<ProfilePoint>& profile, int segments, Vector3 axis, Vector3 e1, Vector3 e2,
           Vector3 centre = Vector3::zero()) {
    std::vector<std::vector<int>> rings;
    for (size_t i = 0; i < profile.size(); ++i) {
        const ProfilePoint& p = profile[i];
        std::vector<int> ring;
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            Vector3 radial = e1 * cosOf(phi) + e2 * sinOf(phi);
            ring.push_back(b.vertex(centre + axis * p.a + radial * p.r, axis * p.na + radial * p.nr,
                                    {static_cast<float>(j) / segments, static_cast<float>(i) / (profile.size() - 1)}));
        }
        rings.push_back(std::move(ring));
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int j = 0; j < segments; ++j) b.quad(rings[i][j], rings[i][j + 1], rings[i + 1][j + 1], rings[i + 1][j]);
}

// A unit sphere's profile from the top pole (a = 1) to the bottom one.
std::vector<ProfilePoint> sphereProfile(int rings) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= rings; ++i) {
        float theta = kPi * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({sinOf(theta), cosOf(theta), sinOf(theta), cosOf(theta)});
    }
    return p;
}

// An ellipsoid with radii `radii` around `centre`.
void ellipsoid(Builder& b, Vector3 centre, Vector3 radii, int rings, int segments) {
    int first = b.size();
    lathe(b, sphereProfile(rings), segments, Vector3::up(), Vector3::right(), Vector3::forward());
    b.transform(first, radii, centre);
}

// A half ellipsoid on a flat back, looking along +z: radii (rx, ry) across,
// depth d from the back (at z = 0) to the tip.
void dome(Builder& b, Vector3 back, float rx, float ry, float d, int rings, int segments) {
    std::vector<ProfilePoint> p;
    for (int i = 0; i <= rings; ++i) {
        float theta = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
        p.push_back({sinOf(theta), cosOf(theta), sinOf(theta), cosOf(theta)});
    }
    p.push_back({1, 0, 0, -1});  // the rim's crease, then the flat back
    p.push_back({0, 0, 0, -1});
    int first = b.size();
    lathe(b, p, segments, Vector3::forward(), Vector3::right(), Vector3::up());
    b.transform(first, {rx, ry, d}, back);
}

// ---- extrusion: a flat outline given thickness ----------------------------------

// The outline (counter-clockwise or not) in the plane of eu, ev, from a - h to
// a + h along `axis`. The faces are fans from `inside`, which must see the whole
// outline (a convex or star-shaped outline). `sharp` gives each side its own
// flat normal (corners stay corners), else the sides are smooth.
void extrude(Builder& b, const std::vector<Vector2>& outline, Vector2 inside, Vector3 eu, Vector3 ev, Vector3 axis,
             float a, float h, bool sharp) {
    const int n = static_cast<int>(outline.size());
    auto at = [&](Vector2 p, float along) { return eu * p.x + ev * p.y + axis * along; };
    float area = 0;
    for (int i = 0; i < n; ++i) {
        Vector2 p = outline[i], q = outline[(i + 1) % n];
        area += p.x * q.y - q.x * p.y;
    }
    const float turn = area >= 0 ? 1.0f : -1.0f;
    // The outward normal of the edge from i to i + 1, in the plane.
    auto edgeNormal = [&](int i) {
        Vector2 d = outline[(i + 1) % n] - outline[i];
        Vector2 o{d.y * turn, -d.x * turn};
        float len = o.magnitude();
        return len > 1e-9f ? o / len : Vector2{0, 0};
    };
    for (int side = 0; side < 2; ++side) {
        float along = side == 0 ? a + h : a - h;
        Vector3 normal = side == 0 ? axis : -axis;
        int centre = b.vertex(at(inside, along), normal, {0.5f, 0.5f});
        std::vector<int> rim;
        for (const Vector2& p : outline) rim.push_back(b.vertex(at(p, along), normal, p));
        for (int i = 0; i < n; ++i) b.triangle(centre, rim[i], rim[(i + 1) % n]);
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        Vector2 ni = edgeNormal(i), nj = ni;
        if (!sharp) {
            Vector2 before = edgeNormal((i + n - 1) % n), after = edgeNormal(j);
            ni = (ni + before).normalized();
            nj = (nj + after).normalized();
        }
        Vector3 oi = eu * ni.x + ev * ni.y, oj = eu * nj.x + ev * nj.y;
        int p0 = b.vertex(at(outline[i], a + h), oi), p1 = b.vertex(at(outline[i], a - h), oi);
        int q0 = b.vertex(at(outline[j], a + h), oj), q1 = b.vertex(at(outline[j], a - h), oj);
        b.quad(p0, q0, q1, p1);
    }
}

// A rectangle's corners with rounded ones of radius r (steps per quarter).
std::vector<Vector2> roundedRect(float w, float h, float r, int steps) {
    r = std::min({r, w * 0.5f, h * 0.5f});
    const float cx = w * 0.5f - r, cy = h * 0.5f - r;
    const Vector2 centres[4] = {{cx, cy}, {-cx, cy}, {-cx, -cy}, {cx, -cy}};
    std::vector<Vector2> out;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= steps; ++i) {
            float angle = 0.5f * kPi * (static_cast<float>(c) + static_cast<float>(i) / static_cast<float>(steps));
            Vector2 p = centres[c] + Vector2{cosOf(angle), sinOf(angle)} * r;
            // Without a radius the corner is one point.
            if (!out.empty() && (out.back() - p).sqrMagnitude() < 1e-14f) continue;
            out.push_back(p);
        }
    if (out.size() > 1 && (out.back() - out.front()).sqrMagnitude() < 1e-14f) out.pop_back();
    return out;
}

void boxAt(Builder& b, Vector3 centre, Vector3 size) {
    std::vector<Vector2> rect = roundedRect(size.x, size.y, 0, 1);
    for (Vector2& p : rect) p += Vector2{centre.x, centre.y};
    extrude(b, rect, {centre.x, centre.y}, Vector3::right(), Vector3::up(), Vector3::forward(), centre.z, size.z * 0.5f,
            true);
}

// ---- the shapes ---------------------------------------------------------------------

void roundedBox(Builder& b, Vector3 size, float round, int steps) {
    const Vector3 h = size * 0.5f;
    const float r = std::min({round, h.x, h.y, h.z});
    // Grid lines along each axis: the flat middle, then `steps` lines over
    // each half of a rounded edge, spaced so that their angles are even.
    std::vector<float> lines[3];
    for (int k = 0; k < 3; ++k) {
        float inner = h[k] - r;
        for (int i = steps; i >= 0; --i) lines[k].push_back(-inner - r * std::tan(0.25f * kPi * i / steps));
        for (int i = 0; i <= steps; ++i) lines[k].push_back(inner + r * std::tan(0.25f * kPi * i / steps));
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            const int nu = static_cast<int>(lines[u].size()), nw = static_cast<int>(lines[w].size());
            std::vector<int> grid;
            for (int i = 0; i < nu; ++i)
                for (int j = 0; j < nw; ++j) {
                    Vector3 q;
                    q[axis] = sign * h[axis];
                    q[u] = lines[u][i];
                    q[w] = lines[w][j];
                    Vector3 inner;
                    for (int k = 0; k < 3; ++k) inner[k] = std::clamp(q[k], -(h[k] - r), h[k] - r);
                    Vector3 out = q - inner;
                    Vector3 normal;
                    normal[axis] = static_cast<float>(sign);
                    if (out.sqrMagnitude() > 1e-12f) normal = out.normalized();
                    grid.push_back(b.vertex(inner + normal * r, normal,
                                            {static_cast<float>(i) / (nu - 1), static_cast<float>(j) / (nw - 1)}));
                }
            for (int i = 0; i + 1 < nu; ++i)
                for (int j = 0; j + 1 < nw; ++j)
                    b.quad(grid[i * nw + j], grid[(i + 1) * nw + j], grid[(i + 1) * nw + j + 1], grid[i * nw + j + 1]);
        }
}

void pane(Builder& b, Vector3 size, float round, int steps) {
    extrude(b, roundedRect(size.x, size.y, round, steps), {0, 0}, Vector3::right(), Vector3::up(), Vector3::forward(), 0,
            size.z * 0.5f, false);
}

void tyre(Builder& b, Vector3 size, float round) {
    const float hw = size.x * 0.5f, radius = size.y * 0.5f;
    const float r = std::min({round, hw, radius});
    const int steps = 2;
    std::vector<ProfilePoint> p;
    p.push_back({0, hw, 0, 1});
    for (int i = 0; i <= steps; ++i) {  // the outer shoulder, from the side to the tread
        float angle = 0.5f * kPi * static_cast<float>(i) / steps;
        p.push_back({radius - r + r * sinOf(angle), hw - r + r * cosOf(angle), sinOf(angle), cosOf(angle)});
    }
    for (int i = 0; i <= steps; ++i) {  // the inner one, from the tread to the other side
        float angle = 0.5f * kPi * (1 + static_cast<float>(i) / steps);
        p.push_back({radius - r + r * sinOf(angle), -hw + r + r * cosOf(angle), sinOf(angle), cosOf(angle)});
    }
    p.push_back({0, -hw, 0, -1});
    lathe(b, p, 16, Vector3::right(), Vector3::up(), Vector3::forward());  // 16: a quarter is 4 steps
}

void hub(Builder& b, Vector3 size, int lobes) {
    std::vector<Vector2> outline;
    const int points = lobes * 4;
    for (int i = 0; i < points; ++i) {
        float phi = 2 * kPi * static_cast<float>(i) / points;
        float r = 0.5f * (0.8f + 0.2f * std::cos(lobes * phi));
        outline.push_back(Vector2{std::cos(phi), std::sin(phi)} * r);
    }
    extrude(b, outline, {0, 0}, Vector3::up(), Vector3::forward(), Vector3::right(), 0, 0.5f, false);
    b.fit(size);
}

void smile(Builder& b, Vector3 size) {
    // An arc of a ring below its centre, 60 degrees either side of straight
    // down: as wide as the size and as high, when the size allows.
    const float spread = kPi / 3;
    const float outer = size.x * 0.5f / std::sin(spread);
    const float inner = std::clamp((outer - size.y) / std::cos(spread), outer * 0.3f, outer * 0.9f);
    const int steps = 12;
    std::vector<Vector2> outline;
    for (int i = 0; i <= steps; ++i) {
        float a = -0.5f * kPi - spread + 2 * spread * static_cast<float>(i) / steps;
        outline.push_back(Vector2{std::cos(a), std::sin(a)} * outer);
    }
    for (int i = steps; i >= 0; --i) {
        float a = -0.5f * kPi - spread + 2 * spread * static_cast<float>(i) / steps;
        outline.push_back(Vector2{std::cos(a), std::sin(a)} * inner);
    }
    // Not star-shaped: the faces are the band's quads, the sides an extrusion.
    const float hz = size.z * 0.5f;
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? hz : -hz;
        Vector3 normal{0, 0, side == 0 ? 1.0f : -1.0f};
        std::vector<int> idx;
        for (const Vector2& p : outline) idx.push_back(b.vertex({p.x, p.y, z}, normal));
        const int n = static_cast<int>(outline.size());
        for (int i = 0; i < steps; ++i) b.quad(idx[i], idx[i + 1], idx[n - 2 - i], idx[n - 1 - i]);
    }
    const int n = static_cast<int>(outline.size());
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        Vector2 d = outline[j] - outline[i];
        // The outline runs anticlockwise along the outer arc, back along the inner.
        Vector3 o = Vector3{d.y, -d.x, 0}.normalized();
        int p0 = b.vertex({outline[i].x, outline[i].y, hz}, o), p1 = b.vertex({outline[i].x, outline[i].y, -hz}, o);
        int q0 = b.vertex({outline[j].x, outline[j].y, hz}, o), q1 = b.vertex({outline[j].x, outline[j].y, -hz}, o);
        b.quad(p0, q0, q1, p1);
    }
    b.fit(size);
}

// A small repeatable sequence for the lumps (the same seed, the same tree).
class Lumps {
public:
    explicit Lumps(int seed) : state_(static_cast<uint32_t>(seed) * 2654435761u + 12345u) {}
    float next() {  // 0 to 1
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state_;
};

void crown(Builder& b, Vector3 size, int count, int seed) {
    Lumps rnd(seed);
    // Few faces: a runner level shows dozens of crowns at once. The lumps
    // come first, the core last: the core's hidden parts then fail the depth
    // test instead of being filled and covered.
    const int ring = std::max(1, count - 1);
    for (int i = 0; i < ring; ++i) {
        float phi = 2 * kPi * (static_cast<float>(i) + 0.3f * rnd.next()) / ring;
        float lift = -0.15f + 0.45f * rnd.next();
        float r = 0.36f + 0.1f * rnd.next();
        ellipsoid(b, {0.45f * std::cos(phi), lift, 0.45f * std::sin(phi)}, {r, r * 0.95f, r}, 4, 8);
    }
    ellipsoid(b, {0, 0, 0}, {0.62f, 0.58f, 0.62f}, 5, 10);
    b.fit(size);
}

void bush(Builder& b, Vector3 size, int count, int seed) {
    Lumps rnd(seed);
    for (int i = 0; i < count; ++i) {
        float x = count == 1 ? 0 : -0.5f + static_cast<float>(i) / (count - 1);
        float middle = 1 - std::abs(x) * 1.2f;
        float r = 0.32f + 0.12f * middle + 0.06f * rnd.next();
        ellipsoid(b, {x * 0.9f, r * 0.5f, (rnd.next() - 0.5f) * 0.2f}, {r, r * 0.85f, r}, 4, 8);
    }
    b.fit(size);
}

void pine(Builder& b, Vector3 size, int tiers) {
    for (int i = 0; i < tiers; ++i) {
        float f = tiers == 1 ? 0 : static_cast<float>(i) / (tiers - 1);
        float bottom = f * 0.55f, top = bottom + 0.6f - 0.1f * f;
        float radius = 0.5f - 0.22f * f;
        float slope = std::atan2(radius, top - bottom);
        std::vector<ProfilePoint> p = {{0, top, std::cos(slope), std::sin(slope)},
                                       {radius, bottom, std::cos(slope), std::sin(slope)},
                                       {radius, bottom, 0, -1},
                                       {0, bottom, 0, -1}};
        lathe(b, p, 10, Vector3::up(), Vector3::right(), Vector3::forward());
    }
    b.fit(size);
}

void roof(Builder& b, Vector3 size) {
    const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
    const Vector3 ridgeL{-hx, hy, 0}, ridgeR{hx, hy, 0};
    for (int s = -1; s <= 1; s += 2) {  // the two slopes
        Vector3 eaveL{-hx, -hy, s * hz}, eaveR{hx, -hy, s * hz};
        Vector3 normal = Vector3{0, size.z * 0.5f, s * size.y}.normalized();
        b.quad(b.vertex(ridgeL, normal), b.vertex(ridgeR, normal), b.vertex(eaveR, normal), b.vertex(eaveL, normal));
    }
    for (int s = -1; s <= 1; s += 2) {  // the gables
        Vector3 normal{static_cast<float>(s), 0, 0};
        b.triangle(b.vertex({s * hx, hy, 0}, normal), b.vertex({s * hx, -hy, hz}, normal), b.vertex({s * hx, -hy, -hz}, normal));
    }
    Vector3 down = Vector3::down();
    b.quad(b.vertex({-hx, -hy, -hz}, down), b.vertex({hx, -hy, -hz}, down), b.vertex({hx, -hy, hz}, down),
           b.vertex({-hx, -hy, hz}, down));
}

void fence(Builder& b, Vector3 size, int pickets) {
    const float length = size.x, height = size.y, depth = size.z;
    const float gap = length / pickets;
    const float width = gap * 0.6f;
    for (int i = 0; i < pickets; ++i) {
        float x = -length * 0.5f + gap * (static_cast<float>(i) + 0.5f);
        float shoulder = height - width * 0.5f;
        std::vector<Vector2> outline = {{x - width * 0.5f, 0},
                                        {x + width * 0.5f, 0},
                                        {x + width * 0.5f, shoulder},
                                        {x, height},
                                        {x - width * 0.5f, shoulder}};
        extrude(b, outline, {x, shoulder * 0.5f}, Vector3::right(), Vector3::up(), Vector3::forward(), -depth * 0.2f,
                depth * 0.3f, true);
    }
    // Two rails in front of the pickets, from one end to the other.
    for (float y : {0.3f, 0.68f})
        boxAt(b, {0, height * y, depth * 0.3f}, {length, height * 0.12f, depth * 0.4f});
    b.fit(size);
}

std::shared_ptr<Mesh> make(const ShapeDesc& s) {
    Builder b;
    const Vector3 size = s.size;
    switch (s.kind) {
        case ShapeKind::None: return nullptr;
        case ShapeKind::RoundedBox: roundedBox(b, size, s.round, s.count > 0 ? s.count : 2); break;
        case ShapeKind::Pane: pane(b, size, s.round, s.count > 0 ? s.count : 3); break;
        case ShapeKind::Tyre: tyre(b, size, s.round); break;
        case ShapeKind::Hub: hub(b, size, s.count > 0 ? s.count : 5); break;
        case ShapeKind::Lamp:
            dome(b, {0, 0, -size.z * 0.5f}, size.x * 0.5f, size.y * 0.5f, size.z, 3, 12);
            break;
        case ShapeKind::Eyes:
            for (float side : {-1.0f, 1.0f})
                dome(b, {side * size.x * 0.3f, 0, -size.z * 0.5f}, size.x * 0.2f, size.y * 0.5f, size.z, 2, 12);
            break;
        case ShapeKind::Smile: smile(b, size); break;
        case ShapeKind::Crown: crown(b, size, s.count > 0 ? s.count : 5, s.seed); break;
        case ShapeKind::Bush: bush(b, size, s.count > 0 ? s.count : 3, s.seed); break;
        case ShapeKind::Pine: pine(b, size, s.count > 0 ? s.count : 3); break;
        case ShapeKind::Roof: roof(b, size); break;
        case ShapeKind::Fence: fence(b, size, s.count > 0 ? s.count : std::max(1, static_cast<int>(std::lround(size.x / 0.5f)))); break;
    }
    return b.finish();
}

}  // namespace

namespace shapes {

std::shared_ptr<Mesh> build(const ShapeDesc& desc) {
    if (desc.kind == ShapeKind::None || !shapeDescError(desc).empty()) return nullptr;
    return make(desc);
}

std::shared_ptr<Mesh> shared(const ShapeDesc& desc) {
    using Key = std::tuple<int, float, float, float, float, int, int>;
    static std::mutex lock;
    static std::map<Key, std::shared_ptr<Mesh>> cache;
    Key key{static_cast<int>(desc.kind), desc.size.x, desc.size.y, desc.size.z, desc.round, desc.count, desc.seed};
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto mesh = build(desc);
    if (mesh) cache.emplace(key, mesh);
    return mesh;
}

}  // namespace shapes

// ---- draw distance ---------------------------------------------------------------

namespace {
void showRenderers(Entity& e, bool on) {
    for (MeshRenderer* r : e.getComponents<MeshRenderer>()) r->setEnabled(on);
    for (Entity* c : e.children()) showRenderers(*c, on);
}
}  // namespace

Vector3 DrawDistance::positionOf(const Transform& t, KeptPosition& kept) {
    uint64_t stamp = 0;
    size_t n = 0;
    bool sameWay = true;
    for (const Entity* e = &t.entity(); e; e = e->parent(), ++n) {
        sameWay = sameWay && n < kept.way.size() && kept.way[n] == e->id();
        stamp += e->transform().changeCount();
    }
    if (sameWay && n == kept.way.size() && stamp == kept.stamp) return kept.position;
    kept.way.clear();
    for (const Entity* e = &t.entity(); e; e = e->parent()) kept.way.push_back(e->id());
    kept.stamp = stamp;
    kept.position = t.position();
    return kept.position;
}

void DrawDistance::onUpdate() {
    // A look every few frames is enough at these distances; the checks of
    // many parts are spread over the frames.
    static int phase = 0;
    if (applied_ && --wait_ > 0) return;
    wait_ = applied_ ? kEvery : 1 + (phase++ % kEvery);
    Camera* cam = Camera::main();
    if (!cam) return;
    // One kept camera position for every part: the way's first id tells
    // whose it is, so another main camera is worked out afresh.
    static KeptPosition camera;
    bool near = (positionOf(cam->transform(), camera) - positionOf(transform(), own_)).magnitude() <= distance;
    if (applied_ && near == drawn) return;
    applied_ = true;
    drawn = near;
    showRenderers(entity(), near);
}

}  // namespace ty
