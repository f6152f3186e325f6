/*
 * Runs the game from the command line to its exit code. runApp parses the options, lets a settings
 * file override the declared defaults, registers types, opens the preferences and asset data,
 * hooks the services to the world and loads the first scene. One of three loops then drives the
 * world: a test script through a Driver and its host, plain headless frames, or the window's frame
 * callback. The two hosts share their input and query code and differ only in how they step, take
 * a screenshot and resize. Set-up order matters, because later steps read what earlier ones put in
 * place.
 */
#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/automation/driver.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "platform/prefs/browser.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"

namespace ty {
namespace {

// A seed or frames of -1, or an empty text, stands for an option that was not given, and runApp
// then picks the fallback.
struct Options {
    bool headless = false;
    std::string scene;
    std::string prefs;
    // Kept apart from the text so that an empty --prefs value still counts as given and does not
    // fall back to the default path.
    bool prefsGiven = false;
    long seed = -1;
    std::string settings;
    std::string script;
    std::string assets;
    long frames = -1;
    bool help = false;
    bool fullscreen = false;
};

void usage(const std::string& program) {
    std::printf(
        "usage: %s [options]\n"
        "  --headless          run without a window, sound or network\n"
        "  --fullscreen        open the window in full screen\n"
        "  --scene NAME        start in this scene (default: the first in the build order)\n"
        "  --prefs PATH        preference store file (':memory:' keeps nothing)\n"
        "  --seed N            seed of the random source\n"
        "  --settings FILE     settings file (default: assets/settings.ini when present)\n"
        "  --script FILE|-     run a test-driver script (headless), '-' reads standard input\n"
        "  --frames N          headless without a script: run N frames, then quit\n"
        "  --assets DIR        folder of scenes, templates and the build order\n"
        "  --help              this text\n",
        program.c_str());
}

// Stops at the first bad argument with error set, leaving o partly filled. A repeated option
// overwrites the earlier one. --help does not end the parse, so a bad option after it still gives
// an error instead of the help text.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop does not
        // read it again as an option. With "--scene Yard" at i = 1, out becomes "Yard", i becomes
        // 2 and the loop goes on at 3.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](long& out) {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out = std::strtol(v.c_str(), &end, 10);
            // strtol leaves end at the first character it could not use. "12" leaves it on the
            // terminator and passes, while "12x" leaves it on the x and fails. An empty text also
            // leaves it on the terminator, so it needs its own test.
            if (v.empty() || *end) {
                error = a + " needs a whole number, not '" + v + "'";
                return false;
            }
            return true;
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--scene") { if (!value(o.scene)) return false; }
        else if (a == "--prefs") { if (!value(o.prefs)) return false; o.prefsGiven = true; }
        else if (a == "--seed") { if (!number(o.seed)) return false; }
        else if (a == "--settings") { if (!value(o.settings)) return false; }
        else if (a == "--script") { if (!value(o.script)) return false; }
        else if (a == "--assets") { if (!value(o.assets)) return false; }
        else if (a == "--frames") { if (!number(o.frames)) return false; }
        else {
            error = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    return true;
}

// runApp calls this before it loads the settings file or reads a value. Defaults are given as
// text, and the two trailing numbers, where present, are the allowed range. The default physics
// step comes to 50 steps a second, the headless frame time to 60 frames.
void declareEngineSettings() {
    // Ranges: what a window can be, and what the frame and physics can run with
    // (a step of 1e-30 s, at most 8 a frame, would never move anything).
    settings::declare("window.width", "1280", "Width of the game's window in pixels.", 1, 16384);
    settings::declare("window.height", "720", "Height of the game's window in pixels.", 1, 16384);
    settings::declare("window.fullscreen", "false", "Start in full screen (F11 switches).");
    settings::declare("window.vsync", "true", "Wait for the display's refresh.");
    settings::declare("window.max_fps", "60", "Frame cap, so an idle menu does not burn a core.", 1, 1000);
    settings::declare("headless.frame_time", "0.0166666667", "Seconds per frame in headless runs (fixed, so runs repeat).",
                      0.001, 1);
    settings::declare("physics.step", "0.02", "Seconds per physics step.", 0.001, 0.1);
}

// Drives the headless game for the test driver.
class HeadlessHost : public DriverHost {
public:
    explicit HeadlessHost(float dt) : dt_(dt) {}
    // Virtual on purpose: press and pressWithFinger step through it, so in a windowed run their
    // frames also take the window's events.
    void step() override { world().frame(dt_); }
    float frameTime() const override { return dt_; }
    bool screenshot(const std::string&, std::string& error) override {
        error = "screenshot needs a windowed run";
        return false;
    }
    // Only queues the event; the world sees it in a later step. An unknown phase fails without
    // touching the pointer's state.
    bool pointer(const std::string& phase, float x, float y, std::string& error) override {
        if (phase == "down") {
            input::queuePointerDown(0, {x, y});
            down_ = true;
        } else if (phase == "move") {
            input::queuePointerMove({x, y});
        } else if (phase == "up") {
            input::queuePointerUp(0, {x, y});
            down_ = false;
        } else if (phase == "hold") {
            // A hold presses only if the pointer is up, and remembers whether it did. After down,
            // hold, release the pointer stays down until an up, because the press was not the
            // hold's own; after hold, release alone it is let go again.
            holdPressed_ = !down_;
            if (holdPressed_) {
                input::queuePointerDown(0, input::pointerPosition());
                down_ = true;
            }
        } else if (phase == "release") {
            if (holdPressed_) {
                input::queuePointerUp(0, input::pointerPosition());
                down_ = false;
            }
            holdPressed_ = false;
        } else {
            error = "unknown pointer phase '" + phase + "'";
            return false;
        }
        return true;
    }
    // Fails, leaving x and y alone, when there is no main camera, when the value does not read as
    // a Vector3, or when the point has no depth in front of the camera.
    bool worldToScreen(const Value& point, float& x, float& y, std::string& error) override {
        Camera* cam = Camera::main();
        if (!cam) {
            error = "no main camera (an enabled Camera on an entity tagged \"MainCamera\") in this scene";
            return false;
        }
        Vector3 p;
        RuntimeContext ctx;
        if (!Codec<Vector3>::fromValue(point, p, ctx, error)) return false;
        Vector3 s = cam->worldToScreenPoint(p);
        if (s.z <= 0) {
            error = "the point is behind the main camera";
            return false;
        }
        x = s.x;
        y = s.y;
        return true;
    }
    // Two frames pass in here, so game time moves on by twice the frame time before the caller
    // goes on. The button's centre is found once, and the release uses the same spot even if the
    // button moved in the first frame.
    bool press(Entity& e, std::string& error) override {
        Vector2 c;
        if (!ui::buttonCentre(e, c, error)) return false;
        // A real tap: down at the button's centre, a frame, up, a frame.
        input::queuePointerDown(0, c);
        step();
        input::queuePointerUp(0, c);
        step();
        return true;
    }
    // The finger counterpart of press, going through finger() so that the optional mouse events
    // keep the same order as in scripted touches.
    bool pressWithFinger(Entity& e, bool withMouse, std::string& error) override {
        Vector2 c;
        if (!ui::buttonCentre(e, c, error)) return false;
        constexpr int kFinger = 9;  // apart from the fingers `touches` puts down
        if (!finger(kFinger, "down", c.x, c.y, withMouse, error)) return false;
        step();
        if (!finger(kFinger, "up", c.x, c.y, withMouse, error)) return false;
        step();
        return true;
    }
    bool touches(int count, std::string&) override {
        input::queueTouches(count);
        return true;
    }
    bool finger(int id, const std::string& phase, float x, float y, bool withMouse, std::string&) override {
        const Vector2 p{x, y};
        if (withMouse) {
            // As a phone's system does: the pointer goes there, then presses
            // or lets go, before the finger's own event.
            input::queuePointerMove(p, true);
            if (phase == "down") input::queuePointerDown(0, p, true);
            else if (phase == "up") input::queuePointerUp(0, p, true);
        }
        // Only "down" and "move" are told apart here; any other phase ends the touch.
        input::queueFinger(id, phase == "down" ? TouchPhase::Began : phase == "move" ? TouchPhase::Moved : TouchPhase::Ended, p);
        return true;
    }
    bool key(bool down, int code, std::string&) override {
        input::queueKey(code, down);
        return true;
    }
    bool axis(const std::string& name, float value, std::string&) override {
        input::setVirtualAxis(name, value);
        return true;
    }
    bool joystick(float value, std::string& error) override {
        Joystick* j = Joystick::firstActive();
        if (!j) {
            error = "no active on-screen joystick in this scene";
            return false;
        }
        // The script drives the horizontal axis only. The vertical value is written back as it
        // was, and a value such as 3 is cut to 1.
        j->setValue(mathf::clamp(value, -1.0f, 1.0f), j->vertical());
        return true;
    }
    std::vector<std::string> take(const std::string& channel) override { return journal::take(channel); }
    // Without a window only the screen size known to the input code changes; WindowedHost resizes
    // the real window instead.
    bool resize(int width, int height, std::string&) override {
        input::setScreenSize({static_cast<float>(width), static_cast<float>(height)});
        return true;
    }
    bool layoutFaults(Entity* under, std::vector<std::string>& faults, std::string&) override {
        faults = ui::layoutFaults(under);
        return true;
    }
    // Gives the screen rectangle round the active colliders of an entity and everything below it,
    // as left, low y, width and height. On failure box is left unwritten.
    bool screenBox(Entity& e, float box[4], std::string& error) override {
        Camera* cam = Camera::main();
        if (!cam) {
            error = "no main camera (an enabled Camera on an entity tagged \"MainCamera\") in this scene";
            return false;
        }
        // Starts inside out, so the first collider's edges replace all four limits.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool any = false, behind = false;
        // Takes itself as a parameter because a lambda cannot call itself by name. An inactive
        // entity's colliders are skipped one by one, but the walk still goes down to its children,
        // where the same test applies.
        auto walk = [&](auto& self, Entity& at) -> void {
            for (Collider* c : at.getComponents<Collider>()) {
                if (!c->enabled() || !at.activeInHierarchy()) continue;
                // The collider's world box seen at its middle's distance (its
                // corners nearer the camera would make it look bigger than it is).
                Vector3 mn, mx;
                c->worldBounds(mn, mx);
                const Vector3 mid = (mn + mx) * 0.5f, half = (mx - mn) * 0.5f;
                const Vector3 right = cam->transform().right(), up = cam->transform().up();
                // Half the box's extent along the camera's right axis: each world half size counts
                // by how far its axis leans that way. With half sizes (1, 2, 3) and right = (1, 0,
                // 0), across is 1; with right = (0, 0, -1) it is 3. The absolute values keep
                // opposite signs from cancelling out. The next line does the same for up.
                const float across = std::fabs(half.x * right.x) + std::fabs(half.y * right.y) + std::fabs(half.z * right.z);
                const float tall = std::fabs(half.x * up.x) + std::fabs(half.y * up.y) + std::fabs(half.z * up.z);
                const Vector3 s = cam->worldToScreenPoint(mid);
                const Vector3 sr = cam->worldToScreenPoint(mid + right * across), su = cam->worldToScreenPoint(mid + up * tall);
                // One collider whose middle is not in front of the camera spoils the whole box,
                // because its projected position cannot be used.
                behind = behind || s.z <= 0;
                // The middle and a point moved sideways or upwards are both projected, and their
                // distance on screen is the half size in pixels. For a middle at (100, 50) with hw
                // = 10 and hh = 20, the limits become 90 to 110 and 30 to 70, which ends as the
                // box 90, 30, 20, 40.
                const float hw = std::hypot(sr.x - s.x, sr.y - s.y), hh = std::hypot(su.x - s.x, su.y - s.y);
                x0 = std::min(x0, s.x - hw), y0 = std::min(y0, s.y - hh), x1 = std::max(x1, s.x + hw), y1 = std::max(y1, s.y + hh);
                any = true;
            }
            for (Entity* child : at.children()) self(self, *child);
        };
        walk(walk, e);
        if (!any) error = "'" + e.path() + "' has no active collider, nor its children";
        else if (behind) error = "'" + e.path() + "' is partly behind the main camera";
        if (!any || behind) return false;
        box[0] = x0, box[1] = y0, box[2] = x1 - x0, box[3] = y1 - y0;
        return true;
    }
    bool uiDrawnAt(Entity& e, float x, float y, bool& drawn, std::string&) override {
        drawn = ui::drawnAt(e, {x, y});
        return true;
    }

private:
    float dt_;
    // Follows the presses made through pointer() only; press and finger() do not change it.
    bool down_ = false;
    // True while a press made by "hold" is waiting for its "release".
    bool holdPressed_ = false;
};

// The same, in a window: each step also takes the window's events and the
// frame is drawn; screenshots read the last frame back.
class WindowedHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    // Events are taken before the frame so that this same frame can act on them.
    void step() override {
        render::pumpEvents();
        HeadlessHost::step();
    }
    bool screenshot(const std::string& file, std::string& error) override { return render::screenshot(file, error); }
    bool resize(int width, int height, std::string& error) override { return render::setWindowSize(width, height, error); }
};

}  // namespace

void registerPlatformTypes(Registry& r) {
    registerEngineTypes(r);
    input::registerTypes(r);
    ui::registerTypes(r);
    audio::registerTypes(r);
    render::registerTypes(r);
    physics::registerTypes(r);
}

// Returns 0 for --help or a normal end, 1 when no window can be opened, 2 for bad arguments or for
// settings, data or scenes that do not load, and the driver's own status after a script.
int runApp(int argc, char** argv, const AppConfig& config) {
    Options opt;
    std::string error;
    if (!parseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        return 2;
    }
    if (opt.help) {
        usage(config.programName);
        return 0;
    }
    if (!opt.headless) {
        std::string why;
        if (!render::displayAvailable(&why)) {
            std::fprintf(stderr, "%s: cannot open a window: %s; run it with --headless to play without one\n",
                         config.programName.c_str(), why.c_str());
            return 1;
        }
    }

    // The declarations come first, then the file, and only then are values read, so that the
    // window, physics and audio options below see what the file says.
    declareEngineSettings();
    audio::declareSettings();
    ads::declareSettings();
    std::string assets = opt.assets;
    // --assets wins over the TRUCKYARD_ASSETS variable, which wins over the folder in config. A
    // variable set to an empty text counts as not set.
    if (assets.empty()) {
        const char* env = std::getenv("TRUCKYARD_ASSETS");
        assets = env && *env ? env : config.assetDir;
    }
    std::string settingsFile = opt.settings;
    if (settingsFile.empty()) {
        std::string candidate = assets + "/settings.ini";
        // The default file is optional and is skipped when it cannot be opened. A file named with
        // --settings is not tested here, so failing to load it ends the run.
        if (std::ifstream(candidate)) settingsFile = candidate;
    }
    if (!settingsFile.empty() && !settings::loadFile(settingsFile, error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        return 2;
    }
    render::WindowOptions wo;
    if (!opt.headless) {
        wo.width = settings::getInt("window.width");
        wo.height = settings::getInt("window.height");
        // The command line can only switch full screen on; without the flag the setting decides.
        wo.fullscreen = opt.fullscreen || settings::getBool("window.fullscreen");
        wo.vsync = settings::getBool("window.vsync");
        wo.maxFps = settings::getInt("window.max_fps");
        // The window and its GL driver get going while the rest starts up.
        render::prepareWindow(wo);
    }
    // Whatever way this returns, a window that was started is closed.
    struct WindowCloser {
        bool windowed;
        ~WindowCloser() {
            if (windowed) render::closeWindow();
        }
    } closer{!opt.headless};
    time::setFixedDeltaTime(settings::getFloat("physics.step"));
    float dt = settings::getFloat("headless.frame_time");
    // Written as a negated test so that NaN, which fails every comparison, also falls back to
    // 1/60, as 0 or 2 would.
    if (!(dt > 0 && dt <= 1)) dt = 1.0f / 60;

    Registry& registry = Registry::instance();
    registerPlatformTypes(registry);
    // May be left empty in the config; calling an empty std::function would throw.
    if (config.registerTypes) config.registerTypes(registry);
    ads::configureFromSettings();
    // A negative seed counts as not given, so leaving out --seed has the same effect as --seed 0.
    random::seed(opt.seed >= 0 ? static_cast<uint64_t>(opt.seed) : 0);

    std::string prefsPath = opt.prefsGiven ? opt.prefs : defaultPreferencesPath();
    setPreferences(keptByBrowser(openPreferences(prefsPath)));

    // On the heap: in the browser the game goes on in the page's frame
    // callbacks after this function has given the thread back.
    auto catalogueOwner = std::make_unique<data::SceneCatalogue>(assets);
    data::SceneCatalogue& catalogue = *catalogueOwner;
    if (!catalogue.open(error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        return 2;
    }
    std::string physicsFile = assets + "/physics.txt";
    // A missing physics file is accepted, but one that is there and does not load ends the run.
    if (std::ifstream(physicsFile) && !physics::loadProjectSettings(physicsFile, error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        return 2;
    }
    if (!render::loadAssetLibrary(assets, error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        return 2;
    }
    // The template library and the world's scene source point into the catalogue without owning
    // it, so both are set back to null at the end, before the catalogue is freed.
    data::useTemplateLibrary(&catalogue.templates());
    World& w = world();
    w.setSceneSource(&catalogue);
    // Frame order of the services: input first (joysticks follow their
    // fingers before the physics steps), then the UI (it takes the pointer
    // before colliders do), physics and its pointer events, then advertising
    // (its card is drawn over everything).
    w.addSubsystem(&input::subsystem());
    w.addSubsystem(&ui::subsystem());
    w.addSubsystem(&physics::subsystem());
    w.addSubsystem(&ads::subsystem());
    // Silent to begin with; a window opens its sound device once the first
    // frame is on screen (the device takes a while to open, and nothing
    // sounds before the first frame anyway).
    if (!audio::start(audio::AudioMode::Headless, error, audio::optionsFromSettings())) log::warning(error);
    if (!opt.headless) {
        if (!render::openWindow(wo, error)) {
            std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
            return 1;
        }
        w.addSubsystem(&render::subsystem());  // last: draws what the frame left
        render::afterFirstFrame([] {
            std::string why;
            if (!audio::switchOutput(audio::AudioMode::Device, why, audio::optionsFromSettings())) log::warning(why);
        });
    }

    // An empty name is left only when no scene was asked for and the build order is empty, which
    // the next test reports. Failures from here on set status instead of returning, so the
    // teardown below still runs.
    std::string first = opt.scene.empty() ? (catalogue.buildOrder().empty() ? "" : catalogue.buildOrder().front()) : opt.scene;
    int status = 0;
    if (first.empty()) {
        std::fprintf(stderr, "%s: the build order lists no scene\n", config.programName.c_str());
        status = 2;
    } else if (!w.loadSceneNow(first, &error)) {
        std::fprintf(stderr, "%s: %s\n", config.programName.c_str(), error.c_str());
        status = 2;
    } else if (!opt.script.empty()) {
        // Scripted runs use the fixed frame time in a window too, so that a
        // script does the same thing with or without one.
        HeadlessHost headlessHost(dt);
        WindowedHost windowedHost(dt);
        if (!opt.headless) {
            render::setPacing(false);
            render::setDeviceInput(false);
        }
        DriverHost& host = opt.headless ? static_cast<DriverHost&>(headlessHost) : windowedHost;
        Driver driver(host, stdout);
        if (opt.script == "-") {
            status = driver.runScript(std::cin);
        } else {
            std::ifstream in(opt.script);
            if (!in) {
                std::fprintf(stderr, "%s: the script %s cannot be read\n", config.programName.c_str(), opt.script.c_str());
                status = 2;
            } else {
                status = driver.runScript(in);
            }
        }
    } else if (opt.headless) {
        // A negative count runs until the game asks to quit. With --frames 3 the loop runs for i =
        // 0, 1 and 2 unless a quit comes sooner, and with 0 the scene is loaded but no frame runs.
        for (long i = 0; (opt.frames < 0 || i < opt.frames) && !w.quitRequested(); ++i) w.frame(dt);
    } else {
        render::frameDelta();
        // On the desktop this loops until the window closes; in the browser
        // the page calls each frame and the game lives on in those calls,
        // so nothing of this function's may be torn down.
        catalogueOwner.release();
        // The count is captured by value and lives in the callback, since this function's locals
        // cannot be relied on in the browser. Returning false ends the run. With a limit of 2, the
        // third call finds i at 2 and stops before taking events.
        render::runFrames([frames = opt.frames, i = 0L]() mutable {
            if ((frames >= 0 && i++ >= frames) || !render::pumpEvents() || world().quitRequested()) return false;
            world().frame(render::frameDelta());
            return true;
        });
        // The loop has ended, so ownership comes back and the catalogue is freed on return. The
        // reference stayed valid because release() gives the object up without destroying it.
        catalogueOwner.reset(&catalogue);
    }
    // The scene's entities go first, while sound, window and catalogue are still there for them to
    // use.
    w.clear();
    // Values a locked store could not take yet get their last chance.
    preferences().flush();
    audio::shutdown();
    if (!opt.headless) {
        // The world must stop drawing before the window goes. The closer calls closeWindow once
        // more on return, so that function has to bear a second call.
        w.removeSubsystem(&render::subsystem());
        render::closeWindow();
    }
    w.setSceneSource(nullptr);
    data::useTemplateLibrary(nullptr);
    return status;
}

}  // namespace ty
