#pragma once
// The loose parts of a truck-assembly level and the pieces that turn. The
// child drags a part (PartBottom) onto the slot of its own size; dropped
// close enough it snaps in, stays and raises OnPartSum, which the level
// manager counts; any other drop sends it back. WheelRotate turns a piece
// (a wheel's hub) while the screen is held. Levels are 2D: positions are
// world units in the camera's plane, and every position written has depth 0.
#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/physics/rigidbody.h"  // collider.h needs it complete
#include "platform/physics/collider.h"

namespace truckyard {

// The pointer's position in world units (x, y): the main camera's
// conversion of the pointer (the mouse, or the first finger) at screen
// depth 0. Zero without a main camera.
ty::Vector2 pointerWorld2D();

// A loose part. The scene must give it `partTop` (its slot) and a
// BoxCollider2D on the same entity, which the pointer presses. Its loose
// place is where the scene puts it; on a narrow screen (the main camera's
// AssemblyCamera says so) it is `narrowPlace` when the scene gives one. A
// loose part that nobody holds moves to the other place when the screen
// changes shape.
class PartBottom : public ty::Behaviour {
public:
    // The part fits when it lies within this many units of its slot on both
    // axes (a square, edges included).
    static constexpr float kFitReach = 1.5f;

    // ---- set by the scene ----
    ty::EntityRef partTop;       // the slot this part belongs to
    float scalePart = 1;         // loose size; taken from the local x scale on the first frame
    float scaleLevel = 1.3f;     // size while dragged and once placed: a little bigger, lifted
    ty::Vector2 narrowPlace;     // world x and y: the loose place on a narrow screen (when given)

    // ---- run-time state (scripts may read it) ----
    ty::Handle<ty::BoxCollider2D> colliderPart;  // found on the first frame
    ty::Vector2 mousePos;                        // last pointer position, world units
    ty::Vector2 startPosition;                   // the loose place now, world x and y
    ty::Vector2 widePlace;                       // the scene's loose place, world x and y
    bool hasNarrowPlace = false;                 // the scene gave narrowPlace
    bool held = false;                           // pressed and not yet let go
    float deltaX = 0;                            // grab offset: pointer minus part at the press
    float deltaY = 0;
    bool mouseButtonReleased = false;            // true once the part sits in its slot

    // Raised once per part, when it snaps into its slot.
    static ty::StaticEvent OnPartSum;

    void onStart() override;
    void onUpdate() override;
    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;

private:
    // The fit test of a drop: snaps in, or goes back to its loose place.
    void drop();
    void moveTo(ty::Vector2 p);
    // The loose place for the screen's shape now.
    ty::Vector2 loosePlace() const;
};

enum class RotAxis : int { XAxis = 0, YAxis = 1, ZAxis = 2 };

// Turns `target` about one of its local axes while the screen is held
// (anywhere), between two angles. The scene gives `target`.
class WheelRotate : public ty::Behaviour {
public:
    // ---- set by the scene ----
    float speed = 0;        // degrees per second; the sign gives the direction
    float minValue = 0;     // angle limits, degrees (swapped when given the wrong way round)
    float maxValue = 0;
    ty::EntityRef target;   // the piece turned
    RotAxis myRotAxis = RotAxis::XAxis;

    // ---- run-time state ----
    ty::Vector3 myRotation;  // the target's local Euler angles, taken on the first frame

    void onStart() override;
    void onUpdate() override;
};

void registerAssemblyPartTypes(ty::Registry& r);

}  // namespace truckyard
