/*
 * Lets a scene file drive the world's lifecycle from inside its own callbacks. Each enabled
 * FuzzProbe holds one handler on the shared OnPing event, so its handler count shows whether
 * enables and disables were paired. Spawn and Press draw on the shared Budget, which has to be
 * reset before each input: its spawn count begins at 0, so without a reset nothing is spawned. The
 * registration at the end makes the fields and methods reachable by name from scene text.
 */
#include "tests/fuzz/fuzz_behaviours.h"

namespace fuzz {

ty::StaticEvent FuzzProbe::OnPing;

void FuzzProbe::onEnable() {
    // Added before the deactivation below, so that the onDisable it leads to finds a handler to
    // remove; the other order could leave a handler behind on an inactive probe.
    OnPing.add(this, &FuzzProbe::Hear);
    if (deactivateOnEnable) entity().setActive(false);
}

void FuzzProbe::onDisable() { OnPing.remove(this, &FuzzProbe::Hear); }

void FuzzProbe::onStart() {
    // A negative delay, the default, means no delayed call; 0 still schedules one.
    if (callLaterDelay >= 0) callLater("Ping", callLaterDelay);
    if (raiseOnStart) Raise();
    if (spawnOnStart) Spawn();
    if (pressOnStart) Press();
    // Last, so the other switches have acted before the probe asks for its own removal.
    if (destroyOnStart) DestroySelf();
}

void FuzzProbe::onUpdate() {
    ++updates;
    // Touch what the references point at, as game code does.
    if (auto* p = peer.get()) p->heard += 0;
    // The value is thrown away; the read itself matters, since a reference to freed memory would
    // show up here under a sanitizer.
    if (auto* e = target.get()) (void)e->transform().position();
    for (auto& t : targets)
        if (t) (void)t->name();
}

void FuzzProbe::Spawn() {
    if (!item || Budget::spawnsLeft <= 0) return;
    // Charged before instantiating, so a copy that spawns in its turn sees the reduced count. A
    // template that names itself therefore stops once the 24 spawns of an input are used up.
    --Budget::spawnsLeft;
    ty::instantiate(item, &entity());
}

void FuzzProbe::Press() {
    // The depth is shared by all probes, so two that press each other are stopped like one that
    // presses itself. Calls at depths 0 to 3 invoke their callbacks; the fifth nested call finds 4
    // and returns.
    if (Budget::pressDepth >= 4) return;  // a callback that presses itself
    ++Budget::pressDepth;
    onClick.invoke();
    // Each level gives back its own step, so the depth is 0 again once the outermost press ends.
    --Budget::pressDepth;
}

void FuzzProbe::Deactivate() { entity().setActive(false); }
void FuzzProbe::DestroySelf() { ty::destroy(&entity()); }
void FuzzProbe::DestroyTarget() {
    if (auto* e = target.get()) ty::destroy(e);
}
void FuzzProbe::Reparent() {
    // Nothing here rules out a target that is this entity or one of its descendants, so setParent
    // is asked for those too.
    if (auto* e = target.get()) entity().setParent(e);
}

void FuzzLate::onUpdate() {
    ++seen;
    // Counts one more in frames where the watched probe has already updated at least once: three
    // such frames add 6 to seen, against 3 with nothing to watch.
    if (auto* p = watch.get()) seen += p->updates > 0 ? 1 : 0;
}

void registerFuzzTypes(ty::Registry& r) {
    r.addEnum<Size>("Size", {{"Small", 0}, {"Medium", 1}, {"Large", 2}});
    r.addStruct<Point>("Point").field("x", &Point::x).field("weight", &Point::weight).field("name", &Point::name);
    r.addStruct<Lane>("Lane")
        .field("points", &Lane::points)
        .field("colour", &Lane::colour)
        .field("open", &Lane::open)
        .field("size", &Lane::size)
        .field("marker", &Lane::marker);

    r.add<FuzzBase>("FuzzBase").field("baseValue", &FuzzBase::baseValue).method("Bump", &FuzzBase::Bump);
    // The "doubled" property is computed from count and has no storage of its own. Writing 9
    // stores 4 and reads back as 8, so odd values do not survive a round trip. The doubling is
    // done in long long, so a large count does not overflow.
    r.add<FuzzProbe>("FuzzProbe")
        .base<FuzzBase>()
        .field("count", &FuzzProbe::count)
        .field("big", &FuzzProbe::big)
        .field("small", &FuzzProbe::small)
        .field("speed", &FuzzProbe::speed)
        .field("precise", &FuzzProbe::precise)
        .field("flag", &FuzzProbe::flag)
        .field("label", &FuzzProbe::label)
        .field("flat", &FuzzProbe::flat)
        .field("offset", &FuzzProbe::offset)
        .field("turn", &FuzzProbe::turn)
        .field("colour", &FuzzProbe::colour)
        .field("size", &FuzzProbe::size)
        .field("numbers", &FuzzProbe::numbers)
        .field("words", &FuzzProbe::words)
        .field("triple", &FuzzProbe::triple)
        .field("point", &FuzzProbe::point)
        .field("lane", &FuzzProbe::lane)
        .field("lanes", &FuzzProbe::lanes)
        .field("target", &FuzzProbe::target)
        .field("targets", &FuzzProbe::targets)
        .field("peer", &FuzzProbe::peer)
        .field("base", &FuzzProbe::base)
        .field("anyComponent", &FuzzProbe::anyComponent)
        .field("anchor", &FuzzProbe::anchor)
        .field("item", &FuzzProbe::item)
        .field("mesh", &FuzzProbe::mesh)
        .field("onClick", &FuzzProbe::onClick)
        .field("deactivateOnEnable", &FuzzProbe::deactivateOnEnable)
        .field("destroyOnStart", &FuzzProbe::destroyOnStart)
        .field("spawnOnStart", &FuzzProbe::spawnOnStart)
        .field("pressOnStart", &FuzzProbe::pressOnStart)
        .field("raiseOnStart", &FuzzProbe::raiseOnStart)
        .field("callLaterDelay", &FuzzProbe::callLaterDelay)
        .field("heard", &FuzzProbe::heard)
        .field("pings", &FuzzProbe::pings)
        .field("updates", &FuzzProbe::updates)
        .property<long long>(
            "doubled", [](const FuzzProbe& p) { return static_cast<long long>(p.count) * 2; },
            [](FuzzProbe& p, long long v) { p.count = static_cast<int>(v / 2); })
        .method("Ping", &FuzzProbe::Ping)
        .method("Raise", &FuzzProbe::Raise)
        .method("SetCount", &FuzzProbe::SetCount)
        .method("SetLabel", &FuzzProbe::SetLabel)
        .method("SetTarget", &FuzzProbe::SetTarget)
        .method("SetPoint", &FuzzProbe::SetPoint)
        .method("SetSize", &FuzzProbe::SetSize)
        .method("SetItem", &FuzzProbe::SetItem)
        .method("Spawn", &FuzzProbe::Spawn)
        .method("Press", &FuzzProbe::Press)
        .method("Deactivate", &FuzzProbe::Deactivate)
        .method("DestroySelf", &FuzzProbe::DestroySelf)
        .method("DestroyTarget", &FuzzProbe::DestroyTarget)
        .method("Toggle", &FuzzProbe::Toggle)
        .method("Reparent", &FuzzProbe::Reparent);
    r.add<FuzzDerived>("FuzzDerived")
        .base<FuzzBase>()
        .field("extra", &FuzzDerived::extra)
        .field("twin", &FuzzDerived::twin);
    r.add<FuzzAbstract>("FuzzAbstract");
    r.add<FuzzLate>("FuzzLate").order(10).field("seen", &FuzzLate::seen).field("watch", &FuzzLate::watch);
}

}  // namespace fuzz
