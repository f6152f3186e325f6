// Soft shadows: a soft dark disc on the ground under each thing that stands
// on it (a truck, a tree, a board, a part), leaning a little away from the
// sun. Where they fall is worked out from the boxes of the opaque meshes near
// the camera (shadow_blobs.cpp): each lies on the surface under its thing, a
// ramp or raised ground too, and is drawn when the camera sees where it
// falls, wherever its thing is. Each is a quad of the soft-disc shape drawn
// blended over the ground, so shadows cost only the pixels they cover: a
// shadow map's lookups on every pixel cost a software rasteriser more than a
// frame allows.
#include "platform/render/gl_local.h"

namespace ty::render::detail {

void Renderer::Impl::drawShadows(const std::vector<OrientedBox>& boxes, Vector3 lightDir, const Dressing& look, const Camera& cam,
                                 const Frustum& frustum) {
    ShadowLook how;
    how.lightDir = lightDir;
    how.camera = cam.transform().position();
    how.distance = look.shadowDistance;
    how.strength = look.shadowStrength;
    const std::vector<ShadowBlob> blobs = placeShadows(boxes, how);
    if (blobs.empty()) return;

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Drawn on the ground's own depth: pulled a little towards the camera.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-2.0f, -4.0f);
    beginQuads(cam.viewProjection());
    hazeQuads(look, how.camera);
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    for (const ShadowBlob& b : blobs) {
        if (!frustum.sees(b.centre, b.radius)) continue;
        const Color shade{0, 0, 0, b.alpha};
        const Color col[4] = {shade, shade, shade, shade};
        pushQuad(b.corner, uvWhite, {1, 1}, col, Color::clear(), 0, 0, 1, kShapeSoft);
    }
    flushQuads();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace ty::render::detail
