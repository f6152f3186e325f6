/*
 * Sets the pivot's local rotation afresh each frame from a sine of game time, so no error builds
 * up.
 */
#include "props/pendulum.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/core/time.h"

namespace truckyard {

void Pendulum::onCreate() {
    if (randomStart) random = ty::random::range(0.0f, 1.0f);
}

float Pendulum::angleAt(double seconds) const {
    // With limit 75, speed 1.5 and random 0.5 the phase is 0.75 radians, so at 0 seconds the angle
    // is about 51 degrees.
    return limit * static_cast<float>(std::sin(seconds + static_cast<double>(random) * speed));
}

void Pendulum::onUpdate() { transform().setLocalEulerAngles({0, 0, angleAt(ty::time::sinceStart())}); }

void registerPendulumTypes(ty::Registry& r) {
    r.add<Pendulum>("Pendulum")
        .field("speed", &Pendulum::speed)
        .field("limit", &Pendulum::limit)
        .field("randomStart", &Pendulum::randomStart)
        .field("random", &Pendulum::random);
}

}  // namespace truckyard
