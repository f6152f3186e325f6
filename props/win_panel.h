#pragma once
// The well-done moment of both play areas: the panel comes up with the win
// sound, and the play controls under it go, so that nothing is pressed
// through it and its own buttons are the only ones on the screen.
#include <vector>

#include "platform/core/entity.h"
#include "shell/sound.h"

namespace truckyard {

inline void showWinPanel(const ty::EntityRef& panel, const std::vector<ty::EntityRef>& controls) {
    for (const ty::EntityRef& c : controls)
        if (ty::Entity* e = c.get()) e->setActive(false);
    if (ty::Entity* p = panel.get()) p->setActive(true);
    SoundManager::play(FxTypes::GAMEWIN);
}

}  // namespace truckyard
