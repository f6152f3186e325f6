#pragma once
// Meshes and the components that draw them. A MeshFilter holds the shape
// (a built-in primitive by name, a toy shape from shapes.h with its sizes, or
// a mesh built in code); the MeshRenderer
// on the same entity draws it with its material.
//
//   entity Crate { MeshFilter { primitive: box }  MeshRenderer { material: asset("Orange") } }
//
//   auto mesh = std::make_shared<Mesh>();
//   mesh->setVertices({a, b, c, d});
//   mesh->setUv({{a.x, a.z}, ...});
//   mesh->setTriangles({0, 2, 1, 2, 3, 1});
//   mesh->recalculateNormals();
//   entity->addComponent<MeshFilter>()->mesh = mesh;
//
// Front faces are the ones whose corners run clockwise as the camera sees
// them; recalculateNormals() points normals out of the front. Back faces are
// not drawn unless the material is double-sided.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/shapes.h"

namespace ty {

// Built-in shapes, with the sizes a scene author expects: box 1 x 1 x 1;
// sphere 1 across; cylinder and capsule 1 across and 2 high; plane 10 x 10
// lying in x-z facing up; quad 1 x 1 in x-y facing -z (towards a camera that
// looks along +z).
enum class Primitive { None, Box, Sphere, Cylinder, Capsule, Plane, Quad };

class Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    void setVertices(std::vector<Vector3> v);
    void setUv(std::vector<Vector2> uv);
    // Three vertex indices per triangle.
    void setTriangles(std::vector<int> t);
    void setNormals(std::vector<Vector3> n);
    // Smooth normals: each vertex gets the area-weighted mean of the normals
    // of the triangles that use it.
    void recalculateNormals();
    void clear();

    // Axis-aligned bounds of the vertices, in the mesh's own space.
    Vector3 boundsCenter() const;
    Vector3 boundsExtents() const;
    // True when every triangle index names a vertex.
    bool valid() const;

    // Built-in shapes: shared(p) is one mesh for everyone (do not edit it);
    // make(p) is a fresh copy to change.
    static std::shared_ptr<const Mesh> shared(Primitive p);
    static std::shared_ptr<Mesh> make(Primitive p);
    // Fewer faces for round shapes seen small (the renderer's choice); the
    // same as shared(p) for flat ones.
    static std::shared_ptr<const Mesh> sharedLight(Primitive p);

    // For the renderer: a change counter and its slot for the uploaded copy.
    uint64_t version() const { return version_; }
    uint64_t uid() const { return uid_; }
    mutable std::shared_ptr<void> gpu;
    mutable uint64_t gpuVersion = 0;

private:
    void changed();
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    std::vector<Vector3> normals_;
    uint64_t version_ = 1;
    uint64_t uid_;
    mutable bool boundsDirty_ = true;
    mutable Vector3 min_, max_;
};

class MeshFilter : public Component {
public:
    // A built-in shape; setting one from data drops a mesh built in code.
    Primitive primitive = Primitive::None;
    // A mesh built in code; when set it wins over the primitive.
    std::shared_ptr<Mesh> mesh;
    // A toy shape (platform/render/shapes.h) asked for by data; setShape()
    // puts its shared mesh in `mesh` and drops the primitive.
    ShapeDesc shape;

    void setShape(const ShapeDesc& desc);

    // What is drawn: the code-built mesh, else the primitive's, else null.
    const Mesh* sharedMesh() const;
    // The mesh to change in code: made (a copy of the primitive or of the
    // shared shape, or empty) on first use.
    Mesh& editableMesh();
};

class MeshRenderer : public Component {
public:
    Material material;

    void onEnable() override;
    void onDisable() override;
    // The filter on the same entity (looked up once, then kept by handle).
    const MeshFilter* filter() const;

    // Every enabled renderer on an active entity, for the renderer.
    static const std::vector<MeshRenderer*>& live();

private:
    mutable Handle<MeshFilter> filter_;
    size_t liveIndex_ = static_cast<size_t>(-1);
    friend struct LiveAccess;
};

// The world matrix of a transform: the product of its and its parents'
// position, rotation and scale.
Matrix4 worldMatrix(const Transform& t);

}  // namespace ty
