#pragma once
// Where the soft shadows of a dressed scene fall (internal to platform/render;
// no GL, so that it is tested headless). The renderer gives the boxes of the
// opaque meshes near the camera, in view or not; gl_shadows.cpp draws the
// blobs this returns that the camera sees.
//
// Boxes that are slabs in their own frame (thin along the axis nearest to
// up: the ground, roads, painted lines, platforms, and a ramp, which is a
// tilted slab) only receive. The rest cast: the parts of one thing (a
// truck's body, cab and wheels; a tree's trunk and crown) overlap and merge
// into one blob, but a thing standing on one whose top holds its whole
// shadow (a truck on a raised road) stays a thing of its own. Each blob's shadow lies on the
// first surface a ray straight down from it meets (a slab, or another thing
// it stands on), in the plane of that surface, so it follows a ramp.
#include <vector>

#include "platform/core/camera.h"

namespace ty::render::detail {

// A mesh's bounds in the world: its centre, unit axes and half sizes along them.
struct OrientedBox {
    Vector3 centre;
    Vector3 axis[3];
    float half[3];
};
// The bounds (centre, extents) of a mesh moved, turned and scaled by `model`.
OrientedBox orientedBox(const Matrix4& model, Vector3 boundsCentre, Vector3 boundsExtents);

struct ShadowLook {
    Vector3 lightDir = {0, -1, 0};  // the way the light travels
    Vector3 camera = Vector3::zero();
    float distance = 45;  // metres from the camera that shadows reach, fading out towards it
    float strength = 0.6f;
};

// One shadow: a quad of the soft-disc shape on its surface.
struct ShadowBlob {
    Vector3 corner[4];  // counter-clockwise seen from above, on the surface
    Vector3 centre;     // for culling: with `radius`, a sphere round the quad
    float radius = 0;
    float alpha = 0;    // how dark at its middle
};

// The shadows of the boxes, wherever they fall (the caller culls them by
// their spheres). Boxes too far to matter are left out here.
std::vector<ShadowBlob> placeShadows(const std::vector<OrientedBox>& boxes, const ShadowLook& look);

// A ray from `from` along `dir` (unit) into the box: the distance to where
// it enters and the outward normal of the face it enters by. False when it
// misses or starts inside.
bool rayEntersBox(const OrientedBox& box, Vector3 from, Vector3 dir, float& distance, Vector3& normal);

}  // namespace ty::render::detail
