/*
 * Keeps the camera on the truck and fits its view to the screen. The two following behaviours look
 * up the tagged truck once at the start and move the camera in physics steps; without a truck they
 * leave it where it is. The fit runs every frame and also scales the side view's offset, which the
 * next physics step picks up. The view switch enables one follower and disables the other, because
 * both set the camera's position.
 */
#include "games/course/course_cameras.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "shell/catalogue.h"
#include "shell/sound.h"

namespace truckyard {

namespace {
// Logs and returns null when no entity has the tag, so callers have to cope with a missing truck.
ty::Entity* findTruck(const ty::Behaviour& who, const char* cls) {
    ty::Entity* truck = ty::world().findWithTag(tags::Player);
    if (!truck) ty::log::error(std::string(cls) + " on '" + who.entity().path() + "': no truck tagged \"Player\"");
    return truck;
}
}  // namespace

void CameraControlGame3::onStart() { loaderPlayer = findTruck(*this, "CameraControlGame3"); }

void CameraControlGame3::onPhysicsStep() {
    ty::Entity* truck = loaderPlayer.get();
    if (!truck) return;
    loaderPlayerPosition = truck->transform().position();
    // This is the share of the remaining gap closed in one step: a speed of 8 and a step of 0.02
    // seconds give 0.16. The cap of 1 stops a long step from overshooting.
    float t = std::clamp(camPositionSpeed * ty::time::deltaTime(), 0.0f, 1.0f);
    ty::Vector3 c = transform().position();
    const ty::Vector3 place{offset.x * offsetScale, offset.y * heightScale, offset.z * offsetScale};
    transform().setPosition(c + (loaderPlayerPosition + place - c) * t);
}

void CameraFollow::onStart() {
    if (ty::Entity* truck = findTruck(*this, "CameraFollow")) CarPlayer = &truck->transform();
}

void CameraFollow::onPhysicsStep() {
    if (ty::Transform* truck = CarPlayer.get()) transform().setPosition(truck->position() + cameraOffset);
}

void CameraFollow::CameraMoveRoteit() {
    // This replaces the offset the scene gave. It is added to the truck's position as it stands,
    // so the camera does not swing round when the truck turns.
    cameraOffset = {0, 4, -10.5f};
    transform().setLocalEulerAngles({0, 0, 0});
}

// ---- CourseCameraFit -----------------------------------------------------------

void CourseCameraFit::onStart() {
    // The field of view has to be taken before the first onUpdate overwrites it; measuring from
    // the changed value would keep a widened view for good.
    if (ty::Camera* cam = entity().getComponent<ty::Camera>()) baseFieldOfView = cam->fieldOfView;
    else ty::log::error("CourseCameraFit on '" + entity().path() + "': no Camera on its entity");
}

void CourseCameraFit::onUpdate() {
    ty::Camera* cam = entity().getComponent<ty::Camera>();
    if (!cam || cam->aspect() <= 0) return;
    // 0 on a square or wider screen, 1 at 9:16 and narrower
    constexpr float kUpright = 9.0f / 16.0f;
    // An aspect of 0.78 gives about 0.5, halfway to the upright framing.
    const float upright = std::clamp((1 - cam->aspect()) / (1 - kUpright), 0.0f, 1.0f);
    const float degrees = horizontalFieldOfView + (uprightHorizontalFieldOfView - horizontalFieldOfView) * upright;
    if (CameraControlGame3* side = entity().getComponent<CameraControlGame3>()) {
        // Both scales blend from 1: an uprightCloser of 0.6 gives 0.8 halfway and 0.6 at full
        // upright.
        side->offsetScale = 1 + (uprightCloser - 1) * upright;
        side->heightScale = 1 + (uprightHeight - 1) * upright;
    }
    // The camera's angle is vertical, so the tangent of half the angle across is divided by the
    // aspect. For 85 degrees at 9:16, 0.916 / 0.5625 = 1.63, which needs about 117 degrees.
    const float across = std::tan(degrees * 0.5f * ty::mathf::kDeg2Rad);
    const float needed = 2 * std::atan(across / cam->aspect()) * ty::mathf::kRad2Deg;
    // A wide screen needs less than the scene's own angle and keeps that; the upper limit stays
    // clear of 180 degrees, where a perspective view breaks down.
    cam->fieldOfView = std::clamp(std::max(baseFieldOfView, needed), 1.0f, 150.0f);
}

// ---- CourseViewSwitch -----------------------------------------------------------

void CourseViewSwitch::onStart() {
    if (!side || !behind) ty::log::error("CourseViewSwitch on '" + entity().path() + "': needs both camera behaviours");
    // The view from behind zeroes the rotation and the side view never sets one, so the scene's
    // angles are saved for the way back.
    if (CameraControlGame3* s = side.get()) sideAngles = s->transform().localEulerAngles();
}

void CourseViewSwitch::SwitchView() {
    CameraControlGame3* s = side.get();
    CameraFollow* b = behind.get();
    if (!s || !b) return;
    fromBehind = !fromBehind;
    SoundManager::play(FxTypes::BUTTONPRESS);
    s->setEnabled(!fromBehind);
    b->setEnabled(fromBehind);
    if (fromBehind) {
        b->CameraMoveRoteit();
    } else {
        // Only the rotation jumps back; the position eases over from behind the truck in the side
        // view's next physics steps.
        s->transform().setLocalEulerAngles(sideAngles);
    }
}

// ---- registration --------------------------------------------------------------

void registerCourseCameraTypes(ty::Registry& r) {
    r.add<CameraControlGame3>("CameraControlGame3")
        .field("loaderPlayer", &CameraControlGame3::loaderPlayer)
        .field("offset", &CameraControlGame3::offset)
        .field("camPositionSpeed", &CameraControlGame3::camPositionSpeed)
        .field("loaderPlayerPosition", &CameraControlGame3::loaderPlayerPosition)
        .field("offsetScale", &CameraControlGame3::offsetScale)
        .field("heightScale", &CameraControlGame3::heightScale);
    r.add<CameraFollow>("CameraFollow")
        .field("CarPlayer", &CameraFollow::CarPlayer)
        .field("cameraOffset", &CameraFollow::cameraOffset)
        .method("CameraMoveRoteit", &CameraFollow::CameraMoveRoteit);
    r.add<CourseViewSwitch>("CourseViewSwitch")
        .field("side", &CourseViewSwitch::side)
        .field("behind", &CourseViewSwitch::behind)
        .field("sideAngles", &CourseViewSwitch::sideAngles)
        .field("fromBehind", &CourseViewSwitch::fromBehind)
        .method("SwitchView", &CourseViewSwitch::SwitchView);
    r.add<CourseCameraFit>("CourseCameraFit")
        .field("horizontalFieldOfView", &CourseCameraFit::horizontalFieldOfView)
        .field("uprightHorizontalFieldOfView", &CourseCameraFit::uprightHorizontalFieldOfView)
        .field("uprightCloser", &CourseCameraFit::uprightCloser)
        .field("uprightHeight", &CourseCameraFit::uprightHeight)
        .field("baseFieldOfView", &CourseCameraFit::baseFieldOfView);
}

}  // namespace truckyard
