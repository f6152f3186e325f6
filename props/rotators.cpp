/*
 * Turns entities by a small step per call, one class each frame, the other each physics step.
 */
#include "props/rotators.h"

#include "platform/core/time.h"

namespace truckyard {

// At speed 3, a frame of 0.02 seconds turns it 6 degrees.
void Rotator::onUpdate() { transform().rotate({0, 0, speed * ty::time::deltaTime() / 0.01f}); }

void StepRotator::onPhysicsStep() { transform().rotate(rotationSpeed); }

void registerRotatorTypes(ty::Registry& r) {
    r.add<Rotator>("Rotator").field("speed", &Rotator::speed);
    r.add<StepRotator>("StepRotator").field("rotationSpeed", &StepRotator::rotationSpeed);
}

}  // namespace truckyard
