/*
 * Turns a finger or mouse drag on an on-screen stick into two named virtual axes that game code
 * reads through getAxis. Once a frame, after the input queue is applied, followPointers runs
 * follow on the enabled sticks. There the pointer's offset from the center becomes a value that
 * setValue limits and feed publishes. Enabling and disabling a stick maintains the shared list
 * that this pass walks.
 */
#include "platform/input/joystick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace ty {

namespace {
std::vector<Handle<Joystick>>& live() {
    static std::vector<Handle<Joystick>> v;
    return v;
}
}  // namespace

void Joystick::setValue(float h, float v) {
    // A NaN would pass through clamp, so non-finite input becomes 0 first: (NaN, 2) is stored as
    // (0, 1).
    horizontal_ = std::clamp(std::isfinite(h) ? h : 0.0f, -1.0f, 1.0f);
    vertical_ = std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f);
    feed();
}

void Joystick::feed() {
    if (!isActiveAndEnabled()) return;
    if (!horizontalAxis.empty()) input::setVirtualAxis(horizontalAxis, horizontal_);
    if (!verticalAxis.empty()) input::setVirtualAxis(verticalAxis, vertical_);
}

// The area is a square with its edges included: with center (100, 100) and radius 50, the corner
// (150, 150) counts.
bool Joystick::contains(Vector2 p) const {
    float r = std::fabs(radius);
    return std::fabs(p.x - center.x) <= r && std::fabs(p.y - center.y) <= r;
}

void Joystick::onEnable() {
    auto& v = live();
    // Dropping its own earlier entry keeps a stick from being followed twice a frame; empty
    // handles go too.
    std::erase_if(v, [this](const Handle<Joystick>& h) { return !h || h.get() == this; });
    v.emplace_back(this);
    feed();
}

void Joystick::onDisable() {
    std::erase_if(live(), [this](const Handle<Joystick>& h) { return !h || h.get() == this; });
    dragging_ = false;
    // A stick that goes away lets go of its axes.
    if (!horizontalAxis.empty()) input::setVirtualAxis(horizontalAxis, 0);
    if (!verticalAxis.empty()) input::setVirtualAxis(verticalAxis, 0);
}

Joystick* Joystick::firstActive() {
    for (Joystick* j : world().findObjectsOfType<Joystick>())
        if (j->isActiveAndEnabled()) return j;
    return nullptr;
}

void Joystick::forEachLive(const std::function<void(const Joystick&)>& fn) {
    for (auto& h : live())
        if (const Joystick* j = h.get(); j && j->isActiveAndEnabled()) fn(*j);
}

bool Joystick::anyContains(Vector2 p) {
    for (auto& h : live())
        if (Joystick* j = h.get(); j && j->isActiveAndEnabled() && j->contains(p)) return true;
    return false;
}

void Joystick::followPointers() {
    // Walks a copy, so a change to the list during the loop can't invalidate it.
    std::vector<Handle<Joystick>> sticks = live();
    for (auto& h : sticks)
        if (Joystick* j = h.get(); j && j->isActiveAndEnabled()) j->follow();
}

void Joystick::follow() {
    // Take the stick: a new touch or a mouse press inside the rectangle.
    if (!dragging_) {
        // Touches come before the mouse, so a mouse press the system makes from the same finger
        // can't claim the stick.
        for (int i = 0; i < input::touchCount(); ++i) {
            Touch t = input::getTouch(i);
            if (t.phase == TouchPhase::Began && contains(t.position)) {
                dragging_ = true;
                byTouch_ = true;
                finger_ = t.fingerId;
                break;
            }
        }
        if (!dragging_ && input::getMouseButtonDown(0) && contains(input::pointerPosition())) {
            dragging_ = true;
            byTouch_ = false;
        }
        if (!dragging_) return;
    }
    // Where the finger is now, or whether it lifted.
    bool held = false;
    Vector2 at;
    if (byTouch_) {
        // getTouch skips ended fingers, findTouch doesn't. When it finds nothing, as under an
        // overlay, held stays false and the stick recenters.
        if (Touch t; input::findTouch(finger_, t)) {
            held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
            at = t.position;
        }
    } else {
        held = input::getMouseButton(0);
        at = input::pointerPosition();
    }
    if (!held) {
        dragging_ = false;
        setValue(0, 0);
        return;
    }
    // The floor avoids dividing by a zero radius.
    float r = std::max(std::fabs(radius), 1e-3f);
    Vector2 off = (at - center) / r;
    off.y = -off.y;  // screen y runs down; up is positive
    float len = off.magnitude();
    // With center (100, 100) and radius 50, a finger at (150, 50) gives (1, 1), shortened to about
    // (0.71, 0.71).
    if (len > 1) off = off / len;
    if (len < deadZone) off = {};
    setValue(off.x, off.y);
}

namespace input {

void registerTypes(Registry& r) {
    r.add<Joystick>("Joystick")
        .field("center", &Joystick::center)
        .field("radius", &Joystick::radius)
        .field("deadZone", &Joystick::deadZone)
        .field("horizontalAxis", &Joystick::horizontalAxis)
        .field("verticalAxis", &Joystick::verticalAxis)
        .property<float>("horizontal", [](const Joystick& j) { return j.horizontal(); },
                         [](Joystick& j, float v) { j.setValue(v, j.vertical()); })
        .property<float>("vertical", [](const Joystick& j) { return j.vertical(); },
                         [](Joystick& j, float v) { j.setValue(j.horizontal(), v); })
        .method("SetHorizontal", &Joystick::setHorizontal);
}

}  // namespace input
}  // namespace ty
