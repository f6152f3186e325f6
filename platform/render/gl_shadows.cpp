// Soft shadows: a soft dark disc on the ground under each thing that stands
// on it (a truck, a tree, a board, a part), leaning a little away from the
// sun. They are worked out from the camera's opaque meshes alone: the flat
// slabs among them (the ground, roads, painted lines) are what shadows fall
// on, everything else casts. The parts of one thing (a truck's body, cab and
// wheels; a tree's trunk and crown) overlap and make one shadow. Each is a
// quad of the soft-disc shape drawn blended over the ground, so shadows cost
// only the pixels they cover: a shadow map's lookups on every pixel cost a
// software rasteriser more than a frame allows.
#include "platform/render/gl_local.h"

namespace ty::render::detail {

namespace {

struct Blob {
    float x0, z0, x1, z1;  // the footprint, world x and z
    float bottom, top;
};

// A box that is a slab: five times as wide as it is tall, and not tall (the
// ground, a road, a thick platform of the obstacle course).
bool isSlab(const Box& b) {
    const float h = b.hi.y - b.lo.y;
    return h < 3 && h < 0.2f * std::max(b.hi.x - b.lo.x, b.hi.z - b.lo.z);
}

// Blobs whose footprints overlap and that touch in height are one thing.
bool sameThing(const Blob& a, const Blob& b) {
    const bool across = a.x0 < b.x1 && b.x0 < a.x1 && a.z0 < b.z1 && b.z0 < a.z1;
    const bool height = a.bottom <= b.top + 0.5f && b.bottom <= a.top + 0.5f;
    return across && height;
}

}  // namespace

void Renderer::Impl::drawShadows(const std::vector<Box>& boxes, Vector3 lightDir, const Dressing& look, const Camera& cam) {
    const Vector3 camPos = cam.transform().position();
    std::vector<Box> slabs;
    std::vector<Blob> blobs;
    for (const Box& b : boxes) {
        if (isSlab(b)) {
            slabs.push_back(b);
            continue;
        }
        const Vector3 mid = (b.lo + b.hi) * 0.5f;
        // Too far to see, or too big to be a thing on the ground (a wall of
        // the world, a hill).
        if ((mid - camPos).magnitude() > look.shadowDistance + 10) continue;
        if (b.hi.x - b.lo.x > 24 || b.hi.z - b.lo.z > 24) continue;
        Blob blob{b.lo.x, b.lo.z, b.hi.x, b.hi.z, b.lo.y, b.hi.y};
        // Merged into a thing it overlaps, which may then reach others.
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < blobs.size(); ++i)
                if (sameThing(blobs[i], blob)) {
                    const Blob& o = blobs[i];
                    blob = {std::min(o.x0, blob.x0), std::min(o.z0, blob.z0), std::max(o.x1, blob.x1),
                            std::max(o.z1, blob.z1), std::min(o.bottom, blob.bottom), std::max(o.top, blob.top)};
                    blobs[i] = blobs.back();
                    blobs.pop_back();
                    merged = true;
                    break;
                }
        }
        blobs.push_back(blob);
    }
    if (blobs.empty()) return;

    // The sun's lean: how far a shadow moves across the ground per metre of
    // height (kept short: a blob stays under its thing).
    Vector3 lean = Vector3::zero();
    if (lightDir.y < -0.1f) lean = Vector3{lightDir.x, 0, lightDir.z} / -lightDir.y;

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
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    const float fadeLength = std::max(1.0f, look.shadowDistance * 0.25f);
    for (const Blob& b : blobs) {
        const float cx = (b.x0 + b.x1) * 0.5f, cz = (b.z0 + b.z1) * 0.5f;
        // The ground under it: the highest slab there not above its foot.
        float ground = b.bottom;
        bool onSlab = false;
        for (const Box& s : slabs)
            if (cx >= s.lo.x && cx <= s.hi.x && cz >= s.lo.z && cz <= s.hi.z && s.hi.y <= b.bottom + 0.3f &&
                (!onSlab || s.hi.y > ground)) {
                ground = s.hi.y;
                onSlab = true;
            }
        const float lift = std::max(0.0f, b.bottom - ground);
        const float height = b.top - ground;
        // Fainter for things high above the ground, and towards the reach's end.
        const float dist = (Vector3{cx, ground, cz} - camPos).magnitude();
        float alpha = look.shadowStrength * std::clamp(1 - lift / 6, 0.0f, 1.0f) *
                      std::clamp((look.shadowDistance - dist) / fadeLength, 0.0f, 1.0f);
        if (alpha <= 0.01f) continue;
        const float shift = std::min(height * 0.25f, 1.5f);
        const float x = cx + lean.x * shift, z = cz + lean.z * shift;
        const float rx = (b.x1 - b.x0) * 0.5f * 1.3f + 0.25f, rz = (b.z1 - b.z0) * 0.5f * 1.3f + 0.25f;
        const float y = ground + 0.02f;
        const Vector3 c[4] = {{x - rx, y, z + rz}, {x + rx, y, z + rz}, {x + rx, y, z - rz}, {x - rx, y, z - rz}};
        const Color shade{0, 0, 0, alpha};
        const Color col[4] = {shade, shade, shade, shade};
        pushQuad(c, uvWhite, {1, 1}, col, Color::clear(), 0, 0, 1, kShapeSoft);
    }
    flushQuads();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace ty::render::detail
