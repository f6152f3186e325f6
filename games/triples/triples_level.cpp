/*
 * Runs a triples level from its building to the panel that ends it. The builder spawns a template
 * as soon as it is created, so the manager's onStart can find the tagged pieces and count them.
 * From then on the manager is driven by static events of the pieces and the row: taps raise a
 * counter, coins go straight to the preferences, and a panel follows the deciding event after a
 * pause. Builder and manager share no pointer, only the stored level and the tag on the pieces.
 */
#include "games/triples/triples_level.h"

#include <string>

#include "games/triples/triples_piece.h"
#include "games/triples/triples_row.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

namespace {
// The pause between the deciding tap and its panel, seconds.
constexpr float kPanelDelay = 1.0f;

// An unset panel is skipped, so the callers need no check of their own.
void show(ty::EntityRef& panel, bool on) {
    if (ty::Entity* p = panel.get()) p->setActive(on);
}
}  // namespace

// ---- manager ---------------------------------------------------------------------

void GameManagerMTGame4::onEnable() {
    // The events are static and do not end with this object, so each add here needs its matching
    // remove in onDisable.
    NumberClick::OnNumberClick.add(this, &GameManagerMTGame4::NumberСount);
    StatusPositionX::OnGameRestart.add(this, &GameManagerMTGame4::LevelRestartPause);
    StatusPositionX::OnCoin.add(this, &GameManagerMTGame4::CoinСount);
}

void GameManagerMTGame4::onDisable() {
    NumberClick::OnNumberClick.remove(this, &GameManagerMTGame4::NumberСount);
    StatusPositionX::OnGameRestart.remove(this, &GameManagerMTGame4::LevelRestartPause);
    StatusPositionX::OnCoin.remove(this, &GameManagerMTGame4::CoinСount);
}

void GameManagerMTGame4::onStart() {
    ty::PreferenceStore& prefs = ty::preferences();
    // Raises a missing or zero level to 1 before the label below reads it. The builder has already
    // read the store by now.
    if (prefs.getInt(keys::Game4MatchTriple) <= 0) prefs.setInt(keys::Game4MatchTriple, 1);
    show(_levelComplete, false);
    show(_levelRestart, false);
    _numberCoin = prefs.getInt(keys::CoinGame4);
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
    if (ty::Text* t = levelText.get()) t->text = "Level " + std::to_string(prefs.getInt(keys::Game4MatchTriple));
    _countNumber.clear();
    // Takes in every entity with the tag, wherever it sits in the scene, so a tagged decoration
    // would raise the number of taps needed.
    for (ty::Entity* e : ty::world().findAllWithTag(tags::Number)) _countNumber.push_back(e);
    _startcountNumber = static_cast<int>(_countNumber.size());
    _finishcountNumber = 0;
    if (_startcountNumber == 0)
        ty::log::error("GameManagerMTGame4 on '" + entity().path() + "': the level holds no piece tagged \"Number\"");
}

void GameManagerMTGame4::NumberСount() {
    _finishcountNumber += 1;
    // Equality makes this fire once: with 9 pieces the ninth tap schedules the panel, and a tenth
    // would not. The string has to match the method name registered below.
    if (_finishcountNumber == _startcountNumber) callLater("LevelComplete", kPanelDelay);
}

void GameManagerMTGame4::CoinСount() {
    // Adds to the total loaded in onStart and stores the whole sum at once, so coins survive
    // leaving the level halfway.
    _numberCoin += 1;
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
    ty::preferences().setInt(keys::CoinGame4, _numberCoin);
    SoundManager::play(FxTypes::COIN);
}

void GameManagerMTGame4::LevelRestartPause() { callLater("LevelRestart", kPanelDelay); }

void GameManagerMTGame4::LevelComplete() { show(_levelComplete, true); }

void GameManagerMTGame4::LevelRestart() { show(_levelRestart, true); }

// ---- builder ---------------------------------------------------------------------

void LevelGeneratorMTGame4::BildCar() {
    const std::string where = "LevelGeneratorMTGame4 on '" + entity().path() + "': ";
    ty::Transform* point = _buildPoint.get();
    if (!point) {
        ty::log::error(where + "no _buildPoint");
        return;
    }
    int level = ty::preferences().getInt(keys::Game4MatchTriple);
    // A level is valid when its index is in range and its slot holds a template.
    auto valid = [&](int i) { return i >= 0 && i < static_cast<int>(_levelNumber.size()) && _levelNumber[static_cast<size_t>(i)]; };
    if (!valid(level)) {
        // With 21 templates a stored 25 falls back to 1; slot 0 is tried only when slot 1 is
        // empty. If that is empty too, nothing is built and newlevelCar stays unset.
        int fallback = valid(1) ? 1 : 0;
        ty::log::error(where + "no level template for level " + std::to_string(level) + "; building template " +
                       std::to_string(fallback) + " instead");
        if (!valid(fallback)) return;
        level = fallback;
    }
    newlevelCar = ty::instantiate(_levelNumber[static_cast<size_t>(level)], point->position(),
                                  ty::Quaternion::identity(), &point->entity());
}

// ---- background ------------------------------------------------------------------

void RenderBg::onStart() {
    if (_trackBg.empty()) {
        ty::log::error("RenderBg on '" + entity().path() + "': no _trackBg variants");
        return;
    }
    // The result is used directly as an index, so this relies on range leaving out its upper
    // bound.
    int r = ty::random::range(0, static_cast<int>(_trackBg.size()));
    if (ty::Entity* e = _trackBg[static_cast<size_t>(r)].get()) e->setActive(true);
}

// ---- registration ----------------------------------------------------------------

void registerTriplesLevelTypes(ty::Registry& r) {
    // The strings for NumberСount and CoinСount carry the Cyrillic letter too; typed with a Latin
    // C they would be different names.
    r.add<GameManagerMTGame4>("GameManagerMTGame4")
        .field("_levelComplete", &GameManagerMTGame4::_levelComplete)
        .field("_levelRestart", &GameManagerMTGame4::_levelRestart)
        .field("coinText", &GameManagerMTGame4::coinText)
        .field("levelText", &GameManagerMTGame4::levelText)
        .field("_countNumber", &GameManagerMTGame4::_countNumber)
        .field("_startcountNumber", &GameManagerMTGame4::_startcountNumber)
        .field("_finishcountNumber", &GameManagerMTGame4::_finishcountNumber)
        .field("_numberCoin", &GameManagerMTGame4::_numberCoin)
        .method("NumberСount", &GameManagerMTGame4::NumberСount)
        .method("CoinСount", &GameManagerMTGame4::CoinСount)
        .method("LevelRestartPause", &GameManagerMTGame4::LevelRestartPause)
        .method("LevelComplete", &GameManagerMTGame4::LevelComplete)
        .method("LevelRestart", &GameManagerMTGame4::LevelRestart);
    r.add<LevelGeneratorMTGame4>("LevelGeneratorMTGame4")
        .field("_buildPoint", &LevelGeneratorMTGame4::_buildPoint)
        .field("newlevelCar", &LevelGeneratorMTGame4::newlevelCar)
        .field("_levelNumber", &LevelGeneratorMTGame4::_levelNumber)
        .method("BildCar", &LevelGeneratorMTGame4::BildCar);
    r.add<RenderBg>("RenderBg").field("_trackBg", &RenderBg::_trackBg);
}

}  // namespace truckyard
