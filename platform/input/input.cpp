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
    std::map<std::string, float> virtualAxes;
    DeviceType device = DeviceType::Desktop;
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
    return i >= 0 && st().held[i];
}
bool getMouseButtonDown(int b) {
    int i = buttonIndex(b);
    return i >= 0 && st().wentDown[i];
}
bool getMouseButtonUp(int b) {
    int i = buttonIndex(b);
    return i >= 0 && st().wentUp[i];
}
int touchCount() { return static_cast<int>(st().touches.size()); }
Touch getTouch(int index) {
    const auto& t = st().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : Touch{};
}

namespace {
// Mouse buttons are also keys (323 and up), as the game's key codes have it.
bool keyHeld(int code) {
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().held[code - keycode::Mouse0];
    return st().keys.count(code) > 0;
}
}  // namespace

bool getKey(int code) { return keyHeld(code); }
bool getKeyDown(int code) {
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().wentDown[code - keycode::Mouse0];
    return st().keysDown.count(code) > 0;
}
bool getKeyUp(int code) {
    if (code >= keycode::Mouse0 && code <= keycode::Mouse2) return st().wentUp[code - keycode::Mouse0];
    return st().keysUp.count(code) > 0;
}

float getAxis(const std::string& name) {
    State& s = st();
    float fromKeys = 0;
    if (name == "Horizontal") fromKeys = keyAxis(kLeft, 'a', kRight, 'd');
    else if (name == "Vertical") fromKeys = keyAxis(kDown, 's', kUp, 'w');
    else if (name == "Jump") fromKeys = s.keys.count(keycode::Space) ? 1.0f : 0.0f;
    else if (name == "Mouse X") fromKeys = s.pointerDelta.x * 0.1f;
    else if (name == "Mouse Y") fromKeys = -s.pointerDelta.y * 0.1f;  // up is positive
    else if (name == "Mouse ScrollWheel") fromKeys = s.scroll;
    auto it = s.virtualAxes.find(name);
    float fromVirtual = it == s.virtualAxes.end() ? 0.0f : it->second;
    // An on-screen control and the keyboard both steer; the stronger wins.
    return std::fabs(fromVirtual) > std::fabs(fromKeys) ? fromVirtual : fromKeys;
}

DeviceType deviceType() { return st().device; }
void setDeviceType(DeviceType t) { st().device = t; }
Vector2 screenSize() { return screen::size(); }
void setScreenSize(Vector2 size) { screen::setSize(size); }

void queuePointerDown(int button, Vector2 pos) { st().queue.push_back({Event::Down, button, true, pos, 0, {}}); }
void queuePointerMove(Vector2 pos) { st().queue.push_back({Event::Move, 0, false, pos, 0, {}}); }
void queuePointerUp(int button, Vector2 pos) { st().queue.push_back({Event::Up, button, false, pos, 0, {}}); }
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

namespace {
bool& captured() {
    static bool c = false;
    return c;
}
}  // namespace
void setPointerCaptured(bool on) { captured() = on; }
bool pointerCaptured() { return captured(); }

void beginFrame() {
    State& s = st();
    Vector2 before = s.pointer;
    for (int i = 0; i < 3; ++i) s.wentDown[i] = s.wentUp[i] = false;
    s.keysDown.clear();
    s.keysUp.clear();
    s.scroll = 0;
    // Ended touches are gone after the frame that reported them; the others
    // rest until they move.
    std::erase_if(s.touches, [&](const Touch& t) {
        bool gone = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (gone) s.pointerFingers.erase(t.fingerId);
        return gone;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    auto queue = std::move(s.queue);
    s.queue.clear();
    for (const Event& e : queue) {
        switch (e.kind) {
            case Event::Down:
                s.pointer = e.pos;
                if (int i = buttonIndex(e.code); i >= 0) {
                    s.held[i] = true;
                    s.wentDown[i] = true;
                }
                break;
            case Event::Move: s.pointer = e.pos; break;
            case Event::Up:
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
                    if (t.phase == TouchPhase::Ended) continue;
                    if (live >= e.code) t.phase = TouchPhase::Ended;
                    ++live;
                }
                for (int id = live; id < e.code; ++id) {
                    s.touches.push_back({id, s.pointer, {}, TouchPhase::Began});
                    s.pointerFingers.insert(id);
                }
                break;
            }
            case Event::Finger: {
                auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == e.code; });
                if (it == s.touches.end()) {
                    if (e.phase == TouchPhase::Began) s.touches.push_back({e.code, e.pos, {}, TouchPhase::Began});
                } else {
                    it->deltaPosition = it->deltaPosition + (e.pos - it->position);
                    it->position = e.pos;
                    if (it->phase != TouchPhase::Began || e.phase == TouchPhase::Ended) it->phase = e.phase;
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
    s.pointerDelta = s.pointer - before;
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
