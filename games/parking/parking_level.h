#pragma once
// A parking level: the builder lays the stored level's template, each
// parking frame announces its own truck's arrival, the manager counts trucks
// that end their paths and trucks that park and shows the right panel, and
// the tutorial shows the hands on level 1.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"  // collider.h needs it complete
#include "platform/physics/collider.h"
#include "platform/ui/ui.h"

namespace truckyard {

class EducationGame11Routelay : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> _handM;

    void onStart() override;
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
