#pragma once
// Moving between scenes: the hub's buttons, the return-to-menu buttons, the
// restart buttons of the level scenes and the tutorial hand.
#include <string>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// One per hub button: opens the mini-game named in _menuGame.
class ButtonManager : public ty::Behaviour {
public:
    std::string _menuGame;
    // The button action: the press sound now, the scene change 0.1 s later.
    void LoadMenuGame();
    // Loads _menuGame when it is one of the seven hub targets; otherwise
    // does nothing.
    void MenuGame();
};

// One per return button.
class MoveMenu : public ty::Behaviour {
public:
    std::string nameMenu;
    void MenuStart();
    void LoadMenu();
};

// The restart buttons: each reloads the active scene by its build index, so
// the level is built afresh from the stored counters (which they never touch).
class RestartLevel : public ty::Behaviour {
public:
    void onStart() override;
    void RestartLevels();
};
class RestartLevelGame3 : public ty::Behaviour {
public:
    void onStart() override;
    void RestartLevels();
};
class RestartLevelGame7 : public ty::Behaviour {
public:
    void RestartLevels();
};
class RestartLevelMTGame4 : public ty::Behaviour {
public:
    void onStart() override;
    void RestartLevels();
};
class RestartLevelGame11Routelay : public ty::Behaviour {
public:
    void onStart() override;
    void RestartLevels();
};

// The tutorial hand pointer; its animation (or a control) removes it.
class HandMove : public ty::Behaviour {
public:
    void KillHand();
};

void registerNavigationTypes(ty::Registry& r);

}  // namespace truckyard
