#include "games/triples/triples_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/math.h"

namespace truckyard {

// ---- the fit ---------------------------------------------------------------------

float TriplesCameraFit::fieldOfViewFor(float aspect, float viewWidth, float viewDistance, float least) {
    if (aspect <= 0 || viewDistance <= 0) return least;
    float halfHeight = viewWidth * 0.5f / viewDistance / aspect;  // tangent of half the vertical angle
    float needed = 2 * std::atan(halfHeight) * 180 / ty::mathf::kPi;
    return std::clamp(std::max(least, needed), 1.0f, 170.0f);
}

void TriplesCameraFit::onStart() {
    camera_ = entity().getComponent<ty::Camera>();
    if (ty::Camera* c = camera_.get()) {
        least_ = c->fieldOfView;
        fit();
    } else {
        ty::log::error("TriplesCameraFit on '" + entity().path() + "': no Camera");
    }
}

void TriplesCameraFit::fit() {
    if (ty::Camera* c = camera_.get()) c->fieldOfView = fieldOfViewFor(c->aspect(), viewWidth, viewDistance, least_);
}

// ---- registration ----------------------------------------------------------------

void registerTriplesCameraTypes(ty::Registry& r) {
    r.add<TriplesCameraFit>("TriplesCameraFit")
        .field("viewWidth", &TriplesCameraFit::viewWidth)
        .field("viewDistance", &TriplesCameraFit::viewDistance);
}

}  // namespace truckyard
