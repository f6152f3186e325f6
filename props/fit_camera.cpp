/*
 * Works out a vertical angle from the screen's aspect each frame and writes it to the camera,
 * starting from the angle saved in onStart, so one frame's widening never feeds the next.
 */
#include "props/fit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/log.h"

namespace truckyard {

void PropsFitCamera::onStart() {
    if (auto* cam = entity().getComponent<ty::Camera>()) baseFieldOfView = cam->fieldOfView;
    else ty::log::error("PropsFitCamera on '" + entity().path() + "': no Camera on the entity");
}

float PropsFitCamera::fieldOfViewFor(float aspect) const {
    // Negated so that a NaN aspect also gets the camera's own angle.
    if (!(aspect > 0)) return baseFieldOfView;
    float half = minHorizontalFov * 0.5f * ty::mathf::kDeg2Rad;
    // For 70 degrees across, aspect 1 needs 70 vertically; aspect 0.5 needs about 109, which a
    // maxFieldOfView of 100 cuts.
    float needed = 2 * std::atan(std::tan(half) / aspect) * ty::mathf::kRad2Deg;
    return std::clamp(needed, baseFieldOfView, std::max(baseFieldOfView, maxFieldOfView));
}

void PropsFitCamera::onAfterUpdate() {
    if (auto* cam = entity().getComponent<ty::Camera>()) cam->fieldOfView = fieldOfViewFor(cam->aspect());
}

void registerFitCameraTypes(ty::Registry& r) {
    r.add<PropsFitCamera>("PropsFitCamera")
        .field("minHorizontalFov", &PropsFitCamera::minHorizontalFov)
        .field("maxFieldOfView", &PropsFitCamera::maxFieldOfView)
        .field("baseFieldOfView", &PropsFitCamera::baseFieldOfView);
}

}  // namespace truckyard
