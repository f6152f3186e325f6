/*
 * Moves the traps as a function of time and tracks the truck's bumps. SetGoing records the start
 * time, and each physics step asks poseAt for a pose worked out afresh from the resting pose, so
 * errors do not build up. A bump is remembered on collision and ends when that truck leaves the
 * trigger, which calls its ReGeneration. A switch uses the same trigger to start its linked traps.
 */
#include "games/course/course_trap.h"

#include <cmath>

#include "games/course/course_hold_drive.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
TouchHoldAccelerate* truckOf(ty::Collider& c) {
    ty::Rigidbody* body = c.attachedRigidbody();
    // A collider with a body is judged by the body's entity, so a part of the truck leads to the
    // truck itself.
    ty::Entity& e = body ? body->entity() : c.entity();
    return e.compareTag(tags::Player) ? e.getComponent<TouchHoldAccelerate>() : nullptr;
}
}  // namespace

void StuntTrap::onStart() {
    body = entity().getComponent<ty::Rigidbody>();
    if (!body) ty::log::error("StuntTrap on '" + entity().path() + "': no Rigidbody on its entity");
    // The resting pose must be taken before the trap first moves, as poseAt measures from it.
    restPosition = transform().position();
    restRotation = transform().rotation();
    if (startsItself && kind != StuntTrapKind::Switch) SetGoing();
}

void StuntTrap::SetGoing() {
    // The first call wins, so the start time is not reset. The flag is set before the loop below,
    // which also stops two switches linked to each other from calling back and forth forever.
    if (going) return;
    going = true;
    startTime = ty::time::sinceStart();
    if (kind != StuntTrapKind::Switch) return;
    for (auto& t : linked)
        if (StuntTrap* trap = t.get()) trap->SetGoing();
}

void StuntTrap::poseAt(double t, ty::Vector3& position, ty::Quaternion& rotation) const {
    position = restPosition;
    rotation = restRotation;
    const ty::Vector3 up = restRotation * ty::Vector3::up();
    if (kind == StuntTrapKind::Switch) {
        // A switch ignores the period: it goes down the full amplitude at once and stays there.
        if (t >= 0) position = restPosition - up * amplitude;
        return;
    }
    if (t < 0) return;
    // A period of 0 or less counts as 1, which avoids dividing by zero. With a period of 2, t = 5
    // gives u = 0.5.
    const double cycle = period > 0 ? period : 1;
    const float u = static_cast<float>(std::fmod(t, cycle) / cycle);
    const float turn = 2 * ty::mathf::kPi * u;
    switch (kind) {
        case StuntTrapKind::Falling: {
            // Down fast, a pause at the bottom, then slowly back up.
            float down = u < 0.1f ? u / 0.1f : (u < 0.3f ? 1.0f : 1 - (u - 0.3f) / 0.7f);
            position = restPosition - up * (amplitude * down);
            break;
        }
        case StuntTrapKind::Revolving:
            // Uses t rather than u, so the turn does not jump back at the end of a period.
            rotation = restRotation * ty::Quaternion::angleAxis(amplitude * static_cast<float>(t), ty::Vector3::up());
            break;
        case StuntTrapKind::Swinging:
            // The resting pose is one end of the swing: with amplitude 30 the offset is 0 at u =
            // 0, -30 at 0.25 and -60 at 0.5.
            rotation = restRotation * ty::Quaternion::angleAxis(amplitude * (std::cos(turn) - 1), ty::Vector3::forward());
            break;
        case StuntTrapKind::Sliding:
            // With amplitude 4 the offset is 2 at u = 0.25, 4 at 0.5 and 0 again at 1.
            position = restPosition + restRotation * ty::Vector3::right() * (amplitude * (1 - std::cos(turn)) / 2);
            break;
        case StuntTrapKind::Switch: break;
    }
}

void StuntTrap::onPhysicsStep() {
    ty::Rigidbody* b = body.get();
    if (!b || !going) return;
    ty::Vector3 p;
    ty::Quaternion q;
    // Where the trap is at the end of this step: the kinematic body sweeps
    // there and pushes whatever is in the way.
    poseAt(ty::time::sinceStart() + ty::time::deltaTime() - startTime - delay, p, q);
    b->movePosition(p);
    b->moveRotation(q);
}

void StuntTrap::onCollisionEnter(const ty::Collision& c) {
    ty::Collider* other = c.collider();
    if (TouchHoldAccelerate* truck = other ? truckOf(*other) : nullptr) bumped = truck;
}

void StuntTrap::onTriggerEnter(ty::Collider& other) {
    if (kind == StuntTrapKind::Switch && truckOf(other)) SetGoing();
}

void StuntTrap::onTriggerExit(ty::Collider& other) {
    TouchHoldAccelerate* truck = bumped.get();
    // Passing through the trigger without a bump, or another collider leaving it, does nothing.
    if (!truck || truckOf(other) != truck) return;
    // Cleared before the call, so one bump leads to one ReGeneration.
    bumped = {};
    truck->ReGeneration(entity());
}

void registerCourseTrapTypes(ty::Registry& r) {
    // These numbers must match the values of StuntTrapKind.
    r.addEnum<StuntTrapKind>("StuntTrapKind",
                             {{"Switch", 0}, {"Falling", 1}, {"Revolving", 2}, {"Swinging", 3}, {"Sliding", 4}});
    r.add<StuntTrap>("StuntTrap")
        .field("kind", &StuntTrap::kind)
        .field("amplitude", &StuntTrap::amplitude)
        .field("period", &StuntTrap::period)
        .field("delay", &StuntTrap::delay)
        .field("startsItself", &StuntTrap::startsItself)
        .field("linked", &StuntTrap::linked)
        .field("body", &StuntTrap::body)
        .field("restPosition", &StuntTrap::restPosition)
        .field("restRotation", &StuntTrap::restRotation)
        .field("going", &StuntTrap::going)
        .field("startTime", &StuntTrap::startTime)
        .field("bumped", &StuntTrap::bumped)
        .method("SetGoing", &StuntTrap::SetGoing);
}

}  // namespace truckyard
