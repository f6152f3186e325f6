/*
 * Drives the truck, keeps the number it carries and turns its collisions into events. Physics
 * steps move it while the pointer is held, and onTriggerEnter tells the finish, a right board and
 * a wrong board apart and raises the matching static event. finishStop ends the driving in both
 * endings and is shared by all code that reads it. The stored operation decides how the running
 * count becomes the number shown, by the same sums as on the right boards.
 */
#include "games/runner/runner_truck.h"

#include <algorithm>
#include <string>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/feel.h"
#include "shell/sound.h"

namespace truckyard {

// Returns the stored operation and writes its level to the reference. If the operation has no key,
// level is left as it was, so the caller must have set it beforehand.
int readRunnerLevel(int& level) {
    int operation = ty::preferences().getInt(keys::Game1NumberZnak);
    if (const std::string* key = runnerLevelKey(operation)) level = ty::preferences().getInt(*key);
    return operation;
}

bool PlayerControllerG7::finishStop = false;
ty::StaticEvent PlayerControllerG7::OnGameObstacle;
ty::StaticEvent PlayerControllerG7::OnGameOver;
ty::StaticEvent PlayerControllerG7::OnGameRestart;

void PlayerControllerG7::showNumber(int value) {
    if (_numberPlayer) _numberPlayer->text = std::to_string(value);
}

void PlayerControllerG7::onStart() {
    // Starts at 1 to match the first right board: at level 4 the truck shows 5 for Plus, 4 for
    // Multiply and 1 for Minus or Divide.
    _countNumber = 1;
    switch (static_cast<EnemyType>(readRunnerLevel(_levelNum))) {
        case EnemyType::Plus: showNumber(_levelNum + _countNumber); break;
        case EnemyType::Minus: showNumber(_countNumber); break;
        case EnemyType::Multiply: showNumber(_levelNum * _countNumber); break;
        case EnemyType::Divide: showNumber(_countNumber); break;
    }
    _speedPlayer = 0;
    rbPlayer = entity().getComponent<ty::Rigidbody>();
    // Static, so it may still be true from the last run.
    finishStop = false;
}

void PlayerControllerG7::onPhysicsStep() {
    if (!finishStop) Movement();
}

void PlayerControllerG7::onUpdate() {
    // A release in a frame without a physics step would pass Movement by, so it is noted here and
    // the next step plays the brake sound. This counts on a frame's physics steps running before
    // onUpdate.
    if (ty::input::primaryReleased() && !steppedThisFrame_ && !finishStop) brakeOwed_ = true;
    steppedThisFrame_ = false;
}

void PlayerControllerG7::Movement() {
    // Checked here too because Movement is also registered as a method of its own.
    if (finishStop) return;
    ty::Rigidbody* rb = rbPlayer.get();
    if (!rb) return;
    // The same for a mouse and a finger: a finger lifted stops the truck in
    // the frame it comes up.
    steppedThisFrame_ = true;
    if (ty::input::primaryHeld()) {
        _speedPlayer = _speedStart;
        brakeOwed_ = false;
    } else {
        _speedPlayer = 0;
        rb->setVelocity(ty::Vector3::zero());
        if (ty::input::primaryReleased() || brakeOwed_) SoundManager::play(FxTypes::CARBREAK);
        brakeOwed_ = false;
    }
    float h = joystickPlayer ? joystickPlayer->horizontal() : 0.0f;
    float s = _speedPlayer;
    // Forward runs at the square of the speed factor; the truck never leaves the road's plane.
    ty::Vector3 velocity{s * h * _xSpeedPlayer, 0, s * s};
    ty::Vector3 here = transform().position();
    float x = rb->position().x;
    if (x < xMin)
        x = xMin;
    else if (x > xMax)
        x = xMax;
    // The sideways speed never carries the truck past a bound within the coming step.
    float dt = ty::time::deltaTime();
    // With x at 3.9, xMax at 4 and a step of 0.02 s, the sideways speed is capped at 5. Since x is
    // already within bounds the range includes 0; xMin must not exceed xMax, as std::clamp needs
    // its low end first.
    if (dt > 0) velocity.x = std::clamp(velocity.x, (xMin - x) / dt, (xMax - x) / dt);
    rb->setVelocity(velocity);
    rb->setPosition({x, here.y, here.z});
}

// The flag stops Movement from setting a new speed, and a kinematic body is no longer pushed by
// forces.
void PlayerControllerG7::freeze() {
    finishStop = true;
    _speedPlayer = 0;
    if (ty::Rigidbody* rb = rbPlayer.get()) {
        rb->isKinematic = true;
        rb->setVelocity(ty::Vector3::zero());
    }
}

// A crash: a cloud of dust at the truck's nose and a jolt of the camera.
void PlayerControllerG7::puffAndShake() {
    if (crashPuff) {
        ty::Vector3 nose = transform().position() + transform().forward() * 1.5f + ty::Vector3{0, 1, 0};
        ty::instantiate(crashPuff, nose, ty::Quaternion::identity());
    }
    CameraShake::shakeMain();
}

// The three tests are independent of one another. Finish and crash both set finishStop before
// raising their event, so a subscriber finds the run already over.
void PlayerControllerG7::onTriggerEnter(ty::Collider& other) {
    ty::Entity& hit = other.entity();
    if (hit.compareTag(tags::FinishCube)) {
        ty::Vector3 cube = hit.transform().position();
        // Only the collider is destroyed, not the cube's entity, so the finish is not triggered
        // again by it.
        ty::destroy(&other);
        freeze();
        transform().setRotation(ty::Quaternion::identity());
        if (explosionHome)
            explosionHomeClone = ty::instantiate(explosionHome, cube + ty::Vector3{0, 5, 0}, ty::Quaternion::identity());
        SquashHop::hop(entity());  // a happy hop at the finish
        OnGameOver.raise();
    }
    if (BoardYesContact* board = hit.getComponent<BoardYesContact>()) {
        board->ExplosionShot();
        // Raised before the count goes up, while the truck still shows the number that matched
        // this board.
        OnGameObstacle.raise();
        CountNumberPlayer();
    }
    if (hit.compareTag(tags::boardNo)) {
        finishStop = true;
        if (ty::Rigidbody* rb = rbPlayer.get()) rb->setVelocity(ty::Vector3::zero());
        _speedPlayer = 0;
        if (ty::Rigidbody* rb = rbPlayer.get()) rb->isKinematic = true;
        SoundManager::play(FxTypes::TRUCKCRASH);
        puffAndShake();
        OnGameRestart.raise();
    }
}

// The count stops at 9: from 1, eight right boards bring it there and a ninth leaves it. At level
// 4 a count of 3 shows 7 for Plus, 12 for Multiply and 3 for Minus or Divide.
void PlayerControllerG7::CountNumberPlayer() {
    if (_countNumber > 8) return;
    _countNumber += 1;
    switch (static_cast<EnemyType>(ty::preferences().getInt(keys::Game1NumberZnak))) {
        case EnemyType::Plus: showNumber(_countNumber + _levelNum); break;
        case EnemyType::Minus:
            _levelNum = ty::preferences().getInt(keys::Game1NumberMinus);
            showNumber(_countNumber);
            break;
        case EnemyType::Multiply: showNumber(_countNumber * _levelNum); break;
        case EnemyType::Divide:
            _levelNum = ty::preferences().getInt(keys::Game1NumberDivide);
            showNumber(_countNumber);
            break;
    }
}

// The blast is an entity of its own, so it can play on for 1.5 seconds after the board is
// destroyed.
void BoardYesContact::ExplosionShot() {
    SoundManager::play(FxTypes::BOX);
    if (explosionShot) {
        ty::Entity* blast = ty::instantiate(explosionShot, transform().position() + ty::Vector3{0, 8, 0},
                                            ty::Quaternion::identity());
        cloneexplosionShot = blast;
        ty::destroy(blast, 1.5f);
    }
    ty::destroy(&entity());
}

void registerRunnerTruckTypes(ty::Registry& r) {
    // These numbers must agree with EnemyType, since the stored operation is cast straight to it.
    r.addEnum<EnemyType>("EnemyType", {{"Plus", 0}, {"Minus", 1}, {"Multiply", 2}, {"Divide", 3}});
    // finishStop is static and has no member pointer to register, so it goes in as a property
    // whose accessors ignore the instance: setting it on one truck sets it for all.
    r.add<PlayerControllerG7>("PlayerControllerG7")
        .field("joystickPlayer", &PlayerControllerG7::joystickPlayer)
        .field("xMin", &PlayerControllerG7::xMin)
        .field("xMax", &PlayerControllerG7::xMax)
        .field("_speedStart", &PlayerControllerG7::_speedStart)
        .field("_xSpeedPlayer", &PlayerControllerG7::_xSpeedPlayer)
        .field("_numberPlayer", &PlayerControllerG7::_numberPlayer)
        .field("_countNumber", &PlayerControllerG7::_countNumber)
        .field("explosionHome", &PlayerControllerG7::explosionHome)
        .field("crashPuff", &PlayerControllerG7::crashPuff)
        .field("_speedPlayer", &PlayerControllerG7::_speedPlayer)
        .field("_levelNum", &PlayerControllerG7::_levelNum)
        .property<bool>(
            "finishStop", [](const PlayerControllerG7&) { return PlayerControllerG7::finishStop; },
            [](PlayerControllerG7&, bool v) { PlayerControllerG7::finishStop = v; })
        .field("explosionHomeClone", &PlayerControllerG7::explosionHomeClone)
        .field("rbPlayer", &PlayerControllerG7::rbPlayer)
        .method("Movement", &PlayerControllerG7::Movement)
        .method("CountNumberPlayer", &PlayerControllerG7::CountNumberPlayer);
    r.add<BoardYesContact>("BoardYesContact")
        .field("explosionShot", &BoardYesContact::explosionShot)
        .field("cloneexplosionShot", &BoardYesContact::cloneexplosionShot)
        .method("ExplosionShot", &BoardYesContact::ExplosionShot);
}

}  // namespace truckyard
