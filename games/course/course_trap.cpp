#include "games/course/course_trap.h"

#include <cmath>

#include "games/course/course_hold_drive.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "shell/catalogue.h"

namespace truckyard {

void StuntTrap::onStart() {
    body = entity().getComponent<ty::Rigidbody>();
    if (!body) ty::log::error("StuntTrap on '" + entity().path() + "': no Rigidbody on its entity");
    restPosition = transform().position();
    restRotation = transform().rotation();
}

void StuntTrap::poseAt(double t, ty::Vector3& position, ty::Quaternion& rotation) const {
    position = restPosition;
    rotation = restRotation;
    const double cycle = period > 0 ? period : 1;
    // 0 to 1 through the current cycle.
    const float u = static_cast<float>(std::fmod(t + phase, cycle) / cycle);
    const float wave = std::sin(2 * ty::mathf::kPi * u);
    const ty::Vector3 up = restRotation * ty::Vector3::up();
    switch (kind) {
        case StuntTrapKind::Switch:
            if (u < duty) position = restPosition + up * amplitude;
            break;
        case StuntTrapKind::Falling: position = restPosition - up * (amplitude * (1 - u)); break;
        case StuntTrapKind::Revolving:
            rotation = restRotation * ty::Quaternion::angleAxis(amplitude * static_cast<float>(t + phase), ty::Vector3::up());
            break;
        case StuntTrapKind::Swinging:
            rotation = restRotation * ty::Quaternion::angleAxis(amplitude * wave, ty::Vector3::forward());
            break;
        case StuntTrapKind::Sliding: position = restPosition + restRotation * ty::Vector3::right() * (amplitude * wave); break;
    }
}

void StuntTrap::onPhysicsStep() {
    ty::Rigidbody* b = body.get();
    if (!b) return;
    ty::Vector3 p;
    ty::Quaternion q;
    // Where the trap is at the end of this step: the kinematic body sweeps
    // there and pushes whatever is in the way.
    poseAt(ty::time::sinceStart() + ty::time::deltaTime(), p, q);
    b->movePosition(p);
    b->moveRotation(q);
}

void StuntTrap::onCollisionEnter(const ty::Collision& c) {
    ty::Entity* other = c.entity();
    if (!other || !other->compareTag(tags::Player)) return;
    if (auto* truck = other->getComponent<TouchHoldAccelerate>()) bumped = truck;
}

void StuntTrap::onTriggerExit(ty::Collider& other) {
    TouchHoldAccelerate* truck = bumped.get();
    if (!truck || other.attachedRigidbody() != truck->rb.get()) return;
    bumped = {};
    truck->ReGeneration(entity());
}

void registerCourseTrapTypes(ty::Registry& r) {
    r.addEnum<StuntTrapKind>("StuntTrapKind",
                             {{"Switch", 0}, {"Falling", 1}, {"Revolving", 2}, {"Swinging", 3}, {"Sliding", 4}});
    r.add<StuntTrap>("StuntTrap")
        .field("kind", &StuntTrap::kind)
        .field("amplitude", &StuntTrap::amplitude)
        .field("period", &StuntTrap::period)
        .field("phase", &StuntTrap::phase)
        .field("duty", &StuntTrap::duty)
        .field("body", &StuntTrap::body)
        .field("restPosition", &StuntTrap::restPosition)
        .field("restRotation", &StuntTrap::restRotation)
        .field("bumped", &StuntTrap::bumped);
}

}  // namespace truckyard
