#pragma once
// A triples level: the builder lays the stored level's template of number
// pieces, the manager counts pieces, taps and coins and shows the right
// panel, and the background picks one of its variants at random.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

// Scene values:
//   _levelComplete  the level-complete panel (with NextLevelMTGame4)
//   _levelRestart   the restart panel (with RestartLevelMTGame4)
//   coinText        the coin total's label
//   levelText       the level's label
class GameManagerMTGame4 : public ty::Behaviour {
public:
    // ---- scene values ----
    ty::EntityRef _levelComplete;
    ty::EntityRef _levelRestart;
    ty::Handle<ty::Text> coinText;
    ty::Handle<ty::Text> levelText;
    // ---- run-time state (scripts read it) ----
    std::vector<ty::EntityRef> _countNumber;  // the pieces found on the first frame
    int _startcountNumber = 0;                // how many pieces the level holds
    int _finishcountNumber = 0;               // how many have been tapped
    int _numberCoin = 0;                      // the coin total, as stored under "CoinGame4"

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void NumberСount();  // the C is a Cyrillic Es (U+0421), as in the game's other handlers
    void CoinСount();    // the same Cyrillic Es
    void LevelRestartPause();
    void LevelComplete();
    void LevelRestart();
};

// Scene values:
//   _buildPoint   where the level goes (its transform is the level's parent)
//   _levelNumber  the level templates, indexed by the stored level (0 to 20)
class LevelGeneratorMTGame4 : public ty::Behaviour {
public:
    ty::Handle<ty::Transform> _buildPoint;
    ty::EntityRef newlevelCar;  // the level built
    std::vector<ty::TemplateRef> _levelNumber;

    // Builds when created, so the pieces exist when the manager counts them.
    void onCreate() override { BildCar(); }
    // Spawns the stored level's template; a level with no template (an
    // older or damaged store) builds level 1's.
    void BildCar();
};

// Scene value:
//   _trackBg  the background variants, all inactive in the scene
class RenderBg : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> _trackBg;

    // Switches on one variant at random.
    void onStart() override;
};

void registerTriplesLevelTypes(ty::Registry& r);

}  // namespace truckyard
