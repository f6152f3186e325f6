#pragma once
// A swinging pendulum: its entity (the pivot) turns about z, side to side
// between -limit and +limit degrees, once round in 2π seconds of game time.
// Pendulums without a random start swing in step with each other.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: the pivot entity; the rod and the bob are its children.
class Pendulum : public ty::Behaviour {
public:
    float speed = 1.5f;      // scales the random phase offset only, not the swing's pace
    float limit = 75;        // degrees to each side
    bool randomStart = false;

    float random = 0;        // run-time: the phase draw in [0, 1]

    void onCreate() override;
    void onUpdate() override;
    // The swing's angle in degrees at `seconds` of game time.
    float angleAt(double seconds) const;
};

void registerPendulumTypes(ty::Registry& r);

}  // namespace truckyard
