#include "games/parking/parking_ground.h"

#include <algorithm>

#include "games/parking/parking_camera.h"
#include "games/parking/parking_car.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace truckyard {

// ---- ground ---------------------------------------------------------------------

void Ground::onCreate() { init(); }

void Ground::init() {
    if (!carObjectsConfigured) {
        carObjects.clear();
        for (CarObject* c : ty::world().findObjectsOfType<CarObject>()) carObjects.push_back(c);
    }
    if (carObjects.empty()) {
        ty::log::error("No car object...");
        ty::application::quit();
        return;
    }
    deltaTime = ty::time::fixedDeltaTime();
    init_cameraOrbit();
}

void Ground::init_cameraOrbit() {
    cameraOrbit = ty::world().findObjectOfType<CameraOrbit>();
    if (cameraOrbit) lastCameraOrbitEnable = isLock;
}

void Ground::onStart() {
    if (!gizmoEnable) gizmo = ty::world().createEntity("gizmo");
    else if (ty::Entity* marker = gizmo.get()) marker->setActive(false);  // until a road is drawn
    const std::string& layerName = ty::layers::name(entity().layer());
    for (auto& h : carObjects) {
        CarObject* car = h.get();
        if (!car) continue;
        car->setCanvasLayerMask(layerName);
        car->setCanvas(this);
        car->setDelteTime(deltaTime);
        car->setPlayerState(State::Start);
    }
}

void Ground::onUpdate() {
    updateCarState();
    updateMousePosition();
    setCameraOrbit_enable(!isLock);
}

ty::Vector3 Ground::getGizmoPosition() const {
    ty::Entity* g = gizmo.get();
    if (g && g->activeInHierarchy()) return g->transform().position();
    return ty::Vector3::zero();
}

void Ground::updateCarState() {
    if (syncMode) changeStateInSyncMode();
    else changeStateInAsyncMode();
}

void Ground::changeStateInSyncMode() {
    for (auto& h : carObjects) {
        CarObject* car = h.get();
        if (car && car->playerState() != State::Ready) return;
    }
    changeStateInAsyncMode();
}

void Ground::changeStateInAsyncMode() {
    for (auto& h : carObjects) {
        CarObject* car = h.get();
        if (!car || car->playerState() != State::Ready) continue;
        car->runMoveEvent();
        car->_playerState = State::Movement;
    }
}

void Ground::updateMousePosition() {
    ty::Camera* cam = ty::Camera::main();
    ty::Entity* marker = gizmo.get();
    if (!cam) return;
    // The marker belongs to the road being drawn: it shows only while a
    // truck is drawn (the ground is locked to it) and the press drawing it is
    // still down, under that press's finger (not under a resting thumb); a
    // pointer that merely passes over the yard leaves none.
    bool held = ty::input::primaryHeld();
    ty::Vector2 at = ty::input::pointerPosition();
    for (auto& h : carObjects)
        if (CarObject* car = h.get(); car && car->lockCanvas) {
            held = car->pressHeld();
            at = car->pressPoint();
            break;
        }
    if (!isLock || !held) {
        if (marker && gizmoEnable) marker->setActive(false);
        return;
    }
    ty::RaycastHit hit;
    if (ty::physics::raycast(cam->screenPointToRay(at), hit, ty::kInfinity, ty::physics::kDefaultRaycastLayers)) {
        if (!marker) return;
        if (gizmoEnable) marker->setActive(true);
        marker->transform().setPosition(hit.point);
    } else if (marker && gizmoEnable) {
        marker->setActive(false);
    }
}

void Ground::setCameraOrbit_enable(bool enable) {
    CameraOrbit* orbit = cameraOrbit.get();
    if (!orbit || enable == lastCameraOrbitEnable) return;
    orbit->Enable = enable;
    lastCameraOrbitEnable = enable;
}

// ---- input manager --------------------------------------------------------------

namespace {
bool movedThisFrame(const ty::Touch& t) { return t.deltaPosition.x != 0 || t.deltaPosition.y != 0; }
}  // namespace

void InputManager::onStart() {
    if (inputType != InputType::Automatic) return;
    followsDevice_ = true;
    followDevice();
}

void InputManager::followDevice() {
    InputType now = inputType;
    switch (ty::input::deviceType()) {
        case ty::DeviceType::Desktop: now = InputType::Mouse; break;
        case ty::DeviceType::Handheld: now = InputType::TouchPad; break;
    }
    if (now == inputType) return;
    inputType = now;
    _x = _y = _deltaDistance = 0;  // a drag of the other device does not carry over
    dragFinger_ = -1;
    fingers_.clear();
}

void InputManager::onUpdate() {
    if (followsDevice_) followDevice();
    if (inputType == InputType::Mouse) {
        if (ty::input::primaryHeld()) {
            _x = ty::input::getAxis("Mouse X");
            _y = ty::input::getAxis("Mouse Y");
        } else {
            _x = _y = 0;
        }
        _deltaDistance = ty::input::getAxis("Mouse ScrollWheel");
    } else if (inputType == InputType::TouchPad) {
        touchPad();
    }
}

void InputManager::touchPad() {
    const int n = ty::input::touchCount();
    if (n == 0) {
        _x = _y = _deltaDistance = 0;
        dragFinger_ = -1;
        fingers_.clear();
        return;
    }
    const ty::Vector2 screen = ty::input::screenSize();
    const float slop = std::min(screen.x, screen.y) * kRestingSlop;
    const float dt = ty::time::unscaledDeltaTime();
    // This frame's fingers, in the order they came down: each one's
    // movement counted this frame runs from `from` to where it is.
    struct Now {
        ty::Touch touch;
        ty::Vector2 from;
        bool moving = false;
    };
    std::vector<Now> now;
    std::vector<Finger> kept;
    for (int i = 0; i < n; ++i) {
        const ty::Touch t = ty::input::getTouch(i);
        auto was = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.fingerId == t.fingerId; });
        Finger f = was != fingers_.end() ? *was : Finger{t.fingerId, t.position - t.deltaPosition};
        ty::Vector2 from = t.position - t.deltaPosition;
        if (movedThisFrame(t)) {
            f.stillFor = 0;
            // Setting off counts from where it rested, so the slop is not
            // lost from the turn or the pinch.
            if (!f.moving && (t.position - f.rest).magnitude() > slop) {
                f.moving = true;
                from = f.rest;
            }
        } else if ((f.stillFor += dt) >= kRestingSeconds) {
            f.moving = false;
            f.rest = t.position;
        }
        kept.push_back(f);
        now.push_back({t, from, f.moving});
    }
    fingers_ = std::move(kept);

    // One finger turns the view as the mouse does: its movement in the mouse
    // axes' units and direction. It is the first finger down until another
    // moves while it rests (a resting thumb hands the turn to the finger
    // that drags). A finger that stops without lifting keeps its last delta;
    // one that takes the turn over (or is left down when the turning one
    // lifts) starts still.
    auto byId = [&](int id) {
        auto it = std::find_if(now.begin(), now.end(), [&](const Now& f) { return f.touch.fingerId == id; });
        return it == now.end() ? nullptr : &*it;
    };
    auto firstMoving = std::find_if(now.begin(), now.end(), [](const Now& f) { return f.moving; });
    const Now* drag = byId(dragFinger_);
    if (!drag || (!drag->moving && firstMoving != now.end())) {
        drag = firstMoving != now.end() ? &*firstMoving : &now.front();
        dragFinger_ = drag->touch.fingerId;
        _x = _y = 0;
    }
    if (drag->moving && movedThisFrame(drag->touch)) {
        const ty::Vector2 turn = ty::input::pointerAxes(drag->touch.position - drag->from);
        _x = turn.x;
        _y = turn.y;
    }
    // The first two moving fingers pinch: closing them gives a positive
    // amount, spreading them a negative one, in turns of the scroll wheel. A
    // resting finger pinches nothing, and with fewer than two moving there is
    // no pinch, so a pinch whose second finger lifts mid-way stops zooming.
    _deltaDistance = 0;
    if (firstMoving != now.end()) {
        auto second = std::find_if(firstMoving + 1, now.end(), [](const Now& f) { return f.moving; });
        if (second != now.end()) {
            const float before = (firstMoving->from - second->from).magnitude();
            const float after = (firstMoving->touch.position - second->touch.position).magnitude();
            _deltaDistance = ty::input::pinchAsScroll(before - after);
        }
    }
}

// ---- registration ---------------------------------------------------------------

void registerParkingGroundTypes(ty::Registry& r) {
    r.add<Ground>("Ground")
        .property<std::vector<ty::Handle<CarObject>>>(
            "carObjects", [](const Ground& g) { return g.carObjects; },
            [](Ground& g, std::vector<ty::Handle<CarObject>> v) {
                g.carObjects = std::move(v);
                g.carObjectsConfigured = true;
            })
        .field("syncMode", &Ground::syncMode)
        .field("gizmoEnable", &Ground::gizmoEnable)
        .field("gizmo", &Ground::gizmo)
        .field("isLock", &Ground::isLock)
        .field("deltaTime", &Ground::deltaTime)
        .field("cameraOrbit", &Ground::cameraOrbit)
        .field("lastCameraOrbitEnable", &Ground::lastCameraOrbitEnable)
        .method("updateCarState", &Ground::updateCarState)
        .method("changeStateInSyncMode", &Ground::changeStateInSyncMode)
        .method("changeStateInAsyncMode", &Ground::changeStateInAsyncMode)
        .method("updateMousePosition", &Ground::updateMousePosition)
        .method("setCameraOrbit_enable", &Ground::setCameraOrbit_enable)
        .method("init", &Ground::init)
        .method("init_cameraOrbit", &Ground::init_cameraOrbit);
    r.addEnum<InputType>("InputType", {{"Automatic", 0}, {"Mouse", 1}, {"TouchPad", 2}});
    r.add<InputManager>("InputManager")
        .field("inputType", &InputManager::inputType)
        .field("_x", &InputManager::_x)
        .field("_y", &InputManager::_y)
        .field("_deltaDistance", &InputManager::_deltaDistance);
}

}  // namespace truckyard
