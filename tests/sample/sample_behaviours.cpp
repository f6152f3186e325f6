/*
 * Gives the sample behaviours their longer bodies and makes them reachable by name.
 * registerSampleTypes() binds members to text names, through which counters can be read and
 * methods called. Lifecycle callbacks append to one journal shared by the whole process, while the
 * other probes keep their results in their own fields.
 */
#include "tests/sample/sample_behaviours.h"

#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace sample {

std::vector<std::string>& Journal::lines() {
    // Built on the first call and shared by every caller, so entries outlast the behaviours that
    // wrote them until Recorder::Clear() empties the list.
    static std::vector<std::string> l;
    return l;
}
void Journal::note(const std::string& label, const char* what) { lines().push_back(label + ":" + what); }

void PlanePart::onPointerDrag() {
    ty::Camera* cam = ty::Camera::main();
    if (!cam) return;
    ty::Ray ray = cam->screenPointToRay(ty::input::pointerPosition());
    const float depth = transform().position().z;
    if (std::fabs(ray.direction.z) < 1e-6f) return;  // the view lies in the plane
    // Distance along the ray to the part's plane: from z -10 with direction z 0.5 to depth 0, it
    // is 10 / 0.5 = 20.
    ty::Vector3 at = ray.at((depth - ray.origin.z) / ray.direction.z);
    transform().setPosition({at.x, at.y, depth});
}

void DelayedProbe::onStart() { Arm(); }
void DelayedProbe::Fire() {
    ++fired;
    firedAt = ty::time::sinceStart();
}

// With the defaults, steps reaches 3 after three waits of 0.5 seconds; a count of zero or less
// finishes without waiting.
ty::Routine RoutineProbe::Count() {
    for (int i = 0; i < count; ++i) {
        co_await ty::wait(interval);
        ++steps;
    }
    finished = true;
}

ty::StaticEvent EventRaiser::OnPing;

void SelfDestroyer::onStart() { ty::destroy(&entity(), delay); }

// Static, so a reload that creates a new probe continues the numbering: 1, then 2.
int ReloadProbe::loads = 0;
void ReloadProbe::Reload() { ty::world().reloadScene(); }

void Spawner::Spawn() {
    // A null result leaves the count unchanged, so spawned counts successes, not requests.
    if (ty::instantiate(item, &entity())) ++spawned;
}

void registerSampleTypes(ty::Registry& r) {
    r.add<Recorder>("Recorder")
        .property<std::vector<std::string>>("lines", [](const Recorder&) { return Journal::lines(); }, nullptr)
        .method("Clear", &Recorder::Clear);
    r.add<LifecycleProbe>("LifecycleProbe")
        .field("label", &LifecycleProbe::label)
        .field("updates", &LifecycleProbe::updates)
        .field("physicsSteps", &LifecycleProbe::physicsSteps);
    // Arm() passes the text "Fire" to callLater, so keep the two spellings the same.
    r.add<DelayedProbe>("DelayedProbe")
        .field("delay", &DelayedProbe::delay)
        .field("fired", &DelayedProbe::fired)
        .field("firedAt", &DelayedProbe::firedAt)
        .method("Fire", &DelayedProbe::Fire)
        .method("Arm", &DelayedProbe::Arm);
    r.add<RoutineProbe>("RoutineProbe")
        .field("interval", &RoutineProbe::interval)
        .field("count", &RoutineProbe::count)
        .field("steps", &RoutineProbe::steps)
        .field("finished", &RoutineProbe::finished);
    r.add<EventRaiser>("EventRaiser").method("Raise", &EventRaiser::Raise);
    r.add<EventListener>("EventListener").field("heard", &EventListener::heard);
    r.add<SelfDestroyer>("SelfDestroyer").field("delay", &SelfDestroyer::delay);
    r.add<ReloadProbe>("ReloadProbe").field("loadNumber", &ReloadProbe::loadNumber).method("Reload", &ReloadProbe::Reload);
    r.add<PointerProbe>("PointerProbe")
        .field("downs", &PointerProbe::downs)
        .field("drags", &PointerProbe::drags)
        .field("ups", &PointerProbe::ups)
        .field("clicks", &PointerProbe::clicks)
        .field("triggers", &PointerProbe::triggers);
    r.add<PlanePart>("PlanePart").field("drops", &PlanePart::drops);
    r.add<Spawner>("Spawner").field("item", &Spawner::item).field("spawned", &Spawner::spawned).method("Spawn", &Spawner::Spawn);
}

}  // namespace sample
