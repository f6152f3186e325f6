#pragma once
// A camera that keeps a fixed offset from the character, catching up
// smoothly, so that the child always sees the truck and the way ahead.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene: target, the character's entity.
class PropsFollowCamera : public ty::Behaviour {
public:
    ty::EntityRef target;
    ty::Vector3 offset{0, 4, -14};   // from the target, world axes
    float followSpeed = 4;           // share of the gap closed per second

    void onStart() override;         // starts in place, without a sweep
    void onAfterUpdate() override;
};

void registerFollowCameraTypes(ty::Registry& r);

}  // namespace truckyard
