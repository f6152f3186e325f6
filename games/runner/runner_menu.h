#pragma once
// The runner's two menus (operation, then level) and every label that shows
// one of its numbers or signs: the boards' expressions, the level, the sign,
// and the level's big number model at the finish.
#include <vector>

#include "games/runner/runner_truck.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace truckyard {

class ButtonManagerGame7 : public ty::Behaviour {
public:
    void onCreate() override;

    void LevelStartZnak(int numLevel);
    void LevelStartNumber(int levelNumber);
    void LoadLevelGameZnak();
    void LoadLevelGame();
};

// The right board's expression: its value is the truck's number.
class GenerationCycleNumber : public ty::Behaviour {
public:
    ty::Handle<ty::TextMesh> _generationText;
    int _levelNum = 0;

    void onStart() override;
};

// The wrong board's expression, from random candidates.
class GenerationRandomNumber : public ty::Behaviour {
public:
    std::vector<int> _numberLevelCycle;
    ty::Handle<ty::TextMesh> _randomText;
    std::vector<int> _randomNumber;
    int _levelNum = 0;
    int _randomNumL = 0;
    int _randomNumR = 0;

    void onCreate() override;
    void onStart() override;
};

class GenerationLevelNumber : public ty::Behaviour {
public:
    ty::Handle<ty::Text> _cycleText;
    int _levelNum = 0;

    void onStart() override;
};

class GenerationLevelZnak : public ty::Behaviour {
public:
    ty::Handle<ty::Text> _znakText;

    void onStart() override;
};

class FinishNumber : public ty::Behaviour {
public:
    std::vector<ty::TemplateRef> _finishNumber;
    ty::EntityRef cloneFinishNumber;
    int _levelNum = 0;

    void onStart() override;
};

void registerRunnerMenuTypes(ty::Registry& r);

}  // namespace truckyard
