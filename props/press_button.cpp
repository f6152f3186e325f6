#include "props/press_button.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace truckyard {

void PropsPressButton::onUpdate() {
    ty::Rect r;
    if (ty::input::pointerCaptured() || !ty::ui::screenRect(entity(), r)) return;
    bool pressed = ty::input::getMouseButtonDown(0) && r.contains(ty::input::pointerPosition());
    for (int i = 0; i < ty::input::touchCount() && !pressed; ++i) {
        ty::Touch t = ty::input::getTouch(i);
        pressed = t.phase == ty::TouchPhase::Began && r.contains(t.position);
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
