#pragma once
// The small motions that make a game feel finished, shared by every game:
// the camera's shake at a crash, a pop-in for the stars of a win panel, a
// happy hop of a truck and a trigger that fires at the child's first hold of
// the screen. Each is a behaviour scene data can add; the shake and the hop
// also have helpers for game code that finds or adds them.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// A short shake of a camera, in the camera's own screen plane, dying away.
// Scene: on the camera's entity (CameraShake::shakeMain adds one when the
// main camera has none). The shake goes on the camera in onAfterUpdate and
// comes off again before any other behaviour's next onPhysicsStep or
// onUpdate (it runs first), so camera controllers that move the camera
// there never see it and the camera comes back exactly to where they leave
// it. A controller that sets the camera in onAfterUpdate wins that frame.
class CameraShake : public ty::Behaviour {
public:
    // Scene settings.
    float strength = 0.3f;   // world units of the first wobble
    float duration = 0.35f;  // seconds until it is still again
    float frequency = 22;    // wobbles a second

    // Run-time state, for scripts: seconds into the shake (the shake is over
    // when it reaches duration) and the offset on the camera now.
    float elapsed = 1e9f;
    ty::Vector3 offset;

    // Starts a shake with the scene's settings (again from the start while shaking).
    void Shake();
    bool shaking() const { return elapsed < duration; }

    // Shakes the main camera; a camera without a CameraShake gets one with the defaults.
    static void shakeMain();

    void onPhysicsStep() override { settle(); }
    void onUpdate() override { settle(); }
    void onAfterUpdate() override;
    void onDisable() override { settle(); }

private:
    // Takes the offset put on in the last frame off the camera again.
    void settle();
    bool applied_ = false;
    ty::Vector3 rest_;     // the camera's local position under the offset
    ty::Vector3 shaken_;   // the local position the offset gave it
};

// Pops an element in when it shows: from nothing to its own scale with a
// little overshoot, after a delay (a row of stars, each a little later).
// Scene: on the entity to pop (a UI element or a world object); it must
// start with its resting scale.
class PopIn : public ty::Behaviour {
public:
    // Scene settings.
    float delay = 0;          // seconds after the entity shows
    float duration = 0.45f;   // seconds of the pop
    float overshoot = 1.7f;   // 0: none; 1.7 goes about 10 % past the scale

    // Run-time state: seconds since it showed.
    float elapsed = 0;

    bool done() const { return elapsed >= delay + duration; }
    // The scale factor at t seconds since showing: 0 before the delay, 1 once done.
    float factorAt(float t) const;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

private:
    void apply();
    ty::Vector3 rest_{1, 1, 1};
};

// A happy hop: the entity's look jumps, stretching in the air and squashing
// at take-off and landing, then settles. Its children move and scale as if
// the entity did, while the entity itself (with its body and colliders)
// stays still, so a hop never touches anything new.
// Scene: on an entity whose children are its look (a truck's bed, cab,
// wheels); SquashHop::hop adds one to an entity that has none.
class SquashHop : public ty::Behaviour {
public:
    // Scene settings.
    float height = 1.2f;     // units of the hop, along the entity's up
    float duration = 0.45f;  // seconds of one hop
    int hops = 2;
    float squash = 0.18f;    // share of the height lost at a landing (and won in the air)

    // Run-time state: seconds since the hop began; playing while it lasts.
    float elapsed = 0;
    bool playing = false;

    // Plays the hops from the start (a hop while hopping starts again from the rest pose).
    void Hop();
    // The entity's SquashHop (one with the defaults when it has none), hopping.
    static void hop(ty::Entity& e);

    void onUpdate() override;
    void onDisable() override { stop(); }

private:
    struct Rest {
        ty::Handle<ty::Transform> transform;
        ty::Vector3 position, scale;
        ty::Quaternion rotation;
    };
    float totalTime() const;
    void pose(float lift, float stretch);
    void stop();
    std::vector<Rest> rest_;
};

// Runs its callback list once, in the first frame the screen is held (the
// mouse or any finger), wherever it is held. The runner's start panel goes
// with it, so the child can just hold the screen and drive.
class OnFirstHold : public ty::Behaviour {
public:
    ty::CallbackList onHold;
    bool fired = false;  // run-time: it has run

    void onUpdate() override;
};

void registerFeelTypes(ty::Registry& r);

}  // namespace truckyard
