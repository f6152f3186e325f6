#pragma once
// Tells the character's animator whether it runs: the bool parameter "Run"
// follows the axes "Horizontal" and "Vertical" every frame.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/render/animator.h"

namespace truckyard {

// Scene: an Animator with the bool parameter "Run" on the same entity.
class AnimationController : public ty::Behaviour {
public:
    ty::Handle<ty::Animator> anim;  // run-time: found on the first frame
    bool run = false;               // run-time: an axis is off its rest

    void onStart() override;
    void onUpdate() override;
};

void registerAnimationControllerTypes(ty::Registry& r);

}  // namespace truckyard
