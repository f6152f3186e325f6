// The obstacle-course character: walking, jumping, ground probes, hits and
// checkpoints.
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace ty {

namespace {

// NaN and infinity read 0. The finite check comes first because std::clamp passes NaN through, and
// it would end up in the body's velocity.
float axisValue(const std::string& name) {
    if (name.empty()) return 0;
    float v = input::getAxis(name);
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// The box around the entity's own solid colliders, or false when it has none.
bool solidBounds(const Entity& e, Vector3& mn, Vector3& mx) {
    // mn and mx are written only once a collider counts, so they mean nothing after false.
    // Triggers are skipped because a wide one would shift the feet probeGround measures from.
    bool any = false;
    for (Collider* c : e.getComponents<Collider>()) {
        if (c->isTrigger || !c->isActiveAndEnabled()) continue;
        Vector3 a, b;
        c->worldBounds(a, b);
        if (!any) {
            mn = a;
            mx = b;
            any = true;
        } else {
            mn = {std::min(mn.x, a.x), std::min(mn.y, a.y), std::min(mn.z, a.z)};
            mx = {std::max(mx.x, b.x), std::max(mx.y, b.y), std::max(mx.z, b.z)};
        }
    }
    return any;
}

}  // namespace

// ---- the character ----------------------------------------------------------------

void CharacterController::onCreate() { checkpoint = transform().position(); }

// Only a longer vector is shortened: (1, 1) becomes about (0.71, 0.71), so diagonals are no
// faster, while (0.5, 0.5) stays a slow walk.
Vector3 CharacterController::walkInput() const {
    Vector3 v{axisValue(horizontalAxis), 0, axisValue(verticalAxis)};
    return v.sqrMagnitude() > 1 ? v.normalized() : v;
}

bool CharacterController::probeGround(Rigidbody& body) const {
    Vector3 mn, mx;
    if (!solidBounds(entity(), mn, mx)) return false;
    // Rays from the middle of the body straight down, past the feet by
    // groundDistance: one at the centre and four nearer the edges, so that
    // a character half over a ledge still stands on it. The rays start
    // inside the character's own shape and so never hit it.
    Vector3 mid = (mn + mx) * 0.5f;
    // For bounds 2 high and the default gap, 1 + 0.15 = 1.15 down from the middle.
    float reach = mid.y - mn.y + groundDistance;
    float dx = (mx.x - mn.x) * 0.35f, dz = (mx.z - mn.z) * 0.35f;
    const Vector3 offsets[] = {{0, 0, 0}, {dx, 0, 0}, {-dx, 0, 0}, {0, 0, dz}, {0, 0, -dz}};
    for (const Vector3& o : offsets) {
        RaycastHit hit;
        if (!physics::raycast(mid + o, Vector3{0, -1, 0}, hit, reach, groundLayers, false)) continue;
        // A collider that moves with this same body, such as one on a child, must not count, or
        // the character could stand on itself.
        if (hit.rigidbody() == &body) continue;
        return true;
    }
    return false;
}

void CharacterController::onPhysicsStep() {
    auto* body = entity().getComponent<Rigidbody>();
    if (!body || body->isKinematic) {
        if (!reported_)
            log::error("CharacterController on '" + entity().path() + "': needs a Rigidbody that is not kinematic");
        reported_ = true;
        return;
    }
    const float dt = time::deltaTime();
    sinceJump_ += dt;
    // Just after a take-off the feet are still near the ground: not standing.
    grounded = sinceJump_ > 0.1f && probeGround(*body);

    // A held axis asks again only when no request is pending, so it cannot keep resetting the
    // timer. Still held at landing, it jumps again.
    if (!jumpAxis.empty() && axisValue(jumpAxis) > 0.5f && jumpAsked_ < 0) jump();
    if (jumpAsked_ >= 0) jumpAsked_ += dt;
    // With steps of 0.02 s a request ages 0.02, 0.04 and so on; it can still be taken at 0.14 and
    // is dropped at 0.16.
    if (jumpAsked_ > kJumpBuffer) jumpAsked_ = -1;

    Vector3 v = body->velocity();
    if (stunLeft > 0) {
        // Out of control: the push fades, gravity goes on.
        stunLeft = std::max(0.0f, stunLeft - dt);
        // Dividing keeps the factor between 0 and 1 even for a long step, so the push never
        // reverses. With damping 1.5 and dt 0.02 it is 1 / 1.03, about 0.97.
        float keep = 1.0f / (1.0f + stunDamping * dt);
        body->setVelocity({v.x * keep, v.y, v.z * keep});
        return;
    }
    Vector3 want = walkInput() * walkSpeed;
    // The fall speed is kept out so that it does not use up the allowed change: at 40 and dt 0.02,
    // 0.8 units per second each step.
    Vector3 flat = moveTowards(Vector3{v.x, 0, v.z}, want, acceleration * dt);
    float vy = v.y;
    if (jumpAsked_ >= 0 && grounded) {
        // Replaces the vertical speed rather than adding to it, so take-off is the same whatever
        // the speed before. Resetting sinceJump_ keeps the next probes from reporting ground.
        vy = jumpSpeed;
        jumpAsked_ = -1;
        sinceJump_ = 0;
        grounded = false;
    }
    body->setVelocity({flat.x, vy, flat.z});
    // A walk near zero has no usable direction, so the character keeps its facing when the stick
    // is let go.
    if (turnSpeed > 0 && want.sqrMagnitude() > 1e-4f) {
        Quaternion to = Quaternion::lookRotation(want.normalized());
        body->setRotation(rotateTowards(body->rotation(), to, turnSpeed * dt));
    }
}

void CharacterController::hit(Vector3 velocity, float stunTime) {
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z)) return;
    if (auto* body = entity().getComponent<Rigidbody>()) body->setVelocity(velocity);
    // A new hit replaces the remaining stun, even with a shorter one. An infinite time becomes 0,
    // since it would never count down.
    stunLeft = std::isfinite(stunTime) ? std::max(0.0f, stunTime) : 0.0f;
    jumpAsked_ = -1;
}

// Clearing the velocities keeps the speed of a fall from carrying on at the checkpoint. The
// rotation and checkpointOrder stay as they are.
void CharacterController::returnToCheckpoint() {
    if (auto* body = entity().getComponent<Rigidbody>()) {
        body->setPosition(checkpoint);
        body->setVelocity({});
        body->setAngularVelocity({});
    } else {
        transform().setPosition(checkpoint);
    }
    stunLeft = 0;
    jumpAsked_ = -1;
    ++returns;
}

void CharacterController::jump() { jumpAsked_ = 0; }

bool CharacterController::storeCheckpoint(Vector3 position, int order) {
    // An equal order is accepted: with 2 stored, 1 is refused, but 2 again is stored and counted
    // again.
    if (order < checkpointOrder) return false;
    checkpoint = position;
    checkpointOrder = order;
    ++checkpointsPassed;
    return true;
}

// ---- checkpoints -------------------------------------------------------------------

Vector3 CharacterCheckpoint::point() const {
    if (Transform* t = spawnPoint.get()) return t->position();
    return transform().position();
}

void CharacterCheckpoint::onTriggerEnter(Collider& other) {
    CharacterController* c = characterOf(other);
    // A refused checkpoint changes nothing here: reached and onReached follow only a successful
    // store.
    if (!c || !c->storeCheckpoint(point(), order)) return;
    reached = true;
    onReached.invoke();
}

CharacterController* characterOf(Collider& c) {
    if (auto* own = c.entity().getComponentInParent<CharacterController>()) return own;
    if (Rigidbody* b = c.attachedRigidbody()) return b->entity().getComponent<CharacterController>();
    return nullptr;
}

// ---- registration ------------------------------------------------------------------

void physics::registerCharacterTypes(Registry& r) {
    // Data files refer to these strings, so renaming a member is harmless but changing its string
    // breaks them.
    r.add<CharacterController>("CharacterController")
        .field("walkSpeed", &CharacterController::walkSpeed)
        .field("acceleration", &CharacterController::acceleration)
        .field("jumpSpeed", &CharacterController::jumpSpeed)
        .field("groundDistance", &CharacterController::groundDistance)
        .field("stunDamping", &CharacterController::stunDamping)
        .field("turnSpeed", &CharacterController::turnSpeed)
        .field("horizontalAxis", &CharacterController::horizontalAxis)
        .field("verticalAxis", &CharacterController::verticalAxis)
        .field("jumpAxis", &CharacterController::jumpAxis)
        .field("groundLayers", &CharacterController::groundLayers)
        .field("grounded", &CharacterController::grounded)
        .field("checkpoint", &CharacterController::checkpoint)
        .field("checkpointOrder", &CharacterController::checkpointOrder)
        .field("checkpointsPassed", &CharacterController::checkpointsPassed)
        .field("stunLeft", &CharacterController::stunLeft)
        .field("returns", &CharacterController::returns)
        .method("Jump", &CharacterController::jump)
        .method("ReturnToCheckpoint", &CharacterController::returnToCheckpoint);
    r.add<CharacterCheckpoint>("CharacterCheckpoint")
        .field("order", &CharacterCheckpoint::order)
        .field("spawnPoint", &CharacterCheckpoint::spawnPoint)
        .field("onReached", &CharacterCheckpoint::onReached)
        .field("reached", &CharacterCheckpoint::reached);
}

}  // namespace ty
