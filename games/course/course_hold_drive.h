#pragma once
// The course truck's own controller: holding the screen drives it forward
// (and feeds the virtual "Vertical" axis, so CarController's top speed
// builds while held), it stays on the centre line, it is put back on the
// course after a fall or a turn back, and what it touches ends the run:
// the finish box wins, a fail zone loses, a coin is collected.
#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace truckyard {

// Scene wiring: a Rigidbody on the truck's entity, whose first child is
// named "FlipDetector"; the truck is tagged "Player". Optional: the coin
// effect template.
class TouchHoldAccelerate : public ty::Behaviour {
public:
    // ---- set by the scene ----
    bool isGrounded = false;          // true pushes forward; false turns the truck about its right axis
    float deadHeight = 0;             // below this height the truck is put back on the course
    float speed = 20;                 // forward push: speed x step x 100 units per second squared
    float rotationSpeed = 2;          // turning push when isGrounded is off
    float maxDist = 100;              // length of each respawn ray
    ty::TemplateRef _destroyCoinEffect;

    // ---- run-time state ----
    bool move = false;                // the drive input is held (set every frame)
    ty::Handle<ty::Rigidbody> rb;
    ty::EntityRef flipDecetor;        // (sic) the "FlipDetector" child
    ty::Vector3 startPos;             // where the truck stood on its first frame
    ty::Vector3 endPos;               // where it last fell below deadHeight
    ty::RaycastHit hit;               // the last respawn ray's hit

    // The finish box was hit (the level is won), a fail zone was entered,
    // a coin was taken.
    static ty::StaticEvent OnGameOver;
    static ty::StaticEvent OnGameRestart;
    static ty::StaticEvent OnCoin;

    void onStart() override;
    void onUpdate() override;
    void onPhysicsStep() override;
    void onDisable() override;
    void onCollisionEnter(const ty::Collision& c) override;
    void onTriggerEnter(ty::Collider& other) override;

    // The respawn search: rays step left from the last fall, at the start's
    // z; the first that hits a surface which is not a trap puts the truck
    // above it. The argument is not used (a trap passes itself).
    void ReGeneration(ty::EntityRef ignored);
    void CarControl();
};

// Scene wiring: a TouchHoldAccelerate on its own entity. Repeats the centre
// line and the turn-back test every frame.
class CarSelfRighting : public ty::Behaviour {
public:
    ty::Handle<TouchHoldAccelerate> tha;

    void onStart() override;
    void onUpdate() override;
};

// The centre line, the turn-back test and the yaw log line, on `truck`;
// a truck turned back is handed to `respawn`'s search.
void holdOnCourse(ty::Transform& truck, TouchHoldAccelerate* respawn);

void registerCourseHoldTypes(ty::Registry& r);

}  // namespace truckyard
