#pragma once
// The drawing ground: it hands every truck its ground, starts drawn trucks
// (each on its own, or all together), follows the pointer with a marker for
// the trucks' guide line (shown only while a road is being drawn) and keeps
// the orbit camera still while a truck is being drawn. InputManager turns
// mouse or touch input into the orbit camera's drag and zoom deltas, in the
// same units for both: a finger's drag turns the view as far and the same
// way as a mouse drag of the same length, and a pinch zooms in turns of the
// scroll wheel. A finger resting on the screen (a thumb holding the tablet)
// neither turns nor pinches: a pinch is two fingers that both move.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

class CarObject;
class CameraOrbit;

class Ground : public ty::Behaviour {
public:
    std::vector<ty::Handle<CarObject>> carObjects;
    bool syncMode = false;
    bool gizmoEnable = true;
    ty::EntityRef gizmo;
    bool isLock = false;
    float deltaTime = 0;
    ty::Handle<CameraOrbit> cameraOrbit;
    bool lastCameraOrbitEnable = false;
    // Whether the scene gave a truck list at all (an empty one included).
    bool carObjectsConfigured = false;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    ty::Vector3 getGizmoPosition() const;
    void init();
    void init_cameraOrbit();
    void updateCarState();
    void changeStateInSyncMode();
    void changeStateInAsyncMode();
    void updateMousePosition();
    void setCameraOrbit_enable(bool enable);
};

enum class InputType : int { Automatic = 0, Mouse = 1, TouchPad = 2 };

class InputManager : public ty::Behaviour {
public:
    // A finger on the screen rests (turns and pinches nothing) until it goes
    // this far from where it rested (a share of the screen's shorter side:
    // about a millimetre on a tablet, past a resting thumb's wobble), and
    // rests again, where it stopped, once still this long.
    static constexpr float kRestingSlop = 0.01f;
    static constexpr float kRestingSeconds = 0.1f;

    InputType inputType = InputType::Automatic;
    // ---- run-time state ----
    float _x = 0;               // this frame's drag, in the "Mouse X" axis's units
    float _y = 0;               // the same for "Mouse Y" (up positive)
    float _deltaDistance = 0;   // this frame's zoom, in turns of the scroll wheel

    void onStart() override;
    void onUpdate() override;

    ty::Vector2 getDeltaPosition() const { return {_x, _y}; }
    float getDeltaDistance() const { return _deltaDistance; }

private:
    // Automatic follows the device the player uses, frame by frame (a tablet
    // reports its first touch only after the scene has started).
    void followDevice();
    bool followsDevice_ = false;
    int dragFinger_ = -1;  // the finger whose movement _x and _y hold
    // Each finger on the screen: where it last rested, how long it has been
    // still, and whether it is moving (gone past the slop since it rested).
    struct Finger {
        int fingerId = 0;
        ty::Vector2 rest;
        float stillFor = 0;  // seconds
        bool moving = false;
    };
    std::vector<Finger> fingers_;
    // The fingers' turn and pinch this frame.
    void touchPad();
};

void registerParkingGroundTypes(ty::Registry& r);

}  // namespace truckyard
