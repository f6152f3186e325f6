/*
 * Polls the mouse and the touches each frame and turns a new press on this entity's rectangle into
 * one onPress call.
 */
#include "props/press_button.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace truckyard {

namespace {
// The point lands on the button itself: inside it, and not on a panel shown
// over it.
bool lands(const ty::Entity& button, const ty::Rect& r, ty::Vector2 p) {
    if (!r.contains(p)) return false;
    // The topmost element may be a child of the button, so the walk climbs the parents until it
    // meets the button or runs out.
    for (const ty::Entity* e = ty::ui::topmostAt(p); e; e = e->parent())
        if (e == &button) return true;
    return false;
}
}  // namespace

void PropsPressButton::onUpdate() {
    ty::Rect r;
    if (ty::input::pointerCaptured() || !ty::ui::screenRect(entity(), r)) return;
    bool pressed = ty::input::getMouseButtonDown(0) && lands(entity(), r, ty::input::pointerPosition());
    // The loop ends at the first hit, so a mouse press and touches landing in one frame count as
    // one.
    for (int i = 0; i < ty::input::touchCount() && !pressed; ++i) {
        ty::Touch t = ty::input::getTouch(i);
        pressed = t.phase == ty::TouchPhase::Began && lands(entity(), r, t.position);
    }
    if (!pressed) return;
    ++presses;
    onPress.invoke();
}

void registerPressButtonTypes(ty::Registry& r) {
    r.add<PropsPressButton>("PropsPressButton")
        .field("onPress", &PropsPressButton::onPress)
        .field("presses", &PropsPressButton::presses);
}

}  // namespace truckyard
