#include "games/assembly/assembly_level.h"

#include <map>

#include "games/assembly/assembly_part.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace truckyard {

// ---- shared data asset ----------------------------------------------------------

LevelVariableGame1& LevelVariableGame1::named(const std::string& name) {
    static std::map<std::string, LevelVariableGame1> assets;
    return assets[name];
}

void LevelManagerGame1::onCreate() {
    if (!sumValue) {
        ty::log::error("LevelManagerGame1 on '" + entity().path() + "': sumValue (the data asset) is missing");
        return;
    }
    LevelVariableGame1::named(sumValue.name).partSum = static_cast<int>(_partTop.size());
}

// ---- game manager ---------------------------------------------------------------

void GameManagerGame1::onEnable() { PartBottom::OnPartSum.add(this, &GameManagerGame1::OnSizeUpdated); }

void GameManagerGame1::onDisable() { PartBottom::OnPartSum.remove(this, &GameManagerGame1::OnSizeUpdated); }

void GameManagerGame1::onStart() {
    if (_endPart < 1) {
        // A count of 0 would divide the bar by zero and finish nothing.
        ty::log::error("GameManagerGame1 on '" + entity().path() + "': _endPart must be at least 1; 1 is used");
        _endPart = 1;
    }
    int level = ty::preferences().getInt(keys::levelTruckGame1);
    if (ty::Text* t = leveText.get()) t->text = "Level " + std::to_string(level);
    _startPart = 0;
    if (ty::Text* t = startText.get()) t->text = "0";
    if (ty::Text* t = endText.get()) t->text = std::to_string(_endPart);
    showFill();
    if (ty::Entity* p = _levelComplete.get()) p->setActive(false);
    for (auto& c : confettiExplosion)
        if (ty::Entity* e = c.get()) e->setActive(false);
    BildLevel();
}

void GameManagerGame1::showFill() {
    if (ty::Image* fill = uiFillImage.get()) fill->setFillAmount(1.0f / static_cast<float>(_endPart) * static_cast<float>(_startPart));
}

void GameManagerGame1::OnSizeUpdated() {
    _startPart += 1;
    showFill();
    if (_startPart == _endPart) callLater("LevelComplete", kCompleteDelay);
}

void GameManagerGame1::LevelComplete() {
    if (ty::Entity* p = _levelComplete.get()) p->setActive(true);
    for (auto& c : confettiExplosion)
        if (ty::Entity* e = c.get()) e->setActive(true);
}

void GameManagerGame1::BildLevel() {
    int level = ty::preferences().getInt(keys::levelTruckGame1);
    auto usable = [&](int i) { return i >= 0 && i < static_cast<int>(_levelGame.size()) && _levelGame[static_cast<size_t>(i)]; };
    if (!usable(level)) {
        // An older or damaged store: the child plays level 1 rather than nothing.
        ty::log::warning("GameManagerGame1 on '" + entity().path() + "': no level template " + std::to_string(level) +
                         "; level 1 is built");
        level = 1;
        if (!usable(level)) {
            ty::log::error("GameManagerGame1 on '" + entity().path() + "': no level template 1 either");
            return;
        }
    }
    ty::Transform* point = _buildPoint.get();
    if (!point) {
        ty::log::error("GameManagerGame1 on '" + entity().path() + "': _buildPoint is missing");
        return;
    }
    newlevelGame = ty::instantiate(_levelGame[static_cast<size_t>(level)], point->position(), ty::Quaternion::identity(),
                                   &point->entity());
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyLevelTypes(ty::Registry& r) {
    r.addStruct<LevelVariableGame1>("LevelVariableGame1").field("partSum", &LevelVariableGame1::partSum);
    r.add<LevelManagerGame1>("LevelManagerGame1")
        .field("_partTop", &LevelManagerGame1::_partTop)
        .field("sumValue", &LevelManagerGame1::sumValue);
    r.add<GameManagerGame1>("GameManagerGame1")
        .field("_buildPoint", &GameManagerGame1::_buildPoint)
        .field("newlevelGame", &GameManagerGame1::newlevelGame)
        .field("_levelGame", &GameManagerGame1::_levelGame)
        .field("leveText", &GameManagerGame1::leveText)
        .field("startText", &GameManagerGame1::startText)
        .field("endText", &GameManagerGame1::endText)
        .field("uiFillImage", &GameManagerGame1::uiFillImage)
        .field("confettiExplosion", &GameManagerGame1::confettiExplosion)
        .field("_endPart", &GameManagerGame1::_endPart)
        .field("_levelComplete", &GameManagerGame1::_levelComplete)
        .field("_startPart", &GameManagerGame1::_startPart)
        .method("OnSizeUpdated", &GameManagerGame1::OnSizeUpdated)
        .method("LevelComplete", &GameManagerGame1::LevelComplete)
        .method("BildLevel", &GameManagerGame1::BildLevel);
}

}  // namespace truckyard
