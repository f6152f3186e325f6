#pragma once
// An on-screen button that acts the moment any finger lands on it, or the
// mouse goes down on it: the jump and throw buttons, pressed with one thumb
// while the other holds the joystick. (A UI Button listens to the first
// finger only and clicks on release; a Button on the same entity still gives
// the press its look.)
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: a UiRect with an Image (which catches the pointer) on a canvas; a
// press on a panel shown over the button does not reach it.
class PropsPressButton : public ty::Behaviour {
public:
    ty::CallbackList onPress;

    int presses = 0;   // run-time

    void onUpdate() override;
};

void registerPressButtonTypes(ty::Registry& r);

}  // namespace truckyard
