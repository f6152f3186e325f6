/*
 * Turns ball hits into a score and a win. A YardTarget struck by an entity with a Bullet latches
 * down, lays its face flat, spawns its pop and calls TargetDown on its YardScore, which counts,
 * relabels and opens the win panel once the count equals the total. YardToys stands apart and only
 * drives the Shooter's ClickHitName.
 */
#include "props/yard_targets.h"

#include <string>

#include "platform/physics/collider.h"
#include "props/bullet.h"
#include "props/shooter.h"
#include "props/win_panel.h"
#include "shell/sound.h"

namespace truckyard {

// ---- score ------------------------------------------------------------------------

void YardScore::onStart() {
    targetsTotal = static_cast<int>(ty::world().findObjectsOfType<YardTarget>().size());
    targetsDown = 0;
    if (ty::Entity* p = winPanel.get()) p->setActive(false);
    writeLabel();
}

void YardScore::writeLabel() {
    if (ty::Text* t = label.get()) t->text = std::to_string(targetsDown) + " / " + std::to_string(targetsTotal);
}

void YardScore::TargetDown() {
    ++targetsDown;
    writeLabel();
    SoundManager::play(FxTypes::COIN);
    // With 5 targets the fifth call opens the panel. The test is for equality, so a sixth call
    // would not show it again.
    if (targetsDown == targetsTotal) showWinPanel(winPanel, controls);
}

// ---- targets ----------------------------------------------------------------------

void YardTarget::onCollisionEnter(const ty::Collision& c) {
    ty::Entity* other = c.entity();
    // A target already down ignores further balls, so one target does not score twice.
    if (down || !other || !other->getComponent<Bullet>()) return;
    down = true;
    if (ty::Entity* f = face.get()) f->transform().setLocalEulerAngles({85, 0, 0});
    if (popEffect) ty::instantiate(popEffect, transform().position() + ty::Vector3{0, 1.5f, 0}, ty::Quaternion::identity());
    if (YardScore* s = score.get()) s->TargetDown();
}

// ---- toys -------------------------------------------------------------------------

void YardToys::onUpdate() {
    // Called every frame because ClickHitName tests for the mouse press itself.
    if (Shooter* s = shooter.get()) s->ClickHitName();
}

void registerYardTargetTypes(ty::Registry& r) {
    r.add<YardScore>("YardScore")
        .field("label", &YardScore::label)
        .field("winPanel", &YardScore::winPanel)
        .field("controls", &YardScore::controls)
        .field("targetsTotal", &YardScore::targetsTotal)
        .field("targetsDown", &YardScore::targetsDown)
        .method("TargetDown", &YardScore::TargetDown);
    r.add<YardTarget>("YardTarget")
        .field("score", &YardTarget::score)
        .field("face", &YardTarget::face)
        .field("popEffect", &YardTarget::popEffect)
        .field("down", &YardTarget::down);
    r.add<YardToys>("YardToys").field("shooter", &YardToys::shooter);
}

}  // namespace truckyard
