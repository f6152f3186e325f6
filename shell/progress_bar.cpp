/*
 * Turns the truck's distance from the finish line into the fill of a bar, and writes a level
 * number and its successor at the two ends. measure() has to run before the first update, because
 * it stores the finish position and the starting distance that onUpdate scales against. The base
 * class works with references filled in beforehand, while the two derived bars look theirs up in
 * onStart and take the level from preferences.
 */
#include "shell/progress_bar.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
ty::Transform* findTruck() {
    ty::Entity* e = ty::world().findWithTag(tags::Player);
    return e ? &e->transform() : nullptr;
}
ty::Transform* findFinish() {
    ty::Entity* e = ty::world().find(names::Finish);
    return e ? &e->transform() : nullptr;
}
}  // namespace

float LevelProgressUI::GetDistance() const {
    const ty::Transform* truck = playerTransform.get();
    // A truck that is gone reads as distance 0, the same as one standing on the finish line, so
    // onUpdate tests for the truck itself first.
    if (!truck) return 0;
    ty::Vector3 d = endLinePosition - truck->position();
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void LevelProgressUI::measure() {
    if (!endLineTransform || !playerTransform) {
        // Returning here leaves fullDistance as it was, normally 0, which onUpdate shows as an
        // empty bar.
        ty::log::error("LevelProgressUI on '" + entity().path() + "': the truck or the finish line is missing");
        return;
    }
    // Copied once, so a finish line that moves later is not followed. GetDistance reads this copy,
    // so it must be set before the next line.
    endLinePosition = endLineTransform->position();
    fullDistance = GetDistance();
}

void LevelProgressUI::onStart() { measure(); }

void LevelProgressUI::onUpdate() {
    const ty::Transform* truck = playerTransform.get();
    if (!truck) return;
    // Past the finish line the bar keeps its last value.
    if (truck->position().z > endLinePosition.z) return;
    float d = GetDistance();
    // Both distances are squared, so the bar is not linear: from 100 units away fullDistance is
    // 10000, and at 50 units d is 2500, giving 0.75 at the halfway point. Driving back beyond the
    // start gives a negative value, clamped to 0. The zero test avoids dividing by zero when truck
    // and finish coincide.
    float fill = fullDistance == 0 ? 0.0f : ty::mathf::clamp01((d - fullDistance) / (0 - fullDistance));
    UpdateProgressFill(fill);
}

void LevelProgressUI::SetLevelTexts(int level) {
    if (ty::Text* t = uiStartText.get()) t->text = std::to_string(level);
    if (ty::Text* t = uiEndText.get()) t->text = std::to_string(level + 1);
}

void LevelProgressUI::UpdateProgressFill(float value) {
    if (ty::Image* img = uiFillImage.get()) img->setFillAmount(value);
}

void LevelProgressUIGame3::onStart() {
    endLineTransform = findFinish();
    playerTransform = findTruck();
    measure();
    SetLevelTexts();
}

// Hides the base's SetLevelTexts(int), and reads the stored level afresh on each call.
void LevelProgressUIGame3::SetLevelTexts() {
    ty::PreferenceStore& p = ty::preferences();
    if (ty::Text* t = uiStartText.get()) t->text = std::to_string(p.getInt(keys::levelTruckGame3));
    if (ty::Text* t = uiEndText.get()) t->text = std::to_string(p.getInt(keys::levelTruckGame3) + 1);
}

void LevelProgressUIGame7::onStart() {
    // With no key for the stored number, _levelNum keeps the value it already had.
    if (const std::string* key = runnerLevelKey(ty::preferences().getInt(keys::Game1NumberZnak)))
        _levelNum = ty::preferences().getInt(*key);
    SetLevelTexts();
    endLineTransform = findFinish();
    playerTransform = findTruck();
    measure();
}

void LevelProgressUIGame7::SetLevelTexts() { LevelProgressUI::SetLevelTexts(_levelNum); }

void registerProgressTypes(ty::Registry& r) {
    r.add<LevelProgressUI>("LevelProgressUI")
        .field("uiFillImage", &LevelProgressUI::uiFillImage)
        .field("uiStartText", &LevelProgressUI::uiStartText)
        .field("uiEndText", &LevelProgressUI::uiEndText)
        .field("playerTransform", &LevelProgressUI::playerTransform)
        .field("endLineTransform", &LevelProgressUI::endLineTransform)
        .field("endLinePosition", &LevelProgressUI::endLinePosition)
        .field("fullDistance", &LevelProgressUI::fullDistance)
        .property<float>("distance", [](const LevelProgressUI& b) { return b.GetDistance(); }, nullptr)
        .method("SetLevelTexts", static_cast<void (LevelProgressUI::*)(int)>(&LevelProgressUI::SetLevelTexts))
        .method("UpdateProgressFill", &LevelProgressUI::UpdateProgressFill);
    // Game 3's bar measures a course that its generator lays on its own first
    // frame: it starts after every default behaviour.
    r.add<LevelProgressUIGame3>("LevelProgressUIGame3").base<LevelProgressUI>().order(100);
    r.add<LevelProgressUIGame7>("LevelProgressUIGame7")
        .base<LevelProgressUI>()
        .order(100)
        .field("_levelNum", &LevelProgressUIGame7::_levelNum);
}

}  // namespace truckyard
