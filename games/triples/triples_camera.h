#pragma once
// The triples camera keeps the whole play area in view on any screen shape:
// on a narrow (portrait) screen it widens its view until the area's width
// fits, so every piece and every slot of the row stays within reach.
#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// On the main camera's entity, beside its Camera. Scene values:
//   viewWidth     world units across that must stay in view (default 12)
//   viewDistance  how far ahead of the camera that width is measured (10)
// The camera's own fieldOfView is the narrowest it ever uses.
class TriplesCameraFit : public ty::Behaviour {
public:
    float viewWidth = 12;
    float viewDistance = 10;

    void onStart() override;
    void onUpdate() override { fit(); }

    // The vertical field of view, degrees, that shows viewWidth at
    // viewDistance on a screen of this aspect, and never less than `least`.
    static float fieldOfViewFor(float aspect, float viewWidth, float viewDistance, float least);

private:
    void fit();
    ty::Handle<ty::Camera> camera_;
    float least_ = 0;  // the scene's field of view
};

void registerTriplesCameraTypes(ty::Registry& r);

}  // namespace truckyard
