// Meshes on the GPU, their materials, and the pass through one camera:
// opaque meshes instanced by mesh, then the blended items far to near.
#include <cstring>
#include <memory>

#include "platform/core/log.h"
#include "platform/render/gl_local.h"

namespace ty::render::detail {

// ---- the mesh shader -----------------------------------------------------------------

// Light is worked out per vertex: the faces of boxes and boards are flat,
// so it looks the same as per pixel and leaves the pixels almost free. Both
// sides are lit, for double-sided materials.
//
// HAZE is defined before the source, 0 or 1: a dressed scene's program
// fades its pixels into the horizon's colour with distance; a plain scene's
// pixels pay nothing for it.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in float iLit;
layout(location = 12) in vec4 iTexture;  // scale (u, v), space (0 none, 1 mesh, 2 world)
uniform mat4 uViewProj;
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vFront;
out vec4 vBack;
out vec2 vTexCoord;
flat out vec4 vTint;
flat out float vTextured;
// A surface texture's coordinates: the mesh's UVs, or the world's on the
// plane the face turns to most (x-z for a ground).
vec2 textureCoord(vec3 worldPos, vec3 worldNormal) {
    if (iTexture.z < 1.5) return aUv * iTexture.xy;
    vec3 a = abs(worldNormal);
    vec2 p = a.y >= max(a.x, a.z) ? worldPos.xz : (a.x >= a.z ? worldPos.zy : worldPos.xy);
    return p * iTexture.xy;
}
#if HAZE
out vec3 vWorld;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vec4 c = iColor;
    vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    vec3 front = vec3(1.0), back = vec3(1.0);
    if (iLit > 0.5) {
        float d = dot(n, -uLightDir);
        front = uAmbient + uLightColor * max(d, 0.0);
        back = uAmbient + uLightColor * max(-d, 0.0);
    }
    vFront = vec4(front, c.a);
    vBack = vec4(back, c.a);
    vTint = c;
    vTextured = iTexture.z;
    vTexCoord = iTexture.z > 0.5 ? textureCoord(world.xyz, n) : vec2(0.0);
#if HAZE
    vWorld = world.xyz;
#endif
}
)";

// The pixel: the colour from the vertices, then each dressing's term in a
// function of its own. (Shadows are soft discs drawn over the ground in the
// blended pass, gl_shadows.cpp: a shadow map's lookups cost a software
// rasteriser too much on every pixel.)
const char* const kMeshFragment = R"(
in vec4 vFront;
in vec4 vBack;
in vec2 vTexCoord;
flat in vec4 vTint;
flat in float vTextured;
uniform sampler2D uSurface;
out vec4 fragColor;
// The surface's colour before light: the tint, or a surface texture (one
// value a mesh) in the tint. The texture's rgb is half the factor on the
// colour; its alpha is the share of the tint (paint keeps its own colour).
vec3 surfaceColor() {
    if (vTextured < 0.5) return vTint.rgb;
    vec4 t = texture(uSurface, vTexCoord);
    return 2.0 * t.rgb * mix(vec3(1.0), vTint.rgb, t.a);
}

#if HAZE
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec3 uHazeColor;
uniform vec2 uHaze;  // where it starts, 1 / its depth (metres)

// The colour seen through the haze between the camera and this point
// (premultiplied, as everything blends here): only haze at its far end.
vec4 hazed(vec4 c, vec3 world) {
    float f = clamp((length(world - uCameraPos) - uHaze.x) * uHaze.y, 0.0, 1.0);
    f = f * f * (3.0 - 2.0 * f);
    return vec4(mix(c.rgb, uHazeColor * c.a, f), c.a);
}
#endif

void main() {
    vec4 light = gl_FrontFacing ? vFront : vBack;
    vec4 c = vec4(surfaceColor() * light.rgb * light.a, light.a);
#if HAZE
    c = hazed(c, vWorld);
#endif
    fragColor = c;
}
)";

// ---- meshes on the GPU -----------------------------------------------------------------

GpuMesh* Renderer::Impl::upload(const Mesh& m) {
    // The mesh carries its GPU copy in `m.gpu`, so each draw looks here first. A copy made for the
    // current context and the current mesh version is returned as it is. An empty one gives null,
    // which drawCamera takes as nothing to draw.
    auto* g = static_cast<GpuMesh*>(m.gpu.get());
    if (g && g->context == contextGeneration() && m.gpuVersion == m.version()) return g->indexCount > 0 ? g : nullptr;
    // Buffer and array names belong to the context that made them, so a copy from an earlier
    // context is replaced whole. If only the version changed, this block is skipped and the same
    // names are refilled below.
    if (!g || g->context != contextGeneration()) {
        // The deleter only queues the names in garbage() instead of deleting them on the spot. It
        // does so only if the context is still the one that made them: after a change, the same
        // numbers could belong to other objects.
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
        // Vertices are interleaved, 8 floats or 32 bytes each: position at byte 0, normal at 12,
        // UV at 24. This must match the order in which `data` is filled below and the locations in
        // the vertex shader.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
        // Locations 3 to 12 advance once per instance, not per vertex. Their pointers are left
        // unset here, because bindInstances aims them at the frame's instance buffer before each
        // draw.
        for (GLuint loc = 3; loc <= 12; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        // The index buffer binding is stored in the vertex array, so it has to be made while that
        // array is bound. The draw then finds its indices through the array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh->ibo);
        glBindVertexArray(0);
        // Assigning drops the mesh's hold on any older copy, so `g` must be taken from the new
        // one.
        m.gpu = fresh;
        g = fresh.get();
    }
    // The version is noted even if the mesh turns out to have no indices, so an empty mesh is not
    // rebuilt every frame, only after it changes.
    m.gpuVersion = m.version();
    const auto& v = m.vertices();
    std::vector<Vector3> computed;
    const std::vector<Vector3>* normals = &m.normals();
    // Without one normal per vertex, normals are worked out on a temporary copy, since `m` is
    // const and its own data must stay as it is. `computed` outlives that copy because `normals`
    // points into it.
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
        // A UV list shorter than the vertices is allowed; the rest get a default Vector2.
        Vector2 uv = i < m.uv().size() ? m.uv()[i] : Vector2{};
        data.insert(data.end(), {v[i].x, v[i].y, v[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    std::vector<uint32_t> idx;
    // An invalid mesh uploads no indices, so its indexCount is 0 and the function returns null.
    if (m.valid())
        for (int i : m.triangles()) idx.push_back(static_cast<uint32_t>(i));
    // With no vertex array bound, the element buffer binding below cannot overwrite the one stored
    // in whichever array was bound before.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    g->indexCount = static_cast<GLsizei>(idx.size());
    return g->indexCount > 0 ? g : nullptr;
}

// ---- the scene through one camera -------------------------------------------------------

namespace {

// One visible mesh for this frame. `gpu` is borrowed from the mesh's own `m.gpu`, so an item is
// good only while that mesh lives and is not uploaded anew.
struct MeshItem {
    GpuMesh* gpu;
    GLuint texture;  // the plain 1 x 1 one when untextured
    float textureScale[2];
    // Goes to the shader as iTexture.z: 0 untextured, 1 the mesh's UVs, 2 world coordinates. The
    // shader splits them at 0.5 and 1.5.
    float textureSpace;
    Matrix4 model;
    Color color;
    bool lit;
    bool cullBack;
    bool mirrored;
    // Decides only whether the item writes depth in the blended pass. Which pass it goes to is
    // asked of the material's inTransparentPass().
    bool transparent;
    int queue;
    float distance;
};

// The kind tells drawCamera what type to cast a BlendItem's `source` to, so the two must be set
// together. For Mesh, `source` is null and `index` is used.
enum class ItemKind { Mesh, Sprite, Text, Line, Particles };
struct BlendItem {
    ItemKind kind;
    int queue;
    float distance;
    size_t index;       // into the meshes (Mesh)
    Component* source;  // the others
};

// Normals need this matrix rather than the model's own, or uneven scale would tilt them. For a
// scale of (2, 1, 1) the diagonal cofactors are 1, 2, 2 and the determinant is 2, which gives 0.5,
// 1, 1.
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
    // A determinant this near zero means the model is squashed flat; the result is then all zeros
    // instead of a division by zero.
    float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
    // (A^-1)^T = cofactor / det; element (row r, col k) goes to column k.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) out[k * 3 + r] = co[r][k] * inv;
}

// Only the sign matters to drawCamera: negative means the transform mirrors the mesh and turns its
// winding round. A scale of (-1, 1, 1) gives -1; flipping two axes gives a positive value again.
float determinant3(const Matrix4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

}  // namespace

// ---- programs and dressing ---------------------------------------------------------------

const Renderer::Impl::MeshProgram* Renderer::Impl::meshProgram(int variant, std::string& error) {
    // An out-of-range variant returns null without setting `error`, so the caller falls back
    // silently.
    if (variant < 0 || variant >= kMeshVariants) return nullptr;
    MeshProgram& m = meshPrograms[variant];
    // Each variant is tried once. A failure is remembered, and later calls return null with
    // `error` untouched, so a broken shader is neither recompiled nor logged every frame.
    if (m.id || m.failed) return m.id ? &m : nullptr;
    // The define becomes part of both source texts, and program() makes its cache key from those
    // texts, so the variants get separate cache entries.
    const std::string defines = std::string("#define HAZE ") + ((variant & kMeshHaze) ? "1" : "0") + "\n";
    m.id = program(header + defines + kMeshVertex, header + defines + kMeshFragment, nullptr, error);
    if (!m.id) {
        m.failed = true;
        return nullptr;
    }
    if (variant != kMeshPlain) saveProgramCache();  // first drawn after start
    m.uViewProj = glGetUniformLocation(m.id, "uViewProj");
    m.uLightDir = glGetUniformLocation(m.id, "uLightDir");
    m.uLightColor = glGetUniformLocation(m.id, "uLightColor");
    m.uAmbient = glGetUniformLocation(m.id, "uAmbient");
    // A plain program has no haze uniforms, so these three come back as -1. useMeshProgram does
    // not set them for the plain variant.
    m.uCameraPos = glGetUniformLocation(m.id, "uCameraPos");
    m.uHaze = glGetUniformLocation(m.id, "uHaze");
    m.uHazeColor = glGetUniformLocation(m.id, "uHazeColor");
    // glUniform1i acts on the program in use, so it is bound first. The sampler's unit is kept in
    // the program and needs setting only once.
    glUseProgram(m.id);
    glUniform1i(glGetUniformLocation(m.id, "uSurface"), static_cast<GLint>(kSurfaceUnit));
    return &m;
}

// Turns a camera's Environment into checked values for the pass. With no environment, the default
// Dressing is returned unchanged.
Dressing Renderer::Impl::dressingFor(const Camera& cam) {
    Dressing d;
    const Environment* env = Environment::forCamera(cam);
    if (!env) return d;
    d.sky = env->sky;
    d.horizon = env->horizonColor;
    d.zenith = env->zenithColor;
    d.clouds = std::clamp(env->clouds, 0.0f, 1.0f);
    if (env->haze) {
        d.variant |= kMeshHaze;
        d.hazeStart = std::max(0.0f, env->hazeStart);
        // The end must lie beyond the start, or the fade would have no depth. With start 50 and
        // end 40, a far plane of 1000 gives 1000; a far plane of 30 gives 51.
        d.hazeEnd = env->hazeEnd > d.hazeStart ? env->hazeEnd : std::max(cam.farClipPlane, d.hazeStart + 1);
    }
    // A distance or strength of zero or less counts as no shadows, which also spares drawCamera
    // from gathering boxes.
    if (env->shadows && env->shadowDistance > 0 && env->shadowStrength > 0) {
        d.shadows = true;
        d.shadowDistance = std::min(env->shadowDistance, cam.farClipPlane);
        d.shadowStrength = std::min(env->shadowStrength, 1.0f);
    }
    return d;
}

// Points the instance attributes of a mesh's vertex array at the frame's
// instance buffer, from `firstSlot` on.
void Renderer::Impl::bindInstances(const GpuMesh& gpu, size_t firstSlot) {
    // The vertex array stays bound on return, and the draw that follows relies on it.
    glBindVertexArray(gpu.vao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so the instance
    // buffer must be bound before the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t stride = sizeof(InstanceData);
    // glDrawElementsInstanced has no argument for a first instance, so the start is built into the
    // pointers: for slot 5, each offset begins 5 strides in.
    const size_t base = firstSlot * stride;
    for (GLuint k = 0; k < 4; ++k)
        glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + k * 4 * sizeof(float)));
    for (GLuint k = 0; k < 3; ++k)
        glVertexAttribPointer(7 + k, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + (16 + k * 3) * sizeof(float)));
    // Offsets in floats must follow InstanceData: model 0 to 15, normal matrix 16 to 24, colour 25
    // to 28, lit 29, texture 30 to 33. A change to that struct needs the same change here and in
    // the shader's inputs.
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 25 * sizeof(float)));
    glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 29 * sizeof(float)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 30 * sizeof(float)));
}

// ---- the pass through a camera ------------------------------------------------------------

void Renderer::Impl::drawCamera(Camera& cam, bool clears) {
    const Matrix4 vp = cam.viewProjection();
    const Frustum frustum(vp);
    const Vector3 camPos = cam.transform().position();
    const Quaternion camRot = cam.transform().rotation();
    const Vector3 camForward = camRot * Vector3::forward();
    const Vector3 camRight = camRot * Vector3::right();
    const Vector3 camUp = camRot * Vector3::up();
    // Sorting depth: along the view direction for an orthographic camera, straight-line distance
    // for a perspective one.
    auto depthOf = [&](Vector3 p) { return cam.orthographic ? dot(p - camPos, camForward) : (p - camPos).magnitude(); };
    const float viewHalfHeight = std::tan(cam.verticalFieldOfView() * mathf::kDeg2Rad * 0.5f);
    auto pixelsAcross = [&](Vector3 centre, float radius) {
        // The clamp keeps a centre beside or behind the camera from giving a zero or negative
        // height to divide by.
        float along = std::max(0.01f, dot(centre - camPos, camForward));
        float halfHeight = cam.orthographic ? cam.orthographicSize : along * viewHalfHeight;
        // With a 60 degree field of view and a 1080 pixel target, a radius of 0.5 at 10 units is
        // about 94 pixels across. At 20 units it is about 47, just under the limit of 48 used
        // below.
        return 2 * radius * static_cast<float>(targetH) / (2 * halfHeight);
    };

    // The light.
    Vector3 lightDir = Vector3{0.35f, -0.85f, 0.4f}.normalized();
    // These values stand when there is no live Light. Otherwise the first one in the list replaces
    // all three, and the loop stops there.
    Color lightColor{0.55f, 0.55f, 0.55f, 1};
    Color ambient{0.62f, 0.62f, 0.66f, 1};
    for (Light* l : Light::live()) {
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        ambient = l->ambient;
        break;
    }

    // The dressing: a program that lacks what it needs falls back to plain.
    Dressing look = dressingFor(cam);
    std::string error;
    const MeshProgram* program = meshProgram(look.variant, error);
    if (!program) {
        // `error` is filled only on the attempt that failed, so this is logged once per variant,
        // not every frame.
        if (!error.empty()) log::error("render: the dressed mesh shader does not build: " + error);
        look.variant = kMeshPlain;
        // The plain entry is taken directly, without building it here, so it must have been built
        // before a dressed variant can fall back to it.
        program = &meshPrograms[kMeshPlain];
    }
    // What casts and takes shadows: the opaque meshes within their reach,
    // in view or not (a thing just out of view may shadow what is in it).
    std::vector<OrientedBox> shadowBoxes;
    const float shadowReach = look.shadowDistance + 10;

    std::vector<MeshItem> meshes;
    // `opaque` and `blended` hold indices into `meshes`, so sorting them moves no MeshItem and the
    // indices stay good.
    std::vector<size_t> opaque;
    std::vector<BlendItem> blended;
    meshes.reserve(MeshRenderer::live().size());
    for (MeshRenderer* r : MeshRenderer::live()) {
        const MeshFilter* f = r->filter();
        const Mesh* mesh = f ? f->sharedMesh() : nullptr;
        if (!mesh || mesh->vertices().empty()) continue;
        Matrix4 model = worldMatrix(r->transform());
        Vector3 centre = model.transformPoint(mesh->boundsCenter());
        // A bounding sphere from half the box's diagonal, scaled by maxScale. Half extents of 0.5
        // give about 0.87, or 1.73 at scale 2.
        float radius = mesh->boundsExtents().magnitude() * maxScale(model);
        if (look.shadows && !r->material.inTransparentPass() && (centre - camPos).magnitude() - radius < shadowReach)
            shadowBoxes.push_back(orientedBox(model, mesh->boundsCenter(), mesh->boundsExtents()));
        // Culling has to stay after the shadow test above, or casters just out of view would be
        // lost.
        if (!frustum.sees(centre, radius)) continue;
        // A round primitive a few dozen pixels across needs no 700 faces.
        if (!f->mesh && f->primitive != Primitive::None && pixelsAcross(centre, radius) < 48)
            mesh = Mesh::sharedLight(f->primitive).get();
        GpuMesh* gpu = upload(*mesh);
        if (!gpu) continue;
        const Material& mat = r->material;
        bool mirrored = determinant3(model) < 0;
        GLuint texture = surfaceTexture(mat.texture);
        // A material without a texture name, or whose texture comes back as 0, is drawn in its
        // plain tint.
        float space = mat.texture.empty() || !texture ? 0.0f : (mat.textureSpace == TextureSpace::World ? 2.0f : 1.0f);
        meshes.push_back({gpu, texture, {mat.textureScale.x, mat.textureScale.y}, space, model, mat.color,
                          mat.shading == Shading::Lit, !mat.doubleSided, mirrored, mat.transparent, mat.queue(), depthOf(centre)});
        if (mat.inTransparentPass())
            blended.push_back({ItemKind::Mesh, mat.queue(), meshes.back().distance, meshes.size() - 1, nullptr});
        else
            opaque.push_back(meshes.size() - 1);
    }
    // Sprites and texts share the queue scale with blended meshes: a sortingOrder of -10 gives
    // queue 2990, drawn before anything at 3000 whatever its distance.
    for (SpriteRenderer* s : SpriteRenderer::live())
        blended.push_back({ItemKind::Sprite, 3000 + s->sortingOrder, depthOf(s->transform().position()), 0, s});
    for (TextMesh* t : TextMesh::live())
        if (!t->text.empty()) blended.push_back({ItemKind::Text, 3000 + t->sortingOrder, depthOf(t->transform().position()), 0, t});
    for (LineRenderer* l : LineRenderer::live()) {
        if (l->positions.size() < 2) continue;
        Vector3 mid = Vector3::zero();
        auto pts = l->worldPositions();
        for (const Vector3& p : pts) mid += p;
        // A line is always blended, so a material queue below 2500 is raised to 3000. Its depth is
        // that of the average of its points; the check above for at least two points keeps that
        // division from being by zero.
        blended.push_back({ItemKind::Line, l->material.queue() < 2500 ? 3000 : l->material.queue(), depthOf(mid / static_cast<float>(pts.size())), 0, l});
    }
    for (ParticleSystem* p : ParticleSystem::live())
        if (p->particleCount() > 0) blended.push_back({ItemKind::Particles, 3000, depthOf(p->transform().position()), 0, p});

    // Opaque: by queue, then by mesh (one instanced draw each), nearer first.
    // A change of texture starts another draw but does not reorder: near to
    // far keeps the ground under a road from being textured for nothing.
    std::sort(opaque.begin(), opaque.end(), [&](size_t a, size_t b) {
        const MeshItem& x = meshes[a];
        const MeshItem& y = meshes[b];
        if (x.queue != y.queue) return x.queue < y.queue;
        // Comparing addresses has no meaning as an order; it only brings equal meshes together.
        // Culling and mirroring come before distance so that items sharing GL state sit side by
        // side for batching.
        if (x.gpu != y.gpu) return x.gpu < y.gpu;
        if (x.cullBack != y.cullBack) return x.cullBack < y.cullBack;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return x.distance < y.distance;
    });
    // Blended: by queue, then far to near.
    std::stable_sort(blended.begin(), blended.end(), [](const BlendItem& a, const BlendItem& b) {
        // The sort is stable, so items equal in queue and distance keep the order they were added
        // in: meshes, sprites, texts, lines, particles.
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.distance > b.distance;
    });

    // One instance buffer for the frame's meshes, in drawing order.
    instances.clear();
    // Maps a mesh's index to its place in the instance buffer. If `opaque` is {2, 0} and mesh 1 is
    // blended, slots 0, 1, 2 go to meshes 2, 0, 1.
    std::vector<size_t> slot(meshes.size());
    auto addInstance = [&](size_t i) {
        const MeshItem& it = meshes[i];
        InstanceData d;
        // Copied as it lies in memory; the shader reads the 16 floats as four columns.
        std::memcpy(d.model, it.model.m, sizeof d.model);
        normalMatrix(it.model, d.normal);
        colorTo(d.color, it.color);
        d.lit = it.lit ? 1.0f : 0.0f;
        d.texture[0] = it.textureScale[0];
        d.texture[1] = it.textureScale[1];
        d.texture[2] = it.textureSpace;
        d.texture[3] = 0;
        slot[i] = instances.size();
        instances.push_back(d);
    };
    // Opaque instances go in sorted order, so each batch below covers consecutive slots and needs
    // only a first slot and a count.
    for (size_t i : opaque) addInstance(i);
    for (const BlendItem& b : blended)
        if (b.kind == ItemKind::Mesh) addInstance(b.index);
    if (!instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data(),
                     GL_STREAM_DRAW);
    }

    // Opaque runs of one mesh: one instanced draw each.
    std::vector<MeshBatch> batches;
    // A run ends where the mesh, texture, culling, mirroring or queue changes, as one draw can
    // have only one of each. For one mesh with textures A, A, B, A from near to far, this gives
    // three batches of 2, 1 and 1.
    for (size_t i = 0; i < opaque.size();) {
        const MeshItem& first = meshes[opaque[i]];
        size_t j = i + 1;
        while (j < opaque.size()) {
            const MeshItem& m = meshes[opaque[j]];
            if (m.gpu != first.gpu || m.texture != first.texture || m.cullBack != first.cullBack || m.mirrored != first.mirrored ||
                m.queue != first.queue)
                break;
            ++j;
        }
        batches.push_back({first.gpu, slot[opaque[i]], static_cast<GLsizei>(j - i)});
        i = j;
    }
    // Into the frame's target, cleared to the background (the sky's horizon
    // under a sky, which is drawn over it).
    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : offFbo);
    glViewport(0, 0, targetW, targetH);
    // glClear obeys the depth mask, so depth writes must be on or the depth buffer would keep its
    // old contents.
    glDepthMask(GL_TRUE);
    if (clears) {
        Color bg = look.sky ? look.horizon : cam.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // A camera that does not clear keeps the colours already in the target but drops their
        // depth, so its meshes draw over the earlier picture.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Also called for each blended mesh, since quads drawn in between may have left another
    // program in use.
    auto useMeshProgram = [&] {
        const MeshProgram& p = *program;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, vp.m);
        glUniform3f(p.uLightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(p.uLightColor, lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(p.uAmbient, ambient.r, ambient.g, ambient.b);
        if (look.variant == kMeshPlain) return;
        glUniform3f(p.uCameraPos, camPos.x, camPos.y, camPos.z);
        if (look.variant & kMeshHaze) {
            glUniform3f(p.uHazeColor, look.horizon.r, look.horizon.g, look.horizon.b);
            // The shader multiplies by 1 / depth. For haze from 20 to 120 that is 0.01: a point at
            // 45 gives 0.25, which the smooth curve turns into about 0.16. The floor of 1e-3
            // guards the division.
            glUniform2f(p.uHaze, look.hazeStart, 1.0f / std::max(1e-3f, look.hazeEnd - look.hazeStart));
        }
    };
    // Texture, culling and winding are taken from `first` for the whole count, so every instance
    // in the draw must share them.
    auto drawMeshes = [&](const MeshItem& first, size_t firstSlot, GLsizei count) {
        bindInstances(*first.gpu, firstSlot);
        glActiveTexture(GL_TEXTURE0 + kSurfaceUnit);
        glBindTexture(GL_TEXTURE_2D, first.texture);
        // The active unit is put back to 0 so that later texture binds do not land on the surface
        // unit.
        glActiveTexture(GL_TEXTURE0);
        if (first.cullBack) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        // Clockwise is the front here; a mirrored model reverses its winding and needs the
        // opposite. This matters with culling off too, as gl_FrontFacing picks the lit side in the
        // pixel shader.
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
    if (!batches.empty()) {
        useMeshProgram();
        // `i` walks `opaque` in step with the batches, whose counts add up to its size, so it
        // always stands on the batch's first item.
        size_t i = 0;
        for (const MeshBatch& b : batches) {
            drawMeshes(meshes[opaque[i]], b.firstSlot, b.count);
            i += static_cast<size_t>(b.count);
        }
    }
    // The sky where no mesh was drawn (the depth test keeps it behind).
    if (clears && look.sky) drawSky(cam, look);
    // Soft shadows on the ground under what stands on it.
    if (look.shadows && !shadowBoxes.empty()) drawShadows(shadowBoxes, lightDir, look, cam, frustum);

    // The blended pass.
    glEnable(GL_BLEND);
    // The mesh shader's output is already multiplied by alpha, hence GL_ONE for the source. At
    // alpha 0.25 the pixel gets its premultiplied colour plus 0.75 of what is there.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Tells whether the quad state is set up. Consecutive sprites, texts, lines and particles
    // share one setup, and only a mesh in between ends it.
    bool quadMode = false;
    auto toQuads = [&] {
        if (quadMode) return;
        quadMode = true;
        glDisable(GL_CULL_FACE);
        // Quads are tested against depth but do not write it, so one cannot hide another that is
        // drawn after it.
        glDepthMask(GL_FALSE);
        beginQuads(vp);
        hazeQuads(look, camPos);
    };
    for (const BlendItem& b : blended) {
        if (b.kind == ItemKind::Mesh) {
            if (quadMode) {
                // Quads gathered so far lie behind this mesh in drawing order, so they must be
                // drawn first. Clearing quadMode makes the next quad set its state up again, as
                // the mesh changes program, culling and depth mask.
                flushQuads();
                quadMode = false;
            }
            const MeshItem& m = meshes[b.index];
            useMeshProgram();
            // A mesh in this pass whose material is not marked transparent still writes depth and
            // so hides what is drawn behind it later.
            glDepthMask(m.transparent ? GL_FALSE : GL_TRUE);
            // Blended meshes are drawn one at a time, as batching equal ones would break the
            // far-to-near order.
            drawMeshes(m, slot[b.index], 1);
            continue;
        }
        toQuads();
        switch (b.kind) {
            case ItemKind::Sprite: drawSprite(*static_cast<SpriteRenderer*>(b.source)); break;
            case ItemKind::Text: drawTextMesh(cam, *static_cast<TextMesh*>(b.source)); break;
            case ItemKind::Line: drawLine(cam, *static_cast<LineRenderer*>(b.source)); break;
            case ItemKind::Particles: drawParticles(*static_cast<ParticleSystem*>(b.source), camRight, camUp); break;
            // Never reached, since meshes are dealt with above and skip the switch; it keeps the
            // list of kinds complete.
            case ItemKind::Mesh: break;
        }
    }
    // Draws the quads left from the last run, while blending is still on and depth writes are
    // still off.
    flushQuads();
    // Leaves depth writes on and blending and culling off, and unbinds the vertex array so that
    // later buffer binds cannot alter a mesh's stored state.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
}

}  // namespace ty::render::detail
