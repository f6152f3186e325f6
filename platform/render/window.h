#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (kept within what
// OpenGL ES 3.0 offers, so the renderer moves to phones), loaded with libepoxy.
// Headless runs never call the window functions; the render components
// (render::registerTypes) exist in both.
//
// A windowed run:
//   render::registerTypes(Registry::instance());      // with the other types
//   render::loadAssetLibrary(assetDir, error);         // named materials, animations
//   render::openWindow(options, error);                // sets screen::size()
//   world().addSubsystem(&input::subsystem());
//   world().addSubsystem(&render::subsystem());        // last: it draws
//   while (render::pumpEvents() && !world().quitRequested())
//       world().frame(render::frameDelta());           // draws, presents, paces
//   render::closeWindow();
#include <functional>
#include <string>

struct SDL_Window;

namespace ty {
class Registry;
class Subsystem;

namespace render {

struct WindowOptions {
    int width = 1280;          // window size in screen points (pixels without high DPI)
    int height = 720;
    bool fullscreen = false;   // the desktop's full screen
    bool vsync = true;
    int maxFps = 60;           // cap, so an idle menu does not burn a core; 0: none
    int msaa = -1;             // samples of anti-aliasing; -1: 4, or none on a software renderer
    // Linked GL programs kept between runs: "" for the player's cache
    // folder ($XDG_CACHE_HOME/truckyard), "-" for none.
    std::string programCache;
    std::string title = "Truckyard";
};

// True when a display can be opened (SDL's video starts); why not otherwise.
bool displayAvailable(std::string* why = nullptr);
// Opens the window and starts on its GL context on a worker (the driver
// takes most of the wait), so that the caller can go on with its own
// start-up; openWindow() with the same options then finishes. Optional.
void prepareWindow(const WindowOptions& options);
// Opens the window and its GL context; false with a message when it cannot.
bool openWindow(const WindowOptions& options, std::string& error);
void closeWindow();
bool windowOpen();
// Moves SDL's events into the input queue (mouse, touch, keys, resize).
// False once the window was asked to close. F3 shows the debug overlay,
// F11 (or Alt+Enter) switches full screen.
bool pumpEvents();
// Calls `frame` once a frame until it returns false. On the desktop this is
// the game's loop and returns when it ends; in the browser the page calls
// each frame and this never returns to its caller (whose locals must not be
// needed by `frame`, nor torn down: the game goes on in those calls).
void runFrames(std::function<bool()> frame);
// Whether render() waits for the frame cap (off for scripted runs and
// benchmarks, which also turns vsync off).
void setPacing(bool on);
// Whether pumpEvents() passes the mouse, fingers and keys on to the input
// layer. Scripted runs turn it off: the script is their only input, and a
// real pointer resting on the window must not move the script's pointer.
void setDeviceInput(bool on);
void setFullscreen(bool on);
// Resizes the window to this many pixels and waits (up to 2 s) until the
// window system has done it; the screen's size follows. False with a message
// when there is no window or it kept another size.
bool setWindowSize(int width, int height, std::string& error);
void setOverlay(bool on);
bool overlayVisible();
// Runs `fn` once, right after the first frame is on screen (or a second
// after the window opened, when none could be drawn by then: a window
// started minimised). Work the first frame does not need waits here.
void afterFirstFrame(std::function<void()> fn);
// Writes the last presented frame as a PNG.
bool screenshot(const std::string& path, std::string& error);
// Real seconds since the previous call, clamped to [0, 0.1]: the frame time
// of a windowed run.
float frameDelta();
// Waits for the GPU to finish the frame (benchmarks).
void waitIdle();
// The SDL window (tests send it events and resize it); null without one.
SDL_Window* sdlWindow();
// Text of the GL driver ("llvmpipe ...", and ", EGL" or ", GLX" on X11),
// empty without a window.
std::string rendererName();

struct FrameStats {
    double frameMs = 0;     // from one frame's start to the next
    double physicsMs = 0;   // starts and physics steps
    double updateMs = 0;    // updates, delayed calls, routines, end of frame
    double renderMs = 0;    // drawing and presenting
    int drawCalls = 0;
    int triangles = 0;
    int meshes = 0;         // mesh renderers drawn (after culling)
    int textTextures = 0;   // cached text images
};
const FrameStats& lastFrameStats();

// Draws the scene through its cameras and the 2D draw list (then empties
// it), then presents. world().addSubsystem(&render::subsystem()) in windowed
// runs; without an open window it does nothing.
Subsystem& subsystem();
// Render components (mesh renderers, lines, sprites, world text, particles,
// animation, light) for data files; headless runs register them too.
void registerTypes(Registry& r);
// Reads DIR/materials.txt and DIR/animations.txt when they exist: named
// materials and animation controllers for data files to use by name. False
// with every problem (file:line: ...) in error; what was read stays.
bool loadAssetLibrary(const std::string& assetDir, std::string& error);

}  // namespace render
}  // namespace ty
