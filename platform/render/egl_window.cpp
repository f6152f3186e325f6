/*
 * Gives an SDL window on X11 an OpenGL or OpenGL ES context made directly through EGL, using a
 * config that matches the window's visual. open either ends with the context current on the
 * calling thread, or takes down what it had built and returns false with a reason. release only
 * detaches the context, so that another thread may take it with makeCurrent, while close destroys
 * it. Without X11 and EGL at build time, the same methods are stubs and open fails.
 */
#include "platform/render/egl_window.h"

#if TRUCKYARD_X11_EGL

#include <EGL/egl.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

namespace ty::render::detail {

namespace {

// From EGL 1.5 (also EGL_KHR_create_context), spelt out for older headers.
constexpr EGLint kContextMajor = 0x3098;
constexpr EGLint kContextMinor = 0x30FB;
constexpr EGLint kProfileMask = 0x30FD;
constexpr EGLint kCoreProfileBit = 0x1;
constexpr EGLint kOpenGlEs3Bit = 0x40;

// eglGetError reports on the thread's latest EGL call, so this must run before any other EGL call.
std::string eglError(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

}  // namespace

bool EglContext::supported() { return true; }

bool EglContext::open(SDL_Window* window, bool gles, std::string& error) {
    // Opening again first drops the earlier context and surface.
    close();
    SDL_SysWMinfo info;
    // SDL reads the version to know the layout of the struct, so it is filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return false;
    }
    Display* x = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, xwindow, &attributes) || !attributes.visual) {
        error = "the window's visual is unknown";
        return false;
    }
    const auto visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));

    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = eglError("eglInitialize");
        return false;
    }
    // From here on close can undo the set-up, so the later failures go through it.
    display_ = display;
    // eglCreateContext makes a context for the API bound at that time, so this comes first.
    if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        error = eglError("eglBindAPI");
        close();
        return false;
    }
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                             EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, gles ? kOpenGlEs3Bit : EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    // With no array the call only counts the matches; the second call fills the list.
    if (!eglChooseConfig(display, wanted, nullptr, 0, &count) || count <= 0) {
        error = "no EGL config for the window";
        close();
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, wanted, configs.data(), count, &count);
    // For ES the list ends at the first EGL_NONE, so the core profile bit after it is not read.
    const EGLint contextAttributes[] = {kContextMajor, 3, kContextMinor, gles ? 0 : 3,
                                        gles ? EGL_NONE : kProfileMask, kCoreProfileBit, EGL_NONE};
    // The best config drawn on the window's own visual (the list is sorted
    // best first).
    for (EGLint i = 0; i < count && !context_; ++i) {
        EGLint id = 0;
        if (!eglGetConfigAttrib(display, configs[static_cast<size_t>(i)], EGL_NATIVE_VISUAL_ID, &id) || id != visual) continue;
        EGLContext context = eglCreateContext(display, configs[static_cast<size_t>(i)], EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT) {
            error = eglError(gles ? "an OpenGL ES 3.0 context" : "an OpenGL 3.3 core context");
            // Another config on the same visual may still work; error keeps the latest reason.
            continue;
        }
        EGLSurface surface =
            eglCreateWindowSurface(display, configs[static_cast<size_t>(i)], static_cast<EGLNativeWindowType>(xwindow), nullptr);
        if (surface == EGL_NO_SURFACE) {
            error = eglError("eglCreateWindowSurface");
            // Not yet stored in context_, so close would not find it.
            eglDestroyContext(display, context);
            continue;
        }
        context_ = context;
        surface_ = surface;
    }
    if (!context_) {
        // A reason left by the loop says more than this general one, so it stays.
        if (error.empty()) error = "no EGL config on the window's visual";
        close();
        return false;
    }
    if (!makeCurrent()) {
        // Read before close, whose own EGL calls would replace the error code.
        error = eglError("eglMakeCurrent");
        close();
        return false;
    }
    return true;
}

// Does nothing when not open. The context is detached first, because EGL puts off destroying one
// that is still current.
void EglContext::close() {
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    eglReleaseThread();
    display_ = surface_ = context_ = nullptr;
}

bool EglContext::makeCurrent() { return context_ && eglMakeCurrent(display_, surface_, surface_, context_); }

// The calling thread lets go of the context, but the display, surface and context stay for a later
// makeCurrent.
void EglContext::release() {
    if (!display_) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
}

void EglContext::swapBuffers() {
    if (context_) eglSwapBuffers(display_, surface_);
}

// EGL applies the interval to the surface current on the calling thread, so makeCurrent has to
// come first.
void EglContext::setSwapInterval(int interval) {
    if (context_) eglSwapInterval(display_, interval);
}

}  // namespace ty::render::detail

#else  // no X11 or EGL at build time: SDL's OpenGL is always used

namespace ty::render::detail {

bool EglContext::supported() { return false; }
// The window is not touched; the reason in error lets the caller report why.
bool EglContext::open(SDL_Window*, bool, std::string& error) {
    error = "built without X11 and EGL";
    return false;
}
void EglContext::close() {}
bool EglContext::makeCurrent() { return false; }
void EglContext::release() {}
void EglContext::swapBuffers() {}
void EglContext::setSwapInterval(int) {}

}  // namespace ty::render::detail

#endif
