// Quad batches (the shapes' shader, one program per shape and fill) and
// the screen-space 2D list drawn with them.
#include "platform/core/log.h"
#include "platform/render/gl_local.h"

namespace ty::render::detail {

// ---- the quad shader -----------------------------------------------------------------

const char* const kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aHalf;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aOutline;
layout(location = 6) in vec4 aParams;
uniform mat4 uMatrix;
// The scene's haze, as the meshes have it (gl_meshes.cpp), worked out at the
// corners: a sprite, label or particle is small beside the distance it fades
// over. uHaze is where it starts and 1 / its depth; (0, 0) for none.
uniform vec3 uCameraPos;
uniform vec2 uHaze;
out float vHaze;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec2 vHalf;
flat out vec4 vOutline;
flat out vec4 vParams;
void main() {
    gl_Position = uMatrix * vec4(aPos, 1.0);
    float f = clamp((length(aPos - uCameraPos) - uHaze.x) * uHaze.y, 0.0, 1.0);
    vHaze = f * f * (3.0 - 2.0 * f);
    vUv = aUv;
    vLocal = aLocal;
    vHalf = aHalf;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
}
)";

// Shapes as signed distances in the quad's own units (pixels for the 2D
// list, world units in the scene), anti-aliased over one screen pixel.
// vParams: corner radius, outline width, fill amount, mode (shape + 8 x fill).
// Each shape and fill is a program of its own (SHAPE and FILL are defined
// before the source): a software rasteriser runs every branch of a shader
// for every pixel, so one shader for all shapes cost each pixel all of them.
// Quads without a shape (text, plain images) share the rounded rectangle's
// program: most screens are those two, and every program a frame uses first
// costs the software rasteriser a few milliseconds to set up.
const char* const kQuadFragment = R"(
in float vHaze;
uniform vec3 uHazeColor;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
flat in vec2 vHalf;
flat in vec4 vOutline;
flat in vec4 vParams;
uniform sampler2D uTex;
out vec4 fragColor;

float roundRect(vec2 p, vec2 h, float r) {
    r = min(r, min(h.x, h.y));
    vec2 q = abs(p) - h + vec2(r);
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}
float segmentSide(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    vec2 ap = p - a;
    float t = clamp(dot(ap, ab) / dot(ab, ab), 0.0, 1.0);
    float d = length(ap - ab * t);
    float side = ab.x * ap.y - ab.y * ap.x;
    return side < 0.0 ? -d : d;
}
float star(vec2 p, float outer, float inner) {
    float sector = 6.2831853 / 5.0;
    float a = atan(p.x, p.y);
    a = mod(a + sector * 0.5, sector) - sector * 0.5;
    a = abs(a);
    vec2 q = length(p) * vec2(sin(a), cos(a));
    vec2 tip = vec2(0.0, outer);
    vec2 notch = inner * vec2(sin(sector * 0.5), cos(sector * 0.5));
    return segmentSide(q, tip, notch);
}
float triangleUp(vec2 p, vec2 h) {
    vec2 top = vec2(0.0, h.y);
    vec2 n1 = normalize(vec2(2.0 * h.y, h.x));
    vec2 n2 = normalize(vec2(-2.0 * h.y, h.x));
    return max(-p.y - h.y, max(dot(p - top, n1), dot(p - top, n2)));
}
float heart(vec2 p, float s) {
    float left = length(p - vec2(-0.45 * s, 0.3 * s)) - 0.52 * s;
    float right = length(p - vec2(0.45 * s, 0.3 * s)) - 0.52 * s;
    vec2 q = vec2(p.x, -(p.y - 0.05 * s));
    float tip = triangleUp(q, vec2(0.93 * s, 0.9 * s));
    return min(min(left, right), tip);
}

void main() {
    vec2 p = vLocal;
    vec2 h = vHalf;
    vec4 texel = texture(uTex, vUv);
    vec4 c = texel * vec4(vColor.rgb * vColor.a, vColor.a);
#if SHAPE == 1
    float d = roundRect(p, h, vParams.x);
#elif SHAPE == 2 || SHAPE == 5
    float d = length(p) - min(h.x, h.y);
#elif SHAPE == 3
    float d = star(p, min(h.x, h.y), 0.5 * min(h.x, h.y));
#elif SHAPE == 4
    float d = triangleUp(p, h);
#else
    float d = heart(p, min(h.x, h.y));
#endif
    float aa = max(fwidth(d), 1.0e-5);
    float cover = clamp(0.5 - d / aa, 0.0, 1.0);
#if SHAPE == 1
    // No shape: text and plain quads. A text image's ring is black under
    // white letters (its alpha beyond its white), drawn in vOutline.
    if (mod(vParams.w, 8.0) < 0.5) {
        cover = 1.0;
        c.rgb += vOutline.rgb * vOutline.a * max(texel.a - texel.g, 0.0) * vColor.a;
    }
#endif
#if SHAPE == 5
    cover *= clamp(1.0 - length(p) / max(min(h.x, h.y), 1.0e-5), 0.0, 1.0) * 1.8;
#endif
    if (vParams.y > 0.0) {
        float inner = clamp(0.5 - (d + vParams.y) / aa, 0.0, 1.0);
        c = mix(vec4(vOutline.rgb * vOutline.a, vOutline.a), c, inner);
    }
    float amount = vParams.z;
#if FILL == 1
    float edge = -h.x + 2.0 * h.x * amount;
    cover *= clamp(0.5 - (p.x - edge) / max(fwidth(p.x), 1.0e-5), 0.0, 1.0);
#elif FILL == 2
    float edge = -h.y + 2.0 * h.y * amount;
    cover *= clamp(0.5 - (p.y - edge) / max(fwidth(p.y), 1.0e-5), 0.0, 1.0);
#elif FILL == 3
    // Clockwise from the bottom.
    float a = atan(-p.x, -p.y);
    if (a < 0.0) a += 6.2831853;
    if (a / 6.2831853 > amount) cover = 0.0;
#endif
    // Only haze at the far end (premultiplied, as everything blends here).
    c.rgb = mix(c.rgb, uHazeColor * c.a, vHaze);
    fragColor = c * min(cover, 1.0);
}
)";

// Gives the shape half of a quad mode. Square gives kShapeNone, which drawCommand() turns into
// kShapeRect before it draws.
int shapeCode(SpriteShape s) {
    switch (s) {
        case SpriteShape::Square: return kShapeNone;
        case SpriteShape::RoundedSquare: return kShapeRect;
        case SpriteShape::Circle: return kShapeCircle;
        case SpriteShape::Star: return kShapeStar;
        case SpriteShape::Triangle: return kShapeTriangle;
        case SpriteShape::Heart: return kShapeHeart;
    }
    // Reached only by a value that is none of the cases above, which then counts as a shapeless
    // quad.
    return kShapeNone;
}

// ---- quad batches ---------------------------------------------------------------------

const Renderer::Impl::QuadProgram* Renderer::Impl::quadProgram(int mode, std::string& error) {
    if (mode < 0 || mode >= kQuadModes) return nullptr;
    // Shapeless quads take the rounded rectangle's program with the same fill, so both modes end
    // at one entry and nothing is built twice.
    if (mode % 8 == kShapeNone) mode += kShapeRect;
    QuadProgram& q = quadPrograms[mode];
    // A failure is remembered like a success. A mode that failed before returns null with error
    // untouched, so flushQuads() logs the failure once and not at each batch.
    if (q.id || q.failed) return q.id ? &q : nullptr;
    // Mode 19, for instance, gives SHAPE 3 and FILL 2. The defines go between the header and the
    // source, because GLSL wants #version ahead of them.
    const std::string defines = "#define SHAPE " + std::to_string(mode % 8) + "\n#define FILL " + std::to_string(mode / 8) + "\n";
    q.id = program(header + kQuadVertex, header + defines + kQuadFragment, &quadVertex, error);
    if (meshPrograms[kMeshPlain].id && q.id) saveProgramCache();  // a shape first drawn after start
    if (!q.id) {
        q.failed = true;
        return nullptr;
    }
    // A uniform that the linked program does not use has location -1, which glUniform calls
    // ignore, so no check is needed here.
    q.uMatrix = glGetUniformLocation(q.id, "uMatrix");
    q.uTex = glGetUniformLocation(q.id, "uTex");
    q.uCameraPos = glGetUniformLocation(q.id, "uCameraPos");
    q.uHaze = glGetUniformLocation(q.id, "uHaze");
    q.uHazeColor = glGetUniformLocation(q.id, "uHazeColor");
    return &q;
}

// Starts a pass of quads under one matrix. Quads still waiting are drawn first, since they belong
// to the old matrix, but with the GL state of this moment: a pass should end with its own
// flushQuads(), as drawShadows() and drawList() do, before the next one changes blending or depth.
void Renderer::Impl::beginQuads(const Matrix4& matrix) {
    flushQuads();
    quadMatrix = matrix;
    // Haze does not carry over from the last pass, so hazeQuads() has to come after beginQuads(),
    // never before it.
    quadHaze = QuadHaze{};
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    // flushQuads() binds no texture and draws with what unit 0 holds by then. Whoever binds
    // another texture must flush first and keep boundTexture in step.
    boundTexture = atlas;
}

// Sets the haze for the quads pushed from here on. Haze is read when a batch is flushed, so the
// quads already waiting are drawn first with the old one. Without kMeshHaze the pass stays as
// beginQuads() left it.
void Renderer::Impl::hazeQuads(const Dressing& look, Vector3 camPos) {
    if (!(look.variant & kMeshHaze)) return;
    flushQuads();
    quadHaze.camera = camPos;
    quadHaze.start = look.hazeStart;
    // Haze from 40 to 120 gives 1 / 80 = 0.0125; a corner 60 away then has f = 0.25, which the
    // vertex shader smooths to about 0.16. The lower bound keeps an equal start and end from
    // dividing by zero and makes the haze a sharp step.
    quadHaze.inverseDepth = 1.0f / std::max(1e-3f, look.hazeEnd - look.hazeStart);
    quadHaze.color = look.horizon;
}

// Queues one quad; nothing is drawn until flushQuads(). The corners must go round the quad, as the
// index buffer joins them as 0-1-2 and 0-2-3, and the first two are the shape's upper edge.
void Renderer::Impl::pushQuad(const Vector3 corner[4], const Vector2 uv[4], Vector2 half, const Color color[4], Color outline,
                              float radius, float outlineWidth, float fillAmount, int mode) {
    // The batch is keyed by program, not by mode, so text and rounded boards can share a draw
    // call. The vertex keeps the real mode in params[3], by which the shader tells them apart.
    const int program = mode % 8 == kShapeNone ? mode + kShapeRect : mode;
    // The index buffer covers kMaxQuads quads, so a batch may not grow past that. The flush draws
    // with the old batchMode and so has to come before the assignment below.
    if (quads.size() >= static_cast<size_t>(kMaxQuads) * 4 || program != batchMode) flushQuads();
    batchMode = program;
    // Local y points up: with half {50, 20} the first corner is (-50, 20) and the third (50, -20).
    // In the 2D list, where screen y points down, the first corner is the top left, so shapes
    // stand upright.
    const Vector2 local[4] = {{-half.x, half.y}, {half.x, half.y}, {half.x, -half.y}, {-half.x, -half.y}};
    for (int i = 0; i < 4; ++i) {
        QuadVertex v;
        v.pos[0] = corner[i].x;
        v.pos[1] = corner[i].y;
        v.pos[2] = corner[i].z;
        v.uv[0] = uv[i].x;
        v.uv[1] = uv[i].y;
        v.local[0] = local[i].x;
        v.local[1] = local[i].y;
        v.half[0] = half.x;
        v.half[1] = half.y;
        colorTo(v.color, color[i]);
        // Outline, half size and params are flat in the shader, which takes them from a single
        // vertex of a triangle. All four vertices get the same values, so it does not matter which
        // one.
        colorTo(v.outline, outline);
        v.params[0] = radius;
        v.params[1] = outlineWidth;
        v.params[2] = fillAmount;
        v.params[3] = static_cast<float>(mode);
        quads.push_back(v);
    }
}

// Draws the waiting quads in one call with the matrix, haze, texture and blending in force now,
// then empties the list. Anything that changes one of these in the middle of a pass must call this
// first.
void Renderer::Impl::flushQuads() {
    if (quads.empty()) return;
    std::string error;
    const QuadProgram* program = quadProgram(batchMode, error);
    if (!program) {
        if (!error.empty()) log::error("render: the shader of quad mode " + std::to_string(batchMode) + " does not build: " + error);
        // The quads are dropped even though nothing was drawn; left in place they would join the
        // next batch, which may be of another mode.
        quads.clear();
        return;
    }
    glUseProgram(program->id);
    // Uniform values belong to a program, and batches switch programs, so they are all set again
    // at each flush.
    glUniformMatrix4fv(program->uMatrix, 1, GL_FALSE, quadMatrix.m);
    glUniform1i(program->uTex, 0);
    const QuadHaze& h = quadHaze;
    glUniform3f(program->uCameraPos, h.camera.x, h.camera.y, h.camera.z);
    glUniform2f(program->uHaze, h.start, h.inverseDepth);
    glUniform3f(program->uHazeColor, h.color.r, h.color.g, h.color.b);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    // A fresh store of just the size needed each time: the driver need not
    // wait for the draw that used the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(), GL_STREAM_DRAW);
    // Four vertices make six indices: 3 quads are 12 vertices, 18 indices and 6 triangles.
    GLsizei n = static_cast<GLsizei>(quads.size() / 4 * 6);
    glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, nullptr);
    // stats is set only while drawFrame() or readFrame() renders; a flush at another time is not
    // counted.
    if (stats) {
        ++stats->drawCalls;
        stats->triangles += n / 3;
    }
    quads.clear();
}

// Draws once with the program that text and plain boards share, so that its first-use cost is paid
// here. The size is at least 1 x 1 because targetW and targetH are 0 until a target exists, and
// begin2d() divides by them.
void Renderer::Impl::warmUpQuads() {
    quadsWarm = true;
    // The state drawList() draws with, and a quad of no colour: it blends to
    // nothing, and the frame is cleared after it anyway.
    begin2d(std::max(targetW, 1), std::max(targetH, 1));
    const Vector3 c[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector2 uv[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    const Color none[4] = {Color::clear(), Color::clear(), Color::clear(), Color::clear()};
    pushQuad(c, uv, {0.5f, 0.5f}, none, Color::clear(), 0, 0, 1, kShapeRect);
    flushQuads();
}

// ---- the 2D list ---------------------------------------------------------------------------

void Renderer::Impl::drawCommand(const DrawCommand& cmd) {
    const Rect& r = cmd.rect;
    if (r.width <= 0 || r.height <= 0) return;
    if (cmd.kind == DrawCommand::Kind::Text) {
        if (cmd.text.empty() || cmd.color.a <= 0) return;
        TextStyle st;
        bool tagged = uiTextStyle(cmd, st);
        const TextTexture* tex = text(cmd.text, st);
        if (!tex) return;
        // Placed by the letters' block; the outline's margin lies around it.
        const float pad = static_cast<float>(tex->pad) * tex->pxScale;
        float w = static_cast<float>(tex->width) * tex->pxScale - 2 * pad, h = static_cast<float>(tex->height) * tex->pxScale - 2 * pad;
        // A texture 120 wide with a pad of 4 at scale 1 has letters 112 wide; centred in a
        // rectangle at x = 10 of width 200 they start at 54. The quad then starts at 50 and is 120
        // wide again.
        float x = cmd.align == TextAlign::Left ? r.x : cmd.align == TextAlign::Center ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        float y = r.y + (r.height - h) * 0.5f;
        // Rounding comes after the pad is taken off, because it is the quad's corner that has to
        // land on a whole pixel.
        x = std::round(x - pad);
        y = std::round(y - pad);
        w += 2 * pad;
        h += 2 * pad;
        Vector3 c[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
        // Tagged text is tinted white with only the command's alpha, so the colours in its texture
        // stay as they are, and it gets no ring colour below.
        Color tint = tagged ? Color{1, 1, 1, cmd.color.a} : cmd.color;
        Color col[4] = {tint, tint, tint, tint};
        const Vector2 uv[4] = {{tex->u0, tex->v0}, {tex->u1, tex->v0}, {tex->u1, tex->v1}, {tex->u0, tex->v1}};
        // The outline width is 0, so the shader draws no border; the outline colour only fills the
        // ring, where a texel's alpha exceeds its green.
        pushQuad(c, uv, {w / 2, h / 2}, col, tagged ? Color::clear() : cmd.outline, 0, 0, 1, kShapeNone);
        return;
    }
    // A picture is drawn at its texture's own size, centred in the rectangle and not stretched to
    // it. Corner radius, outline and fill amount have no effect on it.
    if (int pw = 0, ph = 0; pictureSize(cmd, pw, ph)) {
        const TextTexture* tex = picture(cmd.sprite, pw, ph);
        if (!tex) return;
        float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
        float x = std::round(r.x + (r.width - w) * 0.5f), y = std::round(r.y + (r.height - h) * 0.5f);
        Vector3 c[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
        Color col[4] = {cmd.color, cmd.color, cmd.color, cmd.color};
        const Vector2 uv[4] = {{tex->u0, tex->v0}, {tex->u1, tex->v0}, {tex->u1, tex->v1}, {tex->u0, tex->v1}};
        pushQuad(c, uv, {w / 2, h / 2}, col, Color::clear(), 0, 0, 1, kShapeNone);
        return;
    }
    int shape = kShapeRect;
    float radius = cmd.cornerRadius;
    if (cmd.kind == DrawCommand::Kind::Image && !cmd.sprite.empty()) {
        SpriteShape s;
        if (!spriteShapeByName(cmd.sprite, s)) {
            // The lookup adds an unknown name as false, so each missing sprite is reported once
            // and not in every frame.
            if (!warnedSprites[cmd.sprite]) {
                warnedSprites[cmd.sprite] = true;
                log::warning("render: no sprite '" + cmd.sprite + "'; drawing a plain rectangle");
            }
            s = SpriteShape::Square;
        }
        shape = shapeCode(s);
        // For 80 x 40 the radius is at least 10: a corner radius of 4 becomes 10, one of 16 stays.
        // The shader limits it to half the shorter side, here 20.
        if (s == SpriteShape::RoundedSquare) radius = std::max(radius, 0.25f * std::min(r.width, r.height));
        // As kShapeNone the shader would set the coverage to 1 and lose the corner radius.
        if (shape == kShapeNone) shape = kShapeRect;
    }
    int fill = kFillNone;
    float amount = std::clamp(cmd.fillAmount, 0.0f, 1.0f);
    if (cmd.kind == DrawCommand::Kind::Image && amount < 1) {
        // Any other method is radial. Vertical fills rise from the bottom, as local y points up:
        // at a height of 40 and an amount of 0.25 the edge is at -20 + 40 x 0.25 = -10, which
        // leaves the lowest 10 pixels.
        fill = cmd.fillMethod == FillMethod::Horizontal ? kFillHorizontal
               : cmd.fillMethod == FillMethod::Vertical ? kFillVertical
                                                        : kFillRadial;
        if (amount <= 0) return;
    }
    Vector3 c[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
    Color col[4] = {cmd.color, cmd.color, cmd.color, cmd.color};
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    // An invisible outline must also lose its width, or the shader would fade a band of that width
    // along the edge to nothing.
    pushQuad(c, uvWhite, {r.width / 2, r.height / 2}, col, cmd.outline, radius, cmd.outline.a > 0 ? cmd.outlineWidth : 0, amount,
             shape + 8 * fill);
}

// Screen pixels from the top left, blended, no depth: the 2D list's state.
void Renderer::Impl::begin2d(int w, int h) {
    // Maps x from 0..w to -1..1 and y from 0..h to 1..-1. On 800 x 600 the point (200, 150) lands
    // at (-0.5, 0.5).
    Matrix4 ortho;
    ortho.at(0, 0) = 2.0f / static_cast<float>(w);
    ortho.at(1, 1) = -2.0f / static_cast<float>(h);
    ortho.at(0, 3) = -1;
    ortho.at(1, 3) = 1;
    // Without a depth test the order of the list decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The quad shader's output is already multiplied by its alpha, hence GL_ONE for the source.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    beginQuads(ortho);
}

namespace {
// A plain opaque rectangle over the whole target, such as a menu's
// background: what was drawn before it does not show.
bool coversAll(const DrawCommand& c, int w, int h) {
    if (c.kind == DrawCommand::Kind::Text) return false;
    if (c.kind == DrawCommand::Kind::Image && (!c.sprite.empty() || c.fillAmount < 1)) return false;
    // A clear can give only one flat opaque colour, so transparency, round corners or a visible
    // border rule the rectangle out.
    if (c.color.a < 1 || c.cornerRadius > 0 || (c.outline.a > 0 && c.outlineWidth > 0)) return false;
    const Rect& r = c.rect;
    return r.x <= 0 && r.y <= 0 && r.x + r.width >= static_cast<float>(w) && r.y + r.height >= static_cast<float>(h);
}
}  // namespace

void Renderer::Impl::drawList(const std::vector<DrawCommand>& list, int w, int h) {
    if (list.empty()) return;
    begin2d(w, h);
    // The last rectangle that covers everything is a clear (next to free
    // for a software rasteriser, where shading it is a whole screen of
    // pixels), and nothing under it is drawn.
    size_t first = 0;
    // Searches from the end, so the topmost covering rectangle wins. The test comes before the
    // decrement, which lets the unsigned index stop at 0.
    for (size_t i = list.size(); i-- > 0;)
        if (coversAll(list[i], w, h)) {
            const Color& c = list[i].color;
            glClearColor(c.r, c.g, c.b, 1);
            // The clear takes effect at once while quads wait in a batch. That is in order here:
            // begin2d() has flushed the earlier ones and this list has pushed none yet.
            glClear(GL_COLOR_BUFFER_BIT);
            // With the covering rectangle at index 2 of 5, drawing starts at 3, as the clear
            // stands for the rectangle itself. Without one it starts at 0.
            first = i + 1;
            break;
        }
    for (size_t i = first; i < list.size(); ++i) drawCommand(list[i]);
    // The last batch is still waiting here and has to be drawn while this pass's state holds.
    flushQuads();
}
}  // namespace ty::render::detail
