#include "games/parking/parking_camera.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "games/parking/parking_ground.h"
#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"  // collider.h needs it complete
#include "platform/physics/collider.h"

namespace truckyard {

// ---- snap points ----------------------------------------------------------------

ty::Vector3 SnapPoint::direction() const { return ty::Quaternion::euler(0, pivot, 0) * ty::Vector3::right(); }

bool SnapPoint::EqualToPivot(ty::Vector3 p, ty::Vector3 c, float theta) const {
    ty::Vector3 b{p.x - c.x, -c.y, p.z - c.z};
    ty::Vector3 a = direction() * ty::Vector3{p.x, 0, p.z}.magnitude();
    double la = a.magnitude(), lb = b.magnitude();
    double deg = 0;
    if (la * lb >= 1e-15) {
        double cosine = std::clamp(static_cast<double>(ty::dot(a, b)) / (la * lb), -1.0, 1.0);
        deg = std::acos(cosine) * 180.0 / 3.14159265358979323846;
    }
    return deg <= theta;
}

float SnapPoint::getDeltaX(ty::Vector3 p, ty::Vector3 c, float k) const {
    ty::Vector3 a = direction() * ty::Vector3{p.x, 0, p.z}.magnitude();
    return (p.z - c.z) * a.x - (p.x - c.x) * a.z >= 0 ? k : -k;
}

// ---- camera ---------------------------------------------------------------------

void CameraOrbit::onCreate() {
    if (!target)
        if (Ground* g = ty::world().findObjectOfType<Ground>()) target = &g->entity();
}

void CameraOrbit::onEnable() { inputManager = entity().getComponent<InputManager>(); }

void CameraOrbit::init() {
    if (!inputManager) {
        ty::log::error("InputManager not found.");
        ty::application::quit();
        return;
    }
    x_camera = &transform();
    if (!transform().parent()) {
        ty::Entity* pivot = ty::world().createEntity("Camera pivot");
        if (ty::Entity* t = target.get()) pivot->transform().setPosition(t->transform().position());
        entity().setParent(pivot);
    }
    x_target = transform().parent();
    if (minDistance > maxDistance) std::swap(minDistance, maxDistance);
    if (minHeightAngle > maxHeightAngle) std::swap(minHeightAngle, maxHeightAngle);
    cameraDistance = std::clamp(cameraDistance + scrollSensitivity * -0.1f * cameraDistance * 0.3f, minDistance,
                                maxDistance);
    localRotation.y = std::clamp(localRotation.y, minHeightAngle, maxHeightAngle);
    startDistance_ = cameraDistance;
    startYaw_ = localRotation.x;
    frameGround();
}

// ---- framing --------------------------------------------------------------------

namespace {

// Parts of the view kept clear around the ground: the labels along the top
// and the hint and banner along the bottom take more than the sides.
constexpr float kWideMargin = 0.92f, kHighMargin = 0.8f;

// How far back from the pivot a camera turned by `r` must be to see the whole
// box (lo, hi) within the margins.
float distanceToSee(const ty::Camera& cam, ty::Vector3 pivot, ty::Quaternion r, ty::Vector3 lo, ty::Vector3 hi) {
    float tanHigh = std::tan(cam.verticalFieldOfView() * 0.5f * ty::mathf::kDeg2Rad) * kHighMargin;
    float tanWide = std::tan(cam.verticalFieldOfView() * 0.5f * ty::mathf::kDeg2Rad) * cam.aspect() * kWideMargin;
    ty::Quaternion back = r.inverse();
    float d = 0;
    for (int i = 0; i < 8; ++i) {
        ty::Vector3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        ty::Vector3 q = back * (corner - pivot);
        d = std::max({d, std::fabs(q.x) / tanWide - q.z, std::fabs(q.y) / tanHigh - q.z});
    }
    return d;
}

}  // namespace

bool CameraOrbit::groundBounds(ty::Vector3& lo, ty::Vector3& hi) const {
    ty::Entity* ground = target.get();
    if (!ground)
        if (Ground* g = ty::world().findObjectOfType<Ground>()) ground = &g->entity();
    ty::Collider* area = ground ? ground->getComponent<ty::Collider>() : nullptr;
    if (!area) return false;
    area->worldBounds(lo, hi);
    return true;
}

bool CameraOrbit::groundInView() const {
    const ty::Camera* lens = entity().getComponent<ty::Camera>();
    ty::Vector3 lo, hi;
    if (!lens || !groundBounds(lo, hi)) return false;
    const ty::Vector2 size = ty::input::screenSize();
    for (int i = 0; i < 8; ++i) {
        ty::Vector3 s = lens->worldToScreenPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > size.x || s.y > size.y) return false;
    }
    return true;
}

void CameraOrbit::frameGround() {
    framedFor_ = ty::input::screenSize();
    ty::Transform* cam = x_camera.get();
    ty::Transform* pivot = x_target.get();
    ty::Camera* lens = entity().getComponent<ty::Camera>();
    ty::Vector3 lo, hi;
    if (!cam || !pivot || !lens || !groundBounds(lo, hi)) return;
    const ty::Vector3 c = pivot->position();
    auto need = [&](float yaw) { return distanceToSee(*lens, c, ty::Quaternion::euler(localRotation.y, yaw, 0), lo, hi); };
    float d = need(localRotation.x);
    // A quarter turn that shows the ground clearly larger is taken, the one
    // back towards the scene's own view when there is one.
    float turn = std::fabs(std::remainder(localRotation.x + 90 - startYaw_, 360.0f)) <=
                         std::fabs(std::remainder(localRotation.x - 90 - startYaw_, 360.0f))
                     ? 90.0f
                     : -90.0f;
    if (float turned = need(localRotation.x + turn); turned < d * 0.9f) {
        localRotation.x += turn;
        d = turned;
    }
    maxDistance = std::max(maxDistance, d);
    cameraDistance = std::clamp(std::max(startDistance_, d), minDistance, maxDistance);
    pivot->setRotation(ty::Quaternion::euler(localRotation.y, localRotation.x, 0));
    cam->setLocalPosition({0, 0, -cameraDistance});
    cam->lookAt(c, ty::Vector3::up());
}

void CameraOrbit::updateRotation(float inputX, float inputY) {
    if (inputX == 0 && inputY == 0) return;
    localRotation.x += inputX * mouseSensitivity;
    localRotation.y = std::clamp(localRotation.y - inputY * mouseSensitivity, minHeightAngle, maxHeightAngle);
}

void CameraOrbit::updateZoom(float inputScroll) {
    if (inputScroll == 0) return;
    cameraDistance = std::clamp(cameraDistance + scrollSensitivity * inputScroll * cameraDistance * -0.3f, minDistance,
                                maxDistance);
}

void CameraOrbit::onAfterUpdate() {
    if (ty::input::screenSize() != framedFor_) frameGround();
    if (!Enable) return;
    ty::Transform* cam = x_camera.get();
    ty::Transform* pivot = x_target.get();
    InputManager* in = inputManager.get();
    if (!cam || !pivot || !in) return;

    ty::Vector2 drag = in->getDeltaPosition();
    float zoom = in->getDeltaDistance();
    if (zoom != 0 || drag.x * drag.x + drag.y * drag.y >= 9.99999944e-11f) {
        snapPoint = {};
        rest = false;
        updateRotation(drag.x, drag.y);
        if (zoom != 0) updateZoom(zoom);
    } else if (!rest && !snapPoints.empty()) {
        ty::Vector3 p = cam->position(), c = pivot->position();
        if (SnapPoint* s = snapPoint.get()) {
            if (s->EqualToPivot(p, c, 0.1f)) {
                rest = true;
                snapPoint = {};
            } else {
                updateRotation(s->getDeltaX(p, c, s->orbitDampening), 0);
            }
        } else {
            for (auto& h : snapPoints)
                if (SnapPoint* s = h.get(); s && s->isInRegion(p, c)) {
                    snapPoint = h;
                    break;
                }
        }
    }

    float dt = ty::time::deltaTime();
    ty::Quaternion wanted = ty::Quaternion::euler(localRotation.y, localRotation.x, 0);
    pivot->setRotation(ty::lerp(pivot->rotation(), wanted, std::clamp(dt * orbitDampening, 0.0f, 1.0f)));
    float z = cam->localPosition().z;
    if (z != -cameraDistance) {
        float f = std::clamp(dt * scrollDampening, 0.0f, 1.0f);
        cam->setLocalPosition({0, 0, z + (-cameraDistance - z) * f});
        cam->lookAt(pivot->position(), ty::Vector3::up());
    }
}

// ---- registration ---------------------------------------------------------------

void registerParkingCameraTypes(ty::Registry& r) {
    r.add<SnapPoint>("SnapPoint")
        .field("pivot", &SnapPoint::pivot)
        .field("angle", &SnapPoint::angle)
        .field("orbitDampening", &SnapPoint::orbitDampening);
    r.add<CameraOrbit>("CameraOrbit")
        .field("Enable", &CameraOrbit::Enable)
        .field("target", &CameraOrbit::target)
        .field("maxDistance", &CameraOrbit::maxDistance)
        .field("minDistance", &CameraOrbit::minDistance)
        .field("maxHeightAngle", &CameraOrbit::maxHeightAngle)
        .field("minHeightAngle", &CameraOrbit::minHeightAngle)
        .field("mouseSensitivity", &CameraOrbit::mouseSensitivity)
        .field("scrollSensitivity", &CameraOrbit::scrollSensitivity)
        .field("orbitDampening", &CameraOrbit::orbitDampening)
        .field("scrollDampening", &CameraOrbit::scrollDampening)
        .field("snapPoints", &CameraOrbit::snapPoints)
        .field("x_camera", &CameraOrbit::x_camera)
        .field("x_target", &CameraOrbit::x_target)
        .field("localRotation", &CameraOrbit::localRotation)
        .field("cameraDistance", &CameraOrbit::cameraDistance)
        .field("inputManager", &CameraOrbit::inputManager)
        .field("rest", &CameraOrbit::rest)
        .field("snapPoint", &CameraOrbit::snapPoint)
        .property<bool>("groundInView", [](const CameraOrbit& c) { return c.groundInView(); }, nullptr)
        .method("ToggleEnable", &CameraOrbit::ToggleEnable)
        .method("updateZoom", &CameraOrbit::updateZoom)
        .method("init", &CameraOrbit::init)
        .method("frameGround", &CameraOrbit::frameGround);
}

}  // namespace truckyard
