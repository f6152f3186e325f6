#include "platform/render/window.h"

#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/camera.h"
#include "platform/core/fingerprint.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/render/egl_window.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/program_cache.h"
#include "platform/render/sdl_input.h"
#include "platform/render/text.h"

namespace ty::render {

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool kBrowserPaced = true;  // the browser calls each frame when the screen wants one
#else
constexpr bool kBrowserPaced = false;
#endif

double nowMs() {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / freq;
}

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;  // SDL's OpenGL, or
    detail::EglContext egl;      // a context made straight through EGL (X11)
    detail::Renderer renderer;
    WindowOptions options;
    bool pacing = true;
    bool overlay = false;
    bool closeRequested = false;
    bool fullscreen = false;
    detail::PixelSpace space;
    detail::FingerIds fingers;
    FrameStats stats;
    double frameStart = 0, updateStart = 0, lastPresent = 0, lastDelta = 0;
    std::vector<std::string> overlayLines;
    // What the last drawn frame showed: a frame that would show the same is
    // not drawn again, so an idle menu costs next to nothing.
    uint64_t lastSignature = 0;
    double lastDrawn = 0;
    bool redraw = true;  // input, exposure or a resize since the last draw
    std::function<void()> afterFirst;
    std::string api;  // how the context was made on X11: "EGL" or "GLX"
    // prepareWindow(): the window made and its EGL context on the way.
    bool prepared = false;
    std::thread eglWorker;
    bool eglGles = false;
    std::string eglWhy;
    double openedAt = 0;

    void updateSize() {
        if (!window) return;
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        space.window = {static_cast<float>(w), static_cast<float>(h)};
        space.drawable = {static_cast<float>(dw), static_cast<float>(dh)};
        if (dw > 0 && dh > 0) screen::setSize(space.drawable);
    }
};
WindowState& st() {
    static WindowState* s = new WindowState();  // lives to the process's end, as SDL does
    return *s;
}

bool hasContext(const WindowState& s) { return s.gl || s.egl.isOpen(); }
void makeCurrent(WindowState& s) {
    if (s.egl.isOpen()) s.egl.makeCurrent();
    else if (s.gl) SDL_GL_MakeCurrent(s.window, s.gl);
}
void setSwapInterval(WindowState& s, int interval) {
    if (s.egl.isOpen()) s.egl.setSwapInterval(interval);
    else if (s.gl) SDL_GL_SetSwapInterval(interval);
}
void swapBuffers(WindowState& s) {
    if (s.egl.isOpen()) s.egl.swapBuffers();
    else SDL_GL_SwapWindow(s.window);
}

// A fingerprint of everything a frame shows: the 2D list, the overlay, the
// drawable size and every active entity's pose. Particles in flight always
// count as a change.
struct FrameFingerprint : Fingerprint {
    bool moving = false;
};

uint64_t frameSignature(int w, int h, const std::vector<std::string>& overlay, bool& moving) {
    FrameFingerprint f;
    f.add(w);
    f.add(h);
    for (const std::string& l : overlay) f.add(l);
    for (const DrawCommand& c : draw2d::commands()) {
        f.add(c.kind);
        f.add(c.rect);
        f.add(c.color);
        f.add(c.cornerRadius);
        f.add(c.outline);
        f.add(c.outlineWidth);
        f.add(c.sprite);
        f.add(c.fillAmount);
        f.add(c.fillMethod);
        f.add(c.text);
        f.add(c.fontSize);
        f.add(c.align);
        f.add(c.richText);
    }
    world().visit([&](Entity& e) {
        if (!e.activeInHierarchy()) return true;
        f.add(e.id());
        const Transform& t = e.transform();
        f.add(t.position());
        f.add(t.rotation());
        f.add(t.lossyScale());
        for (auto& c : e.components()) {
            f.add(c->enabled());
            if (auto* ps = registeredCast<ParticleSystem>(*c); ps && ps->particleCount() > 0) f.moving = true;
            if (auto* mr = registeredCast<MeshRenderer>(*c)) f.add(mr->material.color);
            if (auto* tm = registeredCast<TextMesh>(*c)) {
                f.add(tm->text);
                f.add(tm->color);
            }
            if (auto* sr = registeredCast<SpriteRenderer>(*c)) f.add(sr->color);
            if (auto* lr = registeredCast<LineRenderer>(*c)) f.add(lr->positionCount());
        }
        return true;
    });
    moving = f.moving;
    return f.h;
}

class RenderSubsystem : public Subsystem {
public:
    // The font sizes of the scenes before are let go (the text images they
    // drew stay in the atlas while shown), and the heap's free pages, most
    // of them the scene before's, go back to the system: the allocator keeps
    // them otherwise, and a tour of scenes then holds the largest heap of any.
    void sceneLoaded() override {
        closeFonts();
#ifdef __GLIBC__
        if (st().window) malloc_trim(0);  // a tenth of a millisecond or two
#endif
    }
    void pollInput() override {
        WindowState& s = st();
        if (!s.window) return;
        double now = nowMs();
        if (s.frameStart > 0) s.stats.frameMs = now - s.frameStart;
        s.frameStart = now;
    }
    void pointerEvents() override {
        WindowState& s = st();
        if (!s.window) return;
        // Starts and physics steps ran since the frame's input.
        s.updateStart = nowMs();
        s.stats.physicsMs = s.updateStart - s.frameStart;
    }
    void endOfFrame() override {
        WindowState& s = st();
        if (s.window) s.stats.updateMs = nowMs() - s.updateStart;
    }
    void render() override {
        WindowState& s = st();
        if (!s.window) return;
        double start = nowMs();
        bool drew = false;
        int w = static_cast<int>(s.space.drawable.x), h = static_cast<int>(s.space.drawable.y);
        if (w > 0 && h > 0 && !(SDL_GetWindowFlags(s.window) & SDL_WINDOW_MINIMIZED)) {
            s.overlayLines.clear();
            if (s.overlay) {
                char line[160];
                const FrameStats& f = s.stats;
                std::snprintf(line, sizeof line, "%.0f fps   frame %.1f ms", f.frameMs > 0 ? 1000.0 / f.frameMs : 0.0, f.frameMs);
                s.overlayLines.emplace_back(line);
                std::snprintf(line, sizeof line, "physics %.2f   update %.2f   render %.2f ms", f.physicsMs, f.updateMs, f.renderMs);
                s.overlayLines.emplace_back(line);
                std::snprintf(line, sizeof line, "entities %zu   meshes %d   draws %d", world().entityCount(), f.meshes, f.drawCalls);
                s.overlayLines.emplace_back(line);
                std::snprintf(line, sizeof line, "triangles %d   text images %d", f.triangles, f.textTextures);
                s.overlayLines.emplace_back(line);
                std::snprintf(line, sizeof line, "%d x %d   %s", w, h, world().sceneName().c_str());
                s.overlayLines.emplace_back(line);
            }
            // Draw only what changed; something the fingerprint cannot see
            // (a line's points moving in place, say) still shows within five
            // seconds.
            bool moving = false;
            uint64_t signature = frameSignature(w, h, s.overlayLines, moving);
            if (s.redraw || moving || signature != s.lastSignature || start - s.lastDrawn > 5000 || !s.pacing) {
                s.renderer.drawFrame(w, h, draw2d::commands(), s.overlayLines, s.space.scale(), s.stats);
                s.renderer.present(w, h);
                swapBuffers(s);
                s.lastSignature = signature;
                s.lastDrawn = start;
                s.redraw = false;
                drew = true;
            }
        }
#ifdef __EMSCRIPTEN__
        // For the page and its tests: when the first frame was on screen, in
        // the page's own clock (milliseconds since it began to load).
        if (drew) EM_ASM({ if (!Module["firstFrameMs"]) Module["firstFrameMs"] = performance.now(); });
#endif
        if (s.afterFirst && (drew || start - s.openedAt > 1000)) std::exchange(s.afterFirst, nullptr)();
        draw2d::clear();
        s.stats.renderMs = nowMs() - start;
        // Sleep out the rest of the frame: an idle menu needs no more.
        double now = nowMs();
        if (s.pacing && s.options.maxFps > 0 && !kBrowserPaced) {
            double target = s.lastPresent + 1000.0 / s.options.maxFps;
            if (target > now + 1) SDL_Delay(static_cast<Uint32>(target - now));
            now = nowMs();
            s.lastPresent = now - target > 1000.0 / s.options.maxFps ? now : std::max(target, s.lastPresent);
            if (s.lastPresent < now - 1000.0 / s.options.maxFps) s.lastPresent = now;
        } else {
            s.lastPresent = now;
        }
    }
};

}  // namespace

bool displayAvailable(std::string* why) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
#ifdef __EMSCRIPTEN__
    // The page's canvas is the display.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (why) *why = std::string("the canvas cannot be used: ") + SDL_GetError();
    return false;
#endif
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool noDesktop = (!display || !*display) && (!wayland || !*wayland);
    // Without a desktop SDL would fall back to drawing on the console or into
    // nothing; the game wants a window, unless a driver is asked for by name.
    if (noDesktop && !(driver && *driver)) {
        if (why) *why = "no display: DISPLAY is not set (nor WAYLAND_DISPLAY)";
        return false;
    }
    // The game takes no typed text: spare libX11 parsing the locale's whole
    // compose table at start (about 10 ms), unless the player has set one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    if (why) {
        *why = std::string("the display cannot be opened: ") + SDL_GetError();
    }
    return false;
}

namespace {

Uint32 windowFlags(const WindowOptions& options) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return flags;
}
SDL_Window* makeWindow(const WindowOptions& options, Uint32 more) {
    return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
                            windowFlags(options) | more);
}
// TRUCKYARD_GL=es asks for OpenGL ES 3.0 first, as a phone has it.
bool esFirst() {
#ifdef __EMSCRIPTEN__
    return true;  // a browser has WebGL 2, that is OpenGL ES 3.0
#endif
    const char* want = std::getenv("TRUCKYARD_GL");
    return want && std::string(want) == "es";
}

// On X11, first a context straight through EGL on a plain window (SDL's own
// OpenGL set-up starts the driver twice). TRUCKYARD_DIRECT_EGL=0, or
// SDL_VIDEO_X11_FORCE_EGL in the environment, leaves it all to SDL. The
// driver loads on a worker (it is most of the wait for a window) while the
// caller goes on; openWindow() takes the context over.
void startDirectEgl(WindowState& s, const WindowOptions& options) {
    const char* direct = std::getenv("TRUCKYARD_DIRECT_EGL");
    if (!detail::EglContext::supported() || std::string(SDL_GetCurrentVideoDriver()) != "x11" ||
        std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL) || (direct && std::string(direct) == "0"))
        return;
    s.window = makeWindow(options, 0);
    if (!s.window) {
        s.eglWhy = std::string("a window: ") + SDL_GetError();
        return;
    }
    // SDL has made Xlib safe for threads (XInitThreads), and nothing else
    // uses the window or GL until the worker is joined.
    auto open = [&s] {
        for (bool es : {esFirst(), !esFirst()}) {
            std::string e;
            if (s.egl.open(s.window, es, e)) {
                s.eglGles = es;
                // The renderer starts on the thread that draws: set up on
                // the worker it was slower.
                s.egl.release();
                return;
            }
            s.eglWhy += std::string(s.eglWhy.empty() ? "" : "; ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                        " (EGL on the window): " + e;
        }
    };
    try {
        s.eglWorker = std::thread(open);
    } catch (const std::system_error&) {
        open();
    }
}

}  // namespace

void prepareWindow(const WindowOptions& options) {
    WindowState& s = st();
    if (s.window || s.prepared || !displayAvailable()) return;
    s.prepared = true;
    s.options = options;
    startDirectEgl(s, options);
}

bool openWindow(const WindowOptions& options, std::string& error) {
    WindowState& s = st();
    if (hasContext(s)) return true;
    if (!displayAvailable(&error)) return false;
    // A finger also moves the pointer and holds its primary button, as the
    // game expects on a phone.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (!s.prepared) {
        s.prepared = true;
        s.options = options;
        startDirectEgl(s, options);
    }
    if (s.eglWorker.joinable()) s.eglWorker.join();
    std::string why = s.eglWhy;
    auto note = [&](const std::string& what) { why += (why.empty() ? "" : "; ") + what; };
    bool gles = false;
    s.api.clear();
    if (s.egl.isOpen()) {
        gles = s.eglGles;
        s.api = "EGL";
    } else if (s.window) {
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
    }

    // Then SDL's OpenGL: through EGL first, GLX after, on X11 (the driver is
    // the same, and EGL has the window up sooner); SDL_VIDEO_X11_FORCE_EGL
    // set in the environment decides alone.
    struct Attempt {
        int profile, major, minor;
        bool gles;
        bool egl;
    } attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, true}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, true},
                    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, false}};
    if (esFirst()) {
        std::swap(attempts[0], attempts[1]);
        std::swap(attempts[2], attempts[3]);
    }
#ifdef __EMSCRIPTEN__
    const bool eglChosen = true;  // one WebGL 2 context, nothing to choose between
#else
    const bool eglChosen = std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL) != nullptr;
#endif
    for (const Attempt& a : attempts) {
        if (s.egl.isOpen()) break;
        if (eglChosen) {
            if (!a.egl) continue;  // one round of attempts, as the variable says
        } else if (SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE) != a.egl) {
            SDL_GL_UnloadLibrary();  // loaded again by the next window, the other way
            SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, a.egl ? "1" : "0");
        }
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);  // frames without multisampling draw straight into the window
#ifdef __EMSCRIPTEN__
        // The browser smooths the canvas's edges itself.
        if (options.msaa != 0) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
        }
#endif
        s.window = makeWindow(options, SDL_WINDOW_OPENGL);
        if (!s.window) {
            note(std::string(a.egl ? "EGL: " : "GLX: ") + SDL_GetError());
            continue;
        }
        s.gl = SDL_GL_CreateContext(s.window);
        if (s.gl) {
            gles = a.gles;
            if (std::string(SDL_GetCurrentVideoDriver()) == "x11") s.api = a.egl ? "EGL" : "GLX";
            break;
        }
        note(std::string(a.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + (a.egl ? " (EGL): " : " (GLX): ") + SDL_GetError());
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
    }
    if (!hasContext(s)) {
        error = "no OpenGL 3.3 or OpenGL ES 3.0 context: " + why;
        closeWindow();
        return false;
    }
    makeCurrent(s);
    setSwapInterval(s, options.vsync && s.pacing ? 1 : 0);
    const std::string programs = options.programCache.empty() ? detail::ProgramCache::defaultPath()
                                 : options.programCache == "-" ? std::string()
                                                               : options.programCache;
    if (!s.renderer.init(gles, options.msaa, programs, error)) {
        error = "the renderer cannot start: " + error;
        closeWindow();
        return false;
    }
    s.fullscreen = options.fullscreen;
    s.closeRequested = false;
    s.fingers.clear();
    s.updateSize();
    s.lastPresent = s.openedAt = nowMs();
    draw2d::setShown(true);
    log::info("render: " + rendererName());
    return true;
}

void closeWindow() {
    WindowState& s = st();
    if (s.eglWorker.joinable()) s.eglWorker.join();
    s.prepared = false;
    s.eglWhy.clear();
    draw2d::setShown(false);
    if (!s.window) return;
    if (hasContext(s)) {
        makeCurrent(s);
        s.renderer.shutdown();
        if (s.gl) SDL_GL_DeleteContext(s.gl);
        s.gl = nullptr;
        s.egl.close();
    }
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool windowOpen() { return st().window != nullptr; }

namespace {
bool& deviceInput() {
    static bool on = true;
    return on;
}
bool isDeviceInput(Uint32 type) {
    switch (type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP: return true;
        default: return false;
    }
}
}  // namespace

void setDeviceInput(bool on) { deviceInput() = on; }

#ifdef __EMSCRIPTEN__
// The canvas fills the page (its style says so); when the page changes size
// or the tablet turns, the window follows it.
static void followCanvas(WindowState& s) {
    double cw = 0, ch = 0;
    if (emscripten_get_element_css_size("#canvas", &cw, &ch) != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int w = static_cast<int>(std::lround(cw)), h = static_cast<int>(std::lround(ch));
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    if (w <= 0 || h <= 0 || (w == ww && h == wh)) return;
    SDL_SetWindowSize(s.window, w, h);
    s.updateSize();
    s.redraw = true;
}
#endif

bool pumpEvents() {
    WindowState& s = st();
    if (!s.window) return false;
#ifdef __EMSCRIPTEN__
    followCanvas(s);
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (!deviceInput() && isDeviceInput(e.type)) continue;
        if (isDeviceInput(e.type)) s.redraw = true;
        switch (e.type) {
            case SDL_QUIT: s.closeRequested = true; break;
            case SDL_WINDOWEVENT:
                s.redraw = true;  // shown again, resized, moved: draw afresh
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) s.updateSize();
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.closeRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int b = detail::gameMouseButton(e.button.button);
                if (b < 0) break;
                Vector2 p = s.space.fromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // SDL makes mouse events from the first finger too: they press
                // the pointer, but the device is the finger's.
                bool fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
                if (e.type == SDL_MOUSEBUTTONDOWN) input::queuePointerDown(b, p, fromTouch);
                else input::queuePointerUp(b, p, fromTouch);
                break;
            }
            case SDL_MOUSEMOTION:
                input::queuePointerMove(s.space.fromPoints(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                                        e.motion.which == SDL_TOUCH_MOUSEID);
                break;
            case SDL_MOUSEWHEEL: {
                float y = e.wheel.preciseY;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
                input::queueScroll(y);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Vector2 p = s.space.fromNormalized(e.tfinger.x, e.tfinger.y);
                int64_t f = static_cast<int64_t>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) {
                    input::queueFinger(s.fingers.down(f), TouchPhase::Began, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    int id = s.fingers.find(f);
                    if (id >= 0) input::queueFinger(id, TouchPhase::Moved, p);
                } else {
                    int id = s.fingers.up(f);
                    if (id >= 0) input::queueFinger(id, TouchPhase::Ended, p);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                SDL_Keycode k = e.key.keysym.sym;
                if (down && e.key.repeat) break;
                if (k == SDLK_F3) {
                    if (down) s.overlay = !s.overlay;
                    break;
                }
                if (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
                    if (down) setFullscreen(!s.fullscreen);
                    break;
                }
                int code = detail::gameKeyCode(k);
                if (code >= 0) input::queueKey(code, down);
                break;
            }
            default: break;
        }
    }
    return !s.closeRequested;
}

void runFrames(std::function<bool()> frame) {
#ifdef __EMSCRIPTEN__
    static std::function<bool()> each;
    each = std::move(frame);
    emscripten_set_main_loop(
        [] {
            if (!each()) emscripten_cancel_main_loop();
        },
        0, true);
#else
    while (frame()) {
    }
#endif
}

void setPacing(bool on) {
    WindowState& s = st();
    s.pacing = on;
    if (s.window) setSwapInterval(s, on && s.options.vsync ? 1 : 0);
}

void setFullscreen(bool on) {
    WindowState& s = st();
    if (!s.window) return;
    if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) s.fullscreen = on;
    s.updateSize();
}

bool setWindowSize(int width, int height, std::string& error) {
    WindowState& s = st();
    if (!s.window) {
        error = "no window to resize";
        return false;
    }
    if (s.fullscreen) setFullscreen(false);
    // The size asked for is in drawable pixels; SDL sizes windows in points.
    float k = s.space.scale() > 0 ? s.space.scale() : 1;
    int w = static_cast<int>(std::lround(static_cast<float>(width) / k));
    int h = static_cast<int>(std::lround(static_cast<float>(height) / k));
    SDL_SetWindowSize(s.window, w, h);
    const double until = nowMs() + 2000;
    int gotW = 0, gotH = 0;
    for (;;) {
        SDL_PumpEvents();
        SDL_GetWindowSize(s.window, &gotW, &gotH);
        if ((gotW == w && gotH == h) || nowMs() > until) break;
        SDL_Delay(5);
    }
    s.updateSize();
    s.redraw = true;
    if (gotW != w || gotH != h) {
        error = "the window stayed " + std::to_string(gotW) + " x " + std::to_string(gotH) + " points, not " +
                std::to_string(w) + " x " + std::to_string(h);
        return false;
    }
    return true;
}

void afterFirstFrame(std::function<void()> fn) { st().afterFirst = std::move(fn); }

void setOverlay(bool on) { st().overlay = on; }
bool overlayVisible() { return st().overlay; }

bool screenshot(const std::string& path, std::string& error) {
    WindowState& s = st();
    if (!s.window) {
        error = "screenshot needs an open window";
        return false;
    }
    Image img;
    if (!s.renderer.readFrame(img)) {
        error = "no frame has been drawn yet";
        return false;
    }
    return writePng(path, img, error);
}

float frameDelta() {
    WindowState& s = st();
    double now = nowMs();
    double d = s.lastDelta > 0 ? (now - s.lastDelta) / 1000.0 : 1.0 / 60;
    s.lastDelta = now;
    return static_cast<float>(std::clamp(d, 0.0, 0.1));
}

void waitIdle() {
    if (st().window) st().renderer.finish();
}

SDL_Window* sdlWindow() { return st().window; }

std::string rendererName() {
    const WindowState& s = st();
    if (!s.window) return {};
    return s.renderer.name() + (s.api.empty() ? "" : ", " + s.api);
}

const FrameStats& lastFrameStats() { return st().stats; }

Subsystem& subsystem() {
    static RenderSubsystem sub;
    return sub;
}

}  // namespace ty::render
