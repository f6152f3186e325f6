#include "platform/input/input.h"

#include "platform/core/camera.h"
#include "platform/input/joystick.h"

#include <algorithm>
#include <map>
#include <set>

namespace ty::input {
namespace {

struct Event {
    enum Kind { Down, Move, Up, Key, Scroll, Touches, Finger } kind;
    int code = 0;
    bool down = false;
    Vector2 pos;
    float amount = 0;
    TouchPhase phase = TouchPhase::Began;
    bool fromTouch = false;
};

struct State {
    std::vector<Event> queue;
    Vector2 pointer;
    Vector2 pointerDelta;
    bool held[3] = {};
    bool wentDown[3] = {};
    bool wentUp[3] = {};
    std::set<int> keys, keysDown, keysUp;
    float scroll = 0;
    std::vector<Touch> touches;
    std::set<int> pointerFingers;  // fingers put down by count, at the pointer
    // The finger that moves the pointer: the one that went down while no
    // finger did. When it lifts, the fingers still down leave the pointer
    // where it was (as the mouse a phone makes from the first finger), so a
    // drag that follows the pointer never jumps to another finger.
    int pointerFinger = -1;
    std::map<std::string, float> virtualAxes;
    DeviceType device = DeviceType::Desktop;
    // The primary pointer (left button or any finger), as the devices give it.
    bool primaryHeld = false, primaryPressed = false, primaryReleased = false;
    // Presses made under an overlay: hidden from the game until let go.
    bool swallowed = false;
};
State& st() {
    static State s;
    return s;
}

int buttonIndex(int button) { return button >= 0 && button < 3 ? button : -1; }

// Keys behind the keyboard axes (arrow keys and WASD).
constexpr int kRight = keycode::RightArrow, kLeft = keycode::LeftArrow, kUp = keycode::UpArrow, kDown = keycode::DownArrow;
float keyAxis(int neg1, int neg2, int pos1, int pos2) {
    const State& s = st();
    float v = 0;
    if (s.keys.count(pos1) || s.keys.count(pos2)) v += 1;
    if (s.keys.count(neg1) || s.keys.count(neg2)) v -= 1;
    return v;
}

bool& captured() {
    static bool c = false;
    return c;
}
// The game reads nothing while an overlay holds the pointer or a press made
// under it is still down.
bool hidden() { return captured() || st().swallowed; }

bool livePhase(TouchPhase p) { return p != TouchPhase::Ended && p != TouchPhase::Canceled; }
bool isLive(const Touch& t) { return livePhase(t.phase); }

class InputSubsystem : public Subsystem {
public:
    void pollInput() override {
        beginFrame();
        Joystick::followPointers();
    }
    void sceneLoaded() override {}
};

}  // namespace

Vector2 pointerPosition() { return st().pointer; }
bool getMouseButton(int b) {
    int i = buttonIndex(b);
    return i >= 0 && !hidden() && st().held[i];
}
bool getMouseButtonDown(int b) {
    int i = buttonIndex(b);
    return i >= 0 && !hidden() && st().wentDown[i];
}
bool getMouseButtonUp(int b) {
    int i = buttonIndex(b);
    return i >= 0 && !hidden() && st().wentUp[i];
}
int touchCount() {
    if (hidden()) return 0;
    const auto& t = st().touches;
    return static_cast<int>(std::count_if(t.begin(), t.end(), isLive));
}
Touch getTouch(int index) {
    if (hidden() || index < 0) return Touch{};
    for (const Touch& t : st().touches)
        if (isLive(t) && index-- == 0) return t;
    return Touch{};
}
bool findTouch(int fingerId, Touch& out) {
    if (hidden()) return false;
    for (const Touch& t : st().touches)
        if (t.fingerId == fingerId) {
            out = t;
            return true;
        }
    return false;
}
bool primaryHeld() { return !hidden() && st().primaryHeld; }
bool primaryPressed() { return !hidden() && st().primaryPressed; }
bool primaryReleased() { return !hidden() && st().primaryReleased; }

namespace {
// Mouse buttons are also keys (323 and up), as the game's key codes have it.
bool keyHeld(int code) {
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().held[code - keycode::Mouse0];
    return st().keys.count(code) > 0;
}
}  // namespace

bool getKey(int code) { return !hidden() && keyHeld(code); }
bool getKeyDown(int code) {
    if (hidden()) return false;
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().wentDown[code - keycode::Mouse0];
    return st().keysDown.count(code) > 0;
}
bool getKeyUp(int code) {
    if (hidden()) return false;
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().wentUp[code - keycode::Mouse0];
    return st().keysUp.count(code) > 0;
}

float getAxis(const std::string& name) {
    if (hidden()) return 0;
    State& s = st();
    float fromKeys = 0;
    if (name == "Horizontal") fromKeys = keyAxis(kLeft, 'a', kRight, 'd');
    else if (name == "Vertical") fromKeys = keyAxis(kDown, 's', kUp, 'w');
    else if (name == "Jump") fromKeys = s.keys.count(keycode::Space) ? 1.0f : 0.0f;
    else if (name == "Mouse X") fromKeys = pointerAxes(s.pointerDelta).x;
    else if (name == "Mouse Y") fromKeys = pointerAxes(s.pointerDelta).y;
    else if (name == "Mouse ScrollWheel") fromKeys = s.scroll;
    auto it = s.virtualAxes.find(name);
    float fromVirtual = it == s.virtualAxes.end() ? 0.0f : it->second;
    // An on-screen control and the keyboard both steer; the stronger wins.
    return std::fabs(fromVirtual) > std::fabs(fromKeys) ? fromVirtual : fromKeys;
}

Vector2 pointerAxes(Vector2 pixels) {
    return {pixels.x * kPointerAxisPerPixel, -pixels.y * kPointerAxisPerPixel};  // screen y runs down; up is positive
}
float pinchAsScroll(float pixels) {
    const Vector2 size = screenSize();
    const float shorter = std::min(size.x, size.y);
    if (!(shorter > 0)) return 0;
    return pixels / (shorter * kPinchScreenSharePerNotch);
}

DeviceType deviceType() { return st().device; }
void setDeviceType(DeviceType t) { st().device = t; }
Vector2 screenSize() { return screen::size(); }
void setScreenSize(Vector2 size) { screen::setSize(size); }

void queuePointerDown(int button, Vector2 pos, bool fromTouch) {
    st().queue.push_back({Event::Down, button, true, pos, 0, {}, fromTouch});
}
void queuePointerMove(Vector2 pos, bool fromTouch) { st().queue.push_back({Event::Move, 0, false, pos, 0, {}, fromTouch}); }
void queuePointerUp(int button, Vector2 pos, bool fromTouch) {
    st().queue.push_back({Event::Up, button, false, pos, 0, {}, fromTouch});
}
void queueKey(int code, bool down) { st().queue.push_back({Event::Key, code, down, {}, 0, {}}); }
void queueScroll(float amount) { st().queue.push_back({Event::Scroll, 0, false, {}, amount, {}}); }
void queueTouches(int count) { st().queue.push_back({Event::Touches, count, false, {}, 0, {}}); }
void queueFinger(int fingerId, TouchPhase phase, Vector2 pos) {
    st().queue.push_back({Event::Finger, fingerId, false, pos, 0, phase});
}
void setVirtualAxis(const std::string& name, float value) { st().virtualAxes[name] = value; }

namespace {
std::function<bool(Vector2)>& uiHitTest() {
    static std::function<bool(Vector2)> f;
    return f;
}
}  // namespace
void setUiHitTest(std::function<bool(Vector2)> test) { uiHitTest() = std::move(test); }
bool pointerOverUi(Vector2 p) { return uiHitTest() && uiHitTest()(p); }

void setPointerCaptured(bool on) {
    captured() = on;
    // A press already down when the overlay took the pointer belongs to it too.
    if (on) st().swallowed = true;
}
bool pointerCaptured() { return captured(); }
bool inputHeldByOverlay() { return hidden(); }
bool overlayPressed() { return st().primaryPressed; }
bool overlayReleased() { return st().primaryReleased; }
std::vector<Touch> overlayTouches() {
    std::vector<Touch> out;
    for (const Touch& t : st().touches)
        if (isLive(t) || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) out.push_back(t);
    return out;
}

void beginFrame() {
    State& s = st();
    // Presses made under an overlay stay hidden until everything is let go.
    if (s.swallowed && !captured() && !s.primaryHeld && !s.held[1] && !s.held[2]) s.swallowed = false;
    // The delta axes measure from here; a press restarts them where it lands,
    // so a finger put down elsewhere is not a movement.
    Vector2 baseline = s.pointer;
    for (int i = 0; i < 3; ++i) s.wentDown[i] = s.wentUp[i] = false;
    s.keysDown.clear();
    s.keysUp.clear();
    s.scroll = 0;
    // Ended touches are gone after the frame that reported them; the others
    // rest until they move.
    std::erase_if(s.touches, [&](const Touch& t) {
        bool gone = !isLive(t);
        if (gone) s.pointerFingers.erase(t.fingerId);
        return gone;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    bool touchBegan = false;
    auto anyFinger = [&] { return std::any_of(s.touches.begin(), s.touches.end(), isLive); };
    // A mouse of its own (not one a finger makes) moved or pressed with no
    // finger down: the player is at a desk.
    auto mouseUsed = [&](const Event& e) {
        if (!e.fromTouch && !anyFinger()) s.device = DeviceType::Desktop;
    };
    auto queue = std::move(s.queue);
    s.queue.clear();
    for (const Event& e : queue) {
        switch (e.kind) {
            case Event::Down:
                mouseUsed(e);
                s.pointer = e.pos;
                baseline = e.pos;
                if (int i = buttonIndex(e.code); i >= 0) {
                    s.held[i] = true;
                    s.wentDown[i] = true;
                }
                break;
            case Event::Move:
                mouseUsed(e);
                s.pointer = e.pos;
                break;
            case Event::Up:
                mouseUsed(e);
                s.pointer = e.pos;
                if (int i = buttonIndex(e.code); i >= 0) {
                    s.held[i] = false;
                    s.wentUp[i] = true;
                }
                break;
            case Event::Key:
                if (e.down) {
                    if (!s.keys.count(e.code)) s.keysDown.insert(e.code);
                    s.keys.insert(e.code);
                } else if (s.keys.erase(e.code)) {
                    s.keysUp.insert(e.code);
                }
                break;
            case Event::Scroll: s.scroll += e.amount; break;
            case Event::Touches: {
                int live = 0;
                for (Touch& t : s.touches) {
                    if (!isLive(t)) continue;
                    if (live >= e.code) {
                        t.phase = TouchPhase::Ended;
                        if (t.fingerId == s.pointerFinger) s.pointerFinger = -1;
                    }
                    ++live;
                }
                for (int id = live; id < e.code; ++id) {
                    s.touches.push_back({id, s.pointer, {}, TouchPhase::Began});
                    s.pointerFingers.insert(id);
                    if (s.pointerFinger < 0) s.pointerFinger = id;
                    touchBegan = true;
                    s.device = DeviceType::Handheld;
                }
                break;
            }
            case Event::Finger: {
                auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == e.code; });
                bool landed = false;
                if (it == s.touches.end()) {
                    if (e.phase != TouchPhase::Began) break;
                    s.touches.push_back({e.code, e.pos, {}, TouchPhase::Began});
                    it = s.touches.end() - 1;
                    landed = true;
                    touchBegan = true;
                    s.device = DeviceType::Handheld;
                } else {
                    it->deltaPosition = it->deltaPosition + (e.pos - it->position);
                    it->position = e.pos;
                    if (it->phase != TouchPhase::Began || !livePhase(e.phase)) it->phase = e.phase;
                }
                // A finger that lands while no finger moves the pointer takes
                // it; a press restarts the delta axes where it lands.
                if (landed && s.pointerFinger < 0) {
                    s.pointerFinger = e.code;
                    baseline = e.pos;
                }
                if (s.pointerFinger == e.code) {
                    s.pointer = e.pos;
                    if (!livePhase(e.phase)) s.pointerFinger = -1;
                }
                break;
            }
        }
    }
    // Fingers put down by count follow the pointer.
    for (Touch& t : s.touches)
        if (s.pointerFingers.count(t.fingerId) && t.phase == TouchPhase::Stationary && t.position != s.pointer) {
            t.deltaPosition = s.pointer - t.position;
            t.position = s.pointer;
            t.phase = TouchPhase::Moved;
        }
    s.pointerDelta = s.pointer - baseline;

    bool was = s.primaryHeld;
    bool touched = touchBegan || s.wentDown[0];
    s.primaryHeld = s.held[0] || anyFinger();
    s.primaryPressed = !was && (s.primaryHeld || touched);
    s.primaryReleased = !s.primaryHeld && (was || touched);
    if (captured()) s.swallowed = true;
}

void reset() {
    State& s = st();
    DeviceType device = s.device;
    s = State{};
    s.device = device;
}

Subsystem& subsystem() {
    static InputSubsystem sub;
    return sub;
}

}  // namespace ty::input
