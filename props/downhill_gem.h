#pragma once
// A gem to pick up: whatever touches its trigger takes it. The gem leaves a
// sparkle behind (effTemplate, which carries a particle system) and is gone.
// Without an effect the gem stays where it is.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace truckyard {

// Scene: a trigger collider; effTemplate with a ParticleSystem in it.
class DownhillGem : public ty::Behaviour {
public:
    ty::TemplateRef effTemplate;   // the pickup effect

    void onTriggerEnter(ty::Collider& other) override;
};

void registerDownhillGemTypes(ty::Registry& r);

}  // namespace truckyard
