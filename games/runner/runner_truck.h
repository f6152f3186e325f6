#pragma once
// The runner's truck: it carries the number the child is counting with,
// drives while the screen is held, steers with the on-screen joystick and
// decides the run by what it drives into (right board, wrong board, finish).
#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/input/joystick.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderers.h"

namespace truckyard {

// The arithmetic the child practises, stored under "Game1NumberZnak".
enum class EnemyType : int { Plus = 0, Minus = 1, Multiply = 2, Divide = 3 };

// The runner level of the stored operation. When the stored operation is not
// one of the four, no key is read and `level` keeps its value. Returns the
// stored operation value.
int readRunnerLevel(int& level);

class PlayerControllerG7 : public ty::Behaviour {
public:
    ty::Handle<ty::Joystick> joystickPlayer;
    float xMin = 0;
    float xMax = 0;
    float _speedStart = 0;
    float _xSpeedPlayer = 0;
    ty::Handle<ty::TextMesh> _numberPlayer;
    int _countNumber = 0;
    ty::TemplateRef explosionHome;
    ty::TemplateRef crashPuff;  // the soft cloud where a wrong board stops the truck
    float _speedPlayer = 0;
    int _levelNum = 0;
    static bool finishStop;
    ty::EntityRef explosionHomeClone;
    ty::Handle<ty::Rigidbody> rbPlayer;

    static ty::StaticEvent OnGameObstacle;
    static ty::StaticEvent OnGameOver;
    static ty::StaticEvent OnGameRestart;

    void onStart() override;
    void onPhysicsStep() override;
    void onUpdate() override;
    void onTriggerEnter(ty::Collider& other) override;

    void Movement();
    void CountNumberPlayer();

private:
    void showNumber(int value);
    void freeze();
    void puffAndShake();
    // A release in a frame without a physics step brakes in the next step,
    // so that every lift of the finger is heard.
    bool steppedThisFrame_ = false;
    bool brakeOwed_ = false;
};

// On the right board's trigger entity: the truck blows it away.
class BoardYesContact : public ty::Behaviour {
public:
    ty::TemplateRef explosionShot;
    ty::EntityRef cloneexplosionShot;

    void ExplosionShot();
};

void registerRunnerTruckTypes(ty::Registry& r);

}  // namespace truckyard
