// The GL state (see gl_local.h for the other files): the renderer's start
// and release, the frame's render target, a frame from the cameras to the 2D
// list, and putting it on screen or reading it back.
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/gl_local.h"

namespace ty::render::detail {

Garbage& garbage() {
    static Garbage* g = new Garbage();  // may be used by meshes freed at exit
    return *g;
}
uint64_t& contextGeneration() {
    static uint64_t g = 0;
    return g;
}

// ---- start and release ------------------------------------------------------------------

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
    if (!meshProgram(kMeshPlain, error)) return false;
    // Text and rounded boards: on nearly every screen.
    if (!quadProgram(kShapeRect, error)) return false;
    saveProgramCache();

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
    if (!meshPrograms[kMeshPlain].id && !quadPrograms[kShapeRect].id && !quadVertex) return;
    texts.clear();
    releaseSurfaceTextures();
    collectGarbage();
    releaseTargets();
    lastList.clear();
    lastOverlay.clear();
    GLuint bufs[] = {instanceVbo, quadVbo, quadIbo};
    glDeleteBuffers(3, bufs);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteTextures(1, &atlas);
    atlas = 0;
    for (MeshProgram& m : meshPrograms) {
        if (m.id) glDeleteProgram(m.id);
        m = MeshProgram{};
    }
    releaseSky();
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

// ---- a frame ----------------------------------------------------------------------------------

void Renderer::drawFrame(int width, int height, const std::vector<DrawCommand>& list, const std::vector<std::string>& overlay,
                         float uiScale, FrameStats& stats) {
    Impl& d = *impl_;
    if (!d.meshPrograms[kMeshPlain].id || width <= 0 || height <= 0) return;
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
    for (size_t i = 0; i < cams.size(); ++i) drawCamera(*cams[i], i == 0);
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
