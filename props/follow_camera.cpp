/*
 * Jumps to the target at the start, then closes a share of the remaining gap each frame; with no
 * target the camera stays put.
 */
#include "props/follow_camera.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace truckyard {

void PropsFollowCamera::onStart() {
    if (ty::Entity* t = target.get()) transform().setPosition(t->transform().position() + offset);
    else ty::log::error("PropsFollowCamera on '" + entity().path() + "': no target");
}

void PropsFollowCamera::onAfterUpdate() {
    ty::Entity* t = target.get();
    if (!t) return;
    // At speed 4 a frame of 0.02 s closes 8% of the gap; the clamp keeps a frame longer than 0.25
    // s from overshooting.
    float k = std::clamp(ty::time::deltaTime() * followSpeed, 0.0f, 1.0f);
    transform().setPosition(ty::lerp(transform().position(), t->transform().position() + offset, k));
}

void registerFollowCameraTypes(ty::Registry& r) {
    r.add<PropsFollowCamera>("PropsFollowCamera")
        .field("target", &PropsFollowCamera::target)
        .field("offset", &PropsFollowCamera::offset)
        .field("followSpeed", &PropsFollowCamera::followSpeed);
}

}  // namespace truckyard
