/*
 * Keeps the chosen truck-assembly level in the preferences and leads from the menu to the level
 * scene. LevelStart writes the number, plays the press sound and schedules LoadLevelGame1, while
 * MenuStart and MenuFinish switch panels found through panel. The load call carries no level
 * number, so the choice must be in the preference store before the scene changes.
 */
#include "games/assembly/assembly_menu.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

// ---- menu -----------------------------------------------------------------------

void ButtonManagerMenu::onStart() {
    ty::PreferenceStore& prefs = ty::preferences();
    // A stored level of 0 or below becomes 1; a positive choice from an earlier visit is kept.
    if (prefs.getInt(keys::levelTruckGame1) <= 0) prefs.setInt(keys::levelTruckGame1, 1);
}

void ButtonManagerMenu::LevelStart(int numLevel) {
    ty::preferences().setInt(keys::levelTruckGame1, numLevel);
    SoundManager::play(FxTypes::BUTTONPRESS);
    // A second press before the load stores its level and shares the one load.
    if (!isCallPending("LoadLevelGame1")) callLater("LoadLevelGame1", kLoadDelay);
}

void ButtonManagerMenu::LoadLevelGame1() { ty::world().loadScene(scenes::Game1Level); }

ty::Entity* ButtonManagerMenu::panel(int index, const char* method) const {
    // An index outside the list and an entry with no entity end in the same error; `method` only
    // names the caller in it.
    if (index >= 0 && index < static_cast<int>(_panelMenu.size()))
        if (ty::Entity* e = _panelMenu[static_cast<size_t>(index)].get()) return e;
    ty::log::error("ButtonManagerMenu on '" + entity().path() + "': " + method + "(" + std::to_string(index) +
                   "): no such panel in _panelMenu");
    return nullptr;
}

void ButtonManagerMenu::MenuStart(int menuStart) {
    if (ty::Entity* p = panel(menuStart, "MenuStart")) p->setActive(true);
    // The press is heard even when the index has no panel.
    SoundManager::play(FxTypes::BUTTONPRESS);
}

void ButtonManagerMenu::MenuFinish(int menuFinish) {
    if (ty::Entity* p = panel(menuFinish, "MenuFinish")) p->setActive(false);
    SoundManager::play(FxTypes::BUTTONPRESS);
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyMenuTypes(ty::Registry& r) {
    r.add<ButtonManagerMenu>("ButtonManagerMenu")
        .field("_panelMenu", &ButtonManagerMenu::_panelMenu)
        .method("LevelStart", &ButtonManagerMenu::LevelStart)
        .method("LoadLevelGame1", &ButtonManagerMenu::LoadLevelGame1)
        .method("MenuStart", &ButtonManagerMenu::MenuStart)
        .method("MenuFinish", &ButtonManagerMenu::MenuFinish);
}

}  // namespace truckyard
