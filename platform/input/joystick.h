#pragma once
// The on-screen joystick: a round stick the child drags with a finger or the
// mouse. Its value runs from -1 to 1 on each axis (right and up positive)
// and feeds two named axes, so that code reading input::getAxis steers with
// it as with the keyboard. The stick lives in a screen rectangle given here
// in pixels (centre and radius, origin at the top left) until the UI layer
// places and draws it.
//
// A press inside the rectangle takes the stick; it follows that finger (or
// the mouse) until it lifts, and then springs back to 0. setValue sets a
// value that holds until it is changed (the test driver's "joystick").
#include <functional>
#include <string>

#include "platform/core/entity.h"
#include "platform/core/math.h"

namespace ty {

class Joystick : public Behaviour {
public:
    Vector2 center{160, 560};   // screen pixels
    float radius = 100;         // pixels: full deflection
    float deadZone = 0;         // share of the radius that still reads 0
    std::string horizontalAxis = "Horizontal";  // empty: feeds no axis
    std::string verticalAxis = "Vertical";

    float horizontal() const { return horizontal_; }
    float vertical() const { return vertical_; }
    // Each clamped to [-1, 1]; held until changed or dragged.
    void setValue(float h, float v);
    void setHorizontal(float h) { setValue(h, vertical_); }
    // Whether a screen point falls in the stick's rectangle.
    bool contains(Vector2 screenPoint) const;
    bool dragging() const { return dragging_; }

    // The first enabled joystick on an active entity, in scene order.
    static Joystick* firstActive();
    // Every joystick enabled on an active entity, in the order they were
    // enabled (no scene walk).
    static void forEachLive(const std::function<void(const Joystick&)>& fn);
    // Whether a live joystick takes this point (pointer events on colliders
    // leave it alone).
    static bool anyContains(Vector2 screenPoint);
    // Engine side: every live joystick follows its finger; the input
    // subsystem calls this once a frame, after the queue is applied.
    static void followPointers();

    void onEnable() override;
    void onDisable() override;

private:
    void follow();
    void feed();
    float horizontal_ = 0, vertical_ = 0;
    bool dragging_ = false;
    bool byTouch_ = false;
    int finger_ = 0;
};

}  // namespace ty
