#pragma once
// The OpenGL side of drawing (internal to platform/render): shaders, the
// frame's render target, meshes on the GPU, text textures, and the passes
// that turn cameras, render components and the 2D draw list into a picture.
// Needs a current GL context (OpenGL 3.3 core or OpenGL ES 3.0).
#include <string>
#include <vector>

#include "platform/render/draw2d.h"
#include "platform/render/text.h"
#include "platform/render/window.h"

namespace ty::render::detail {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // gles: the context is OpenGL ES 3.0 (shaders take its header).
    // msaa: samples wanted; -1 picks 4, or none on a software rasteriser.
    // programCache: file of linked programs kept between runs ("" for none).
    bool init(bool gles, int msaa, const std::string& programCache, std::string& error);
    void shutdown();

    // Draws one frame at width x height pixels: the cameras, the 2D list,
    // then the overlay lines (when any). It goes straight into the window's
    // back buffer, or into an offscreen target when multisampling.
    void drawFrame(int width, int height, const std::vector<DrawCommand>& list, const std::vector<std::string>& overlay,
                   float uiScale, FrameStats& stats);
    // Puts the frame into the window's back buffer (the caller swaps).
    void present(int width, int height);
    // The last frame drawn, rows from the top: drawn again into the back
    // buffer and read there, so the window's next swap shows it as well.
    bool readFrame(Image& out);
    void finish();
    std::string name() const { return name_; }

private:
    struct Impl;
    Impl* impl_;
    std::string name_;
};

}  // namespace ty::render::detail
