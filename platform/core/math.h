#pragma once
// Vectors, rotations and colours with the engine's conventions:
// y is up, z is forward, x is right (left-handed). A positive turn about y
// takes +z towards +x. Euler angles are in degrees and apply z, then x, then y.
#include <cmath>
#include <string>

namespace ty {

namespace mathf {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// Two vectors are equal when the squared length of their difference is below this.
inline constexpr float kVectorEqualitySq = 9.99999944e-11f;
// Vectors this short or shorter normalise to zero.
inline constexpr float kNormaliseFloor = 1e-5f;

float clamp(float v, float lo, float hi);
int clamp(int v, int lo, int hi);
float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
float inverseLerp(float a, float b, float v);  // clamped to [0, 1]; 0 when a == b
float moveTowards(float current, float target, float maxDelta);
// Wraps t into [0, length).
float repeat(float t, float length);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);
bool approximately(float a, float b);
float sign(float v);  // 1 for v >= 0, else -1
}  // namespace mathf

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    float magnitude() const;
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const;

    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Tolerant comparison, as for Vector3.
    bool operator==(Vector2 o) const;
    bool operator!=(Vector2 o) const { return !(*this == o); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    float magnitude() const;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector in the same direction; zero when the length is 1e-5 or less.
    Vector3 normalized() const;
    // True when equal to the zero vector under the equality tolerance.
    bool isZero() const;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Equal when the squared length of the difference is below kVectorEqualitySq.
    bool operator==(Vector3 o) const;
    bool operator!=(Vector3 o) const { return !(*this == o); }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

float dot(Vector3 a, Vector3 b);
Vector3 cross(Vector3 a, Vector3 b);
float distance(Vector3 a, Vector3 b);
Vector3 scale(Vector3 a, Vector3 b);  // component-wise product
Vector3 lerp(Vector3 a, Vector3 b, float t);  // t clamped to [0, 1]
Vector3 lerpUnclamped(Vector3 a, Vector3 b, float t);
Vector3 moveTowards(Vector3 current, Vector3 target, float maxDistance);
Vector3 clampMagnitude(Vector3 v, float maxLength);
Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal);
// Unsigned angle between two vectors in degrees, in [0, 180]; 0 when either is
// shorter than the normalisation floor.
float angle(Vector3 from, Vector3 to);
// Signed angle about an axis, in degrees, in (-180, 180].
float signedAngle(Vector3 from, Vector3 to, Vector3 axis);

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation by Euler angles in degrees: z first, then x, then y.
    static Quaternion euler(float xDeg, float yDeg, float zDeg);
    static Quaternion euler(Vector3 deg) { return euler(deg.x, deg.y, deg.z); }
    static Quaternion angleAxis(float deg, Vector3 axis);
    // Rotation whose forward (+z) is `forward` and whose up is as close to `up`
    // as possible. Identity when forward is zero.
    static Quaternion lookRotation(Vector3 forward, Vector3 up = Vector3::up());
    // Smallest rotation taking direction `from` to direction `to`.
    static Quaternion fromToRotation(Vector3 from, Vector3 to);

    // Euler angles in degrees, each in [0, 360), such that euler(result) == *this.
    Vector3 eulerAngles() const;
    Quaternion normalized() const;
    Quaternion inverse() const;

    Quaternion operator*(Quaternion o) const;  // this applied after o
    Vector3 operator*(Vector3 v) const;        // rotates v
    // Same rotation within a small tolerance (q and -q are the same rotation).
    bool operator==(Quaternion o) const;
    bool operator!=(Quaternion o) const { return !(*this == o); }
};

float dot(Quaternion a, Quaternion b);
// Angle in degrees between two rotations, in [0, 180].
float angle(Quaternion a, Quaternion b);
// Spherical blend along the shorter arc; t clamped to [0, 1].
Quaternion slerp(Quaternion a, Quaternion b, float t);
// Normalised linear blend along the shorter arc; t clamped to [0, 1].
Quaternion lerp(Quaternion a, Quaternion b, float t);
Quaternion rotateTowards(Quaternion from, Quaternion to, float maxDegrees);

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // "#RRGGBB" or "#RRGGBBAA" (the leading # optional); false when malformed.
    static bool fromHex(const std::string& text, Color& out);
    std::string toHex() const;  // "#RRGGBBAA"

    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Equal within 1/512 per channel (an 8-bit channel step).
    bool operator==(Color o) const;
    bool operator!=(Color o) const { return !(*this == o); }
};
Color lerp(Color a, Color b, float t);  // t clamped to [0, 1]

}  // namespace ty
