#pragma once
// Small behaviours for the sample scene that shows the engine's lifecycle,
// delayed calls, routines, events, destruction and reload to the test driver.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace sample {

void registerSampleTypes(ty::Registry& r);

// Every probe writes "label:callback" here; the list lives for the whole run.
struct Journal {
    static std::vector<std::string>& lines();
    static void note(const std::string& label, const char* what);
};

// Shows the journal to the driver as `Recorder.lines`.
class Recorder : public ty::Behaviour {
public:
    void Clear() { Journal::lines().clear(); }
};

class LifecycleProbe : public ty::Behaviour {
public:
    std::string label = "probe";
    int updates = 0;
    int physicsSteps = 0;
    void onCreate() override { Journal::note(label, "create"); }
    void onEnable() override { Journal::note(label, "enable"); }
    void onStart() override { Journal::note(label, "start"); }
    void onUpdate() override {
        if (updates++ == 0) Journal::note(label, "update");
    }
    void onPhysicsStep() override { ++physicsSteps; }
    void onDisable() override { Journal::note(label, "disable"); }
    void onDestroy() override { Journal::note(label, "destroy"); }
};

// Calls `Fire` `delay` seconds after its first frame.
class DelayedProbe : public ty::Behaviour {
public:
    float delay = 0.1f;
    int fired = 0;
    double firedAt = -1;
    void onStart() override;
    void Fire();
    void Arm() { callLater("Fire", delay); }
};

// A routine that counts a step every `interval` seconds, `count` times.
class RoutineProbe : public ty::Behaviour {
public:
    float interval = 0.5f;
    int count = 3;
    int steps = 0;
    bool finished = false;
    void onStart() override { startRoutine(Count()); }
    ty::Routine Count();
};

// A class-level event and a raiser for it.
class EventRaiser : public ty::Behaviour {
public:
    static ty::StaticEvent OnPing;
    void Raise() { OnPing.raise(); }
};

// Listens while enabled, as level managers do.
class EventListener : public ty::Behaviour {
public:
    int heard = 0;
    void onEnable() override { EventRaiser::OnPing.add(this, &EventListener::Hear); }
    void onDisable() override { EventRaiser::OnPing.remove(this, &EventListener::Hear); }
    void Hear() { ++heard; }
};

// Destroys its own entity `delay` seconds after its first frame.
class SelfDestroyer : public ty::Behaviour {
public:
    float delay = 0.2f;
    void onStart() override;
};

// Reloads the scene by its build index; counts scene starts across reloads.
class ReloadProbe : public ty::Behaviour {
public:
    static int loads;
    int loadNumber = 0;
    void onCreate() override { loadNumber = ++loads; }
    void Reload();
};

// Instantiates its template under itself on request.
class Spawner : public ty::Behaviour {
public:
    ty::TemplateRef item;
    int spawned = 0;
    void Spawn();
};

// Counts the pointer events its collider gets, and trigger contacts.
class PointerProbe : public ty::Behaviour {
public:
    int downs = 0, drags = 0, ups = 0, clicks = 0, triggers = 0;
    void onPointerDown() override { ++downs; }
    void onPointerDrag() override { ++drags; }
    void onPointerUp() override { ++ups; }
    void onPointerClick() override { ++clicks; }
    void onTriggerEnter(ty::Collider&) override { ++triggers; }
};

// A part of a 2D level: while the pointer drags it, it follows the pointer
// in its own plane (its depth stays), as a part a child drops into place.
class PlanePart : public ty::Behaviour {
public:
    int drops = 0;  // pointer releases after a drag
    void onPointerDrag() override;
    void onPointerUp() override { ++drops; }
};

}  // namespace sample
