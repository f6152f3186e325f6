/*
 * Drives a hand that glides from a loose part to its slot while the stored level matches the
 * hint's. onStart decides whether the hint applies, findWay picks the part and both ends of the
 * path, and onUpdate moves the hand along it by a looping clock. A press hides the hand and
 * restarts the slide; the static event PartBottom::OnPartSum ends the hint through Hide.
 */
#include "games/assembly/assembly_hint.h"

#include <algorithm>
#include <cmath>

#include "games/assembly/assembly_part.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace truckyard {

// ---- hint -----------------------------------------------------------------------

void AssemblyHint::onEnable() { PartBottom::OnPartSum.add(this, &AssemblyHint::Hide); }

void AssemblyHint::onDisable() { PartBottom::OnPartSum.remove(this, &AssemblyHint::Hide); }

void AssemblyHint::onStart() {
    shown = ty::preferences().getInt(keys::levelTruckGame1) == level;
    if (!hand.get()) {
        if (shown) ty::log::error("AssemblyHint on '" + entity().path() + "': hand is missing");
        shown = false;
    }
    if (ty::Entity* h = hand.get()) h->setActive(false);
    clock_ = 0;
}

// The level is built on the manager's first frame: the way is looked up
// once the first part is there and has taken its loose place.
bool AssemblyHint::findWay() {
    PartBottom* part = ty::world().findObjectOfType<PartBottom>();
    // One null pointer covers three cases: no part, a part whose onStart has not run, and a part
    // without a slot.
    ty::Entity* slot = part && part->started() ? part->partTop.get() : nullptr;
    if (!slot) return false;
    part_ = part;
    from = part->startPosition;
    ty::Vector3 s = slot->transform().position();
    to = {s.x, s.y};
    return true;
}

void AssemblyHint::onUpdate() {
    ty::Entity* h = hand.get();
    if (!shown || !h) return;
    bool held = ty::input::primaryHeld();
    // The way is searched only while the hand is hidden, so a release looks it up afresh; a failed
    // search is tried again next frame.
    if (held || (!h->activeSelf() && !findWay())) {
        h->setActive(false);
        clock_ = 0;
        return;
    }
    h->setActive(true);
    // The part's loose place follows the screen's shape.
    if (const PartBottom* part = part_.get()) from = part->startPosition;
    // With a 1.6 s slide and a 0.6 s pause the cycle is 2.2 s: clock 0.8 gives 0.5, and clock 2.0
    // gives 1.25, clamped to 1, so the hand rests at the slot.
    float t = std::clamp(std::fmod(clock_, seconds + pause) / std::max(seconds, 0.01f), 0.0f, 1.0f);
    t = t * t * (3 - 2 * t);  // eases in and out, as a hand moves
    h->transform().setPosition({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0});
    clock_ += ty::time::deltaTime();
}

void AssemblyHint::Hide() {
    shown = false;
    if (ty::Entity* h = hand.get()) h->setActive(false);
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyHintTypes(ty::Registry& r) {
    r.add<AssemblyHint>("AssemblyHint")
        .field("hand", &AssemblyHint::hand)
        .field("level", &AssemblyHint::level)
        .field("seconds", &AssemblyHint::seconds)
        .field("pause", &AssemblyHint::pause)
        .field("from", &AssemblyHint::from)
        .field("to", &AssemblyHint::to)
        .field("shown", &AssemblyHint::shown)
        .method("Hide", &AssemblyHint::Hide);
}

}  // namespace truckyard
