#include "platform/core/math.h"

#include <algorithm>
#include <cfloat>
#include <numbers>

namespace ty {

namespace {

// Rotations are built and taken apart in double: the round trip through Euler
// angles is badly conditioned near pitch ±90 and float alone loses the yaw there.
struct QuatD {
    double x, y, z, w;
};

constexpr double kHalfDegToRad = std::numbers::pi / 360.0;

QuatD mul(QuatD a, QuatD b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Wraps degrees into [0, 360) after the narrowing to float, which can round
// 359.999999 up to 360.
float wrapDegrees(double deg) {
    double d = std::fmod(deg, 360.0);
    if (d < 0) d += 360.0;
    float f = static_cast<float>(d);
    if (f >= 360.0f) f = 0.0f;
    if (f == 0.0f) f = 0.0f;  // drop a negative zero
    return f;
}

// Rotation whose columns are the given orthonormal right, up and forward axes.
Quaternion fromBasis(Vector3 r, Vector3 u, Vector3 f) {
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    // Divide by the largest component to stay accurate for every orientation.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Value of one hex digit, or -1 when `c` is not one.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int toByte(float channel) {
    if (!(channel > 0.0f)) return 0;  // also catches NaN
    if (channel >= 1.0f) return 255;
    return static_cast<int>(channel * 255.0f + 0.5f);
}

}  // namespace

// ---------------------------------------------------------------------------
// mathf

namespace mathf {

float clamp(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

float lerp(float a, float b, float t) { return std::lerp(a, b, clamp01(t)); }

float lerpUnclamped(float a, float b, float t) { return std::lerp(a, b, t); }

float inverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return clamp01((v - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = std::fmod(t, length);
    if (r < 0.0f) r += length;
    // A tiny negative t lands on `length` itself once rounded.
    if (r >= length) r = 0.0f;
    return r;
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

bool approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * FLT_EPSILON);
    return std::fabs(b - a) < tolerance;
}

float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

}  // namespace mathf

// ---------------------------------------------------------------------------
// Vector2

float Vector2::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector2 Vector2::normalized() const {
    const float m = magnitude();
    if (m > mathf::kNormaliseFloor) return *this / m;
    return {};
}

bool Vector2::operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < mathf::kVectorEqualitySq; }

// ---------------------------------------------------------------------------
// Vector3

float Vector3::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector3 Vector3::normalized() const {
    const float m = magnitude();
    if (m > mathf::kNormaliseFloor) return *this / m;
    return zero();
}

bool Vector3::isZero() const { return sqrMagnitude() < mathf::kVectorEqualitySq; }

bool Vector3::operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < mathf::kVectorEqualitySq; }

float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Vector3 lerp(Vector3 a, Vector3 b, float t) { return lerpUnclamped(a, b, mathf::clamp01(t)); }

Vector3 lerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
}

Vector3 moveTowards(Vector3 current, Vector3 target, float maxDistance) {
    const Vector3 diff = target - current;
    const float sq = diff.sqrMagnitude();
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
    return current + diff / std::sqrt(sq) * maxDistance;
}

Vector3 clampMagnitude(Vector3 v, float maxLength) {
    maxLength = std::max(maxLength, 0.0f);
    const float sq = v.sqrMagnitude();
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
}

Vector3 projectOnPlane(Vector3 v, Vector3 planeNormal) {
    const float sq = dot(planeNormal, planeNormal);
    if (sq < FLT_EPSILON * FLT_EPSILON) return v;
    return v - planeNormal * (dot(v, planeNormal) / sq);
}

float angle(Vector3 from, Vector3 to) {
    if (from.magnitude() <= mathf::kNormaliseFloor || to.magnitude() <= mathf::kNormaliseFloor) return 0.0f;
    // atan2 of |cross| and dot stays accurate near 0 and 180 degrees, where
    // acos of the dot loses most of its digits.
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    const float c = mathf::clamp(dot(a, b), -1.0f, 1.0f);
    return std::atan2(cross(a, b).magnitude(), c) * mathf::kRad2Deg;
}

float signedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float unsignedDeg = angle(from, to);
    const float s = mathf::sign(dot(axis, cross(from, to)));
    const float deg = unsignedDeg * s;
    return deg <= -180.0f ? 180.0f : deg;
}

// ---------------------------------------------------------------------------
// Quaternion

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
    const double hx = xDeg * kHalfDegToRad;
    const double hy = yDeg * kHalfDegToRad;
    const double hz = zDeg * kHalfDegToRad;
    const QuatD qx{std::sin(hx), 0, 0, std::cos(hx)};
    const QuatD qy{0, std::sin(hy), 0, std::cos(hy)};
    const QuatD qz{0, 0, std::sin(hz), std::cos(hz)};
    const QuatD q = mul(qy, mul(qx, qz));
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

Quaternion Quaternion::angleAxis(float deg, Vector3 axis) {
    const Vector3 n = axis.normalized();
    if (n.isZero()) return identity();
    const float h = deg * 0.5f * mathf::kDeg2Rad;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::lookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.normalized();
    if (f.isZero()) return identity();
    const Vector3 r = cross(up.normalized(), f);
    // No usable up (zero, or along forward): any roll will do, so take the
    // smallest turn that brings +z onto forward.
    if (r.magnitude() <= mathf::kNormaliseFloor) return fromToRotation(Vector3::forward(), f);
    const Vector3 right = r.normalized();
    return fromBasis(right, cross(f, right), f);
}

Quaternion Quaternion::fromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = from.normalized();
    const Vector3 b = to.normalized();
    if (a.isZero() || b.isZero()) return identity();
    // Turn by twice the angle from `from` to the half-way direction. The sum
    // a + b stays accurate for nearly opposite directions, where 1 + dot(a, b)
    // would lose most of its digits.
    const Vector3 sum = a + b;
    const float len = sum.magnitude();
    if (len < 1e-6f) {
        // Opposite directions: half a turn about any axis perpendicular to `from`.
        Vector3 axis = cross(Vector3::right(), a);
        if (axis.magnitude() < 1e-3f) axis = cross(Vector3::up(), a);
        axis = axis.normalized();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vector3 half = sum / len;
    const Vector3 c = cross(a, half);
    return Quaternion{c.x, c.y, c.z, dot(a, half)}.normalized();
}

Vector3 Quaternion::eulerAngles() const {
    // Normalise in double: near pitch ±90 yaw and roll are read from entries of
    // size cos(pitch), and float rounding of the length alone would swamp them.
    double qx = x, qy = y, qz = z, qw = w;
    const double len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (len <= mathf::kNormaliseFloor) return Vector3::zero();
    qx /= len;
    qy /= len;
    qz /= len;
    qw /= len;
    // The rotation matrix entries the decomposition needs; R = Ry * Rx * Rz.
    const double m00 = 1 - 2 * (qy * qy + qz * qz);
    const double m02 = 2 * (qx * qz + qy * qw);
    const double m10 = 2 * (qx * qy + qz * qw);
    const double m11 = 1 - 2 * (qx * qx + qz * qz);
    const double m12 = 2 * (qy * qz - qx * qw);
    const double m20 = 2 * (qx * qz - qy * qw);
    const double m22 = 1 - 2 * (qx * qx + qy * qy);

    const double cosX = std::sqrt(m02 * m02 + m22 * m22);
    const double x = std::atan2(-m12, cosX);
    double y, z;
    if (cosX > 1e-6) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Pitch at ±90: yaw and roll turn about the same axis, so put it all in yaw.
        y = std::atan2(-m20, m00);
        z = 0;
    }
    const double k = 180.0 / std::numbers::pi;
    return {wrapDegrees(x * k), wrapDegrees(y * k), wrapDegrees(z * k)};
}

Quaternion Quaternion::normalized() const {
    const float m = std::sqrt(dot(*this, *this));
    if (m <= mathf::kNormaliseFloor) return identity();
    return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::inverse() const {
    const float sq = dot(*this, *this);
    if (sq <= mathf::kNormaliseFloor * mathf::kNormaliseFloor) return identity();
    return {-x / sq, -y / sq, -z / sq, w / sq};
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v + 2w(q x v) + 2q x (q x v), for a unit quaternion.
    const Vector3 q{x, y, z};
    const Vector3 t = cross(q, v) * 2.0f;
    return v + t * w + cross(q, t);
}

bool Quaternion::operator==(Quaternion o) const {
    return std::fabs(dot(normalized(), o.normalized())) > 1.0f - 1e-6f;
}

float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float angle(Quaternion a, Quaternion b) {
    // Angle of the rotation between them; atan2 keeps small angles exact.
    const Quaternion d = a.normalized().inverse() * b.normalized();
    const float v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::atan2(v, std::fabs(d.w)) * mathf::kRad2Deg;
}

Quaternion slerp(Quaternion a, Quaternion b, float t) {
    t = mathf::clamp01(t);
    a = a.normalized();
    b = b.normalized();
    float d = dot(a, b);
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa = 1.0f - t, wb = t;
    // Very close rotations: sin(theta) is too small to divide by, and the
    // straight blend is indistinguishable from the arc.
    if (d < 0.9995f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quaternion lerp(Quaternion a, Quaternion b, float t) {
    t = mathf::clamp01(t);
    a = a.normalized();
    b = b.normalized();
    if (dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    const float s = 1.0f - t;
    return Quaternion{a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t}.normalized();
}

Quaternion rotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float total = angle(from, to);
    if (total <= 0.0f) return to.normalized();
    return slerp(from, to, maxDegrees / total);
}

// ---------------------------------------------------------------------------
// Color

bool Color::fromHex(const std::string& text, Color& out) {
    const std::size_t start = (!text.empty() && text[0] == '#') ? 1 : 0;
    const std::size_t digits = text.size() - start;
    if (digits != 6 && digits != 8) return false;
    int channels[4] = {0, 0, 0, 255};  // alpha is opaque when not given
    for (std::size_t i = 0; i < digits; i += 2) {
        const int hi = hexDigit(text[start + i]);
        const int lo = hexDigit(text[start + i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[i / 2] = hi * 16 + lo;
    }
    const auto unit = [](int v) { return static_cast<float>(v) / 255.0f; };
    out = {unit(channels[0]), unit(channels[1]), unit(channels[2]), unit(channels[3])};
    return true;
}

std::string Color::toHex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s = "#";
    for (float c : {r, g, b, a}) {
        const int v = toByte(c);
        s += kDigits[v >> 4];
        s += kDigits[v & 15];
    }
    return s;
}

bool Color::operator==(Color o) const {
    constexpr float tol = 1.0f / 512.0f;
    return std::fabs(r - o.r) <= tol && std::fabs(g - o.g) <= tol && std::fabs(b - o.b) <= tol &&
           std::fabs(a - o.a) <= tol;
}

Color lerp(Color a, Color b, float t) {
    t = mathf::clamp01(t);
    return {std::lerp(a.r, b.r, t), std::lerp(a.g, b.g, t), std::lerp(a.b, b.b, t), std::lerp(a.a, b.a, t)};
}

}  // namespace ty
