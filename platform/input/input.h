#pragma once
// The frame's input state: pointer (mouse or first finger), touches, keys and
// named axes. Real devices and the test driver both feed it through the same
// queue; the frame loop applies the queue at its start, so "went down this
// frame" means the same thing for a finger, a mouse and a script.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace ty {

// Key codes used by the game.
namespace keycode {
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Mouse0 = 323;  // the left (primary) mouse button
inline constexpr int Mouse1 = 324;
inline constexpr int Mouse2 = 325;
}  // namespace keycode

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin at the top left
    Vector2 deltaPosition;  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class DeviceType { Desktop, Handheld };

namespace input {

// ---- reading (game code) ----------------------------------------------------
// Pointer position in screen pixels, origin at the top left.
Vector2 pointerPosition();
bool getMouseButton(int button);
bool getMouseButtonDown(int button);
bool getMouseButtonUp(int button);
int touchCount();
Touch getTouch(int index);
bool getKey(int code);
bool getKeyDown(int code);
bool getKeyUp(int code);
// Named axes: "Horizontal", "Vertical", "Jump", "Mouse X", "Mouse Y",
// "Mouse ScrollWheel", and virtual axes fed by on-screen controls.
float getAxis(const std::string& name);
DeviceType deviceType();
void setDeviceType(DeviceType t);
Vector2 screenSize();
void setScreenSize(Vector2 size);

// ---- feeding (devices and the test driver) ----------------------------------
void queuePointerDown(int button, Vector2 pos);
void queuePointerMove(Vector2 pos);
void queuePointerUp(int button, Vector2 pos);
void queueKey(int code, bool down);
void queueScroll(float amount);
// Fingers down at the pointer (0 lifts them all).
void queueTouches(int count);
void queueFinger(int fingerId, TouchPhase phase, Vector2 pos);
// Virtual axes keep their value until set again.
void setVirtualAxis(const std::string& name, float value);

// The UI layer says whether a screen point is over one of its controls, so
// that pointer events on colliders leave such points to the UI.
void setUiHitTest(std::function<bool(Vector2)> test);
bool pointerOverUi(Vector2 screenPoint);

// Applies the queue: the frame loop calls this at the frame's start.
void beginFrame();
// Forgets everything (tests, scene tools).
void reset();

// The subsystem that applies queued input at the start of each frame.
Subsystem& subsystem();

}  // namespace input
}  // namespace ty
