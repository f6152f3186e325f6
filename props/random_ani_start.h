#pragma once
// Starts its entity's looping animation at a random point, so that a row of
// swaying flowers does not sway in step.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/render/animator.h"

namespace truckyard {

// Scene: an Animator on the same entity, listed before this behaviour.
class RandomAniStart : public ty::Behaviour {
public:
    std::string clipString;        // the clip (and state) to start
    float frameLangth = 0;         // run-time: that clip's length in seconds ("Langth" as the scenes spell it)
    ty::Handle<ty::Animator> anim; // run-time: the entity's animator

    void onStart() override;
};

void registerRandomAniStartTypes(ty::Registry& r);

}  // namespace truckyard
