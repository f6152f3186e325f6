#include "platform/core/engine_types.h"

#include "platform/core/camera.h"
#include "platform/core/reflect.h"

namespace ty {

void registerEngineTypes(Registry& r) {
    // Every entity has exactly one transform: files may refer to it
    // (@/A:Transform) but never add one.
    r.add<Transform>("Transform").noFactory();
    r.add<Camera>("Camera")
        .field("orthographic", &Camera::orthographic)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("minHorizontalFieldOfView", &Camera::minHorizontalFieldOfView)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth);
}

}  // namespace ty
