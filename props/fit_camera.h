#pragma once
// Widens the camera on narrow screens: on a phone held upright the view would
// lose the sides of the yard (and the way ahead on the course), so the
// vertical field of view grows until the view is at least minHorizontalFov
// wide. On wide screens the camera keeps its own field of view.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: on the entity with the Camera.
class PropsFitCamera : public ty::Behaviour {
public:
    float minHorizontalFov = 70;   // degrees the view spans from side to side at least
    float maxFieldOfView = 100;    // degrees, vertical: never wider than this

    float baseFieldOfView = 0;     // run-time: the camera's own, taken at the start

    void onStart() override;
    void onAfterUpdate() override;
    // The vertical field of view for a screen of this aspect (width / height).
    float fieldOfViewFor(float aspect) const;
};

void registerFitCameraTypes(ty::Registry& r);

}  // namespace truckyard
