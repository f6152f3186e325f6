/*
 * Moves loose parts with the pointer, snaps them into their slots and turns pieces while the
 * screen is held. A press stores the grab offset, each drag places the part from it, and the
 * release hands over to drop, which either fixes the part and raises OnPartSum or returns it to
 * startPosition. mouseButtonReleased marks a placed part and closes off further moves; held keeps
 * onUpdate from shifting a part in the hand. WheelRotate works apart from this, from its own
 * stored angles.
 */
#include "games/assembly/assembly_part.h"

#include <algorithm>
#include <cmath>

#include "games/assembly/assembly_picture.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent PartBottom::OnPartSum;

namespace {

// Slack for the rounding of a screen-to-world conversion, so that a drop
// meant to be exactly at the reach counts as at it.
constexpr float kFitSlack = 1e-4f;

}  // namespace

ty::Vector2 pointerWorld2D() {
    ty::Camera* cam = ty::Camera::main();
    if (!cam) return {};
    ty::Vector2 screen = ty::input::pointerPosition();  // the mouse, or the first finger
    ty::Vector3 w = cam->screenToWorldPoint({screen.x, screen.y, 0});
    return {w.x, w.y};
}

// ---- loose part -----------------------------------------------------------------

void PartBottom::onStart() {
    ty::Vector3 p = transform().position();
    // The scene's position is saved before any move, because it is the place to go back to when
    // the screen is no longer narrow.
    widePlace = {p.x, p.y};
    startPosition = loosePlace();
    if (startPosition.x != widePlace.x || startPosition.y != widePlace.y) moveTo(startPosition);
    mouseButtonReleased = false;
    held = false;
    colliderPart = entity().getComponent<ty::BoxCollider2D>();
    if (!colliderPart.get()) ty::log::error("PartBottom on '" + entity().path() + "': no BoxCollider2D to press");
    if (!partTop.get()) ty::log::error("PartBottom on '" + entity().path() + "': partTop (its slot) is missing");
    // Replaces a scalePart set by the scene; a drop that misses goes back to this size.
    scalePart = transform().localScale().x;
}

ty::Vector2 PartBottom::loosePlace() const {
    return hasNarrowPlace && AssemblyCamera::narrowScreen() ? narrowPlace : widePlace;
}

void PartBottom::onUpdate() {
    if (mouseButtonReleased || held) return;
    ty::Vector2 place = loosePlace();
    if (place.x == startPosition.x && place.y == startPosition.y) return;
    // The screen turned: the part lies where this shape of screen has room for it.
    startPosition = place;
    moveTo(place);
}

void PartBottom::onPointerDown() {
    if (mouseButtonReleased) return;
    held = true;
    ty::Vector2 m = pointerWorld2D();
    ty::Vector3 p = transform().position();
    // Pressed at x 2.0 with the part at 1.5, the offset is 0.5; dragging to 3.0 puts the part at
    // 2.5, so it does not jump to the pointer.
    deltaX = m.x - p.x;
    deltaY = m.y - p.y;
}

void PartBottom::onPointerDrag() {
    if (mouseButtonReleased) return;
    mousePos = pointerWorld2D();
    moveTo({mousePos.x - deltaX, mousePos.y - deltaY});
    transform().setLocalScale({scaleLevel, scaleLevel, 1});
}

void PartBottom::onPointerUp() {
    // Cleared here for a placed part too, since drop returns early for one and does not touch
    // held.
    held = false;
    drop();
}

void PartBottom::drop() {
    if (mouseButtonReleased) return;
    ty::Entity* slot = partTop.get();
    ty::Vector3 p = transform().position();
    if (slot) {
        ty::Vector3 s = slot->transform().position();
        float reach = kFitReach + kFitSlack;
        // Each axis is tested alone: offsets of 1.5 and 1.5 fit, although the distance is about
        // 2.12; 1.6 on one axis does not.
        if (std::fabs(p.x - s.x) <= reach && std::fabs(p.y - s.y) <= reach) {
            moveTo({s.x, s.y});
            // Placed at the placed size, also when pressed and let go unmoved.
            transform().setLocalScale({scaleLevel, scaleLevel, 1});
            // Set before the event, so that listeners find the part already marked and in its
            // slot, and later pointer calls do not move it.
            mouseButtonReleased = true;
            OnPartSum.raise();
            if (ty::BoxCollider2D* c = colliderPart.get()) c->setEnabled(false);
            SoundManager::play(FxTypes::PLACEPART);
            return;
        }
    }
    moveTo(startPosition);
    transform().setLocalScale({scalePart, scalePart, 1});
}

void PartBottom::moveTo(ty::Vector2 p) { transform().setPosition({p.x, p.y, 0}); }

// ---- turning piece --------------------------------------------------------------

void WheelRotate::onStart() {
    if (ty::Entity* t = target.get()) myRotation = t->transform().localEulerAngles();
    else ty::log::error("WheelRotate on '" + entity().path() + "': target is missing");
}

void WheelRotate::onUpdate() {
    // std::clamp needs its lower limit first; 30 and -30 become -30 and 30. This runs each frame,
    // so limits changed during play are covered too.
    if (minValue > maxValue) std::swap(minValue, maxValue);
    if (!ty::input::primaryHeld()) return;
    float step = speed * ty::time::deltaTime();
    switch (myRotAxis) {
        // The angle stops at a limit instead of wrapping, and the other two axes keep their
        // values. At 90 degrees per second a 0.02 s frame adds 1.8.
        case RotAxis::XAxis: myRotation.x = std::clamp(myRotation.x + step, minValue, maxValue); break;
        case RotAxis::YAxis: myRotation.y = std::clamp(myRotation.y + step, minValue, maxValue); break;
        case RotAxis::ZAxis: myRotation.z = std::clamp(myRotation.z + step, minValue, maxValue); break;
        default: break;
    }
    // Written from myRotation without reading the target back, so turns made elsewhere are
    // overwritten while the screen is held.
    if (ty::Entity* t = target.get()) t->transform().setLocalEulerAngles(myRotation);
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyPartTypes(ty::Registry& r) {
    r.add<PartBottom>("PartBottom")
        .field("partTop", &PartBottom::partTop)
        .field("scalePart", &PartBottom::scalePart)
        .field("scaleLevel", &PartBottom::scaleLevel)
        .property<ty::Vector2>(
            "narrowPlace", [](const PartBottom& p) { return p.narrowPlace; },
            [](PartBottom& p, ty::Vector2 v) {
                p.narrowPlace = v;
                // Being written is what counts as given, so a narrowPlace of (0, 0) is a real
                // place too.
                p.hasNarrowPlace = true;
            })
        .field("colliderPart", &PartBottom::colliderPart)
        .field("mousePos", &PartBottom::mousePos)
        .field("startPosition", &PartBottom::startPosition)
        .field("widePlace", &PartBottom::widePlace)
        .field("hasNarrowPlace", &PartBottom::hasNarrowPlace)
        .field("held", &PartBottom::held)
        .field("deltaX", &PartBottom::deltaX)
        .field("deltaY", &PartBottom::deltaY)
        .field("mouseButtonReleased", &PartBottom::mouseButtonReleased);
    r.addEnum<RotAxis>("RotAxis", {{"XAxis", 0}, {"YAxis", 1}, {"ZAxis", 2}});
    r.add<WheelRotate>("WheelRotate")
        .field("speed", &WheelRotate::speed)
        .field("minValue", &WheelRotate::minValue)
        .field("maxValue", &WheelRotate::maxValue)
        .field("myRotation", &WheelRotate::myRotation)
        .field("target", &WheelRotate::target)
        .field("myRotAxis", &WheelRotate::myRotAxis);
}

}  // namespace truckyard
