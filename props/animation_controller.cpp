/*
 * Fetches the Animator once at the start, then polls both axes each frame and passes the result
 * on; a deflection of any size on either axis counts, and without an Animator only run changes.
 */
#include "props/animation_controller.h"

#include "platform/input/input.h"

namespace truckyard {

void AnimationController::onStart() {
    anim = entity().getComponent<ty::Animator>();
    run = false;
}

void AnimationController::onUpdate() {
    run = ty::input::getAxis("Vertical") != 0 || ty::input::getAxis("Horizontal") != 0;
    if (ty::Animator* a = anim.get()) a->setBool("Run", run);
}

void registerAnimationControllerTypes(ty::Registry& r) {
    r.add<AnimationController>("AnimationController")
        .field("anim", &AnimationController::anim)
        .field("run", &AnimationController::run);
}

}  // namespace truckyard
