#pragma once
// The renderer's own header (internal to platform/render): what its files
// share. The renderer is cut by concern, one file each:
//   gl_renderer.cpp  the GL state: start and release, the frame's target,
//                    a frame from cameras to 2D list, present and readback
//   gl_programs.cpp  shaders compiled and linked, through the program cache
//   gl_meshes.cpp    meshes on the GPU, materials, the pass through a camera
//   gl_quads.cpp     quad batches (their shader) and the 2D list
//   gl_atlas.cpp     the atlas: text images and pictures, and their styles
//   gl_effects.cpp   what a camera draws as quads (sprites, labels, lines,
//                    particles) and the debug overlay
//   gl_shadows.cpp   soft shadows on the ground under what stands on it
//                    (where they fall: shadow_blobs.cpp, without GL)
//   gl_sky.cpp       the sky behind a dressed scene
//   gl_textures.cpp  the ground's surface textures (texture_gen.h) on the GPU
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
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/program_cache.h"
#include "platform/render/renderers.h"
#include "platform/render/shadow_blobs.h"

namespace ty::render::detail {

// ---- shaders (their sources live beside the code that draws with them) ----
// Written once for GLSL 330 core and GLSL ES 300: only the header differs.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

GLuint compile(GLenum kind, const std::string& source, std::string& error);
// A program of two compiled shaders (which stay the caller's).
GLuint linkShaders(GLuint v, GLuint f, bool retrievable, std::string& error);

// ---- quads ----

enum Shape { kShapeNone = 0, kShapeRect = 1, kShapeCircle = 2, kShapeStar = 3, kShapeTriangle = 4, kShapeSoft = 5, kShapeHeart = 6 };
enum Fill { kFillNone = 0, kFillHorizontal = 1, kFillVertical = 2, kFillRadial = 3 };
int shapeCode(SpriteShape s);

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

// ---- meshes ----

struct InstanceData {
    float model[16];
    float normal[9];
    float color[4];
    float lit;
    float texture[4];  // the scale along u and v, the space (0: none, 1: the mesh's UVs, 2: the world's), unused
};
static_assert(sizeof(InstanceData) == 34 * sizeof(float));
constexpr GLuint kSurfaceUnit = 1;  // the texture unit of meshes' surface textures (quads use 0)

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
// Names of meshes freed since the last frame, deleted at its start.
Garbage& garbage();
// Rises with each context made or released: a GpuMesh of an older one is stale.
uint64_t& contextGeneration();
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

// A run of opaque instances of one mesh, from the frame's instance buffer.
struct MeshBatch {
    const GpuMesh* gpu;
    size_t firstSlot;
    GLsizei count;
};

// What the mesh program adds to the plain one (bits of its variant).
enum MeshVariant { kMeshPlain = 0, kMeshHaze = 1, kMeshVariants = 2 };
// How one camera's scene is dressed, worked out from its Environment.
struct Dressing {
    bool sky = false;
    bool shadows = false;
    int variant = kMeshPlain;
    Color horizon, zenith;
    float clouds = 0;
    float hazeStart = 0, hazeEnd = 0;
    float shadowDistance = 0, shadowStrength = 0;
};

inline void colorTo(float* out, Color c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}
inline Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// The largest scale of a transform's axes.
inline float maxScale(const Matrix4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c) s = std::max(s, std::sqrt(m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c)));
    return s;
}

// ---- the renderer ----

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
    // The mesh programs by variant: the plain one at start, the dressed ones
    // when a scene with an Environment first draws with them.
    struct MeshProgram {
        GLuint id = 0;
        GLint uViewProj = -1, uLightDir = -1, uLightColor = -1, uAmbient = -1;
        GLint uCameraPos = -1, uHaze = -1, uHazeColor = -1;
        bool failed = false;
    };
    MeshProgram meshPrograms[kMeshVariants];
    const MeshProgram* meshProgram(int variant, std::string& error);
    // The quad programs by mode, each linked when first drawn (the common
    // ones at start), all with one vertex shader.
    struct QuadProgram {
        GLuint id = 0;
        GLint uMatrix = -1, uTex = -1, uCameraPos = -1, uHaze = -1, uHazeColor = -1;
        bool failed = false;
    };
    QuadProgram quadPrograms[kQuadModes];
    GLuint quadVertex = 0;
    int batchMode = 0;  // the program of the quads waiting to be drawn
    Matrix4 quadMatrix;
    // The haze the quads waiting to be drawn fade into: none unless a
    // dressed camera's pass asks for its own (hazeQuads).
    struct QuadHaze {
        Vector3 camera = Vector3::zero();
        float start = 0, inverseDepth = 0;
        Color color{0, 0, 0, 1};
    };
    QuadHaze quadHaze;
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
    // Surface textures by name, each made on the CPU and uploaded the first
    // time a mesh shows it; 0 for a name that draws none (gl_textures.cpp).
    std::unordered_map<std::string, GLuint> surfaceTextures;
    GLuint surfaceTexture(const std::string& name);
    void releaseSurfaceTextures();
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
    // The quads of this batch on take the camera's haze (after beginQuads).
    void hazeQuads(const Dressing& look, Vector3 camPos);
    void pushQuad(const Vector3 corner[4], const Vector2 uv[4], Vector2 half, const Color color[4], Color outline,
                  float radius, float outlineWidth, float fillAmount, int mode);
    void flushQuads();

    bool worldTextStyle(const Camera& cam, const TextMesh& t, Matrix4& m, TextStyle& st) const;
    bool uiTextStyle(const DrawCommand& cmd, TextStyle& st) const;
    void prepareTexts(const std::vector<Camera*>& cams, const std::vector<DrawCommand>& list);
    // Draws the scene through a camera, dressed by its Environment if any;
    // the first one (`clears`) clears the colour too and draws the sky.
    void drawCamera(Camera& cam, bool clears);
    void bindInstances(const GpuMesh& gpu, size_t firstSlot);
    static Dressing dressingFor(const Camera& cam);

    // Soft shadows from the boxes of the opaque meshes near the camera, in
    // view or not, where the camera sees them fall (gl_shadows.cpp), into
    // the frame's target.
    void drawShadows(const std::vector<OrientedBox>& boxes, Vector3 lightDir, const Dressing& look, const Camera& cam,
                     const Frustum& frustum);

    // The sky (gl_sky.cpp): a screen-covering triangle behind everything.
    GLuint skyProgram = 0, skyVao = 0;
    GLint uSkyInverse = -1, uSkyHorizon = -1, uSkyZenith = -1, uSkyClouds = -1, uSkyCamera = -1;
    bool skyFailed = false;
    void drawSky(const Camera& cam, const Dressing& look);
    void releaseSky();
    // What a camera draws as quads, each into the batch that beginQuads()
    // opened with the camera's view-projection (gl_effects.cpp).
    void drawSprite(const SpriteRenderer& s);
    void drawTextMesh(const Camera& cam, const TextMesh& t);
    void drawLine(const Camera& cam, const LineRenderer& l);
    void drawParticles(const ParticleSystem& ps, Vector3 camRight, Vector3 camUp);
    void begin2d(int w, int h);
    void drawList(const std::vector<DrawCommand>& list, int w, int h);
    void drawCommand(const DrawCommand& c);
    void drawOverlay(const std::vector<std::string>& lines, float scale);
};

}  // namespace ty::render::detail
