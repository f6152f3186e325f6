/*
 * Holds triangle meshes, generates the built-in shapes and links meshes to the entities that show
 * them. Each change to a mesh's arrays raises its version and marks its bounds stale; the bounds
 * are worked out again when next asked for. Built-in shapes come from a builder that fixes the
 * winding of each triangle, and are cached and shared as const. A filter picks its own mesh before
 * its primitive, and takes a private copy before a shared one is edited. Enabled renderers keep
 * themselves in one static list.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/render/live_list.h"

namespace ty {

namespace {
// Atomic, so meshes made on different threads still get different ids. Counting starts at 1, which
// leaves 0 free to mean no mesh.
std::atomic<uint64_t> nextMeshUid{1};
}

Mesh::Mesh() : uid_(nextMeshUid++) {}
// The copy takes the arrays but a new uid, so anything keyed by uid does not mistake it for the
// original. Version and cached bounds start from their defaults.
Mesh::Mesh(const Mesh& o)
    : vertices_(o.vertices_), uv_(o.uv_), triangles_(o.triangles_), normals_(o.normals_), uid_(nextMeshUid++) {}
// Unlike a copy, the target keeps its uid: it is the same mesh with new content, which the raised
// version shows. Assigning a mesh to itself changes nothing.
Mesh& Mesh::operator=(const Mesh& o) {
    if (this != &o) {
        vertices_ = o.vertices_;
        uv_ = o.uv_;
        triangles_ = o.triangles_;
        normals_ = o.normals_;
        changed();
    }
    return *this;
}

// Every method that alters the arrays must end here; otherwise the bounds stay stale and the
// version hides the change.
void Mesh::changed() {
    ++version_;
    boundsDirty_ = true;
}
void Mesh::setVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    changed();
}
void Mesh::setUv(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    changed();
}
void Mesh::setTriangles(std::vector<int> t) {
    triangles_ = std::move(t);
    changed();
}
void Mesh::setNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    changed();
}
void Mesh::clear() {
    vertices_.clear();
    uv_.clear();
    triangles_.clear();
    normals_.clear();
    changed();
}

void Mesh::recalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3::zero());
    // Triangles with an index out of range are skipped, and one or two leftover indices at the end
    // are ignored.
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        int count = static_cast<int>(vertices_.size());
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        // Not normalised: larger triangles weigh more.
        Vector3 face = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (Vector3& v : n) {
        float len = v.magnitude();
        // A vertex that no triangle uses, or whose faces cancel out, gets a zero normal instead of
        // a division by zero.
        v = len > 1e-12f ? v / len : Vector3::zero();
    }
    normals_ = std::move(n);
    changed();
}

// Checks the triangle indices only, not whether normals and UVs match the vertices in number. An
// empty mesh is valid.
bool Mesh::valid() const {
    if (triangles_.size() % 3 != 0) return false;
    for (int i : triangles_)
        if (i < 0 || i >= static_cast<int>(vertices_.size())) return false;
    return true;
}

Vector3 Mesh::boundsCenter() const {
    // Called for its side effect of refreshing min_ and max_; the extents it returns are dropped.
    if (boundsDirty_) boundsExtents();
    return (min_ + max_) * 0.5f;
}
// Gives half the size along each axis: a box from -0.5 to 0.5 has extents of 0.5. Although const,
// it writes the cached bounds on the first call after a change.
Vector3 Mesh::boundsExtents() const {
    if (boundsDirty_) {
        boundsDirty_ = false;
        if (vertices_.empty()) {
            min_ = max_ = Vector3::zero();
        } else {
            min_ = max_ = vertices_.front();
            for (const Vector3& v : vertices_)
                for (int k = 0; k < 3; ++k) {
                    min_[k] = std::min(min_[k], v[k]);
                    max_[k] = std::max(max_[k], v[k]);
                }
        }
    }
    return (max_ - min_) * 0.5f;
}

// ---- built-in shapes --------------------------------------------------------------

namespace {

class Builder {
public:
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    // The three arrays grow together, so the returned index fits all of them. Triangles must refer
    // only to vertices already added.
    int vertex(Vector3 p, Vector3 normal, Vector2 u) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(u);
        return static_cast<int>(v.size()) - 1;
    }
    // A triangle whose front faces `outward`: the corners are swapped when
    // they run the other way. Degenerate ones are left out.
    void triangle(int a, int b, int c, Vector3 outward) {
        Vector3 face = cross(v[b] - v[a], v[c] - v[a]);
        if (face.sqrMagnitude() < 1e-14f) return;
        // Swapping two corners turns the cross product round. The front is the side cross(b - a, c
        // - a) points to, the same rule recalculateNormals uses.
        if (dot(face, outward) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    // A flat square face of size w x h around `center`, facing `normal`.
    void face(Vector3 center, Vector3 normal, Vector3 up, float w, float h) {
        // `up` must not be parallel to `normal`, or the cross product has no direction. For a
        // normal of (0, 0, -1) and up (0, 1, 0), right is +x, so the texture reads the right way
        // round from the front.
        Vector3 viewDir = -normal;
        Vector3 right = cross(up, viewDir).normalized() * (w * 0.5f);
        Vector3 u = up.normalized() * (h * 0.5f);
        int tl = vertex(center - right + u, normal, {0, 1});
        int tr = vertex(center + right + u, normal, {1, 1});
        int br = vertex(center + right - u, normal, {1, 0});
        int bl = vertex(center - right - u, normal, {0, 0});
        triangle(tl, tr, br, normal);
        triangle(tl, br, bl, normal);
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


// Rings of latitude from the top pole to the bottom one; `lift` moves the
// upper half up and the lower half down (a capsule).
void roundBody(Builder& b, int rings, int kSegments, float radius, float lift) {
    std::vector<std::vector<int>> grid;
    std::vector<Vector3> centres;
    for (int i = 0; i <= rings; ++i) {
        // Runs from 0 at the top pole to pi at the bottom one. The ring count must be even for a
        // ring to fall on the equator.
        float theta = mathf::kPi * static_cast<float>(i) / static_cast<float>(rings);
        float y = std::cos(theta);
        float s = std::sin(theta);
        // A capsule repeats the equator: once for each half.
        int copies = (lift > 0 && i * 2 == rings) ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            // With 16 rings and a lift of 0.5, rings 0 to 7 and the first copy of ring 8 move up,
            // the second copy and the rest down. The gap between the copies becomes the capsule's
            // straight wall, and the whole spans y from -1 to 1.
            float shift = lift > 0 ? (i * 2 < rings || (i * 2 == rings && c == 0) ? lift : -lift) : 0;
            std::vector<int> row;
            // The last point repeats the first in place but has u = 1 instead of 0; sharing it
            // would squeeze the whole texture back into the last segment.
            for (int j = 0; j <= kSegments; ++j) {
                float phi = 2 * mathf::kPi * static_cast<float>(j) / kSegments;
                Vector3 dir{s * std::cos(phi), y, s * std::sin(phi)};
                Vector3 p = dir * radius + Vector3{0, shift, 0};
                row.push_back(b.vertex(p, dir, {static_cast<float>(j) / kSegments, 1 - static_cast<float>(i) / rings}));
            }
            grid.push_back(row);
            centres.push_back({0, shift, 0});
        }
    }
    for (size_t i = 0; i + 1 < grid.size(); ++i)
        for (int j = 0; j < kSegments; ++j) {
            int a = grid[i][j], c = grid[i][j + 1], d = grid[i + 1][j + 1], e = grid[i + 1][j];
            // The outward direction runs from the axis, halfway between the two ring centres, to
            // the middle of the quad. For the capsule's wall the centres average to 0, so it
            // points straight sideways.
            Vector3 mid = (b.v[a] + b.v[c] + b.v[d] + b.v[e]) * 0.25f;
            Vector3 axis = (centres[i] + centres[i + 1]) * 0.5f;
            Vector3 out = mid - axis;
            // At a pole one edge of the quad shrinks to a point, and triangle() drops the empty
            // half.
            b.triangle(a, c, d, out);
            b.triangle(a, d, e, out);
        }
}

// `detail` 1 is the full shape, 0 the light one the renderer uses far away.
std::shared_ptr<Mesh> build(Primitive p, int detail) {
    // A full sphere has 17 rows of 25 vertices, 425 in all; the light one has 9 rows of 15, or
    // 135.
    const int kSegments = detail ? 24 : 14;
    const int rings = detail ? 16 : 8;
    Builder b;
    switch (p) {
        case Primitive::None: break;
        case Primitive::Box: {
            const Vector3 up = Vector3::up();
            b.face({0.5f, 0, 0}, Vector3::right(), up, 1, 1);
            b.face({-0.5f, 0, 0}, Vector3::left(), up, 1, 1);
            b.face({0, 0, 0.5f}, Vector3::forward(), up, 1, 1);
            b.face({0, 0, -0.5f}, Vector3::back(), up, 1, 1);
            // The top and bottom faces take forward and back as their up direction, since the
            // world's up is parallel to their normals.
            b.face({0, 0.5f, 0}, Vector3::up(), Vector3::forward(), 1, 1);
            b.face({0, -0.5f, 0}, Vector3::down(), Vector3::back(), 1, 1);
            break;
        }
        case Primitive::Quad: b.face({0, 0, 0}, Vector3::back(), Vector3::up(), 1, 1); break;
        case Primitive::Plane: b.face({0, 0, 0}, Vector3::up(), Vector3::forward(), 10, 10); break;
        case Primitive::Sphere: roundBody(b, rings, kSegments, 0.5f, 0); break;
        case Primitive::Capsule: roundBody(b, rings, kSegments, 0.5f, 0.5f); break;
        case Primitive::Cylinder: {
            std::vector<int> top, bottom;
            for (int j = 0; j <= kSegments; ++j) {
                float phi = 2 * mathf::kPi * static_cast<float>(j) / kSegments;
                Vector3 dir{std::cos(phi), 0, std::sin(phi)};
                float u = static_cast<float>(j) / kSegments;
                top.push_back(b.vertex(dir * 0.5f + Vector3{0, 1, 0}, dir, {u, 1}));
                bottom.push_back(b.vertex(dir * 0.5f + Vector3{0, -1, 0}, dir, {u, 0}));
            }
            for (int j = 0; j < kSegments; ++j) {
                // The sum of two neighbouring side normals points out through the middle of the
                // segment; only its direction matters.
                Vector3 out = b.n[top[j]] + b.n[top[j + 1]];
                b.triangle(top[j], top[j + 1], bottom[j + 1], out);
                b.triangle(top[j], bottom[j + 1], bottom[j], out);
            }
            // The caps have vertices of their own with vertical normals, so the rim shades as a
            // sharp edge.
            for (int side = 0; side < 2; ++side) {
                float y = side == 0 ? 1.0f : -1.0f;
                Vector3 normal{0, y, 0};
                int centre = b.vertex({0, y, 0}, normal, {0.5f, 0.5f});
                std::vector<int> rim;
                for (int j = 0; j <= kSegments; ++j) {
                    float phi = 2 * mathf::kPi * static_cast<float>(j) / kSegments;
                    rim.push_back(b.vertex({0.5f * std::cos(phi), y, 0.5f * std::sin(phi)}, normal,
                                           {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)}));
                }
                for (int j = 0; j < kSegments; ++j) b.triangle(centre, rim[j], rim[j + 1], normal);
            }
            break;
        }
    }
    return b.finish();
}

}  // namespace

// Built on first request and kept until exit. The cache holds values 0 to 6; a new primitive
// beyond that returns null until the size is raised here and in sharedLight. Filling a slot takes
// no lock.
std::shared_ptr<const Mesh> Mesh::shared(Primitive p) {
    static std::shared_ptr<const Mesh> cache[7];
    auto i = static_cast<size_t>(p);
    if (i >= 7 || p == Primitive::None) return nullptr;
    if (!cache[i]) cache[i] = build(p, 1);
    return cache[i];
}

std::shared_ptr<const Mesh> Mesh::sharedLight(Primitive p) {
    if (p != Primitive::Sphere && p != Primitive::Capsule && p != Primitive::Cylinder) return shared(p);
    static std::shared_ptr<const Mesh> cache[7];
    auto i = static_cast<size_t>(p);
    if (!cache[i]) cache[i] = build(p, 0);
    return cache[i];
}

// The copy may be changed freely without touching the cached shape. None gives an empty mesh,
// never null.
std::shared_ptr<Mesh> Mesh::make(Primitive p) {
    auto s = shared(p);
    return s ? std::make_shared<Mesh>(*s) : std::make_shared<Mesh>();
}

// ---- components -------------------------------------------------------------------

const Mesh* MeshFilter::sharedMesh() const {
    // A mesh of its own wins over the primitive. With neither, the result is null.
    if (mesh) return mesh.get();
    return Mesh::shared(primitive).get();
}

Mesh& MeshFilter::editableMesh() {
    if (!mesh) mesh = Mesh::make(primitive);
    // A shape's mesh is shared by every filter that names the same shape.
    if (shape.kind != ShapeKind::None) {
        // Clearing the shape marks the copy as private, so the next call edits it in place instead
        // of copying again.
        mesh = std::make_shared<Mesh>(*mesh);
        shape = {};
    }
    return *mesh;
}

void MeshFilter::setShape(const ShapeDesc& desc) {
    shape = desc;
    // The shape must stay recorded next to the mesh: it is how editableMesh knows that this mesh
    // is shared.
    primitive = Primitive::None;
    mesh = shapes::shared(desc);
}

namespace {
std::vector<MeshRenderer*>& meshRenderers() {
    static std::vector<MeshRenderer*> list;
    return list;
}
}  // namespace

void MeshRenderer::onEnable() { LiveAccess::join(meshRenderers(), this); }
// Leaving moves the last renderer into the gap, so the list's order is not stable, and disabling
// renderers while walking live() can skip some.
void MeshRenderer::onDisable() { LiveAccess::leave(meshRenderers(), this); }
const std::vector<MeshRenderer*>& MeshRenderer::live() { return meshRenderers(); }

const MeshFilter* MeshRenderer::filter() const {
    // The remembered filter is used only while it exists, is not marked for destruction and sits
    // on this entity; otherwise it is looked up again. The result can be null.
    if (MeshFilter* f = filter_.get(); f && !f->destroyMarked() && &f->entity() == &entity()) return f;
    MeshFilter* f = entity().getComponent<MeshFilter>();
    filter_ = Handle<MeshFilter>(f);
    return f;
}

Matrix4 worldMatrix(const Transform& t) {
    Matrix4 m = Matrix4::trs(t.localPosition(), t.localRotation(), t.localScale());
    // Each parent multiplies from the left, so the root's transform applies last. A child at x = 1
    // under a parent at x = 3 with scale 2 ends up at 3 + 2 * 1 = 5.
    for (const Transform* p = t.parent(); p; p = p->parent())
        m = Matrix4::trs(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

}  // namespace ty
