#pragma once
// The frame's input state: pointer (mouse or first finger), touches, keys and
// named axes. Real devices and the test driver both feed it through the same
// queue; the frame loop applies the queue at its start, so "went down this
// frame" means the same thing for a finger, a mouse and a script.
//
// Game code asks about the primary pointer (primaryHeld, primaryReleased), which
// means the same for the left mouse button and a finger, with or without the
// mouse events a phone's system makes from the finger. While an overlay holds
// the pointer (setPointerCaptured), and until every press made under it has
// been let go, the reading functions report nothing at all: no button, touch,
// key or axis reaches the game through the overlay.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace ty {

class Registry;

// Key codes used by the game. Letters are their lower-case character codes
// ('a' is A), digits their character codes.
namespace keycode {
inline constexpr int None = 0;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Alpha0 = '0', Alpha1 = '1', Alpha2 = '2', Alpha3 = '3', Alpha4 = '4';
inline constexpr int Alpha5 = '5', Alpha6 = '6', Alpha7 = '7', Alpha8 = '8', Alpha9 = '9';
inline constexpr int A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i';
inline constexpr int J = 'j', K = 'k', L = 'l', M = 'm', N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r';
inline constexpr int S = 's', T = 't', U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z';
inline constexpr int Delete = 127;
inline constexpr int UpArrow = 273;
inline constexpr int DownArrow = 274;
inline constexpr int RightArrow = 275;
inline constexpr int LeftArrow = 276;
inline constexpr int F1 = 282, F2 = 283, F3 = 284, F4 = 285, F5 = 286, F6 = 287;
inline constexpr int F7 = 288, F8 = 289, F9 = 290, F10 = 291, F11 = 292, F12 = 293;
inline constexpr int RightShift = 303;
inline constexpr int LeftShift = 304;
inline constexpr int RightControl = 305;
inline constexpr int LeftControl = 306;
inline constexpr int RightAlt = 307;
inline constexpr int LeftAlt = 308;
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
// Fingers on the screen now. A finger lifted this frame is not counted: it
// is a release (primaryReleased, and findTouch still finds it this frame).
int touchCount();
Touch getTouch(int index);
// The touch of this finger in this frame, also when it ended or was
// cancelled in this frame; false when the finger is not known.
bool findTouch(int fingerId, Touch& out);
// The primary pointer: the left mouse button or any finger on the screen.
bool primaryHeld();
// It went down this frame (it was not held at the end of the last frame).
bool primaryPressed();
// It was let go this frame: the last button or finger came up (also after a
// press within the same frame).
bool primaryReleased();
bool getKey(int code);
bool getKeyDown(int code);
bool getKeyUp(int code);
// Named axes: "Horizontal", "Vertical", "Jump", "Mouse X", "Mouse Y",
// "Mouse ScrollWheel", and virtual axes fed by on-screen controls.
float getAxis(const std::string& name);
// The pointer axes' units. "Mouse X" and "Mouse Y" are the pointer's
// movement in screen pixels times kPointerAxisPerPixel, up positive;
// pointerAxes gives a movement in screen pixels (y down, as a finger's
// deltaPosition) in those units, so a finger's drag turns what a mouse drag
// of the same length turns.
inline constexpr float kPointerAxisPerPixel = 0.1f;
Vector2 pointerAxes(Vector2 pixels);
// A change of the distance between two fingers in screen pixels (positive
// when they close) as turns of the scroll wheel ("Mouse ScrollWheel", one a
// notch): closing them by a quarter of the screen's shorter side is one
// notch, so a whole pinch zooms about as far as a few notches do.
inline constexpr float kPinchScreenSharePerNotch = 0.25f;
float pinchAsScroll(float pixels);
// Follows what the player uses: a finger put down makes it Handheld, a mouse
// moved or pressed while no finger is down makes it Desktop.
DeviceType deviceType();
void setDeviceType(DeviceType t);
Vector2 screenSize();
void setScreenSize(Vector2 size);

// ---- feeding (devices and the test driver) ----------------------------------
// fromTouch marks the mouse events a system makes from a finger: they move
// and press the pointer but say nothing about the device.
void queuePointerDown(int button, Vector2 pos, bool fromTouch = false);
void queuePointerMove(Vector2 pos, bool fromTouch = false);
void queuePointerUp(int button, Vector2 pos, bool fromTouch = false);
void queueKey(int code, bool down);
void queueScroll(float amount);
// Fingers down at the pointer (0 lifts them all).
void queueTouches(int count);
// One finger; one that lands while no finger has the pointer takes it and
// moves it until it lifts.
void queueFinger(int fingerId, TouchPhase phase, Vector2 pos);
// Virtual axes keep their value until set again.
void setVirtualAxis(const std::string& name, float value);

// The UI layer says whether a screen point is over one of its controls, so
// that pointer events on colliders leave such points to the UI.
void setUiHitTest(std::function<bool(Vector2)> test);
bool pointerOverUi(Vector2 screenPoint);

// A full-screen overlay (an advertisement card) holds the pointer: while it
// is captured, and until the presses made under it are let go, the game, the
// UI and colliders read no input at all (see the top of this file).
void setPointerCaptured(bool captured);
bool pointerCaptured();
// True while the game reads no input: captured, or a press made under the
// overlay is still down.
bool inputHeldByOverlay();
// For the overlay itself: the primary pointer as the devices give it, read
// whether captured or not.
bool overlayPressed();
bool overlayReleased();
// The fingers as the devices give them (those that ended this frame too),
// read whether captured or not: a finger may close the overlay while a thumb
// rests elsewhere and holds the pointer.
std::vector<Touch> overlayTouches();

// Applies the queue: the frame loop calls this at the frame's start.
void beginFrame();
// Forgets everything (tests, scene tools).
void reset();

// The subsystem that applies queued input at the start of each frame and
// then lets the on-screen joysticks follow their fingers.
Subsystem& subsystem();

// Registers the input components (Joystick) for data files.
void registerTypes(Registry& r);

}  // namespace input
}  // namespace ty
