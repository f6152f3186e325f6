// The ground's surface textures on the GPU: each made on the CPU
// (texture_gen.h) the first time a mesh shows it, uploaded as RGBA8 with
// mipmaps and repeat wrapping (all within OpenGL ES 3.0 and WebGL 2), and
// kept until the context goes. Scenes that show none (the hub, the menus)
// make none.
#include <set>

#include "platform/core/log.h"
#include "platform/render/gl_local.h"
#include "platform/render/texture_gen.h"

namespace ty::render::detail {

// "" gives a plain 1 x 1 texture.
GLuint Renderer::Impl::surfaceTexture(const std::string& name) {
    auto found = surfaceTextures.find(name);
    if (found != surfaceTextures.end()) return found->second;
    GLuint id = 0;
    Image img = makeSurfaceTexture(name);
    if (name.empty()) {
        // Bound while untextured meshes draw, which never sample it: WebGL
        // warns of a sampler with no complete texture behind it.
        img.width = img.height = 1;
        img.rgba = {128, 128, 128, 255};
    }
    if (img.empty()) {
        // Materials from data are checked at load; one made in code is told here.
        log::error("render: unknown texture '" + name + "'; the surface is drawn in its plain colour");
        id = surfaceTexture("");
    } else {
        glGenTextures(1, &id);
        glActiveTexture(GL_TEXTURE0 + kSurfaceUnit);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Far ground fades into its average instead of sparkling. Blending two
        // mipmap levels costs a software rasteriser a second lookup a pixel:
        // only painted lines need it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        surfaceTextureHasLines(name) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
        glGenerateMipmap(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
    }
    surfaceTextures.emplace(name, id);
    return id;
}

void Renderer::Impl::releaseSurfaceTextures() {
    // An unknown name shares the plain texture: each is deleted once.
    std::set<GLuint> ids;
    for (const auto& [name, id] : surfaceTextures)
        if (id) ids.insert(id);
    for (GLuint id : ids) glDeleteTextures(1, &id);
    surfaceTextures.clear();
}

}  // namespace ty::render::detail
