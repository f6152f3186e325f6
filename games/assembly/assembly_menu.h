#pragma once
// The truck-assembly menu: level buttons on panels that the page buttons
// show and hide. A level button stores its level and loads the level scene
// 0.1 s after its press sound.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// The scene gives `_panelMenu`, the panels MenuStart and MenuFinish show
// and hide by index; the buttons call its methods with their values.
class ButtonManagerMenu : public ty::Behaviour {
public:
    static constexpr float kLoadDelay = 0.1f;  // seconds: the press is heard first

    // ---- set by the scene ----
    std::vector<ty::EntityRef> _panelMenu;

    void onStart() override;

    void LevelStart(int numLevel);
    void LoadLevelGame1();
    void MenuStart(int menuStart);
    void MenuFinish(int menuFinish);

private:
    ty::Entity* panel(int index, const char* method) const;
};

void registerAssemblyMenuTypes(ty::Registry& r);

}  // namespace truckyard
