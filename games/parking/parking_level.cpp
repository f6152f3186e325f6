#include "games/parking/parking_level.h"

#include <string>

#include "games/parking/parking_car.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/feel.h"
#include "shell/level_template.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent ParkTruck::OnGameOver;

// ---- tutorial -------------------------------------------------------------------

void EducationGame11Routelay::onStart() {
    if (ty::preferences().getInt(keys::Game11Routelay) != 1) return;
    for (auto& h : _handM)
        if (ty::Entity* e = h.get()) e->setActive(true);
}

// ---- manager --------------------------------------------------------------------

void GameManagerGame11Routelay::onEnable() {
    ParkTruck::OnGameOver.add(this, &GameManagerGame11Routelay::LevelCompletePause);
    CarObject::OnGameRestart.add(this, &GameManagerGame11Routelay::LevelRestartPause);
    CarObject::OnTruckFinish.add(this, &GameManagerGame11Routelay::LevelFinish);
    CarObject::OnCoin.add(this, &GameManagerGame11Routelay::CoinСount);
}

void GameManagerGame11Routelay::onDisable() {
    ParkTruck::OnGameOver.remove(this, &GameManagerGame11Routelay::LevelCompletePause);
    CarObject::OnGameRestart.remove(this, &GameManagerGame11Routelay::LevelRestartPause);
    CarObject::OnTruckFinish.remove(this, &GameManagerGame11Routelay::LevelFinish);
    CarObject::OnCoin.remove(this, &GameManagerGame11Routelay::CoinСount);
}

void GameManagerGame11Routelay::onStart() {
    ty::PreferenceStore& prefs = ty::preferences();
    if (prefs.getInt(keys::Game11Routelay) <= 0) prefs.setInt(keys::Game11Routelay, 1);
    int level = prefs.getInt(keys::Game11Routelay);
    if (level == 1) {
        educationGame = entity().getComponent<EducationGame11Routelay>();
        if (EducationGame11Routelay* edu = educationGame.get()) edu->setEnabled(true);
    }
    if (ty::Text* t = levelText.get()) t->text = "LEVEL " + std::to_string(level);
    if (ty::Entity* p = _levelComplete.get()) p->setActive(false);
    if (ty::Entity* p = _levelRestart.get()) p->setActive(false);
    _countTruck.clear();
    for (ty::Entity* e : ty::world().findAllWithTag(tags::Truck)) {
        _countTruck.push_back(e);
        if (CarObject* car = e->getComponent<CarObject>(); car && !car->crashPuff) car->crashPuff = crashPuff;
    }
    _startcountTruck = static_cast<int>(_countTruck.size());
    _finishcountTruck = 0;
    _movefinishTruck = 0;
    _numberCoin = prefs.getInt(keys::CoinGame11);
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
}

void GameManagerGame11Routelay::LevelCompletePause() { _finishcountTruck += 1; }

void GameManagerGame11Routelay::LevelRestartPause() { callLater("LevelRestart", 1.0f); }

void GameManagerGame11Routelay::LevelFinish() {
    _movefinishTruck += 1;
    if (_movefinishTruck != _startcountTruck) return;  // others are still driving
    // Each frame counts its truck once, so the level always ends in one of the two.
    if (_finishcountTruck >= _startcountTruck) {
        // Every truck in its frame: a happy hop each, then the panel.
        for (const ty::EntityRef& t : _countTruck)
            if (ty::Entity* e = t.get()) SquashHop::hop(*e);
        callLater("LevelComplete", 1.5f);
    } else {
        LevelRestart();
    }
}

void GameManagerGame11Routelay::CoinСount() {
    _numberCoin += 1;
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
    ty::preferences().setInt(keys::CoinGame11, _numberCoin);
    SoundManager::play(FxTypes::COIN);
}

void GameManagerGame11Routelay::LevelComplete() {
    if (ty::Entity* p = _levelComplete.get()) p->setActive(true);
}

void GameManagerGame11Routelay::LevelRestart() {
    if (ty::Entity* p = _levelRestart.get()) p->setActive(true);
}

// ---- builder --------------------------------------------------------------------

void LevelGeneratorGame11Routelay::BildCar() {
    // Template 0 is a fresh store's level; level 1's is at index 1.
    const ty::TemplateRef* t = levelTemplateFor(_levelCar, ty::preferences().getInt(keys::Game11Routelay), 1, *this);
    ty::Transform* point = _buildPoint.get();
    if (!t || !point) return;
    newlevelCar = ty::instantiate(*t, point->position(), ty::Quaternion::identity(), &point->entity());
}

// ---- parking frame --------------------------------------------------------------

void ParkTruck::onStart() {
    for (auto& h : confettiExplosion)
        if (ty::Entity* e = h.get()) e->setActive(false);
}

void ParkTruck::onTriggerEnter(ty::Collider& other) {
    ty::Entity* truck = targetTruck.get();
    if (!truck || other.entity().name() != truck->name()) return;
    // A wobbly road may take the truck out and back in: it parked once.
    if (truckIn) return;
    truckIn = true;
    OnGameOver.raise();
    if (ty::Entity* f = frameFull.get()) f->setActive(true);
    for (auto& h : confettiExplosion)
        if (ty::Entity* e = h.get()) e->setActive(true);
}

// ---- registration ---------------------------------------------------------------

void registerParkingLevelTypes(ty::Registry& r) {
    r.add<EducationGame11Routelay>("EducationGame11Routelay").field("_handM", &EducationGame11Routelay::_handM);
    r.add<GameManagerGame11Routelay>("GameManagerGame11Routelay")
        .field("_levelComplete", &GameManagerGame11Routelay::_levelComplete)
        .field("_levelRestart", &GameManagerGame11Routelay::_levelRestart)
        .field("levelText", &GameManagerGame11Routelay::levelText)
        .field("coinText", &GameManagerGame11Routelay::coinText)
        .field("_countTruck", &GameManagerGame11Routelay::_countTruck)
        .field("_startcountTruck", &GameManagerGame11Routelay::_startcountTruck)
        .field("_finishcountTruck", &GameManagerGame11Routelay::_finishcountTruck)
        .field("_movefinishTruck", &GameManagerGame11Routelay::_movefinishTruck)
        .field("educationGame", &GameManagerGame11Routelay::educationGame)
        .field("_numberCoin", &GameManagerGame11Routelay::_numberCoin)
        .field("crashPuff", &GameManagerGame11Routelay::crashPuff)
        .method("LevelCompletePause", &GameManagerGame11Routelay::LevelCompletePause)
        .method("LevelRestartPause", &GameManagerGame11Routelay::LevelRestartPause)
        .method("LevelFinish", &GameManagerGame11Routelay::LevelFinish)
        .method("CoinСount", &GameManagerGame11Routelay::CoinСount)
        .method("LevelComplete", &GameManagerGame11Routelay::LevelComplete)
        .method("LevelRestart", &GameManagerGame11Routelay::LevelRestart);
    r.add<LevelGeneratorGame11Routelay>("LevelGeneratorGame11Routelay")
        .field("_buildPoint", &LevelGeneratorGame11Routelay::_buildPoint)
        .field("newlevelCar", &LevelGeneratorGame11Routelay::newlevelCar)
        .field("_levelCar", &LevelGeneratorGame11Routelay::_levelCar)
        .method("BildCar", &LevelGeneratorGame11Routelay::BildCar);
    r.add<ParkTruck>("ParkTruck")
        .field("targetTruck", &ParkTruck::targetTruck)
        .field("frameFull", &ParkTruck::frameFull)
        .field("confettiExplosion", &ParkTruck::confettiExplosion)
        .field("truckIn", &ParkTruck::truckIn);
}

}  // namespace truckyard
