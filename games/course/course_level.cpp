/*
 * Builds the truck chosen in the menu and runs the course's labels and panels. The truck's number
 * comes from the preference store under CurrentTruck; the coin total is read from the same store
 * on start and written back with each coin. While GameManagerGame3 is enabled, static events of
 * the driving classes call its methods, which change a label or show a panel, so nothing here
 * polls from frame to frame.
 */
#include "games/course/course_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "games/course/course_car_controller.h"
#include "games/course/course_hold_drive.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

// Prints six significant digits and drops trailing zeros, as %g does: 27.50 gives 27.5, and
// 1234567 gives 1.23457e+06. A negative zero compares equal to 0, so the test below catches it
// too.
std::string generalNumber(double v) {
    if (v == 0) v = 0;  // no "-0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

namespace {
void show(const ty::EntityRef& e, bool on) {
    if (ty::Entity* p = e.get()) p->setActive(on);
}
void write(const ty::Handle<ty::Text>& label, const std::string& text) {
    if (ty::Text* t = label.get()) t->text = text;
}
// The top speed decays to a hair below 0 when let go; the child reads 0.
double shownSpeed() { return std::max(0.0f, CarController::m_Topspeed); }
}  // namespace

// ---- GameManagerGame3 --------------------------------------------------------

void GameManagerGame3::onEnable() {
    // Static events outlive this object, so each add here needs its matching remove in onDisable.
    // OnGameOver brings up the complete panel, OnGameRestart the restart panel.
    TouchHoldAccelerate::OnGameOver.add(this, &GameManagerGame3::LevelComplete);
    TouchHoldAccelerate::OnGameRestart.add(this, &GameManagerGame3::LevelRestart);
    TouchHoldAccelerate::OnCoin.add(this, &GameManagerGame3::CoinСount);
    CarController::OnSpeed.add(this, &GameManagerGame3::SpeedСount);
}

void GameManagerGame3::onDisable() {
    TouchHoldAccelerate::OnGameOver.remove(this, &GameManagerGame3::LevelComplete);
    TouchHoldAccelerate::OnGameRestart.remove(this, &GameManagerGame3::LevelRestart);
    TouchHoldAccelerate::OnCoin.remove(this, &GameManagerGame3::CoinСount);
    CarController::OnSpeed.remove(this, &GameManagerGame3::SpeedСount);
}

void GameManagerGame3::onStart() {
    show(_levelComplete, false);
    show(_levelRestart, false);
    // Load before counting: CoinСount adds to this number and stores the sum, so counting from the
    // default 0 would overwrite a saved total.
    _numberCoin = ty::preferences().getInt(keys::CoinGame3);
    write(coinText, std::to_string(_numberCoin));
    // Unrounded here; SpeedСount rounds.
    write(speedCaunt, generalNumber(shownSpeed()));
}

void GameManagerGame3::LevelComplete() { show(_levelComplete, true); }
void GameManagerGame3::LevelRestart() { show(_levelRestart, true); }

void GameManagerGame3::CoinСount() {
    _numberCoin += 1;
    write(coinText, std::to_string(_numberCoin));
    // Stored with each coin rather than at the end, so a run broken off midway keeps its coins.
    ty::preferences().setInt(keys::CoinGame3, _numberCoin);
    SoundManager::play(FxTypes::COIN);
}

void GameManagerGame3::SpeedСount() {
    // Halves go to the even neighbour (the default rounding mode).
    write(speedCaunt, generalNumber(std::nearbyint(shownSpeed())));
}

// ---- CarGeneratorGame3 ---------------------------------------------------------

void CarGeneratorGame3::BildCar() {
    const std::string where = "CarGeneratorGame3 on '" + entity().path() + "': ";
    ty::Transform* point = _buildPoint.get();
    if (!point || _levelCar.empty()) {
        ty::log::error(where + "needs a build point and at least one truck template");
        return;
    }
    int c = ty::preferences().getInt(keys::CurrentTruck);
    // An older or damaged store may name a truck we do not have: the child
    // drives the first one rather than nothing.
    if (c < 0 || c >= static_cast<int>(_levelCar.size()) || !_levelCar[static_cast<size_t>(c)]) {
        // The message is built before c is reset, so it names the stored number: with three
        // trucks, a stored 5 is reported as 5 and truck 0 is built.
        ty::log::warning(where + "no truck " + std::to_string(c) + "; building truck 0");
        c = 0;
    }
    const ty::TemplateRef& t = _levelCar[static_cast<size_t>(c)];
    // After the fallback, truck 0 may itself be none, so the choice is tested once more.
    if (!t) {
        ty::log::error(where + "truck template 0 is none");
        return;
    }
    // Reached only with a valid template; the early returns above leave newlevelCar as it was.
    newlevelCar = ty::instantiate(t, point->position(), ty::Quaternion::identity(), &point->entity());
}

// ---- registration ----------------------------------------------------------------

void registerCourseLevelTypes(ty::Registry& r) {
    // The quoted CoinСount and SpeedСount carry the same Cyrillic letter as the methods; with a
    // Latin C they would be different names.
    r.add<GameManagerGame3>("GameManagerGame3")
        .field("_levelComplete", &GameManagerGame3::_levelComplete)
        .field("_levelRestart", &GameManagerGame3::_levelRestart)
        .field("coinText", &GameManagerGame3::coinText)
        .field("speedCaunt", &GameManagerGame3::speedCaunt)
        .field("_numberCoin", &GameManagerGame3::_numberCoin)
        .method("LevelComplete", &GameManagerGame3::LevelComplete)
        .method("LevelRestart", &GameManagerGame3::LevelRestart)
        .method("CoinСount", &GameManagerGame3::CoinСount)
        .method("SpeedСount", &GameManagerGame3::SpeedСount);
    r.add<CarGeneratorGame3>("CarGeneratorGame3")
        .field("_buildPoint", &CarGeneratorGame3::_buildPoint)
        .field("newlevelCar", &CarGeneratorGame3::newlevelCar)
        .field("_levelCar", &CarGeneratorGame3::_levelCar)
        .method("BildCar", &CarGeneratorGame3::BildCar);
}

}  // namespace truckyard
