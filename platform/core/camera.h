#pragma once
// Cameras: the projection between the world and the screen. The main camera
// is the first enabled camera on an active entity tagged "MainCamera". Screen
// points are pixels with the origin at the top left, as the pointer reports
// them.
#include "platform/core/entity.h"
#include "platform/core/math.h"

namespace ty {

// The size of the screen (or window) in pixels.
namespace screen {
Vector2 size();
void setSize(Vector2 pixels);
// Pixels at the bottom of the screen taken by something of the platform's
// own (the advertising banner): screen UI is laid out above them.
float bottomInset();
void setBottomInset(float pixels);
}  // namespace screen

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 at(float t) const { return origin + direction * t; }
};

// Column-major 4x4 matrix for the renderer and projections.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4 identity() { return {}; }
    static Matrix4 trs(Vector3 t, Quaternion r, Vector3 s);
    static Matrix4 perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Matrix4 orthographic(float halfHeight, float aspect, float nearZ, float farZ);
    Matrix4 operator*(const Matrix4& o) const;
    Vector3 transformPoint(Vector3 p) const;     // with the perspective divide
    Vector3 transformDirection(Vector3 d) const;
    Matrix4 inverse() const;
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60;       // vertical, degrees
    // The least the view takes across, degrees (0: no least). On a narrow
    // screen (a phone held upright) the vertical angle widens until the view
    // is this wide, so what a wide screen shows beside the road stays in view.
    float minHorizontalFieldOfView = 0;
    float orthographicSize = 5;   // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.53f, 0.81f, 0.98f, 1};
    int depth = 0;                // cameras draw in rising depth

    // The enabled camera on an active entity tagged MainCamera (the first in
    // scene order when there are several).
    static Camera* main();

    void onEnable() override;
    void onDisable() override;

    float aspect() const;
    // The vertical angle the view is drawn with: fieldOfView, or more for
    // minHorizontalFieldOfView on a narrow screen.
    float verticalFieldOfView() const;
    // The view (world to camera) matrix: the camera looks along its +z.
    Matrix4 viewMatrix() const;
    // Projection into OpenGL clip space, with the camera's +z into the screen.
    Matrix4 projectionMatrix() const;
    Matrix4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    // Screen pixels (x, y from the top left) and z = distance along the view.
    Vector3 worldToScreenPoint(Vector3 world) const;
    // z is the distance from the camera along its forward axis.
    Vector3 screenToWorldPoint(Vector3 screen) const;
    Ray screenPointToRay(Vector2 screen) const;
};

}  // namespace ty
