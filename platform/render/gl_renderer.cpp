#include "platform/render/gl_renderer.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the browser's WebGL 2
// WebGL keeps no program binaries: the program cache is off there, so these
// are never reached.
#define glProgramBinary(p, format, data, length) ((void)(p), (void)(format), (void)(data), (void)(length))
#define glGetProgramBinary(p, size, got, format, data) ((void)(p), (void)(size), (void)(got), (void)(format), (void)(data))
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/program_cache.h"
#include "platform/render/renderers.h"

namespace ty::render::detail {

namespace {

// ---- shaders ----------------------------------------------------------------------
// Written once for GLSL 330 core and GLSL ES 300: only the header differs.

// Light is worked out per vertex: the faces of boxes and boards are flat,
// so it looks the same as per pixel and leaves the pixels almost free. Both
// sides are lit, for double-sided materials.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in float iLit;
uniform mat4 uViewProj;
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vFront;
out vec4 vBack;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProj * (model * vec4(aPos, 1.0));
    vec4 c = iColor;
    vec3 front = vec3(1.0), back = vec3(1.0);
    if (iLit > 0.5) {
        vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
        float d = dot(n, -uLightDir);
        front = uAmbient + uLightColor * max(d, 0.0);
        back = uAmbient + uLightColor * max(-d, 0.0);
    }
    vFront = vec4(c.rgb * front * c.a, c.a);
    vBack = vec4(c.rgb * back * c.a, c.a);
}
)";

const char* kMeshFragment = R"(
in vec4 vFront;
in vec4 vBack;
out vec4 fragColor;
void main() {
    fragColor = gl_FrontFacing ? vFront : vBack;
}
)";

const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aHalf;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aOutline;
layout(location = 6) in vec4 aParams;
uniform mat4 uMatrix;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
flat out vec2 vHalf;
flat out vec4 vOutline;
flat out vec4 vParams;
void main() {
    gl_Position = uMatrix * vec4(aPos, 1.0);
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
const char* kQuadFragment = R"(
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
    fragColor = c * min(cover, 1.0);
}
)";

enum Shape { kShapeNone = 0, kShapeRect = 1, kShapeCircle = 2, kShapeStar = 3, kShapeTriangle = 4, kShapeSoft = 5, kShapeHeart = 6 };
enum Fill { kFillNone = 0, kFillHorizontal = 1, kFillVertical = 2, kFillRadial = 3 };

int shapeCode(SpriteShape s) {
    switch (s) {
        case SpriteShape::Square: return kShapeNone;
        case SpriteShape::RoundedSquare: return kShapeRect;
        case SpriteShape::Circle: return kShapeCircle;
        case SpriteShape::Star: return kShapeStar;
        case SpriteShape::Triangle: return kShapeTriangle;
        case SpriteShape::Heart: return kShapeHeart;
    }
    return kShapeNone;
}

struct QuadVertex {
    float pos[3];
    float uv[2];
    float local[2];
    float half[2];
    float color[4];
    float outline[4];
    float params[4];
};
constexpr int kMaxQuads = 16384;  // one flush; 16-bit indices
constexpr int kQuadModes = 8 * 4;  // shape + 8 x fill

struct InstanceData {
    float model[16];
    float normal[9];
    float color[4];
    float lit;
};
static_assert(sizeof(InstanceData) == 30 * sizeof(float));

// A mesh on the GPU, kept in Mesh::gpu. GL names are freed by the renderer
// (the mesh may go when no context is current), and only while the context
// they belong to lives.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint64_t context = 0;
};
struct Garbage {
    std::vector<GLuint> buffers, arrays;
};
Garbage& garbage() {
    static Garbage* g = new Garbage();  // may be used by meshes freed at exit
    return *g;
}
uint64_t& contextGeneration() {
    static uint64_t g = 0;
    return g;
}

GLuint compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// A program of two compiled shaders (which stay the caller's).
GLuint linkShaders(GLuint v, GLuint f, bool retrievable, std::string& error) {
    GLuint p = glCreateProgram();
#ifndef __EMSCRIPTEN__
    if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
    (void)retrievable;
#endif
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDetachShader(p, v);
    glDetachShader(p, f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

void colorTo(float* out, Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Planes of the view volume, for culling by bounding sphere.
struct Frustum {
    float p[6][4];
    explicit Frustum(const Matrix4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* plane = p[i * 2 + s];
                float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c) plane[c] = m.at(3, c) + sign * m.at(i, c);
                float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
                if (len > 0)
                    for (int k = 0; k < 4; ++k) plane[k] /= len;
            }
    }
    bool sees(Vector3 c, float radius) const {
        for (const auto& plane : p)
            if (plane[0] * c.x + plane[1] * c.y + plane[2] * c.z + plane[3] < -radius) return false;
        return true;
    }
};

}  // namespace

// ---- the renderer -------------------------------------------------------------------

struct Renderer::Impl {
    bool gles = false;
    int samples = 0;
    std::string header;  // of every shader: the GLSL version
    // Linked programs kept between runs, when the driver gives binaries.
    ProgramCache programCache;
    bool binaries = false;
    std::string driverId;
    GLuint program(const std::string& vs, const std::string& fs, GLuint* sharedVertex, std::string& error);
    void saveProgramCache();
    GLuint meshProgram = 0;
    GLint uViewProj = -1, uLightDir = -1, uLightColor = -1, uAmbient = -1;
    // The quad programs by mode, each linked when first drawn (the common
    // ones at start), all with one vertex shader.
    struct QuadProgram {
        GLuint id = 0;
        GLint uMatrix = -1, uTex = -1;
        bool failed = false;
    };
    QuadProgram quadPrograms[kQuadModes];
    GLuint quadVertex = 0;
    int batchMode = 0;  // the program of the quads waiting to be drawn
    Matrix4 quadMatrix;
    GLuint instanceVbo = 0;
    GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
    // Every text image and a white block for plain shapes share one texture,
    // so that a whole 2D list, or all the labels of a scene, is one draw.
    GLuint atlas = 0;
    int atlasSize = 2048;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    Vector2 whiteUv;
    // Where a frame is drawn: straight into the window's back buffer when it
    // has a depth buffer and no multisampling is wanted (a software
    // rasteriser then has no copy to make), otherwise into an offscreen
    // target that present() resolves into the back buffer.
    bool direct = false;
    GLuint offFbo = 0, offColor = 0, offDepth = 0;
    int targetW = 0, targetH = 0;
    bool haveFrame = false;
    // The last frame's input, so that a screenshot can draw it again: the
    // back buffer holds nothing certain once it has been swapped.
    std::vector<DrawCommand> lastList;
    std::vector<std::string> lastOverlay;
    float lastScale = 1;

    // Text images as textures, by what they show.
    struct TextTexture {
        bool empty = true;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int width = 0, height = 0;  // the image, pixels
        float pxScale = 1;          // shown pixels per image pixel (above 1 when it was shrunk to fit)
        int pad = 0;                // image pixels the outline adds on each side
        int64_t lastUsed = 0;
    };
    std::unordered_map<std::string, TextTexture> texts;
    int64_t frame = 0;

    std::vector<QuadVertex> quads;
    GLuint boundTexture = 0;
    FrameStats* stats = nullptr;
    std::vector<InstanceData> instances;
    std::unordered_map<std::string, bool> warnedSprites;

    bool init(bool wantGles, int msaa, const std::string& programCachePath, std::string& error);
    const QuadProgram* quadProgram(int mode, std::string& error);
    void release();
    void collectGarbage();
    bool ensureTargets(int w, int h);
    void releaseTargets();
    void render(const std::vector<DrawCommand>& list, const std::vector<std::string>& overlay, float uiScale, int w, int h);
    void resolve();
    GpuMesh* upload(const Mesh& m);
    const TextTexture* text(const std::string& s, const TextStyle& style);
    static std::string textKey(const std::string& s, const TextStyle& style);
    // Pictures share the text images' atlas and map, under keys of their own.
    static std::string pictureKey(const std::string& name, int w, int h);
    static bool pictureSize(const DrawCommand& cmd, int& w, int& h);
    const TextTexture* picture(const std::string& name, int w, int h);
    Image textImage(const std::string& s, const TextStyle& style, float& pxScale, int& pad) const;
    const TextTexture* placeText(const std::string& key, Image img, float pxScale, int pad);
    // A software rasteriser builds a program's pipeline at its first draw:
    // the first frame draws one invisible quad early, while a worker draws
    // the frame's text.
    bool quadsWarm = false;
    void warmUpQuads();
    void sweepTexts();
    void resetAtlas();
    void allocateAtlas(int size);
    bool place(int w, int h, int& x, int& y);
    int maxAtlasSize = 2048;
    int64_t atlasResetFrame = -1;

    // Quad batches.
    void beginQuads(const Matrix4& matrix);
    void pushQuad(const Vector3 corner[4], const Vector2 uv[4], Vector2 half, const Color color[4], Color outline,
                  float radius, float outlineWidth, float fillAmount, int mode);
    void flushQuads();

    bool worldTextStyle(const Camera& cam, const TextMesh& t, Matrix4& m, TextStyle& st) const;
    bool uiTextStyle(const DrawCommand& cmd, TextStyle& st) const;
    void prepareTexts(const std::vector<Camera*>& cams, const std::vector<DrawCommand>& list);
    void drawCamera(Camera& cam);
    void begin2d(int w, int h);
    void drawList(const std::vector<DrawCommand>& list, int w, int h);
    void drawCommand(const DrawCommand& c);
    void drawOverlay(const std::vector<std::string>& lines, float scale);
};

Renderer::Renderer() : impl_(new Impl()) {}
Renderer::~Renderer() {
    shutdown();
    delete impl_;
}

bool Renderer::init(bool gles, int msaa, const std::string& programCache, std::string& error) {
    if (!impl_->init(gles, msaa, programCache, error)) return false;
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    name_ = std::string(r ? r : "?") + " (" + (v ? v : "?") + ")";
    return true;
}

void Renderer::shutdown() {
    if (impl_) impl_->release();
}

bool Renderer::Impl::init(bool wantGles, int msaa, const std::string& programCachePath, std::string& error) {
    gles = wantGles;
    ++contextGeneration();
    header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    // Program binaries are in OpenGL ES 3.0 and OpenGL 4.1 (or the
    // extension), and only worth it when the driver has a format.
    GLint formats = 0;
#ifndef __EMSCRIPTEN__  // WebGL keeps no program binaries
    if (gles || epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary"))
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
#endif
    binaries = formats > 0 && !programCachePath.empty();
    if (binaries) {
        auto str = [](GLenum what) {
            const char* v = reinterpret_cast<const char*>(glGetString(what));
            return std::string(v ? v : "");
        };
        driverId = str(GL_VENDOR) + "\n" + str(GL_RENDERER) + "\n" + str(GL_VERSION);
        std::string warning;
        programCache.open(programCachePath, warning);
        if (!warning.empty()) log::warning("render: " + warning);
    }
    meshProgram = program(header + kMeshVertex, header + kMeshFragment, nullptr, error);
    if (!meshProgram) return false;
    // Text and rounded boards: on nearly every screen.
    if (!quadProgram(kShapeRect, error)) return false;
    saveProgramCache();
    uViewProj = glGetUniformLocation(meshProgram, "uViewProj");
    uLightDir = glGetUniformLocation(meshProgram, "uLightDir");
    uLightColor = glGetUniformLocation(meshProgram, "uLightColor");
    uAmbient = glGetUniformLocation(meshProgram, "uAmbient");

    glGenBuffers(1, &instanceVbo);

    // Quads: one vertex buffer refilled per batch, one fixed index buffer.
    glGenVertexArrays(1, &quadVao);
    glBindVertexArray(quadVao);
    glGenBuffers(1, &quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    struct Attr {
        GLint size;
        size_t offset;
    } attrs[] = {{3, offsetof(QuadVertex, pos)},     {2, offsetof(QuadVertex, uv)},      {2, offsetof(QuadVertex, local)},
                 {2, offsetof(QuadVertex, half)},    {4, offsetof(QuadVertex, color)},   {4, offsetof(QuadVertex, outline)},
                 {4, offsetof(QuadVertex, params)}};
    for (GLuint i = 0; i < 7; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(attrs[i].offset));
    }
    std::vector<uint16_t> idx;
    idx.reserve(kMaxQuads * 6);
    for (int q = 0; q < kMaxQuads; ++q) {
        auto b = static_cast<uint16_t>(q * 4);
        idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b, static_cast<uint16_t>(b + 2),
                               static_cast<uint16_t>(b + 3)});
    }
    glGenBuffers(1, &quadIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The text atlas starts small (a 2048 atlas is 16 MB that a software
    // rasteriser zero-fills at start) and doubles the first times it fills.
    maxAtlasSize = std::min(2048, static_cast<int>(maxTexture));
    glGenTextures(1, &atlas);
    allocateAtlas(std::min(1024, maxAtlasSize));
    resetAtlas();

    // Anti-aliasing costs a software rasteriser four times the pixels.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rn = rendererName ? rendererName : "";
    bool software = rn.find("llvmpipe") != std::string::npos || rn.find("softpipe") != std::string::npos ||
                    rn.find("Software") != std::string::npos;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = msaa < 0 ? (software ? 0 : 4) : msaa;
    samples = std::min(samples, static_cast<int>(maxSamples));
    if (samples == 1) samples = 0;
#ifdef __EMSCRIPTEN__
    // The page's own canvas is multisampled when asked (the window does);
    // a resolve into it from a target of ours is refused by WebGL.
    samples = 0;
#endif
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    direct = samples == 0 && depthBits > 0;
    return true;
}

void Renderer::Impl::release() {
    if (!meshProgram && !quadPrograms[kShapeRect].id && !quadVertex) return;
    texts.clear();
    collectGarbage();
    releaseTargets();
    lastList.clear();
    lastOverlay.clear();
    GLuint bufs[] = {instanceVbo, quadVbo, quadIbo};
    glDeleteBuffers(3, bufs);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteTextures(1, &atlas);
    atlas = 0;
    glDeleteProgram(meshProgram);
    meshProgram = 0;
    for (QuadProgram& q : quadPrograms) {
        if (q.id) glDeleteProgram(q.id);
        q = QuadProgram{};
    }
    if (quadVertex) glDeleteShader(quadVertex);
    quadVertex = 0;
    quadsWarm = false;
    haveFrame = false;
    ++contextGeneration();  // meshes uploaded so far belong to a context that is gone
}

void Renderer::Impl::collectGarbage() {
    Garbage& g = garbage();
    if (!g.buffers.empty()) glDeleteBuffers(static_cast<GLsizei>(g.buffers.size()), g.buffers.data());
    if (!g.arrays.empty()) glDeleteVertexArrays(static_cast<GLsizei>(g.arrays.size()), g.arrays.data());
    g.buffers.clear();
    g.arrays.clear();
}

void Renderer::Impl::releaseTargets() {
    glDeleteFramebuffers(1, &offFbo);
    GLuint rbs[] = {offColor, offDepth};
    glDeleteRenderbuffers(2, rbs);
    offFbo = offColor = offDepth = 0;
    targetW = targetH = 0;
}

bool Renderer::Impl::ensureTargets(int w, int h) {
    if (w == targetW && h == targetH && (direct || offFbo)) return true;
    releaseTargets();
    if (!direct) {
        glGenFramebuffers(1, &offFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, offFbo);
        glGenRenderbuffers(1, &offColor);
        glBindRenderbuffer(GL_RENDERBUFFER, offColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, offColor);
        glGenRenderbuffers(1, &offDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, offDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, offDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            releaseTargets();
            if (samples > 0) {
                log::warning("render: no multisampled target; drawing without anti-aliasing");
                samples = 0;
                return ensureTargets(w, h);
            }
            log::error("render: the frame's render target cannot be made");
            return false;
        }
    }
    targetW = w;
    targetH = h;
    haveFrame = false;
    return true;
}

GpuMesh* Renderer::Impl::upload(const Mesh& m) {
    auto* g = static_cast<GpuMesh*>(m.gpu.get());
    if (g && g->context == contextGeneration() && m.gpuVersion == m.version()) return g->indexCount > 0 ? g : nullptr;
    if (!g || g->context != contextGeneration()) {
        auto fresh = std::shared_ptr<GpuMesh>(new GpuMesh(), [](GpuMesh* p) {
            if (p->context == contextGeneration()) {
                garbage().buffers.push_back(p->vbo);
                garbage().buffers.push_back(p->ibo);
                garbage().arrays.push_back(p->vao);
            }
            delete p;
        });
        fresh->context = contextGeneration();
        glGenVertexArrays(1, &fresh->vao);
        glGenBuffers(1, &fresh->vbo);
        glGenBuffers(1, &fresh->ibo);
        glBindVertexArray(fresh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, fresh->vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        for (GLuint loc = 3; loc <= 11; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ibo);
        glBindVertexArray(0);
        m.gpu = fresh;
        g = fresh.get();
    }
    m.gpuVersion = m.version();
    const auto& v = m.vertices();
    std::vector<Vector3> computed;
    const std::vector<Vector3>* normals = &m.normals();
    if (normals->size() != v.size()) {
        Mesh tmp(m);
        tmp.recalculateNormals();
        computed = tmp.normals();
        normals = &computed;
    }
    std::vector<float> data;
    data.reserve(v.size() * 8);
    for (size_t i = 0; i < v.size(); ++i) {
        Vector3 n = (*normals)[i];
        Vector2 uv = i < m.uv().size() ? m.uv()[i] : Vector2{};
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    std::vector<uint32_t> idx;
    if (m.valid())
        for (int i : m.triangles()) idx.push_back(static_cast<uint32_t>(i));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g->indexCount = static_cast<GLsizei>(idx.size());
    return g->indexCount > 0 ? g : nullptr;
}

void Renderer::Impl::allocateAtlas(int size) {
    atlasSize = size;
    glBindTexture(GL_TEXTURE_2D, atlas);
    boundTexture = atlas;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlasSize, atlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    whiteUv = {4.0f / static_cast<float>(atlasSize), 4.0f / static_cast<float>(atlasSize)};
    resetAtlas();
}

void Renderer::Impl::resetAtlas() {
    // Whatever waits to be drawn still points at the old images.
    flushQuads();
    texts.clear();
    shelfX = 0;
    shelfY = 10;  // below the white block
    shelfH = 0;
}

bool Renderer::Impl::place(int w, int h, int& x, int& y) {
    const int pad = 2;
    if (w + pad > atlasSize || h + pad > atlasSize - 10) return false;
    if (shelfX + w + pad > atlasSize) {
        shelfY += shelfH;
        shelfX = 0;
        shelfH = 0;
    }
    if (shelfY + h + pad > atlasSize) return false;
    x = shelfX;
    y = shelfY;
    shelfX += w + pad;
    shelfH = std::max(shelfH, h + pad);
    return true;
}

std::string Renderer::Impl::textKey(const std::string& s, const TextStyle& style) {
    std::string key;
    key.reserve(s.size() + 48);
    key += s;
    key += '\x1f';
    key += std::to_string(static_cast<int>(style.fontSize * 4)) + (style.bold ? "b" : "") + (style.richText ? "r" : "") +
           std::to_string(static_cast<int>(style.align)) + "/" + std::to_string(static_cast<int>(style.maxWidth)) + "/" +
           std::to_string(static_cast<int>(style.lineSpacing * 100)) + "/" + std::to_string(static_cast<int>(style.scale * 100)) + "/" +
           std::to_string(static_cast<int>(style.outlineWidth * 10));
    if (style.baseColor != Color::white()) key += style.baseColor.toHex();
    return key;
}

std::string Renderer::Impl::pictureKey(const std::string& name, int w, int h) {
    return "\x1epicture\x1f" + name + "\x1f" + std::to_string(w) + "x" + std::to_string(h);
}

// The pixels an Image command's picture is drawn in; false when its sprite
// names no picture.
bool Renderer::Impl::pictureSize(const DrawCommand& cmd, int& w, int& h) {
    if (cmd.kind != DrawCommand::Kind::Image || cmd.sprite.empty() || !pictureExists(cmd.sprite)) return false;
    w = static_cast<int>(std::lround(cmd.rect.width));
    h = static_cast<int>(std::lround(cmd.rect.height));
    return w > 0 && h > 0;
}

const Renderer::Impl::TextTexture* Renderer::Impl::picture(const std::string& name, int w, int h) {
    std::string key = pictureKey(name, w, h);
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.lastUsed = frame;
        return it->second.empty ? nullptr : &it->second;
    }
    return placeText(key, drawPicture(name, w, h), 1, 0);
}

// The text's image, premultiplied, ready for the atlas. Touches no GL.
Image Renderer::Impl::textImage(const std::string& s, const TextStyle& style, float& pxScale, int& pad) const {
    TextStyle st = style;
    Image img = rasterizeText(s, st);
    pxScale = 1;
    // Too large for the atlas: drawn smaller, shown at its size.
    for (int tries = 0; tries < 4 && (img.width > maxAtlasSize - 4 || img.height > maxAtlasSize - 14); ++tries) {
        float fit = 0.95f * std::min(static_cast<float>(maxAtlasSize - 4) / static_cast<float>(img.width),
                                     static_cast<float>(maxAtlasSize - 14) / static_cast<float>(img.height));
        st.scale *= fit;
        st.maxWidth *= fit;
        pxScale /= fit;
        img = rasterizeText(s, st);
    }
    pad = outlinePadding(st);
    // Premultiplied, as everything blends here.
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        unsigned a = img.rgba[i + 3];
        for (int k = 0; k < 3; ++k) img.rgba[i + k] = static_cast<uint8_t>((img.rgba[i + k] * a + 127) / 255);
    }
    return img;
}

const Renderer::Impl::TextTexture* Renderer::Impl::text(const std::string& s, const TextStyle& style) {
    std::string key = textKey(s, style);
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.lastUsed = frame;
        return it->second.empty ? nullptr : &it->second;
    }
    float pxScale = 1;
    int pad = 0;
    Image img = textImage(s, style, pxScale, pad);
    return placeText(key, std::move(img), pxScale, pad);
}

const Renderer::Impl::TextTexture* Renderer::Impl::placeText(const std::string& key, Image img, float pxScale, int pad) {
    TextTexture t;
    t.lastUsed = frame;
    int x = 0, y = 0;
    if (!img.empty()) {
        if (!place(img.width, img.height, x, y)) {
            // Full: start afresh, which drops the images of earlier scenes;
            // only a frame that fills even a fresh atlas makes it bigger.
            flushQuads();
            if (atlasResetFrame != frame) {
                resetAtlas();
                atlasResetFrame = frame;
            }
            while (!place(img.width, img.height, x, y)) {
                if (atlasSize >= maxAtlasSize) {
                    img = Image{};
                    break;
                }
                allocateAtlas(atlasSize * 2);
            }
        }
    }
    if (!img.empty()) {
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        boundTexture = atlas;
        const float size = static_cast<float>(atlasSize);
        t.empty = false;
        t.width = img.width;
        t.height = img.height;
        t.pxScale = pxScale;
        t.pad = pad;
        t.u0 = static_cast<float>(x) / size;
        t.v0 = static_cast<float>(y) / size;
        t.u1 = static_cast<float>(x + img.width) / size;
        t.v1 = static_cast<float>(y + img.height) / size;
    }
    auto& slot = texts[key] = t;
    return slot.empty ? nullptr : &slot;
}

void Renderer::Impl::sweepTexts() {
    // Forget images not shown for a few seconds; their room comes back when
    // the atlas fills and starts afresh.
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastUsed > 300) it = texts.erase(it);
        else ++it;
    }
}

// ---- quads ---------------------------------------------------------------------------

// A program from the cache when the driver takes its binary, else built
// from source (and kept for the next run). `sharedVertex`: a vertex shader
// the caller keeps, compiled here when first needed.
GLuint Renderer::Impl::program(const std::string& vs, const std::string& fs, GLuint* sharedVertex, std::string& error) {
    const uint64_t key = binaries ? ProgramCache::key({driverId, vs, fs}) : 0;
    if (binaries)
        if (const ProgramCache::Entry* e = programCache.find(key)) {
            GLuint p = glCreateProgram();
            glProgramBinary(p, e->format, e->data.data(), static_cast<GLsizei>(e->data.size()));
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (ok) return p;
            glDeleteProgram(p);  // refused (a changed driver): built anew below
            programCache.drop(key);
        }
    GLuint v = sharedVertex ? *sharedVertex : 0;
    if (!v) {
        v = compile(GL_VERTEX_SHADER, vs, error);
        if (!v) return 0;
        if (sharedVertex) *sharedVertex = v;
    }
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    GLuint p = f ? linkShaders(v, f, binaries, error) : 0;
    if (f) glDeleteShader(f);
    if (!sharedVertex) glDeleteShader(v);
    if (p && binaries) {
        GLint length = 0;
        glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
        ProgramCache::Entry e;
        e.data.resize(static_cast<size_t>(std::max(length, 0)));
        GLsizei got = 0;
        GLenum format = 0;
        if (length > 0) glGetProgramBinary(p, length, &got, &format, e.data.data());
        if (got > 0) {
            e.data.resize(static_cast<size_t>(got));
            e.format = format;
            programCache.put(key, std::move(e));
        }
    }
    return p;
}

void Renderer::Impl::saveProgramCache() {
    std::string error;
    if (binaries && !programCache.save(error)) {
        log::warning("render: programs are not kept for the next run: " + error);
        binaries = false;  // said once
    }
}

const Renderer::Impl::QuadProgram* Renderer::Impl::quadProgram(int mode, std::string& error) {
    if (mode < 0 || mode >= kQuadModes) return nullptr;
    if (mode % 8 == kShapeNone) mode += kShapeRect;
    QuadProgram& q = quadPrograms[mode];
    if (q.id || q.failed) return q.id ? &q : nullptr;
    const std::string defines = "#define SHAPE " + std::to_string(mode % 8) + "\n#define FILL " + std::to_string(mode / 8) + "\n";
    q.id = program(header + kQuadVertex, header + defines + kQuadFragment, &quadVertex, error);
    if (meshProgram && q.id) saveProgramCache();  // a shape first drawn after start
    if (!q.id) {
        q.failed = true;
        return nullptr;
    }
    q.uMatrix = glGetUniformLocation(q.id, "uMatrix");
    q.uTex = glGetUniformLocation(q.id, "uTex");
    return &q;
}

void Renderer::Impl::beginQuads(const Matrix4& matrix) {
    flushQuads();
    quadMatrix = matrix;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    boundTexture = atlas;
}

void Renderer::Impl::pushQuad(const Vector3 corner[4], const Vector2 uv[4], Vector2 half, const Color color[4], Color outline,
                              float radius, float outlineWidth, float fillAmount, int mode) {
    const int program = mode % 8 == kShapeNone ? mode + kShapeRect : mode;
    if (quads.size() >= static_cast<size_t>(kMaxQuads) * 4 || program != batchMode) flushQuads();
    batchMode = program;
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
        colorTo(v.outline, outline);
        v.params[0] = radius;
        v.params[1] = outlineWidth;
        v.params[2] = fillAmount;
        v.params[3] = static_cast<float>(mode);
        quads.push_back(v);
    }
}

void Renderer::Impl::flushQuads() {
    if (quads.empty()) return;
    std::string error;
    const QuadProgram* program = quadProgram(batchMode, error);
    if (!program) {
        if (!error.empty()) log::error("render: the shader of quad mode " + std::to_string(batchMode) + " does not build: " + error);
        quads.clear();
        return;
    }
    glUseProgram(program->id);
    glUniformMatrix4fv(program->uMatrix, 1, GL_FALSE, quadMatrix.m);
    glUniform1i(program->uTex, 0);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    // A fresh store of just the size needed each time: the driver need not
    // wait for the draw that used the last one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(), GL_STREAM_DRAW);
    GLsizei n = static_cast<GLsizei>(quads.size() / 4 * 6);
    glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, nullptr);
    if (stats) {
        ++stats->drawCalls;
        stats->triangles += n / 3;
    }
    quads.clear();
}

// ---- the scene through one camera -------------------------------------------------------

namespace {

struct MeshItem {
    GpuMesh* gpu;
    Matrix4 model;
    Color color;
    bool lit;
    bool cullBack;
    bool mirrored;
    bool transparent;
    int queue;
    float distance;
};

enum class ItemKind { Mesh, Sprite, Text, Line, Particles };
struct BlendItem {
    ItemKind kind;
    int queue;
    float distance;
    size_t index;       // into the meshes (Mesh)
    Component* source;  // the others
};

void normalMatrix(const Matrix4& m, float* out) {
    // The inverse transpose of the upper 3 x 3: its cofactors over the
    // determinant, columns in GL order.
    float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    float co[3][3] = {{e * i - f * h, -(d * i - f * g), d * h - e * g},
                      {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                      {b * f - c * e, -(a * f - c * d), a * e - b * d}};
    float det = a * co[0][0] + b * co[0][1] + c * co[0][2];
    float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    // (A^-1)^T = cofactor / det; element (row r, col k) goes to column k.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) out[k * 3 + r] = co[r][k] * inv;
}

float maxScale(const Matrix4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c) s = std::max(s, std::sqrt(m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c)));
    return s;
}

float determinant3(const Matrix4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

}  // namespace

bool Renderer::Impl::worldTextStyle(const Camera& cam, const TextMesh& t, Matrix4& m, TextStyle& st) const {
    m = worldMatrix(t.transform());
    const float fontPx = static_cast<float>(std::max(4, t.fontSize));
    // Drawn at about the size it shows on screen (in steps, so a moving
    // camera seldom asks for a new image): sharp near, no shimmer far away.
    Vector3 camPos = cam.transform().position();
    Vector3 camForward = cam.transform().forward();
    Vector3 pos = m.transformPoint(Vector3::zero());
    float along = std::max(0.01f, dot(pos - camPos, camForward));
    float halfHeight = cam.orthographic ? cam.orthographicSize : along * std::tan(cam.verticalFieldOfView() * mathf::kDeg2Rad * 0.5f);
    float onScreen = t.lineHeight() * maxScale(m) * static_cast<float>(targetH) / (2 * halfHeight);
    static const float steps[] = {12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256};
    float px = 256;
    for (float step : steps)
        if (step >= onScreen * 1.1f) {
            px = step;
            break;
        }
    st = TextStyle{};
    st.fontSize = fontPx;
    st.scale = px / fontPx;
    st.bold = t.bold;
    st.richText = t.richText;
    st.align = t.alignment;
    st.lineSpacing = t.lineSpacing;
    st.outlineWidth = std::max(0.0f, t.outlineWidth) * fontPx;
    bool tagged = t.richText && hasColorTags(t.text);
    if (tagged) st.baseColor = Color{t.color.r, t.color.g, t.color.b, 1};
    return tagged;
}

bool Renderer::Impl::uiTextStyle(const DrawCommand& cmd, TextStyle& st) const {
    st = TextStyle{};
    st.fontSize = cmd.fontSize;
    st.richText = cmd.richText;
    st.align = cmd.align;
    st.maxWidth = std::floor(cmd.rect.width);
    st.outlineWidth = std::max(0.0f, cmd.outlineWidth);
    bool tagged = cmd.richText && hasColorTags(cmd.text);
    if (tagged) st.baseColor = Color{cmd.color.r, cmd.color.g, cmd.color.b, 1};
    return tagged;
}

void Renderer::Impl::prepareTexts(const std::vector<Camera*>& cams, const std::vector<DrawCommand>& list) {
    // New text goes into the atlas before the frame's first draw: changing a
    // texture between draws makes a driver finish what it has queued.
    struct Wanted {
        std::string key, text;
        TextStyle style;
        Image image;
        float pxScale = 1;
        int pad = 0;
        int pictureW = 0, pictureH = 0;  // a picture named by `text`, when above 0
    };
    std::vector<Wanted> wanted;
    auto want = [&](const std::string& s, const TextStyle& style) {
        std::string key = textKey(s, style);
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.lastUsed = frame;
            return;
        }
        for (const Wanted& w : wanted)
            if (w.key == key) return;
        wanted.push_back({std::move(key), s, style, {}, 1, 0, 0, 0});
    };
    TextStyle st;
    Matrix4 m;
    for (const Camera* cam : cams)
        for (const TextMesh* t : TextMesh::live())
            if (!t->text.empty()) {
                worldTextStyle(*cam, *t, m, st);
                want(t->text, st);
            }
    for (const DrawCommand& c : list)
        if (c.kind == DrawCommand::Kind::Text && !c.text.empty()) {
            uiTextStyle(c, st);
            want(c.text, st);
        } else if (int pw = 0, ph = 0; pictureSize(c, pw, ph)) {
            std::string key = pictureKey(c.sprite, pw, ph);
            if (auto it = texts.find(key); it != texts.end()) {
                it->second.lastUsed = frame;
                continue;
            }
            if (std::none_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.key == key; }))
                wanted.push_back({std::move(key), c.sprite, {}, {}, 1, 0, pw, ph});
        }
    if (wanted.empty()) return;
    // The pictures (which need no font) or the text images.
    auto drawSome = [this, &wanted](bool pictures) {
        for (Wanted& w : wanted)
            if ((w.pictureW > 0) == pictures)
                w.image = pictures ? drawPicture(w.text, w.pictureW, w.pictureH)
                                   : textImage(w.text, w.style, w.pxScale, w.pad);
    };
    bool drawn = false;
#ifndef __EMSCRIPTEN__  // the browser build has no threads
    if (!quadsWarm) {
        // Nothing else uses the fonts while the text worker has them, and the
        // pictures are drawn on a worker of their own: this thread only makes
        // GL calls until they join.
        const bool anyPicture = std::any_of(wanted.begin(), wanted.end(), [](const Wanted& w) { return w.pictureW > 0; });
        try {
            std::thread textWorker(drawSome, false);
            std::thread pictureWorker;
            if (anyPicture) {
                try {
                    pictureWorker = std::thread(drawSome, true);
                } catch (const std::system_error&) {
                    // No second thread: the pictures are drawn here after the text.
                }
            }
            warmUpQuads();
            textWorker.join();
            if (pictureWorker.joinable()) pictureWorker.join();
            else drawSome(true);
            drawn = true;
        } catch (const std::system_error&) {
            // No thread to be had: drawn here below.
        }
    }
#endif
    if (!drawn) {
        drawSome(false);
        drawSome(true);
    }
    for (Wanted& w : wanted) placeText(w.key, std::move(w.image), w.pxScale, w.pad);
}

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

void Renderer::Impl::drawCamera(Camera& cam) {
    const Matrix4 vp = cam.viewProjection();
    const Frustum frustum(vp);
    const Vector3 camPos = cam.transform().position();
    const Quaternion camRot = cam.transform().rotation();
    const Vector3 camForward = camRot * Vector3::forward();
    const Vector3 camRight = camRot * Vector3::right();
    const Vector3 camUp = camRot * Vector3::up();
    auto depthOf = [&](Vector3 p) { return cam.orthographic ? dot(p - camPos, camForward) : (p - camPos).magnitude(); };
    const float viewHalfHeight = std::tan(cam.verticalFieldOfView() * mathf::kDeg2Rad * 0.5f);
    auto pixelsAcross = [&](Vector3 centre, float radius) {
        float along = std::max(0.01f, dot(centre - camPos, camForward));
        float halfHeight = cam.orthographic ? cam.orthographicSize : along * viewHalfHeight;
        return 2 * radius * static_cast<float>(targetH) / (2 * halfHeight);
    };

    // The light.
    Vector3 lightDir = Vector3{0.35f, -0.85f, 0.4f}.normalized();
    Color lightColor{0.55f, 0.55f, 0.55f, 1};
    Color ambient{0.62f, 0.62f, 0.66f, 1};
    for (Light* l : Light::live()) {
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        ambient = l->ambient;
        break;
    }

    std::vector<MeshItem> meshes;
    std::vector<size_t> opaque;
    std::vector<BlendItem> blended;
    meshes.reserve(MeshRenderer::live().size());
    for (MeshRenderer* r : MeshRenderer::live()) {
        const MeshFilter* f = r->filter();
        const Mesh* mesh = f ? f->sharedMesh() : nullptr;
        if (!mesh || mesh->vertices().empty()) continue;
        Matrix4 model = worldMatrix(r->transform());
        Vector3 centre = model.transformPoint(mesh->boundsCenter());
        float radius = mesh->boundsExtents().magnitude() * maxScale(model);
        if (!frustum.sees(centre, radius)) continue;
        // A round primitive a few dozen pixels across needs no 700 faces.
        if (!f->mesh && f->primitive != Primitive::None && pixelsAcross(centre, radius) < 48)
            mesh = Mesh::sharedLight(f->primitive).get();
        GpuMesh* gpu = upload(*mesh);
        if (!gpu) continue;
        const Material& mat = r->material;
        bool mirrored = determinant3(model) < 0;
        meshes.push_back({gpu, model, mat.color, mat.shading == Shading::Lit, !mat.doubleSided, mirrored, mat.transparent, mat.queue(),
                          depthOf(centre)});
        if (mat.inTransparentPass())
            blended.push_back({ItemKind::Mesh, mat.queue(), meshes.back().distance, meshes.size() - 1, nullptr});
        else
            opaque.push_back(meshes.size() - 1);
    }
    for (SpriteRenderer* s : SpriteRenderer::live())
        blended.push_back({ItemKind::Sprite, 3000 + s->sortingOrder, depthOf(s->transform().position()), 0, s});
    for (TextMesh* t : TextMesh::live())
        if (!t->text.empty()) blended.push_back({ItemKind::Text, 3000 + t->sortingOrder, depthOf(t->transform().position()), 0, t});
    for (LineRenderer* l : LineRenderer::live()) {
        if (l->positions.size() < 2) continue;
        Vector3 mid = Vector3::zero();
        auto pts = l->worldPositions();
        for (const Vector3& p : pts) mid += p;
        blended.push_back({ItemKind::Line, l->material.queue() < 2500 ? 3000 : l->material.queue(), depthOf(mid / static_cast<float>(pts.size())), 0, l});
    }
    for (ParticleSystem* p : ParticleSystem::live())
        if (p->particleCount() > 0) blended.push_back({ItemKind::Particles, 3000, depthOf(p->transform().position()), 0, p});

    // Opaque: by queue, then by mesh (one instanced draw each), nearer first.
    std::sort(opaque.begin(), opaque.end(), [&](size_t a, size_t b) {
        const MeshItem& x = meshes[a];
        const MeshItem& y = meshes[b];
        if (x.queue != y.queue) return x.queue < y.queue;
        if (x.gpu != y.gpu) return x.gpu < y.gpu;
        if (x.cullBack != y.cullBack) return x.cullBack < y.cullBack;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return x.distance < y.distance;
    });
    // Blended: by queue, then far to near.
    std::stable_sort(blended.begin(), blended.end(), [](const BlendItem& a, const BlendItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });

    // One instance buffer for the frame's meshes, in drawing order.
    instances.clear();
    std::vector<size_t> slot(meshes.size());
    auto addInstance = [&](size_t i) {
        const MeshItem& it = meshes[i];
        InstanceData d;
        std::memcpy(d.model, it.model.m, sizeof d.model);
        normalMatrix(it.model, d.normal);
        colorTo(d.color, it.color);
        d.lit = it.lit ? 1.0f : 0.0f;
        slot[i] = instances.size();
        instances.push_back(d);
    };
    for (size_t i : opaque) addInstance(i);
    for (const BlendItem& b : blended)
        if (b.kind == ItemKind::Mesh) addInstance(b.index);
    if (!instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data(),
                     GL_STREAM_DRAW);
    }

    auto useMeshProgram = [&] {
        glUseProgram(meshProgram);
        glUniformMatrix4fv(uViewProj, 1, GL_FALSE, vp.m);
        glUniform3f(uLightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(uLightColor, lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(uAmbient, ambient.r, ambient.g, ambient.b);
    };
    auto drawMeshes = [&](const MeshItem& first, size_t firstSlot, GLsizei count) {
        glBindVertexArray(first.gpu->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t stride = sizeof(InstanceData);
        const size_t base = firstSlot * stride;
        for (GLuint k = 0; k < 4; ++k)
            glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + k * 4 * sizeof(float)));
        for (GLuint k = 0; k < 3; ++k)
            glVertexAttribPointer(7 + k, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + (16 + k * 3) * sizeof(float)));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 25 * sizeof(float)));
        glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 29 * sizeof(float)));
        if (first.cullBack) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        glFrontFace(first.mirrored ? GL_CCW : GL_CW);
        glDrawElementsInstanced(GL_TRIANGLES, first.gpu->indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats->drawCalls;
        stats->triangles += first.gpu->indexCount / 3 * count;
        stats->meshes += count;
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (!opaque.empty()) {
        useMeshProgram();
        for (size_t i = 0; i < opaque.size();) {
            const MeshItem& first = meshes[opaque[i]];
            size_t j = i + 1;
            while (j < opaque.size()) {
                const MeshItem& m = meshes[opaque[j]];
                if (m.gpu != first.gpu || m.cullBack != first.cullBack || m.mirrored != first.mirrored || m.queue != first.queue) break;
                ++j;
            }
            drawMeshes(first, slot[opaque[i]], static_cast<GLsizei>(j - i));
            i = j;
        }
    }

    // The blended pass.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool quadMode = false;
    auto toQuads = [&] {
        if (quadMode) return;
        quadMode = true;
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        beginQuads(vp);
    };
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    for (const BlendItem& b : blended) {
        if (b.kind == ItemKind::Mesh) {
            if (quadMode) {
                flushQuads();
                quadMode = false;
            }
            const MeshItem& m = meshes[b.index];
            useMeshProgram();
            glDepthMask(m.transparent ? GL_FALSE : GL_TRUE);
            drawMeshes(m, slot[b.index], 1);
            continue;
        }
        toQuads();
        switch (b.kind) {
            case ItemKind::Sprite: {
                auto* s = static_cast<SpriteRenderer*>(b.source);
                Matrix4 m = worldMatrix(s->transform());
                Vector2 h{s->size.x * 0.5f, s->size.y * 0.5f};
                Vector3 c[4] = {m.transformPoint({-h.x, h.y, 0}), m.transformPoint({h.x, h.y, 0}), m.transformPoint({h.x, -h.y, 0}),
                                m.transformPoint({-h.x, -h.y, 0})};
                Color col[4] = {s->color, s->color, s->color, s->color};
                int shape = shapeCode(s->sprite);
                float radius = s->sprite == SpriteShape::RoundedSquare ? 0.25f * std::min(s->size.x, s->size.y) : 0;
                pushQuad(c, uvWhite, h, col, Color::clear(), radius, 0, 1, shape);
                break;
            }
            case ItemKind::Text: {
                auto* t = static_cast<TextMesh*>(b.source);
                Matrix4 m;
                TextStyle st;
                bool tagged = worldTextStyle(cam, *t, m, st);
                const TextTexture* tex = text(t->text, st);
                if (!tex) break;
                // characterSize / 10 world units per pixel at fontSize.
                float unit = t->characterSize / 10.0f / st.scale * tex->pxScale;
                // Placed by the letters' block; the outline's margin lies around it.
                const float pad = static_cast<float>(tex->pad) * unit;
                float w = static_cast<float>(tex->width) * unit - 2 * pad, h = static_cast<float>(tex->height) * unit - 2 * pad;
                int a = static_cast<int>(t->anchor);
                float left = ((a % 3 == 0) ? 0 : (a % 3 == 1) ? -w / 2 : -w) - pad;
                float top = ((a / 3 == 0) ? 0 : (a / 3 == 1) ? h / 2 : h) + pad;
                w += 2 * pad;
                h += 2 * pad;
                Vector3 c[4] = {m.transformPoint({left, top, 0}), m.transformPoint({left + w, top, 0}),
                                m.transformPoint({left + w, top - h, 0}), m.transformPoint({left, top - h, 0})};
                Color tint = tagged ? Color{1, 1, 1, t->color.a} : t->color;
                Color col[4] = {tint, tint, tint, tint};
                const Vector2 uv[4] = {{tex->u0, tex->v0}, {tex->u1, tex->v0}, {tex->u1, tex->v1}, {tex->u0, tex->v1}};
                Color ring = tagged ? Color::clear() : outlineColorFor(t->color);
                pushQuad(c, uv, {w / 2, h / 2}, col, ring, 0, 0, 1, kShapeNone);
                break;
            }
            case ItemKind::Line: {
                auto* l = static_cast<LineRenderer*>(b.source);
                std::vector<Vector3> pts = l->worldPositions();
                size_t n = pts.size();
                if (l->loop && n > 2) pts.push_back(pts.front());
                size_t count = pts.size();
                std::vector<float> along(count, 0);
                for (size_t i = 1; i < count; ++i) along[i] = along[i - 1] + (pts[i] - pts[i - 1]).magnitude();
                float total = along.back() > 0 ? along.back() : 1;
                std::vector<Vector3> side(count);
                for (size_t i = 0; i < count; ++i) {
                    Vector3 prev = i > 0 ? pts[i - 1] : (l->loop && n > 2 ? pts[count - 2] : pts[i]);
                    Vector3 next = i + 1 < count ? pts[i + 1] : (l->loop && n > 2 ? pts[1] : pts[i]);
                    Vector3 tangent = (next - prev).normalized();
                    Vector3 toCam = cam.orthographic ? -camForward : (camPos - pts[i]).normalized();
                    Vector3 s = cross(tangent, toCam).normalized();
                    if (s.isZero()) s = camUp;
                    float t = along[i] / total;
                    side[i] = s * (mathf::lerp(l->startWidth, l->endWidth, t) * 0.5f);
                }
                for (size_t i = 0; i + 1 < count; ++i) {
                    Color c0 = mul(lerp(l->startColor, l->endColor, along[i] / total), l->material.color);
                    Color c1 = mul(lerp(l->startColor, l->endColor, along[i + 1] / total), l->material.color);
                    Vector3 c[4] = {pts[i] + side[i], pts[i + 1] + side[i + 1], pts[i + 1] - side[i + 1], pts[i] - side[i]};
                    Color col[4] = {c0, c1, c1, c0};
                    pushQuad(c, uvWhite, {1, 1}, col, Color::clear(), 0, 0, 1, kShapeNone);
                }
                break;
            }
            case ItemKind::Particles: {
                auto* ps = static_cast<ParticleSystem*>(b.source);
                bool local = ps->simulationSpace == SimulationSpace::Local;
                Matrix4 m = local ? worldMatrix(ps->transform()) : Matrix4::identity();
                int shape = ps->sprite == SpriteShape::Circle ? kShapeSoft : shapeCode(ps->sprite);
                for (const Particle& p : ps->particles()) {
                    float t = p.lifetime > 0 ? std::min(1.0f, p.age / p.lifetime) : 1;
                    float size = p.size * mathf::lerp(1, ps->endSize, t) * 0.5f;
                    Color c = mul(p.color, lerp(Color::white(), ps->endColor, t));
                    Vector3 pos = local ? m.transformPoint(p.position) : p.position;
                    Vector3 r = camRight * size, u = camUp * size;
                    Vector3 corner[4] = {pos - r + u, pos + r + u, pos + r - u, pos - r - u};
                    Color col[4] = {c, c, c, c};
                    pushQuad(corner, uvWhite, {size, size}, col, Color::clear(), 0, 0, 1, shape);
                }
                break;
            }
            case ItemKind::Mesh: break;
        }
    }
    flushQuads();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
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
        float x = cmd.align == TextAlign::Left ? r.x : cmd.align == TextAlign::Center ? r.x + (r.width - w) * 0.5f : r.x + r.width - w;
        float y = r.y + (r.height - h) * 0.5f;
        x = std::round(x - pad);
        y = std::round(y - pad);
        w += 2 * pad;
        h += 2 * pad;
        Vector3 c[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
        Color tint = tagged ? Color{1, 1, 1, cmd.color.a} : cmd.color;
        Color col[4] = {tint, tint, tint, tint};
        const Vector2 uv[4] = {{tex->u0, tex->v0}, {tex->u1, tex->v0}, {tex->u1, tex->v1}, {tex->u0, tex->v1}};
        pushQuad(c, uv, {w / 2, h / 2}, col, tagged ? Color::clear() : cmd.outline, 0, 0, 1, kShapeNone);
        return;
    }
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
            if (!warnedSprites[cmd.sprite]) {
                warnedSprites[cmd.sprite] = true;
                log::warning("render: no sprite '" + cmd.sprite + "'; drawing a plain rectangle");
            }
            s = SpriteShape::Square;
        }
        shape = shapeCode(s);
        if (s == SpriteShape::RoundedSquare) radius = std::max(radius, 0.25f * std::min(r.width, r.height));
        if (shape == kShapeNone) shape = kShapeRect;
    }
    int fill = kFillNone;
    float amount = std::clamp(cmd.fillAmount, 0.0f, 1.0f);
    if (cmd.kind == DrawCommand::Kind::Image && amount < 1) {
        fill = cmd.fillMethod == FillMethod::Horizontal ? kFillHorizontal
               : cmd.fillMethod == FillMethod::Vertical ? kFillVertical
                                                        : kFillRadial;
        if (amount <= 0) return;
    }
    Vector3 c[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
    Color col[4] = {cmd.color, cmd.color, cmd.color, cmd.color};
    const Vector2 uvWhite[4] = {whiteUv, whiteUv, whiteUv, whiteUv};
    pushQuad(c, uvWhite, {r.width / 2, r.height / 2}, col, cmd.outline, radius, cmd.outline.a > 0 ? cmd.outlineWidth : 0, amount,
             shape + 8 * fill);
}

// Screen pixels from the top left, blended, no depth: the 2D list's state.
void Renderer::Impl::begin2d(int w, int h) {
    Matrix4 ortho;
    ortho.at(0, 0) = 2.0f / static_cast<float>(w);
    ortho.at(1, 1) = -2.0f / static_cast<float>(h);
    ortho.at(0, 3) = -1;
    ortho.at(1, 3) = 1;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    beginQuads(ortho);
}

namespace {
// A plain opaque rectangle over the whole target, such as a menu's
// background: what was drawn before it does not show.
bool coversAll(const DrawCommand& c, int w, int h) {
    if (c.kind == DrawCommand::Kind::Text) return false;
    if (c.kind == DrawCommand::Kind::Image && (!c.sprite.empty() || c.fillAmount < 1)) return false;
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
    for (size_t i = list.size(); i-- > 0;)
        if (coversAll(list[i], w, h)) {
            const Color& c = list[i].color;
            glClearColor(c.r, c.g, c.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            first = i + 1;
            break;
        }
    for (size_t i = first; i < list.size(); ++i) drawCommand(list[i]);
    flushQuads();
}

void Renderer::Impl::drawOverlay(const std::vector<std::string>& lines, float scale) {
    if (lines.empty()) return;
    std::vector<DrawCommand> list;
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
        t.rect = {pad * 2, pad * 1.5f + lineH * static_cast<float>(i), 450 * scale, lineH};
        list.push_back(t);
    }
    drawList(list, targetW, targetH);
}

// ---- a frame ----------------------------------------------------------------------------------

void Renderer::drawFrame(int width, int height, const std::vector<DrawCommand>& list, const std::vector<std::string>& overlay,
                         float uiScale, FrameStats& stats) {
    Impl& d = *impl_;
    if (!d.meshProgram || width <= 0 || height <= 0) return;
    d.stats = &stats;
    stats.drawCalls = stats.triangles = stats.meshes = 0;
    d.render(list, overlay, uiScale, width, height);
    d.stats = nullptr;
    if (!d.haveFrame) return;
    if (&list != &d.lastList) d.lastList = list;
    if (&overlay != &d.lastOverlay) d.lastOverlay = overlay;
    d.lastScale = uiScale;
    stats.textTextures = static_cast<int>(d.texts.size());
}

void Renderer::Impl::render(const std::vector<DrawCommand>& list, const std::vector<std::string>& overlay, float uiScale,
                            int width, int height) {
    ++frame;
    collectGarbage();
    haveFrame = false;
    if (!ensureTargets(width, height)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : offFbo);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);

    std::vector<Camera*> cams = world().findObjectsOfType<Camera>();
    std::erase_if(cams, [](Camera* c) { return !c->isActiveAndEnabled(); });
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    prepareTexts(cams, list);
    if (cams.empty()) {
        glClearColor(0.53f, 0.81f, 0.98f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The first camera clears to its background; the ones after it draw over
    // it and clear only depth.
    for (size_t i = 0; i < cams.size(); ++i) {
        if (i == 0) {
            Color bg = cams[i]->backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        drawCamera(*cams[i]);
    }
    drawList(list, width, height);
    drawOverlay(overlay, uiScale);
    haveFrame = true;
    sweepTexts();
}

// An offscreen frame into the window's back buffer (resolving its samples).
void Renderer::Impl::resolve() {
    if (direct) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, offFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, targetW, targetH, 0, 0, targetW, targetH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::present(int, int) {
    if (impl_->haveFrame) impl_->resolve();
}

bool Renderer::readFrame(Image& out) {
    Impl& d = *impl_;
    if (!d.haveFrame) return false;
    // The frame is drawn again from what the last one was given (nothing has
    // moved since) and read from the back buffer before any swap.
    FrameStats scratch;
    d.stats = &scratch;
    d.render(d.lastList, d.lastOverlay, d.lastScale, d.targetW, d.targetH);
    d.stats = nullptr;
    if (!d.haveFrame) return false;
    d.resolve();
    out.width = d.targetW;
    out.height = d.targetH;
    std::vector<uint8_t> rows(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom.
    out.rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(out.width) * 4;
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.rgba[static_cast<size_t>(y) * stride], &rows[static_cast<size_t>(out.height - 1 - y) * stride], stride);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

void Renderer::finish() { glFinish(); }

}  // namespace ty::render::detail
