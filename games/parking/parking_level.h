#pragma once
// A parking level: the builder lays the stored level's template, each
// parking frame announces its own truck's arrival, the manager counts trucks
// that end their paths and trucks that park and shows the right panel, and
// the tutorial's hand shows level 1's first truck the way to its frame.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"  // collider.h needs it complete
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"

namespace truckyard {

class CarObject;

// The tutorial of level 1. The scene gives `_handM`, what the tutorial shows
// (the hand and the words), and `hand`, the hand's element on the canvas
// (anchored at the canvas's bottom left, its pivot on the fingertip). The
// hand presses on the first truck and slides to that truck's frame, over and
// over; it steps aside while a truck is being drawn and goes, with the
// words, once a truck has its road. A fresh load of the level shows it again.
class EducationGame11Routelay : public ty::Behaviour {
public:
    // ---- set by the scene ----
    std::vector<ty::EntityRef> _handM;
    ty::EntityRef hand;
    float press = 0.35f;   // seconds the hand presses on the truck before it slides
    float seconds = 1.6f;  // one slide from the truck to its frame
    float pause = 0.6f;    // seconds it rests on the frame before the next

    // ---- run-time state ----
    bool shown = false;   // level 1 and no truck has a road yet
    ty::Vector3 from;     // the first truck's place
    ty::Vector3 to;       // its frame's

    void onStart() override;
    // After the orbit camera has moved, so the hand sits where the truck is seen.
    void onAfterUpdate() override;

    // A truck has its road: the hand and the words go.
    void Hide();

private:
    bool findWay();
    void place(ty::Entity& h);
    std::vector<ty::Handle<CarObject>> trucks_;
    float clock_ = 0;
};

class GameManagerGame11Routelay : public ty::Behaviour {
public:
    ty::EntityRef _levelComplete;
    ty::EntityRef _levelRestart;
    ty::Handle<ty::Text> levelText;
    ty::Handle<ty::Text> coinText;
    std::vector<ty::EntityRef> _countTruck;
    int _startcountTruck = 0;
    int _finishcountTruck = 0;
    int _movefinishTruck = 0;
    ty::Handle<EducationGame11Routelay> educationGame;
    int _numberCoin = 0;
    ty::TemplateRef crashPuff;  // handed to every truck of the level for its crashes

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void LevelCompletePause();
    void LevelRestartPause();
    void LevelFinish();
    void CoinСount();  // the C is a Cyrillic Es (U+0421)
    void LevelComplete();
    void LevelRestart();
};

class LevelGeneratorGame11Routelay : public ty::Behaviour {
public:
    ty::Handle<ty::Transform> _buildPoint;
    ty::EntityRef newlevelCar;
    std::vector<ty::TemplateRef> _levelCar;

    void onCreate() override { BildCar(); }
    void BildCar();
};

class ParkTruck : public ty::Behaviour {
public:
    ty::EntityRef targetTruck;
    ty::EntityRef frameFull;
    std::vector<ty::EntityRef> confettiExplosion;
    // Run-time state: the truck has entered (counted once, however often its
    // road takes it out and back in).
    bool truckIn = false;

    static ty::StaticEvent OnGameOver;

    void onStart() override;
    void onTriggerEnter(ty::Collider& other) override;
};

void registerParkingLevelTypes(ty::Registry& r);

}  // namespace truckyard
