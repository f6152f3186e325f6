#include "games/course/course_hold_drive.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "games/course/course_trap.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "shell/catalogue.h"

namespace truckyard {

ty::StaticEvent TouchHoldAccelerate::OnGameOver;
ty::StaticEvent TouchHoldAccelerate::OnGameRestart;
ty::StaticEvent TouchHoldAccelerate::OnCoin;

namespace {
// The axis CarUserControl reads as the accelerator.
const std::string kVertical = "Vertical";
// How far the heading may turn from the course's before the truck counts as
// turned back, in degrees either way.
constexpr float kTurnBack = 160;
// The most the drive's push may lift the truck, units per second squared.
constexpr float kMaxLift = 9.81f * 0.5f;

// Puts the truck somewhere at once: through its body when it has one, so
// that the physics sees the move too.
void place(ty::Transform& t, ty::Rigidbody* body, ty::Vector3 p, ty::Quaternion q) {
    if (body) {
        body->setPosition(p);
        body->setRotation(q);
    } else {
        t.setPosition(p);
        t.setRotation(q);
    }
}
}  // namespace

void holdOnCourse(ty::Transform& truck, TouchHoldAccelerate* respawn) {
    ty::Rigidbody* body = truck.entity().getComponent<ty::Rigidbody>();
    // Back onto the centre line, with the roll about the forward axis taken
    // out and the heading kept.
    for (int side = 0; side < 2; ++side) {
        ty::Vector3 p = truck.position();
        bool off = side == 0 ? p.x < 0 : p.x > 0;
        if (off) place(truck, body, {0, p.y, p.z}, ty::Quaternion::lookRotation(truck.forward(), ty::Vector3::up()));
    }
    float yaw = ty::mathf::repeat(truck.eulerAngles().y, 360);
    // Turned back, whichever way round: a truck a degree to the left of the
    // course's heading (359) is still driving the course.
    if (std::fabs(ty::mathf::deltaAngle(0, yaw)) > kTurnBack && respawn) respawn->ReGeneration({});
    ty::log::info(std::to_string(yaw));
}

// ---- TouchHoldAccelerate -----------------------------------------------------

void TouchHoldAccelerate::onStart() {
    rb = entity().getComponent<ty::Rigidbody>();
    if (!rb) {
        ty::log::error("The object requires a rigid body.");
        ty::log::error("TouchHoldAccelerate on '" + entity().path() + "': no Rigidbody on the truck");
    }
    ty::Entity* first = entity().children().empty() ? nullptr : entity().children().front();
    if (first && first->name() == names::FlipDetector) {
        flipDecetor = first;
    } else {
        ty::log::error("There is no FlipDetector.");
        ty::log::error("TouchHoldAccelerate on '" + entity().path() + "': its first child is not \"FlipDetector\"");
        ReGeneration({});
    }
    startPos = transform().position();
    endPos = startPos;
}

void TouchHoldAccelerate::onUpdate() {
    if (transform().position().y < deadHeight) {
        endPos = transform().position();
        ReGeneration({});
    }
    // The screen held: the mouse button or any finger, for as long as it is
    // held (a finger alone, with no mouse events made from it, drives too).
    move = ty::input::primaryHeld();
    ty::input::setVirtualAxis(kVertical, move ? 1.0f : 0.0f);
    CarControl();
}

void TouchHoldAccelerate::onDisable() { ty::input::setVirtualAxis(kVertical, 0); }

void TouchHoldAccelerate::CarControl() { holdOnCourse(transform(), this); }

void TouchHoldAccelerate::onPhysicsStep() {
    ty::Rigidbody* body = rb.get();
    if (!move || !body) return;
    const float dt = ty::time::deltaTime();
    if (isGrounded) {
        ty::Vector3 push = transform().forward() * speed * dt * 100;
        // A truck tipped steeply nose-up (against a wall, after a bad
        // landing) must not fly off: the push lifts by at most half of
        // gravity, which leaves the climb up any ramp of the course alone.
        push.y = std::min(push.y, kMaxLift);
        body->addForce(push, ty::ForceMode::Acceleration);
    }
    else
        body->addTorque(transform().right() * rotationSpeed * dt * -100, ty::ForceMode::Force);
}

void TouchHoldAccelerate::onCollisionEnter(const ty::Collision& c) {
    ty::Entity* other = c.entity();
    if (!other || !other->compareTag(tags::FinishBox)) return;
    OnGameOver.raise();
    // The truck stops where it is.
    if (ty::Rigidbody* body = rb.get()) {
        body->isKinematic = true;
        body->detectCollisions = false;
    }
}

void TouchHoldAccelerate::onTriggerEnter(ty::Collider& other) {
    ty::Entity& e = other.entity();
    // A coin already taken (a second collider of the truck reaching it in
    // the same step) counts once.
    if (e.destroyMarked()) return;
    if (e.compareTag(tags::ContactBox)) OnGameRestart.raise();
    if (e.compareTag(tags::Coin)) {
        OnCoin.raise();
        ty::Vector3 coin = e.transform().position();
        if (_destroyCoinEffect)
            if (ty::Entity* fx = ty::instantiate(_destroyCoinEffect))
                fx->transform().setPosition({coin.x, coin.y + 1.2f, transform().position().z});
        ty::destroy(&e);
    }
}

void TouchHoldAccelerate::ReGeneration(ty::EntityRef) {
    for (int i = 0; i < 10; ++i) {
        ty::Vector3 origin{endPos.x - 5 - 5.0f * static_cast<float>(i), 20, startPos.z};
        ty::RaycastHit h;
        bool found = ty::physics::raycast(origin, ty::Vector3::down(), h, maxDist);
        hit = found ? h : ty::RaycastHit{};
        if (!found) continue;
        ty::Entity* surface = h.entity();
        if (!surface || surface->getComponentInParent<StuntTrap>()) continue;
        ty::Rigidbody* body = rb.get();
        if (body) {
            body->setVelocity(ty::Vector3::zero());
            body->setAngularVelocity(ty::Vector3::zero());
        }
        place(transform(), body, surface->transform().position() + ty::Vector3{0, 5, startPos.z},
              ty::Quaternion::identity());
        return;
    }
}

// ---- CarSelfRighting -----------------------------------------------------------

void CarSelfRighting::onStart() {
    tha = entity().getComponent<TouchHoldAccelerate>();
    if (!tha) ty::log::error("CarSelfRighting on '" + entity().path() + "': no TouchHoldAccelerate on its entity");
}

void CarSelfRighting::onUpdate() { holdOnCourse(transform(), tha.get()); }

// ---- registration ------------------------------------------------------------------

void registerCourseHoldTypes(ty::Registry& r) {
    r.add<TouchHoldAccelerate>("TouchHoldAccelerate")
        .field("move", &TouchHoldAccelerate::move)
        .field("isGrounded", &TouchHoldAccelerate::isGrounded)
        .field("rb", &TouchHoldAccelerate::rb)
        .field("flipDecetor", &TouchHoldAccelerate::flipDecetor)
        .field("startPos", &TouchHoldAccelerate::startPos)
        .field("endPos", &TouchHoldAccelerate::endPos)
        .field("deadHeight", &TouchHoldAccelerate::deadHeight)
        .field("speed", &TouchHoldAccelerate::speed)
        .field("rotationSpeed", &TouchHoldAccelerate::rotationSpeed)
        .field("hit", &TouchHoldAccelerate::hit)
        .field("maxDist", &TouchHoldAccelerate::maxDist)
        .field("_destroyCoinEffect", &TouchHoldAccelerate::_destroyCoinEffect)
        .method("ReGeneration", &TouchHoldAccelerate::ReGeneration)
        .method("CarControl", &TouchHoldAccelerate::CarControl);
    r.add<CarSelfRighting>("CarSelfRighting").field("tha", &CarSelfRighting::tha);
}

}  // namespace truckyard
