/*
 * Runs a parking level from its set-up to its verdict. The builder instantiates the level that the
 * stored level number selects, and the manager counts the tagged trucks at its start. From then on
 * static events carry the play: a parking frame reports its own truck driving in, trucks report
 * finishing, crashing or taking a coin, and the manager only keeps counts until the last truck has
 * finished. It then shows the complete or the restart panel. On level 1 it also enables a tutorial
 * whose hand slides from a truck to its frame until a road has been drawn.
 */
#include "games/parking/parking_level.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "games/parking/parking_car.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"
#include "shell/feel.h"
#include "shell/level_template.h"
#include "shell/sound.h"

namespace truckyard {

// Despite its name this reports a success: a frame raises it when its own truck drives in, and the
// manager counts it towards completing the level.
ty::StaticEvent ParkTruck::OnGameOver;

// ---- tutorial -------------------------------------------------------------------

void EducationGame11Routelay::onStart() {
    // The manager writes 1 over a stored level of 0 or less before it enables this component, so a
    // first run passes this test too.
    if (ty::preferences().getInt(keys::Game11Routelay) != 1) return;
    for (auto& h : _handM)
        if (ty::Entity* e = h.get()) e->setActive(true);
    shown = true;
    clock_ = 0;
    // Kept once: a long road is thousands of entities, too many to search
    // every frame.
    trucks_.clear();
    // Trucks that appear later are not watched. One that goes away leaves an empty handle, which
    // onAfterUpdate skips.
    for (CarObject* car : ty::world().findObjectsOfType<CarObject>()) trucks_.push_back(car);
    ty::Entity* h = hand.get();
    if (h && !findWay()) h->setActive(false);  // no frame names its truck: only the words
}

// Takes the first frame whose target truck exists and ignores the rest, so a level with several
// trucks demonstrates just one of them. Both positions are read once, at the start, and do not
// follow a truck that moves later.
bool EducationGame11Routelay::findWay() {
    for (ParkTruck* frame : ty::world().findObjectsOfType<ParkTruck>()) {
        ty::Entity* truck = frame->targetTruck.get();
        if (!truck) continue;
        from = truck->transform().position();
        to = frame->transform().position();
        return true;
    }
    ty::log::warning("EducationGame11Routelay on '" + entity().path() +
                     "': no parking frame names its truck, the hand stays hidden");
    return false;
}

// One truck that is Ready or further ends the tutorial for good, while Draw only hides the hand. A
// road given up puts its truck back to an earlier state, and the hand then returns.
void EducationGame11Routelay::onAfterUpdate() {
    if (!shown) return;
    bool drawing = false;
    for (auto& h : trucks_) {
        CarObject* car = h.get();
        if (!car) continue;
        const State s = car->playerState();
        if (s == State::Ready || s == State::Movement || s == State::Finished) {
            Hide();
            return;
        }
        // The loop goes on after a truck in Draw, because a later one may already be Ready, and
        // that must end the tutorial instead.
        drawing = drawing || s == State::Draw;
    }
    ty::Entity* h = hand.get();
    if (!h || from == to) return;
    // Out of the way of the finger that draws; it starts over from the truck.
    h->setActive(!drawing);
    if (drawing) {
        clock_ = 0;
        return;
    }
    clock_ += ty::time::deltaTime();
    place(*h);
}

void EducationGame11Routelay::place(ty::Entity& h) {
    // The clock wraps into one cycle of press, slide and pause; a cycle of 0 is kept away from
    // fmod, which would give NaN. With press 0.5, seconds 1.5 and pause 0.5, a clock of 3.5 gives
    // t = 1.0 and a slide of 0.5 / 1.5, a third of the way.
    const float cycle = press + seconds + pause;
    const float t = cycle > 0 ? std::fmod(clock_, cycle) : 0;
    // Pressed down (a little smaller) on the truck, slid eased to the frame,
    // lifted there.
    const float slide = seconds > 0 ? std::clamp((t - press) / seconds, 0.0f, 1.0f) : 1;
    // Smoothstep: the speed is zero at both ends. A slide of 0.25 gives 0.0625 * 2.5, about 0.16.
    const float eased = slide * slide * (3 - 2 * slide);
    float scale = 1;
    // The shrink takes the first half of the press and then holds at 0.85; the growth back
    // likewise takes the first half of the pause. With press 0.4, t = 0.1 gives 0.925. The floor
    // of 1e-3 avoids dividing by zero when a phase has no length.
    if (t < press) scale = 1 - 0.15f * std::min(1.0f, t / std::max(press * 0.5f, 1e-3f));
    else if (slide < 1) scale = 0.85f;
    else scale = 0.85f + 0.15f * std::min(1.0f, (t - press - seconds) / std::max(pause * 0.5f, 1e-3f));
    h.transform().setLocalScale({scale, scale, 1});
    // It fades in on the truck and out on the frame, rather than jumping back.
    const float fade = 0.2f;
    float alpha = std::min(1.0f, t / fade);
    if (t > cycle - fade) alpha = std::max(0.0f, (cycle - t) / fade);
    if (ty::Image* img = h.getComponent<ty::Image>()) img->color.a = alpha;

    ty::Camera* cam = ty::Camera::main();
    ty::UiRect* rect = h.getComponent<ty::UiRect>();
    const ty::Canvas* canvas = nullptr;
    for (ty::Entity* e = h.parent(); e && !canvas; e = e->parent()) canvas = e->getComponent<ty::Canvas>();
    if (!cam || !rect || !canvas) return;
    // The blend is made in world space and projected afterwards, so the hand keeps to the line
    // over the ground under a perspective camera as well.
    const ty::Vector3 s = cam->worldToScreenPoint(ty::lerp(from, to, eased));
    // Screen pixels from the top left to the canvas's reference pixels from
    // its bottom left, which sits on the banner's strip.
    const float k = canvas->scaleFactor();
    // With a scale of 2, a screen 1600 high and an inset of 100, the screen point (800, 500)
    // becomes (400, 500).
    ty::Vector2 at{s.x / k, (ty::screen::size().y - ty::screen::bottomInset() - s.y) / k};
    // Kept wholly on the screen: near an edge the fingertip leaves the
    // truck's middle rather than the hand being cut off.
    const ty::Vector2 size = rect->sizeDelta * scale;
    const ty::Vector2 room{ty::screen::size().x / k, (ty::screen::size().y - ty::screen::bottomInset()) / k};
    // below and above are how far the hand reaches on each side of its pivot. A width of 200 with
    // pivot 0.25 in a room of 1000 keeps x within 50 to 850. A hand larger than the room is pinned
    // to the low edge, since std::clamp must not get a lower bound above its upper one.
    auto keep = [](float v, float below, float above, float across) {
        return below + above > across ? below : std::clamp(v, below, across - above);
    };
    at.x = keep(at.x, size.x * rect->pivot.x, size.x * (1 - rect->pivot.x), room.x);
    at.y = keep(at.y, size.y * rect->pivot.y, size.y * (1 - rect->pivot.y), room.y);
    rect->anchoredPosition = at;
}

// Clearing shown makes onAfterUpdate return at once, so the hand is not switched on again.
void EducationGame11Routelay::Hide() {
    shown = false;
    for (auto& h : _handM)
        if (ty::Entity* e = h.get()) e->setActive(false);
}

// ---- manager --------------------------------------------------------------------

void GameManagerGame11Routelay::onEnable() {
    // The events are static and outlive this manager, so each add here needs its matching remove
    // in onDisable.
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
        // A truck that already has a crash cloud of its own keeps it.
        if (CarObject* car = e->getComponent<CarObject>(); car && !car->crashPuff) car->crashPuff = crashPuff;
    }
    // Both counters are measured against this number, so every truck that reports finishing has to
    // carry the tag.
    _startcountTruck = static_cast<int>(_countTruck.size());
    _finishcountTruck = 0;
    _movefinishTruck = 0;
    _numberCoin = prefs.getInt(keys::CoinGame11);
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
}

// Only counts: the verdict waits for LevelFinish, as other trucks may still be on their way.
void GameManagerGame11Routelay::LevelCompletePause() { _finishcountTruck += 1; }

void GameManagerGame11Routelay::LevelRestartPause() { callLater("LevelRestart", 1.0f); }

// With three trucks the first two calls return. The third completes the level if three frames were
// filled, and shows the restart panel at once if only two were. A truck's parking must therefore
// be counted before the last finish arrives.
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

// The total is stored with each coin rather than at the end, so a level lost afterwards keeps its
// coins. The second C in this name is a Cyrillic letter, so a search typed in Latin letters does
// not find it.
void GameManagerGame11Routelay::CoinСount() {
    _numberCoin += 1;
    if (ty::Text* t = coinText.get()) t->text = std::to_string(_numberCoin);
    ty::preferences().setInt(keys::CoinGame11, _numberCoin);
    SoundManager::play(FxTypes::COIN);
}

void GameManagerGame11Routelay::LevelComplete() {
    if (ty::Entity* p = _levelComplete.get()) p->setActive(true);
}

// Only shows the panel; nothing is reloaded here. It is reached directly from LevelFinish, or a
// second after a restart event.
void GameManagerGame11Routelay::LevelRestart() {
    if (ty::Entity* p = _levelRestart.get()) p->setActive(true);
}

// ---- builder --------------------------------------------------------------------

void LevelGeneratorGame11Routelay::BildCar() {
    // Template 0 is a fresh store's level; level 1's is at index 1.
    const ty::TemplateRef* t = levelTemplateFor(_levelCar, ty::preferences().getInt(keys::Game11Routelay), 1, *this);
    ty::Transform* point = _buildPoint.get();
    if (!t || !point) return;
    // The level becomes a child of the build point and takes its position, but identity is passed
    // in place of the point's rotation.
    newlevelCar = ty::instantiate(*t, point->position(), ty::Quaternion::identity(), &point->entity());
}

// ---- parking frame --------------------------------------------------------------

void ParkTruck::onStart() {
    for (auto& h : confettiExplosion)
        if (ty::Entity* e = h.get()) e->setActive(false);
}

void ParkTruck::onTriggerEnter(ty::Collider& other) {
    ty::Entity* truck = targetTruck.get();
    // The truck is matched by entity name, so trucks in one level need distinct names, and the
    // collider must sit on the named entity itself.
    if (!truck || other.entity().name() != truck->name()) return;
    // A wobbly road may take the truck out and back in: it parked once.
    if (truckIn) return;
    // Counting one truck twice could make up for another that missed its frame, and LevelFinish
    // would then complete the level.
    truckIn = true;
    OnGameOver.raise();
    if (ty::Entity* f = frameFull.get()) f->setActive(true);
    for (auto& h : confettiExplosion)
        if (ty::Entity* e = h.get()) e->setActive(true);
}

// ---- registration ---------------------------------------------------------------

void registerParkingLevelTypes(ty::Registry& r) {
    r.add<EducationGame11Routelay>("EducationGame11Routelay")
        .field("_handM", &EducationGame11Routelay::_handM)
        .field("hand", &EducationGame11Routelay::hand)
        .field("press", &EducationGame11Routelay::press)
        .field("seconds", &EducationGame11Routelay::seconds)
        .field("pause", &EducationGame11Routelay::pause)
        .field("shown", &EducationGame11Routelay::shown)
        .field("from", &EducationGame11Routelay::from)
        .field("to", &EducationGame11Routelay::to)
        .method("Hide", &EducationGame11Routelay::Hide);
    // LevelComplete and LevelRestart are also the strings given to callLater, so the spelling has
    // to stay the same in both places.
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
