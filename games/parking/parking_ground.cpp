#include "games/parking/parking_ground.h"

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
    // truck is drawn (the ground is locked to it) and the finger or button
    // is still down; a pointer that merely passes over the yard leaves none.
    if (!isLock || !ty::input::primaryHeld()) {
        if (marker && gizmoEnable) marker->setActive(false);
        return;
    }
    ty::RaycastHit hit;
    if (ty::physics::raycast(cam->screenPointToRay(ty::input::pointerPosition()), hit, ty::kInfinity,
                             ty::physics::kDefaultRaycastLayers)) {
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
        int n = ty::input::touchCount();
        if (n == 0) {
            _x = _y = _deltaDistance = 0;
            dragFinger_ = -1;
            return;
        }
        // The first finger turns the view as the mouse does: its movement in
        // the mouse axes' units and direction. A finger that rests without
        // lifting keeps its last delta; another finger that becomes the first
        // (a new one, or one left down when the first lifted) starts still.
        ty::Touch first = ty::input::getTouch(0);
        if (first.fingerId != dragFinger_) {
            _x = _y = 0;
            dragFinger_ = first.fingerId;
        }
        if (first.phase == ty::TouchPhase::Moved) {
            const ty::Vector2 drag = ty::input::pointerAxes(first.deltaPosition);
            _x = drag.x;
            _y = drag.y;
        }
        // Two fingers pinch: closing them gives a positive amount, spreading
        // them a negative one, in turns of the scroll wheel. With fewer than
        // two fingers there is no pinch, so a pinch whose second finger
        // lifts mid-way stops zooming.
        if (n >= 2) {
            ty::Touch second = ty::input::getTouch(1);
            ty::Vector2 a0 = first.position - first.deltaPosition, b0 = second.position - second.deltaPosition;
            float before = (a0 - b0).magnitude();
            float now = (first.position - second.position).magnitude();
            _deltaDistance = ty::input::pinchAsScroll(before - now);
        } else {
            _deltaDistance = 0;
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
