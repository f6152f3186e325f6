/*
 * Turns world positions into screen pixels and back, and picks the camera that counts as the main
 * one. The screen size and the bottom inset are process-wide values behind small accessors, and
 * the cameras read the size afresh for their aspect ratio and pixel mapping. A camera builds its
 * view matrix from its transform and its projection from its own settings; their product takes a
 * point to clip space, and the inverse of that product takes a pixel back to a ray. Enabling and
 * disabling keep a shared list of live cameras, which the search for the main camera consults
 * before it falls back on walking the scene.
 */
#include "platform/core/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/world.h"

namespace ty {

namespace screen {
namespace {
// A static inside a function is built on first use, so the size can be read even while other
// globals are being initialised.
Vector2& current() {
    static Vector2 s{1280, 720};
    return s;
}
}  // namespace
Vector2 size() { return current(); }
void setSize(Vector2 pixels) {
    // A size with either side zero or negative is dropped whole and the last good one stays, so
    // later divisions by width or height have a positive divisor.
    if (pixels.x > 0 && pixels.y > 0) current() = pixels;
}
namespace {
float& inset() {
    static float i = 0;
    return i;
}
}  // namespace
// The cap is applied on reading and the raw value is kept: an inset of 400 reads as 360 on a
// screen 720 high, and as 400 again once the height is 1000.
float bottomInset() { return std::min(inset(), current().y * 0.5f); }
void setBottomInset(float pixels) { inset() = pixels > 0 ? pixels : 0; }
}  // namespace screen

// The first three columns are the rotated axes, each stretched by its scale, and the last is the
// translation. A point is therefore scaled first, then rotated, then moved.
Matrix4 Matrix4::trs(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4 out;
    Vector3 x = r * Vector3::right() * s.x;
    Vector3 y = r * Vector3::up() * s.y;
    Vector3 z = r * Vector3::forward() * s.z;
    float cols[4][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}, {t.x, t.y, t.z}};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 3; ++row) out.m[c * 4 + row] = cols[c][row];
        out.m[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    return out;
}

// Left-handed view space (+z forward) into OpenGL clip space (-1..1 depth).
Matrix4 Matrix4::perspective(float fovYDeg, float aspect, float n, float f) {
    // A new matrix starts as identity, so it is cleared first; otherwise the 1 at (3, 3) would be
    // added to w. With (3, 2) set to 1, w becomes the view-space z, and transformPoint's divide
    // gives the foreshortening. For n = 1 and f = 3 the depth terms are 2 and -3: z = 1 gives -1 /
    // 1 = -1, and z = 3 gives 3 / 3 = 1. n and f must differ, and aspect must not be zero.
    Matrix4 out;
    float t = 1.0f / std::tan(fovYDeg * mathf::kDeg2Rad * 0.5f);
    for (float& v : out.m) v = 0;
    out.at(0, 0) = t / aspect;
    out.at(1, 1) = t;
    out.at(2, 2) = (f + n) / (f - n);
    out.at(2, 3) = -2 * f * n / (f - n);
    out.at(3, 2) = 1;
    return out;
}

Matrix4 Matrix4::orthographic(float halfHeight, float aspect, float n, float f) {
    // The identity's bottom row is kept here, so w stays 1 and size does not change with distance.
    // For n = 1 and f = 3 the depth terms are 1 and -2, which takes z = 1 to -1 and z = 3 to 1.
    Matrix4 out;
    out.at(0, 0) = 1.0f / (halfHeight * aspect);
    out.at(1, 1) = 1.0f / halfHeight;
    out.at(2, 2) = 2.0f / (f - n);
    out.at(2, 3) = -(f + n) / (f - n);
    return out;
}

// The right-hand matrix acts first on a point, which is why viewProjection multiplies projection
// by view in that order.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

Vector3 Matrix4::transformPoint(Vector3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // A w of 0 has no finite image, so the undivided values are returned; callers get no signal of
    // this.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Leaves out the translation column and the divide, so moving the matrix's origin does not change
// the result. Scale still applies, so a unit vector may come back with another length.
Vector3 Matrix4::transformDirection(Vector3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

Matrix4 Matrix4::inverse() const {
    // Cofactor expansion; the matrices here are small and well conditioned.
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The cofactors are already stored transposed, so the first row of inv times the first column
    // of the matrix gives the determinant.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4 out;
    // A matrix with no inverse yields identity, not an error.
    if (det == 0) return out;
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
    return out;
}

namespace {
// The cameras that are enabled on active entities, so that finding the main
// one (asked many times a frame) does not walk the scene.
std::vector<Handle<Camera>>& liveCameras() {
    static std::vector<Handle<Camera>> v;
    return v;
}

bool isMainCandidate(const Camera& c) {
    if (!c.isActiveAndEnabled() || c.destroyMarked() || c.entity().tag() != "MainCamera") return false;
    // An ancestor marked for destruction rules the camera out too, even when its own entity
    // carries no mark.
    for (const Entity* e = &c.entity(); e; e = e->parent())
        if (e->destroyMarked()) return false;
    return true;
}
}  // namespace

void Camera::onEnable() {
    auto& v = liveCameras();
    // Dropping this camera's old entry before adding it keeps it in the list once. A duplicate
    // would count as two candidates in main() and force the scene walk. Handles whose camera is
    // gone are cleared in the same pass.
    std::erase_if(v, [this](const Handle<Camera>& h) { return !h || h.get() == this; });
    v.emplace_back(this);
}

void Camera::onDisable() {
    std::erase_if(liveCameras(), [this](const Handle<Camera>& h) { return !h || h.get() == this; });
}

Camera* Camera::main() {
    Camera* only = nullptr;
    int candidates = 0;
    for (const Handle<Camera>& h : liveCameras())
        if (Camera* c = h.get(); c && isMainCandidate(*c)) {
            only = c;
            ++candidates;
        }
    // The list is in the order of enabling, not scene order, so it can settle the answer only when
    // there is one candidate or none (null).
    if (candidates <= 1) return only;
    // Several: the first as the scene lists them.
    Camera* found = nullptr;
    world().visit([&](Entity& e) {
        if (!e.activeInHierarchy() || e.tag() != "MainCamera") return true;
        for (auto& c : e.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled() && !cam->destroyMarked()) {
                found = cam;
                return false;
            }
        return true;
    });
    return found;
}

float Camera::aspect() const {
    Vector2 s = screen::size();
    return s.y > 0 ? s.x / s.y : 16.0f / 9.0f;
}

float Camera::verticalFieldOfView() const {
    // Written as a negated test so that a NaN also means no minimum.
    if (!(minHorizontalFieldOfView > 0)) return fieldOfView;
    float across = std::min(minHorizontalFieldOfView, 179.0f) * 0.5f * mathf::kDeg2Rad;
    // Half-angle tangents scale with the aspect ratio, the angles themselves do not. With a
    // minimum of 60 and an aspect of 0.5, tan 30 / 0.5 is about 1.155, so about 98 degrees are
    // needed; at 16:9 it is about 36, and a fieldOfView of 60 stands. The 179 limits keep the half
    // angle below 90, where the tangent has no finite value.
    float needed = 2 * std::atan(std::tan(across) / aspect()) * mathf::kRad2Deg;
    return std::min(std::max(fieldOfView, needed), 179.0f);
}

Matrix4 Camera::viewMatrix() const {
    // Scale is fixed at one, so a scaled camera entity does not stretch the picture.
    return Matrix4::trs(transform().position(), transform().rotation(), Vector3::one()).inverse();
}

Matrix4 Camera::projectionMatrix() const {
    return orthographic ? Matrix4::orthographic(orthographicSize, aspect(), nearClipPlane, farClipPlane)
                        : Matrix4::perspective(verticalFieldOfView(), aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
    Vector2 s = screen::size();
    Vector3 ndc = viewProjection().transformPoint(world);
    Vector3 view = viewMatrix().transformPoint(world);
    // Clip-space y points up and pixel y down, hence the subtraction: on a 1280 by 720 screen,
    // (0.5, 0.5) lands at (960, 180). z comes from the view matrix because projected depth is not
    // a distance. Check that z is positive before using x and y: behind a perspective camera w is
    // negative and mirrors them.
    return {(ndc.x * 0.5f + 0.5f) * s.x, (0.5f - ndc.y * 0.5f) * s.y, view.z};
}

Vector3 Camera::screenToWorldPoint(Vector3 screen) const {
    Ray r = screenPointToRay({screen.x, screen.y});
    // The ray starts on the near plane; z counts from the camera along its
    // forward axis.
    if (orthographic) return r.origin + r.direction * (screen.z - nearClipPlane);
    // The ray leans away from the forward axis, so the distance along it is z divided by the
    // cosine between them. At 60 degrees off axis the cosine is 0.5, and z = 10 needs 20 units
    // along the ray.
    float along = dot(r.direction, transform().forward());
    return transform().position() + r.direction * (along > 1e-6f ? screen.z / along : screen.z);
}

Ray Camera::screenPointToRay(Vector2 screen) const {
    // The parameter named screen does not hide the namespace here, since a name before :: is
    // looked up among namespaces and types, not variables.
    Vector2 s = screen::size();
    float nx = s.x > 0 ? screen.x / s.x * 2 - 1 : 0;
    float ny = s.y > 0 ? 1 - screen.y / s.y * 2 : 0;
    Matrix4 inv = viewProjection().inverse();
    // Unprojects the same pixel at both ends of the depth range, -1 and 1, and joins the two
    // points. This serves perspective and orthographic cameras alike.
    Vector3 nearP = inv.transformPoint({nx, ny, -1});
    Vector3 farP = inv.transformPoint({nx, ny, 1});
    Ray r;
    r.origin = nearP;
    r.direction = (farP - nearP).normalized();
    return r;
}

}  // namespace ty
