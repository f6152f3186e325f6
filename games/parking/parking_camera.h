#pragma once
// The orbit camera of a parking level: a drag turns the view around the
// ground, a scroll or pinch zooms; both are smoothed. When the input stops
// the view turns on its own to the nearest preset direction (a SnapPoint).
// The ground switches it off through Enable while a truck is being drawn.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace truckyard {

class InputManager;

class SnapPoint : public ty::Behaviour {
public:
    float pivot = 0;
    float angle = 0;
    float orbitDampening = 1;

    // The preset direction: +x turned by `pivot` degrees about the vertical.
    ty::Vector3 direction() const;
    bool EqualToPivot(ty::Vector3 p, ty::Vector3 c, float theta) const;
    bool isInRegion(ty::Vector3 p, ty::Vector3 c) const { return EqualToPivot(p, c, angle); }
    float getDeltaX(ty::Vector3 p, ty::Vector3 c, float k) const;
};

class CameraOrbit : public ty::Behaviour {
public:
    bool Enable = true;
    ty::EntityRef target;
    float maxDistance = 40;
    float minDistance = 20;
    float maxHeightAngle = 90;
    float minHeightAngle = 0;
    float mouseSensitivity = 1;
    float scrollSensitivity = 1;
    float orbitDampening = 10;
    float scrollDampening = 6;
    std::vector<ty::Handle<SnapPoint>> snapPoints;
    ty::Handle<ty::Transform> x_camera;
    ty::Handle<ty::Transform> x_target;
    ty::Vector3 localRotation;
    float cameraDistance = 20;
    ty::Handle<InputManager> inputManager;
    bool rest = true;
    ty::Handle<SnapPoint> snapPoint;

    void onCreate() override;
    void onEnable() override;
    void onStart() override { init(); }
    void onAfterUpdate() override;

    void init();
    void ToggleEnable() { Enable = !Enable; }
    void updateRotation(float inputX, float inputY);
    void updateZoom(float inputScroll);
    // Frames the whole drawing ground for the screen's shape: far enough
    // back to show all of it, turned a quarter when that shows it larger
    // (a phone held upright). Runs on the first frame and whenever the
    // screen changes shape; the view is placed at once, not smoothed.
    void frameGround();
    // Every corner of the drawing ground is on the screen now (for scripts:
    // the read-only field `groundInView`).
    bool groundInView() const;

private:
    // The drawing ground's box in the world; false without one.
    bool groundBounds(ty::Vector3& lo, ty::Vector3& hi) const;
    float startDistance_ = 0;  // the scene's distance, the nearest framing
    float startYaw_ = 0;       // the scene's own view
    ty::Vector2 framedFor_;    // the screen size framed for
};

void registerParkingCameraTypes(ty::Registry& r);

}  // namespace truckyard
