// What a camera draws as quads in its blended pass (sprites, labels in the
// world, lines, particles) and the debug overlay over the frame.
#include "platform/render/gl_local.h"

namespace ty::render::detail {

// ---- in the world, through a camera ------------------------------------------------------

void Renderer::Impl::drawSprite(const SpriteRenderer& s) {
    // All four corners sample the middle of the atlas's 8x8 white block, 4 texels in from its
    // edges, so linear filtering never picks up a neighbouring image and the vertex colour comes
    // through unchanged.
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    Matrix4 m = worldMatrix(s.transform());
    Vector2 h{s.size.x * 0.5f, s.size.y * 0.5f};
    Vector3 c[4] = {m.transformPoint({-h.x, h.y, 0}), m.transformPoint({h.x, h.y, 0}), m.transformPoint({h.x, -h.y, 0}),
                    m.transformPoint({-h.x, -h.y, 0})};
    Color col[4] = {s.color, s.color, s.color, s.color};
    int shape = shapeCode(s.sprite);
    // A quarter of the shorter side, in the same unscaled units as h: a 2 by 1 sprite gets a
    // radius of 0.25 against half extents of 1 and 0.5.
    float radius = s.sprite == SpriteShape::RoundedSquare ? 0.25f * std::min(s.size.x, s.size.y) : 0;
    pushQuad(c, uvWhite, h, col, Color::clear(), radius, 0, 1, shape);
}

void Renderer::Impl::drawTextMesh(const Camera& cam, const TextMesh& t) {
    Matrix4 m;
    TextStyle st;
    // prepareTexts works out the same style for this camera, so text() normally finds the image
    // already in the atlas; the null below means there is nothing to draw.
    bool tagged = worldTextStyle(cam, t, m, st);
    const TextTexture* tex = text(t.text, st);
    if (!tex) return;
    // characterSize / 10 world units per pixel at fontSize.
    float unit = t.characterSize / 10.0f / st.scale * tex->pxScale;
    // Placed by the letters' block; the outline's margin lies around it.
    const float pad = static_cast<float>(tex->pad) * unit;
    float w = static_cast<float>(tex->width) * unit - 2 * pad, h = static_cast<float>(tex->height) * unit - 2 * pad;
    // The anchor is read as row times 3 plus column, from the top left. Anchor 4 gives column 1
    // and row 1, so left is -w/2 and top is h/2, each then moved outwards by the outline's margin.
    int a = static_cast<int>(t.anchor);
    float left = ((a % 3 == 0) ? 0 : (a % 3 == 1) ? -w / 2 : -w) - pad;
    float top = ((a / 3 == 0) ? 0 : (a / 3 == 1) ? h / 2 : h) + pad;
    w += 2 * pad;
    h += 2 * pad;
    Vector3 c[4] = {m.transformPoint({left, top, 0}), m.transformPoint({left + w, top, 0}),
                    m.transformPoint({left + w, top - h, 0}), m.transformPoint({left, top - h, 0})};
    // Tagged text already has the label's red, green and blue in its image as the base colour, so
    // only alpha is applied here; the full tint would multiply the colour in twice.
    Color tint = tagged ? Color{1, 1, 1, t.color.a} : t.color;
    Color col[4] = {tint, tint, tint, tint};
    const Vector2 uv[4] = {{tex->u0, tex->v0}, {tex->u1, tex->v0}, {tex->u1, tex->v1}, {tex->u0, tex->v1}};
    Color ring = tagged ? Color::clear() : outlineColorFor(t.color);
    pushQuad(c, uv, {w / 2, h / 2}, col, ring, 0, 0, 1, kShapeNone);
}

// A ribbon along the points, turned to face the camera.
void Renderer::Impl::drawLine(const Camera& cam, const LineRenderer& l) {
    const Vector3 camPos = cam.transform().position();
    const Quaternion camRot = cam.transform().rotation();
    const Vector3 camForward = camRot * Vector3::forward();
    const Vector3 camUp = camRot * Vector3::up();
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    std::vector<Vector3> pts = l.worldPositions();
    size_t n = pts.size();
    if (l.loop && n > 2) pts.push_back(pts.front());
    size_t count = pts.size();
    std::vector<float> along(count, 0);
    // Width and colour follow the distance covered, not the point's index: points at 0, 1 and 4
    // along the line get t = 0, 0.25 and 1.
    for (size_t i = 1; i < count; ++i) along[i] = along[i - 1] + (pts[i] - pts[i - 1]).magnitude();
    float total = along.back() > 0 ? along.back() : 1;
    std::vector<Vector3> side(count);
    for (size_t i = 0; i < count; ++i) {
        // In a closed loop the last point repeats the first, so the neighbour before the start is
        // count - 2 and the one after the end is 1. Both copies then get the same tangent and the
        // seam lines up.
        Vector3 prev = i > 0 ? pts[i - 1] : (l.loop && n > 2 ? pts[count - 2] : pts[i]);
        Vector3 next = i + 1 < count ? pts[i + 1] : (l.loop && n > 2 ? pts[1] : pts[i]);
        Vector3 tangent = (next - prev).normalized();
        // Orthographic view rays are parallel, so one direction serves the whole line.
        Vector3 toCam = cam.orthographic ? -camForward : (camPos - pts[i]).normalized();
        Vector3 s = cross(tangent, toCam).normalized();
        // The cross product vanishes where the line runs straight at the camera or the neighbours
        // coincide; the camera's up still gives the ribbon a width there.
        if (s.isZero()) s = camUp;
        float t = along[i] / total;
        side[i] = s * (mathf::lerp(l.startWidth, l.endWidth, t) * 0.5f);
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        Color c0 = mul(lerp(l.startColor, l.endColor, along[i] / total), l.material.color);
        Color c1 = mul(lerp(l.startColor, l.endColor, along[i + 1] / total), l.material.color);
        // Adjoining segments use the same side offset at their common point, which leaves no gap
        // at a bend.
        Vector3 c[4] = {pts[i] + side[i], pts[i + 1] + side[i + 1], pts[i + 1] - side[i + 1], pts[i] - side[i]};
        Color col[4] = {c0, c1, c1, c0};
        pushQuad(c, uvWhite, {1, 1}, col, Color::clear(), 0, 0, 1, kShapeNone);
    }
}

// Each particle a square facing the camera, its shape drawn by the shader.
void Renderer::Impl::drawParticles(const ParticleSystem& ps, Vector3 camRight, Vector3 camUp) {
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    bool local = ps.simulationSpace == SimulationSpace::Local;
    Matrix4 m = local ? worldMatrix(ps.transform()) : Matrix4::identity();
    int shape = ps.sprite == SpriteShape::Circle ? kShapeSoft : shapeCode(ps.sprite);
    for (const Particle& p : ps.particles()) {
        float t = p.lifetime > 0 ? std::min(1.0f, p.age / p.lifetime) : 1;
        // endSize is a factor on the particle's own size: size 0.4 with endSize 0.5 at half its
        // life gives 0.4 * 0.75 * 0.5 = 0.15, half the square's side.
        float size = p.size * mathf::lerp(1, ps.endSize, t) * 0.5f;
        Color c = mul(p.color, lerp(Color::white(), ps.endColor, t));
        Vector3 pos = local ? m.transformPoint(p.position) : p.position;
        // The offsets are in world units, so even in local space the transform moves a particle
        // without scaling its square.
        Vector3 r = camRight * size, u = camUp * size;
        Vector3 corner[4] = {pos - r + u, pos + r + u, pos + r - u, pos - r - u};
        Color col[4] = {c, c, c, c};
        pushQuad(corner, uvWhite, {size, size}, col, Color::clear(), 0, 0, 1, shape);
    }
}

// ---- the debug overlay ---------------------------------------------------------------------

void Renderer::Impl::drawOverlay(const std::vector<std::string>& lines, float scale) {
    if (lines.empty()) return;
    std::vector<DrawCommand> list;
    // Rounded to whole pixels: a scale of 1.25 gives a size of 23, a pad of 13 and a line height
    // of 30.
    float size = std::round(18 * scale), pad = std::round(10 * scale), lineH = std::round(24 * scale);
    DrawCommand panel;
    panel.kind = DrawCommand::Kind::Rect;
    panel.rect = {pad, pad, 470 * scale, pad * 2 + lineH * static_cast<float>(lines.size())};
    panel.color = {0, 0, 0, 0.6f};
    panel.cornerRadius = 8 * scale;
    list.push_back(panel);
    for (size_t i = 0; i < lines.size(); ++i) {
        DrawCommand t;
        t.kind = DrawCommand::Kind::Text;
        t.text = lines[i];
        t.fontSize = size;
        t.align = TextAlign::Left;
        t.color = {1, 1, 0.85f, 1};
        // At scale 1 the text spans x from 20 to 470 inside a panel from 10 to 480, which leaves a
        // margin of 10 on both sides.
        t.rect = {pad * 2, pad * 1.5f + lineH * static_cast<float>(i), 450 * scale, lineH};
        list.push_back(t);
    }
    drawList(list, targetW, targetH);
}

}  // namespace ty::render::detail
