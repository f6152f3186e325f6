#pragma once
// The simplest mover: walks its entity over the ground by the axes
// "Horizontal" and "Vertical", in world axes whatever way it faces, and never
// up or down.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

class Player : public ty::Behaviour {
public:
    float speed = 10;   // units per second at full deflection

    void onUpdate() override;
};

void registerPlayerTypes(ty::Registry& r);

}  // namespace truckyard
