// The physics service in the frame: the simulation step with its contact
// callbacks, pointer events on colliders, and the registration of the
// components for data files.
#include "platform/core/camera.h"
#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_internal.h"

namespace ty::physics {

namespace detail {

namespace {

// Every behaviour on the entity hears the pointer, as with contacts.
void tell(Collider* c, void (Behaviour::*what)()) {
    // The listeners are gathered as handles before the first call, because a callback may add or
    // remove components, or destroy the entity, while the list is being walked. Each handle is
    // looked up and checked again just before its own call.
    if (!c || !c->entity().activeInHierarchy() || c->entity().destroyMarked()) return;
    std::vector<Handle<Behaviour>> targets;
    for (auto& comp : c->entity().components())
        if (auto* b = dynamic_cast<Behaviour*>(comp.get()); b && !b->destroyMarked()) targets.emplace_back(b);
    for (auto& h : targets)
        if (Behaviour* b = h.get(); b && !b->destroyMarked() && b->entity().activeInHierarchy()) (b->*what)();
}

// A collider still there to be told: enabled and on an active entity.
Collider* present(const Handle<Collider>& h) {
    Collider* c = h.get();
    return c && c->isActiveAndEnabled() && !c->destroyMarked() ? c : nullptr;
}

// Interface elements and joysticks cover the colliders behind them, so a point on either gives
// null, as does having no main camera. Triggers count as hits here, so a trigger collider can be
// pressed.
Collider* underPointer(Vector2 p) {
    if (input::pointerOverUi(p) || Joystick::anyContains(p)) return nullptr;
    Camera* cam = Camera::main();
    if (!cam) return nullptr;
    Ray ray = cam->screenPointToRay(p);
    RaycastHit hit;
    if (!physicsWorld().raycast(ray.origin, ray.direction, kInfinity, kDefaultRaycastLayers, true, &hit, nullptr, nullptr, false))
        return nullptr;
    return hit.collider();
}

}  // namespace

void PhysicsWorld::pointerEvents() {
    // Marks the last sync as out of date, so that the next syncForQuery() looks at the transforms
    // again.
    newPhase();
    // An overlay holds the pointer: a press in progress ends without a click.
    if (input::inputHeldByOverlay()) {
        if (!pressActive_) return;
        // The press is cleared before anyone is told, here and at a normal release, so a callback
        // already finds no press in progress.
        pressActive_ = false;
        Handle<Collider> downOn = pressed_;
        pressed_.reset();
        if (Collider* c = present(downOn)) tell(c, &Behaviour::onPointerUp);
        return;
    }
    // The left mouse button, or else the first finger that lands: a thumb
    // already resting on the screen leaves the colliders to the others.
    bool mouseDown = input::getMouseButtonDown(0);
    bool touchBegan = false;
    Touch first;
    for (int i = 0; i < input::touchCount() && !touchBegan; ++i) {
        Touch t = input::getTouch(i);
        if (t.phase != TouchPhase::Began) continue;
        first = t;
        touchBegan = true;
    }
    if (!pressActive_ && (mouseDown || touchBegan)) {
        // When a mouse button and a finger go down in the same frame the mouse wins, and
        // pressFinger_ is then not consulted.
        pressByTouch_ = !mouseDown;
        pressFinger_ = first.fingerId;
        Vector2 p = pressByTouch_ ? first.position : input::pointerPosition();
        // Set before the callback runs, so that pressPoint() asked from onPointerDown already
        // follows the finger that made the press.
        pressActive_ = true;
        pressed_ = Handle<Collider>(underPointer(p));
        if (Collider* c = present(pressed_)) {
            tell(c, &Behaviour::onPointerDown);
        } else {
            // Nothing pressed: the press holds nothing, so another finger
            // may press a collider while this one stays down.
            pressed_.reset();
            pressActive_ = false;
            return;
        }
        // A press and a release within one frame: the release follows below.
        if (!(pressByTouch_ ? false : input::getMouseButtonUp(0)) &&
            !(pressByTouch_ && (first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled)))
            return;
    } else if (!pressActive_) {
        return;
    }
    // Held or released?
    bool released;
    Vector2 at;
    if (pressByTouch_) {
        // A finger that is no longer reported counts as lifted, so a press can't hang on a touch
        // that has vanished.
        released = true;
        if (Touch t; input::findTouch(pressFinger_, t)) {
            released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            at = t.position;
        }
    } else {
        // Reads whether the button is held, not whether it went up in this frame, so a release
        // that was missed still ends the press.
        released = !input::getMouseButton(0);
        at = input::pointerPosition();
    }
    if (!released) {
        if (Collider* c = present(pressed_)) tell(c, &Behaviour::onPointerDrag);
        return;
    }
    pressActive_ = false;
    Handle<Collider> downOn = pressed_;
    pressed_.reset();
    Collider* c = present(downOn);
    if (!c) return;
    // Looked up before onPointerUp is called, so a callback that moves or hides something doesn't
    // change what the release was over.
    Handle<Collider> upOn(underPointer(at));
    tell(c, &Behaviour::onPointerUp);
    // A click needs the press and the release on the same collider. It is checked once more
    // because onPointerUp may have disabled or destroyed it; two handles that both give null would
    // compare equal, and present() stops that case.
    if (upOn.get() == downOn.get() && present(downOn)) tell(present(downOn), &Behaviour::onPointerClick);
}

// Follows the pressing finger while a touch press is active. With a mouse press, no press, or a
// finger that can't be found, it gives the general pointer position.
Vector2 PhysicsWorld::pressPoint() const {
    if (pressActive_ && pressByTouch_)
        if (Touch t; input::findTouch(pressFinger_, t)) return t.position;
    return input::pointerPosition();
}

namespace {

// Raises the phase around each stage in which transforms may have changed. The first query after
// that brings Bullet up to date, and further queries in the same phase reuse the result.
class PhysicsSubsystem : public Subsystem {
public:
    void pollInput() override { physicsWorld().newPhase(); }
    void physicsStep(float dt) override {
        // The contacts are delivered after the whole step, when the poses are already written
        // back. step() leaves its phase marked as synced, so the new phase after the callbacks is
        // needed for queries to notice what the callbacks moved.
        physicsWorld().step(dt);
        physicsWorld().deliverContacts();
        physicsWorld().newPhase();
    }
    void pointerEvents() override {
        physicsWorld().pointerEvents();
        physicsWorld().newPhase();
    }
    void endOfFrame() override { physicsWorld().newPhase(); }
    // Drops the waiting events and the current press, so nothing from the old scene is reported
    // later.
    void sceneUnloading() override { physicsWorld().sceneUnloading(); }
};

}  // namespace
}  // namespace detail

Subsystem& subsystem() {
    static detail::PhysicsSubsystem s;
    return s;
}

Vector2 pressPoint() { return detail::physicsWorld().pressPoint(); }

void registerTypes(Registry& r) {
    r.addStruct<JointSpring>("JointSpring")
        .field("spring", &JointSpring::spring)
        .field("damper", &JointSpring::damper)
        .field("targetPosition", &JointSpring::targetPosition);
    r.addStruct<WheelFrictionCurve>("WheelFrictionCurve")
        .field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .field("extremumValue", &WheelFrictionCurve::extremumValue)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .field("stiffness", &WheelFrictionCurve::stiffness);
    // The registered name can differ from the member's: hitCollider goes by "collider" here, and
    // that string is what a lookup by name has to use.
    r.addStruct<RaycastHit>("RaycastHit")
        .field("point", &RaycastHit::point)
        .field("normal", &RaycastHit::normal)
        .field("distance", &RaycastHit::distance)
        .field("collider", &RaycastHit::hitCollider);
    r.addStruct<WheelHit>("WheelHit")
        .field("point", &WheelHit::point)
        .field("normal", &WheelHit::normal)
        .field("force", &WheelHit::force)
        .field("forwardSlip", &WheelHit::forwardSlip)
        .field("sidewaysSlip", &WheelHit::sidewaysSlip);
    // The numbers are written out by hand, so they have to be kept in step with the enum.
    r.addEnum<ForceMode>("ForceMode", {{"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}});

    // Mass, isKinematic, gravity and the like can be plain fields because sync() compares them
    // with what was built into Bullet. The velocities and the centre of mass go through their
    // getters and setters instead.
    r.add<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("detectCollisions", &Rigidbody::detectCollisions)
        .field("constraints", &Rigidbody::constraints)
        .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
        .property<Vector3>("centerOfMass", [](const Rigidbody& b) { return b.centerOfMass(); },
                           [](Rigidbody& b, Vector3 v) { b.setCenterOfMass(v); })
        .property<Vector3>("velocity", [](const Rigidbody& b) { return b.velocity(); },
                           [](Rigidbody& b, Vector3 v) { b.setVelocity(v); })
        .property<Vector3>("angularVelocity", [](const Rigidbody& b) { return b.angularVelocity(); },
                           [](Rigidbody& b, Vector3 v) { b.setAngularVelocity(v); })
        .method("WakeUp", &Rigidbody::wakeUp)
        .method("Sleep", &Rigidbody::sleep)
        .method("ResetCenterOfMass", &Rigidbody::resetCenterOfMass);

    // isTrigger and center are registered once here; the shapes below take them over through
    // base<Collider>().
    r.add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    r.add<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    r.add<SphereCollider>("SphereCollider").base<Collider>().field("radius", &SphereCollider::radius);
    r.add<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    // The offset is a flat view of the centre, and writing it leaves the depth alone: centre (1,
    // 2, 5) with offset (3, 4) becomes (3, 4, 5).
    r.add<BoxCollider2D>("BoxCollider2D")
        .base<Collider>()
        .field("size", &BoxCollider2D::size)
        .property<Vector2>("offset", [](const BoxCollider2D& c) { return Vector2{c.center.x, c.center.y}; },
                           [](BoxCollider2D& c, Vector2 v) { c.center = {v.x, v.y, c.center.z}; });
    // rpm and isGrounded have no setter, so they can be read by name but not written.
    r.add<WheelCollider>("WheelCollider")
        .base<Collider>()
        .field("radius", &WheelCollider::radius)
        .field("mass", &WheelCollider::mass)
        .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
        .field("rollingResistance", &WheelCollider::rollingResistance)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle)
        .property<float>("rpm", [](const WheelCollider& w) { return w.rpm(); }, nullptr)
        .property<bool>("isGrounded", [](const WheelCollider& w) { return w.isGrounded(); }, nullptr);
    registerCharacterTypes(r);
}

}  // namespace ty::physics
