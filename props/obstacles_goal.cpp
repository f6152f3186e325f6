/*
 * Counts gems by their absence: the start records how many DownhillGem objects the world holds,
 * and each frame compares that total with those still found, so a gem needs no link to the goal. A
 * rise in the difference plays the coin sound and rewrites both labels. The player's first entry
 * into the trigger latches finished, halts the character and hands over to showWinPanel.
 */
#include "props/obstacles_goal.h"

#include <string>

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "props/contact.h"
#include "shell/sound.h"
#include "props/downhill_gem.h"
#include "props/win_panel.h"

namespace truckyard {

namespace {
int gemsLeft() { return static_cast<int>(ty::world().findObjectsOfType<DownhillGem>().size()); }
}  // namespace

void ObstaclesGoal::onStart() {
    gemsTotal = gemsLeft();
    gemsTaken = 0;
    if (ty::Entity* p = winPanel.get()) p->setActive(false);
    writeLabels();
}

void ObstaclesGoal::writeLabels() {
    std::string count = std::to_string(gemsTaken) + " / " + std::to_string(gemsTotal);
    if (ty::Text* t = gemLabel.get()) t->text = count;
    if (ty::Text* t = winLabel.get()) t->text = "Gems: " + count;
}

void ObstaclesGoal::onUpdate() {
    int taken = gemsTotal - gemsLeft();
    // With 10 gems at the start and 7 left, taken is 3. The labels change only when that exceeds
    // the stored count, so two gems gone in one frame give one sound.
    if (taken <= gemsTaken) return;
    gemsTaken = taken;
    SoundManager::play(FxTypes::COIN);
    writeLabels();
}

void ObstaclesGoal::onTriggerEnter(ty::Collider& other) {
    if (finished || !isPlayer(other)) return;
    finished = true;
    // The truck stays at the finish: no more walking under the panel.
    if (ty::CharacterController* c = ty::characterOf(other)) {
        c->setEnabled(false);
        if (auto* body = c->entity().getComponent<ty::Rigidbody>()) body->setVelocity({});
    }
    writeLabels();
    showWinPanel(winPanel, controls);
}

void registerObstaclesGoalTypes(ty::Registry& r) {
    r.add<ObstaclesGoal>("ObstaclesGoal")
        .field("gemLabel", &ObstaclesGoal::gemLabel)
        .field("winPanel", &ObstaclesGoal::winPanel)
        .field("winLabel", &ObstaclesGoal::winLabel)
        .field("controls", &ObstaclesGoal::controls)
        .field("gemsTotal", &ObstaclesGoal::gemsTotal)
        .field("gemsTaken", &ObstaclesGoal::gemsTaken)
        .field("finished", &ObstaclesGoal::finished);
}

}  // namespace truckyard
