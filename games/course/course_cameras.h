#pragma once
// The course's cameras: CameraControlGame3 eases towards the truck plus an
// offset; CameraFollow sticks to the truck at a fixed offset and can switch
// to a view from behind. Neither turns the camera.
#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// Scene wiring: the truck (tag "Player") exists by its first frame.
class CameraControlGame3 : public ty::Behaviour {
public:
    ty::EntityRef loaderPlayer;
    ty::Vector3 offset;                // the camera's place from the truck
    float camPositionSpeed = 8;        // share of the way covered per second
    ty::Vector3 loaderPlayerPosition;  // the truck at the last step
    // share of the offset used, across and up: CourseCameraFit brings the
    // camera nearer upright, and less lower, so that it looks down on more road
    float offsetScale = 1;
    float heightScale = 1;

    void onStart() override;
    void onPhysicsStep() override;
};

// Scene wiring: the truck (tag "Player") exists by its first frame.
class CameraFollow : public ty::Behaviour {
public:
    ty::Handle<ty::Transform> CarPlayer;
    ty::Vector3 cameraOffset;          // the camera's place from the truck

    void onStart() override;
    void onPhysicsStep() override;
    // The view from behind the truck, looking along the course.
    void CameraMoveRoteit();
};

// Keeps the course in view whatever the screen's shape: on a narrow screen
// (a phone held upright) it widens the camera's field of view so that the
// view across is never narrower than `horizontalFieldOfView`. Narrower than
// square it eases towards the upright framing: less across and the side view
// nearer the truck (CameraControlGame3.offsetScale), so that the truck and
// the road ahead fill the narrow screen. Scene wiring: a Camera on its own
// entity, and the side view's CameraControlGame3 beside it (if any).
class CourseCameraFit : public ty::Behaviour {
public:
    float horizontalFieldOfView = 85;         // degrees across, at the least, on a square or wider screen
    float uprightHorizontalFieldOfView = 85;  // the same on a phone held upright (9:16) and narrower
    float uprightCloser = 1;                  // share of the side view's offset kept there
    float uprightHeight = 1;                  // share of the side view's height kept there
    float baseFieldOfView = 0;         // the scene's own (vertical) field of view, taken on the first frame

    void onStart() override;
    void onUpdate() override;
};

// The course's view button: it swaps the camera between the side view that
// eases after the truck (CameraControlGame3) and the view from behind it
// (CameraFollow, set to its preset view by CameraMoveRoteit). Scene wiring:
// both camera behaviours on the camera, the side view enabled.
class CourseViewSwitch : public ty::Behaviour {
public:
    ty::Handle<CameraControlGame3> side;
    ty::Handle<CameraFollow> behind;
    ty::Vector3 sideAngles;  // the side view's rotation, taken on the first frame
    bool fromBehind = false;

    void onStart() override;
    void SwitchView();
};

void registerCourseCameraTypes(ty::Registry& r);

}  // namespace truckyard
