#pragma once
// A GL context made straight through EGL on an X11 window that SDL opened
// without OpenGL (internal to platform/render).
//
// SDL's own OpenGL set-up on X11 first makes a throwaway GLX context to
// learn the extensions, whichever way the real context is then made; with a
// software driver that is a second start of the driver, about 30 ms before
// the first frame. Where this cannot be had (no X11, no EGL, no config that
// fits the window) the caller uses SDL's OpenGL as before.
#include <string>

struct SDL_Window;

namespace ty::render::detail {

class EglContext {
public:
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext() { close(); }

    // Whether this build can make one at all (X11 and EGL at build time).
    static bool supported();
    // `window` was made without SDL_WINDOW_OPENGL on SDL's X11 driver.
    // OpenGL 3.3 core, or OpenGL ES 3.0 when `gles`; a depth buffer, no
    // multisampling. False with the reason; nothing is left open then.
    bool open(SDL_Window* window, bool gles, std::string& error);
    void close();
    bool isOpen() const { return context_ != nullptr; }

    bool makeCurrent();
    // Lets go of the context on this thread, so another can make it current.
    void release();
    void swapBuffers();
    void setSwapInterval(int interval);

private:
    void* display_ = nullptr;  // EGLDisplay
    void* surface_ = nullptr;  // EGLSurface
    void* context_ = nullptr;  // EGLContext
};

}  // namespace ty::render::detail
