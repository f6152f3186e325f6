#pragma once
// Things that spin: a Rotator turns about its own z axis at a rate in frame
// time (windmills, spinning bars); a StepRotator turns by fixed Euler angles
// every physics step (spinning gems), so its rate follows the step.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

class Rotator : public ty::Behaviour {
public:
    float speed = 3;          // degrees per hundredth of a second: 3 is 300 degrees per second

    void onUpdate() override;
};

class StepRotator : public ty::Behaviour {
public:
    ty::Vector3 rotationSpeed;  // Euler degrees per physics step (50 steps a second by default)

    void onPhysicsStep() override;
};

void registerRotatorTypes(ty::Registry& r);

}  // namespace truckyard
