#pragma once
// The course scene's level: CarGeneratorGame3 builds the chosen truck as soon
// as the scene is made, and GameManagerGame3 keeps the coin total and the
// speed label and shows the level-complete or the restart panel.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

// The general real-number form of a label: 30, 27.5, 0.1.
std::string generalNumber(double v);

// Scene wiring: the two panels (inactive or hidden on the first frame), the
// coin and speed labels. Handles TouchHoldAccelerate's and CarController's
// static events while enabled.
class GameManagerGame3 : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::EntityRef _levelComplete;   // holds NextLevelGame3
    ty::EntityRef _levelRestart;    // holds RestartLevelGame3
    ty::Handle<ty::Text> coinText;
    ty::Handle<ty::Text> speedCaunt;

    // ---- run-time state ----
    int _numberCoin = 0;            // the total, mirrored in "CoinGame3"

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void LevelComplete();
    void LevelRestart();
    void CoinСount();   // the C is a Cyrillic Es (U+0421)
    void SpeedСount();  // the C is a Cyrillic Es (U+0421)
};

// Scene wiring: _buildPoint, the truck's start point and parent; _levelCar,
// the course trucks in the menu's carousel order.
class CarGeneratorGame3 : public ty::Behaviour {
public:
    ty::Handle<ty::Transform> _buildPoint;
    ty::EntityRef newlevelCar;
    std::vector<ty::TemplateRef> _levelCar;

    void onCreate() override { BildCar(); }
    void BildCar();
};

void registerCourseLevelTypes(ty::Registry& r);

}  // namespace truckyard
