#pragma once
// The distance bar of the driving games: it fills as the truck nears the
// finish line, with the level number at its start and the next at its end.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

class LevelProgressUI : public ty::Behaviour {
public:
    ty::Handle<ty::Image> uiFillImage;
    ty::Handle<ty::Text> uiStartText, uiEndText;
    ty::Handle<ty::Transform> playerTransform;
    ty::Handle<ty::Transform> endLineTransform;
    ty::Vector3 endLinePosition;
    float fullDistance = 0;

    void onStart() override;
    void onUpdate() override;

    // Squared straight-line distance from the truck to the finish line.
    float GetDistance() const;
    void SetLevelTexts(int level);
    void UpdateProgressFill(float value);

protected:
    // Stores the finish line's position and the starting distance.
    void measure();
};

// Game 3's bar: finds the truck ("Player") and the finish ("Finish") itself.
class LevelProgressUIGame3 : public LevelProgressUI {
public:
    void onStart() override;
    void SetLevelTexts();
};

// Game 7's bar: reads its level from the chosen operation's key.
class LevelProgressUIGame7 : public LevelProgressUI {
public:
    int _levelNum = 0;
    void onStart() override;
    void SetLevelTexts();
};

void registerProgressTypes(ty::Registry& r);

}  // namespace truckyard
