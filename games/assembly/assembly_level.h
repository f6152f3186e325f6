#pragma once
// A truck-assembly level: the game manager builds the stored level's
// template under the build point, counts the parts that snap in on the bar
// and shows the level-complete panel with confetti after the last one. Each
// level template's LevelManagerGame1 lists its slots and writes their count
// into the shared data asset LevelVariableGame1.
#include <array>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

// A shared data asset: one record per asset name for the whole run, reached
// by name from any scene or template (`asset("LevelVariableGame1")`).
struct LevelVariableGame1 {
    int partSum = 0;  // the slots of the level built last

    // The asset of that name, made empty on first use.
    static LevelVariableGame1& named(const std::string& name);
};

// On a level template's root: the scene gives `_partTop` (every slot) and
// `sumValue` (the data asset to write the count to).
class LevelManagerGame1 : public ty::Behaviour {
public:
    // The least a loose part's grip (its collider) or a slot measures on the
    // screen, as a share of the screen's short side: 56 pixels of 1080, about
    // 9 mm on a phone, a child's fingertip.
    static constexpr float kMinGripShare = 0.052f;

    // ---- set by the scene ----
    std::vector<ty::EntityRef> _partTop;
    ty::AssetRef sumValue;

    void onCreate() override;

    // What keeps the level's loose parts and their slots from being played
    // on this screen, as the main camera shows them now: one line each (a
    // part or slot smaller than kMinGripShare, not wholly on the screen above
    // the banner's strip, under a UI image or label, or two loose parts on
    // each other). Empty when a finger can take every part to its slot.
    std::vector<std::string> looseFaults() const;
};

// In the level scene. The scene must wire up `_buildPoint`, `_levelGame`
// (entries 1 to 16; 0 may repeat 1), the labels `leveText`, `startText`,
// `endText`, the bar's `uiFillImage`, the two `confettiExplosion` entities
// and the `_levelComplete` panel (whose button is NextLevelGame1).
class GameManagerGame1 : public ty::Behaviour {
public:
    static constexpr float kCompleteDelay = 0.5f;  // seconds from the last snap to the panel

    // ---- set by the scene ----
    ty::Handle<ty::Transform> _buildPoint;
    std::vector<ty::TemplateRef> _levelGame;
    ty::Handle<ty::Text> leveText;
    ty::Handle<ty::Text> startText;
    ty::Handle<ty::Text> endText;
    ty::Handle<ty::Image> uiFillImage;
    std::array<ty::EntityRef, 2> confettiExplosion;
    int _endPart = 1;  // snaps that complete a level, the same for every level; at least 1
    ty::EntityRef _levelComplete;

    // ---- run-time state ----
    ty::EntityRef newlevelGame;  // the level built from the template
    int _startPart = 0;          // snaps counted so far

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    // PartBottom::OnPartSum: one more part is in.
    void OnSizeUpdated();
    void LevelComplete();
    void BildLevel();

private:
    void showFill();
};

void registerAssemblyLevelTypes(ty::Registry& r);

}  // namespace truckyard
