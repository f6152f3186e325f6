/*
 * Handles button presses that change or restart scenes. The two menu behaviours play the press
 * sound and queue a second method of their own by name, which loads the scene after a short delay.
 * The restart behaviours reload the active scene at once through one shared helper, and four of
 * them play the game-over sound when they start.
 */
#include "shell/navigation.h"

#include <array>

#include "platform/core/world.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

namespace {
// How long a scene change waits so the press sound is heard first.
constexpr float kPressDelay = 0.1f;

bool isHubTarget(const std::string& name) {
    // The size must match the entries: removing one without lowering the 7 leaves a null pointer,
    // which the loop below would dereference.
    const std::array<const std::string*, 7> targets = {&scenes::Game1Menu,         &scenes::Game2Menu,
                                                       &scenes::Game3Menu,         &scenes::Game4_MatchTriple,
                                                       &scenes::Game5_Menu_Multi,  &scenes::Game1_Menu_NumberZnak,
                                                       &scenes::Game11_Routelay};
    for (const std::string* t : targets)
        if (*t == name) return true;
    return false;
}

void reloadActiveScene() { ty::world().reloadScene(); }
}  // namespace

void ButtonManager::LoadMenuGame() {
    SoundManager::play(FxTypes::BUTTONPRESS);
    // The method is named by a string, the same one registerNavigationTypes binds, so a rename has
    // to change both.
    callLater("MenuGame", kPressDelay);
}

void ButtonManager::MenuGame() {
    // The name is checked only now, after the delay, so a press with an unlisted name still sounds
    // but loads nothing.
    if (isHubTarget(_menuGame)) ty::world().loadScene(_menuGame);
}

void MoveMenu::MenuStart() {
    SoundManager::play(FxTypes::BUTTONPRESS);
    callLater("LoadMenu", kPressDelay);
}

// Unlike MenuGame, this passes the scene's name on without checking it against a list.
void MoveMenu::LoadMenu() { ty::world().loadScene(nameMenu); }

void RestartLevel::onStart() { SoundManager::play(FxTypes::GAMEOVER); }
void RestartLevel::RestartLevels() {
    SoundManager::play(FxTypes::BUTTONPRESS);
    // Reloads in the same call as the sound, without the kPressDelay wait of the menu buttons.
    reloadActiveScene();
}
void RestartLevelGame3::onStart() { SoundManager::play(FxTypes::GAMEOVER); }
void RestartLevelGame3::RestartLevels() { reloadActiveScene(); }
// This variant has no onStart, so it plays neither a game-over nor a press sound.
void RestartLevelGame7::RestartLevels() { reloadActiveScene(); }
void RestartLevelMTGame4::onStart() { SoundManager::play(FxTypes::GAMEOVER); }
void RestartLevelMTGame4::RestartLevels() { reloadActiveScene(); }
void RestartLevelGame11Routelay::onStart() { SoundManager::play(FxTypes::GAMEOVER); }
void RestartLevelGame11Routelay::RestartLevels() { reloadActiveScene(); }

// Destroys the whole entity, not just this behaviour.
void HandMove::KillHand() { ty::destroy(&entity()); }

void registerNavigationTypes(ty::Registry& r) {
    r.add<ButtonManager>("ButtonManager")
        .field("_menuGame", &ButtonManager::_menuGame)
        .method("LoadMenuGame", &ButtonManager::LoadMenuGame)
        .method("MenuGame", &ButtonManager::MenuGame);
    r.add<MoveMenu>("MoveMenu")
        .field("nameMenu", &MoveMenu::nameMenu)
        .method("MenuStart", &MoveMenu::MenuStart)
        .method("LoadMenu", &MoveMenu::LoadMenu);
    r.add<RestartLevel>("RestartLevel").method("RestartLevels", &RestartLevel::RestartLevels);
    r.add<RestartLevelGame3>("RestartLevelGame3").method("RestartLevels", &RestartLevelGame3::RestartLevels);
    r.add<RestartLevelGame7>("RestartLevelGame7").method("RestartLevels", &RestartLevelGame7::RestartLevels);
    r.add<RestartLevelMTGame4>("RestartLevelMTGame4").method("RestartLevels", &RestartLevelMTGame4::RestartLevels);
    r.add<RestartLevelGame11Routelay>("RestartLevelGame11Routelay")
        .method("RestartLevels", &RestartLevelGame11Routelay::RestartLevels);
    r.add<HandMove>("HandMove").method("KillHand", &HandMove::KillHand);
}

}  // namespace truckyard
