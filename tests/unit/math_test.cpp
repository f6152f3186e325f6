// Tests for the engine's vector, rotation and colour maths. Expected values
// for rotations are worked out by hand from the axis conventions in math.h
// (left-handed, y up, z forward, Euler applied z then x then y), and checked
// with an independent double-precision comparison rather than the code's own
// equality operators.
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ty {
// Readable failure output. Static so they never clash with printers elsewhere.
[[maybe_unused]] static void PrintTo(const Vector3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to stay in
// namespace ty beside the types they print. In the anonymous namespace below they would not be
// found for a ty type. maybe_unused keeps the compiler quiet when no assertion needs a given
// printer.
[[maybe_unused]] static void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
[[maybe_unused]] static void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace ty

namespace {

using ty::Color;
using ty::Quaternion;
using ty::Vector2;
using ty::Vector3;
namespace mathf = ty::mathf;

// Also cos 45, so a unit vector halfway between two axes has kS on both, as in {kS, 0, kS} for +z
// yawed by 45 degrees.
constexpr float kS = 0.70710678f;  // sin 45

// Seven significant digits do not tell every pair of neighbouring floats apart, so two vectors
// that differ in the last bit may print alike. The buffer has room to spare: a "%.7g" field of a
// finite float takes at most 13 characters.
std::string str(Vector3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.7g, %.7g, %.7g)", v.x, v.y, v.z);
    return buf;
}
std::string str(Quaternion q) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%.7g, %.7g, %.7g, %.7g)", q.x, q.y, q.z, q.w);
    return buf;
}

// Angle in degrees between two rotations, computed in double and independent
// of the code under test.
double rotationGapDeg(Quaternion a, Quaternion b) {
    // Both lengths are divided out below, so the inputs need not be unit quaternions, but they
    // must not be zero. The blend and inverse tests rely on this when they pass scaled values.
    const double na = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z + double(a.w) * a.w);
    const double nb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z + double(b.w) * b.w);
    double d = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w) / (na * nb);
    // fabs makes q and -q count as the same rotation, which they are. The cap at 1 keeps acos
    // inside its domain when rounding lifts the dot of two equal rotations slightly above 1.
    d = std::min(1.0, std::fabs(d));
    // The dot of unit quaternions is the cosine of half the turn, hence the factor 2. Identity
    // against a 90 degree yaw gives a dot of 0.7071, acos gives 45 degrees, and the result is 90.
    // The answer lies in [0, 180].
    return 2.0 * std::acos(d) * 180.0 / 3.14159265358979323846;
}

// The default tolerance of a hundredth of a degree leaves room for float rounding. Callers that
// expect an untouched identity pass 0, which requires the computed dot to reach 1.
testing::AssertionResult SameRotation(Quaternion a, Quaternion b, double tolDeg = 1e-2) {
    const double gap = rotationGapDeg(a, b);
    if (gap <= tolDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << str(a) << " and " << str(b) << " differ by " << gap << " deg";
}

// Compares per component rather than by distance, so a tolerance of 0 demands equal components,
// though 0 and -0 still match. A NaN component fails, because comparisons with NaN are false.
testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << str(a) << " vs " << str(b) << " (tolerance " << tol << ")";
}

// Works on the raw components, so it shows whether a result was really normalised. SameRotation
// cannot show that, since it divides the lengths out.
float quatLength(Quaternion q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }

bool finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Gap between two angles in degrees, modulo 360.
double circularGap(double a, double b) {
    // fmod keeps the sign of its first operand, so d starts strictly between -360 and 360 and one
    // correction is enough. For 350 and 10: d is 340, which becomes -20, and the gap is 20.
    double d = std::fmod(a - b, 360.0);
    if (d < -180) d += 360;
    if (d > 180) d -= 360;
    return std::fabs(d);
}

// Uniformly distributed unit quaternion.
Quaternion randomRotation(std::mt19937& rng) {
    // Four independent normal samples have no preferred direction, so dividing by their length
    // gives a uniform point on the unit 4-sphere surface. Sampling each part uniformly from a
    // range instead would crowd the results towards the corners of a cube.
    std::normal_distribution<double> n(0.0, 1.0);
    double x = n(rng), y = n(rng), z = n(rng), w = n(rng);
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    return {float(x / len), float(y / len), float(z / len), float(w / len)};
}

Vector3 randomVector(std::mt19937& rng, float range) {
    std::uniform_real_distribution<float> u(-range, range);
    // A braced list is evaluated left to right, so x, y and z take their draws in that order and a
    // fixed seed gives the same vector again. Plain function arguments would not promise this.
    return {u(rng), u(rng), u(rng)};
}

// ===========================================================================
// Scalar helpers

TEST(MathfTest, RepeatWrapsIntoHalfOpenRange) {
    struct Case { float t, length, expected; };
    // The result takes the sign of the length, not of t: -1 with length 3 gives 2, and -10 with
    // length 360 gives 350. A whole multiple on either side of zero gives 0, not the length.
    const Case cases[] = {
        {5, 3, 2},     {-1, 3, 2},     {3, 3, 0},       {-3, 3, 0},     {7.5f, 2.5f, 0},
        {370, 360, 10}, {-10, 360, 350}, {0.25f, 1, 0.25f}, {-720, 360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat(" << c.t << ", " << c.length << ")");
        EXPECT_NEAR(mathf::repeat(c.t, c.length), c.expected, 1e-5f);
    }
    // Tiny negatives are where a naive wrap returns `length` itself.
    for (float t : {-1e-7f, -1e-10f, -1e-30f, -360.0f, 720.0f, 359.99997f, -359.99997f}) {
        // Floats just below 360 are about 3e-5 apart, so 360 - 1e-7 rounds to 360 itself. The
        // upper bound below is strict in order to catch that.
        const float r = mathf::repeat(t, 360.0f);
        EXPECT_GE(r, 0.0f) << "t=" << t;
        EXPECT_LT(r, 360.0f) << "t=" << t;
    }
}

TEST(MathfTest, DeltaAngleIsShortestSignedTurn) {
    struct Case { float current, target, expected; };
    // The result range is (-180, 180]. Half a turn is reported as +180 whichever way it is
    // written, as with 0 to -180, 0 to 540 and 90 to -90. From 10 to 350 the short way is -20, not
    // 340.
    const Case cases[] = {
        {0, 90, 90},     {0, 270, -90},  {0, 180, 180},    {180, 0, 180},   {10, 350, -20},
        {350, 10, 20},   {0, -180, 180}, {1080, 1090, 10}, {-720, -730, -10}, {45, 45, 0},
        {0, 540, 180},   {90, -90, 180}, {-170, 170, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "deltaAngle(" << c.current << ", " << c.target << ")");
        EXPECT_NEAR(mathf::deltaAngle(c.current, c.target), c.expected, 1e-4f);
    }
    // The fixed seed makes a failing pair come back on the next run. The range of 1000 either way
    // takes in several whole turns on both sides.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1000, 1000);
    for (int i = 0; i < 2000; ++i) {
        const float a = u(rng), b = u(rng);
        const float d = mathf::deltaAngle(a, b);
        // The lower bound is strict and the upper one is not, matching the table, where exact half
        // turns come out as +180.
        ASSERT_GT(d, -180.0f) << a << " -> " << b;
        ASSERT_LE(d, 180.0f) << a << " -> " << b;
        // The defining property: starting at a and turning by d must land on b, give or take whole
        // turns. The sum is done in double so that it adds no float rounding of its own.
        ASSERT_LT(circularGap(double(a) + d, b), 1e-3) << a << " -> " << b;
    }
}

TEST(MathfTest, ApproximatelyUsesRelativeAndAbsoluteTolerance) {
    struct Case { float a, b; bool expected; };
    // Near 1e6 a gap of 0.5 passes and 2 fails, so the tolerance grows with the values. Against
    // zero a relative tolerance would shrink to nothing, and there 1e-7 passes and 2e-6 fails on
    // the absolute part.
    const Case cases[] = {
        {1, 1.0000001f, true},   {1, 1.00001f, false},     {0, 1e-7f, true}, {0, 2e-6f, false},
        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false}, {-1, -1, true},   {-1, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mathf::approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
        // The swapped call checks that the tolerance does not depend on which argument comes
        // first.
        EXPECT_EQ(mathf::approximately(c.b, c.a), c.expected) << c.b << " ~ " << c.a;
    }
}

TEST(MathfTest, ScalarHelpersClampAndGuardDivision) {
    struct Case { const char* what; float got, expected; };
    // The helper calls run while the table is being built, before the loop starts, so the label is
    // what ties a failure to its call. Reversed ends still work for inverseLerp: (2.5 - 10) / (0 -
    // 10) is 0.75. Equal ends would divide by zero and must give 0 instead. Both zeros count as
    // positive for sign.
    const Case cases[] = {
        {"lerp below 0", mathf::lerp(0, 10, -1), 0},
        {"lerp above 1", mathf::lerp(0, 10, 2), 10},
        {"lerp quarter", mathf::lerp(2, 10, 0.25f), 4},
        {"lerpUnclamped beyond", mathf::lerpUnclamped(0, 10, 2), 20},
        {"inverseLerp equal ends", mathf::inverseLerp(2, 2, 5), 0},
        {"inverseLerp middle", mathf::inverseLerp(0, 10, 5), 0.5f},
        {"inverseLerp above", mathf::inverseLerp(0, 10, 20), 1},
        {"inverseLerp reversed", mathf::inverseLerp(10, 0, 2.5f), 0.75f},
        {"moveTowards step", mathf::moveTowards(0, 10, 3), 3},
        {"moveTowards no overshoot", mathf::moveTowards(0, 10, 30), 10},
        {"moveTowards down", mathf::moveTowards(10, 0, 3), 7},
        {"sign zero", mathf::sign(0.0f), 1},
        {"sign negative zero", mathf::sign(-0.0f), 1},
        {"sign tiny negative", mathf::sign(-1e-30f), -1},
        {"clamp01", mathf::clamp01(1.5f), 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
    // These use integer arguments, which the float table above cannot hold.
    EXPECT_EQ(mathf::clamp(5, 0, 3), 3);
    EXPECT_EQ(mathf::clamp(-5, 0, 3), 0);
}

// ===========================================================================
// Vectors

TEST(Vector3Test, NormalizedHasZeroFloor) {
    struct Case { Vector3 v; bool zero; };
    // The floor applies to the length, not to the parts: three parts of 6e-6 give a length of
    // about 1.04e-5, just over 1e-5, so that vector must still normalise. A length equal to the
    // floor counts as zero.
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{1e-6f, 0, 0}, true},
        {{1e-5f, 0, 0}, true},   // exactly at the floor
        {{0, -1e-5f, 0}, true},
        {{6e-6f, 6e-6f, 6e-6f}, false},  // each part below the floor, length above it
        {{2e-5f, 0, 0}, false},
        {{3, 4, 0}, false},
        {{1e6f, -1e6f, 1e6f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.v));
        const Vector3 n = c.v.normalized();
        if (c.zero) {
            // Compared exactly, because a vector at or below the floor must become true zero
            // rather than a small leftover.
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_EQ(n.y, 0.0f);
            EXPECT_EQ(n.z, 0.0f);
        } else {
            EXPECT_NEAR(n.magnitude(), 1.0f, 1e-6f);
            // Multiplying back by the length must restore the vector, which shows the direction is
            // right as well as the length. The tolerance scales with the vector, since an absolute
            // 1e-5 is finer than float spacing at 1e6.
            EXPECT_TRUE(Near(n * c.v.magnitude(), c.v, 1e-5f * c.v.magnitude()));
        }
        const Vector2 v2{c.v.x + c.v.z, c.v.y};  // same lengths in the plane for these cases
        const Vector2 n2 = v2.normalized();
        // The branch goes by the plane vector's own length instead of c.zero. For the case with
        // three parts of 6e-6, v2 is (1.2e-5, 6e-6), about 1.34e-5 long.
        if (v2.magnitude() <= 1e-5f) {
            EXPECT_EQ(n2.x, 0.0f);
            EXPECT_EQ(n2.y, 0.0f);
        } else {
            EXPECT_NEAR(n2.magnitude(), 1.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(Near(Vector3(3, 4, 0).normalized(), {0.6f, 0.8f, 0}));
}

TEST(Vector3Test, EqualityToleranceEdges) {
    // The tolerance is on the squared length of the difference, about 1e-5 in length.
    const float edge = std::sqrt(mathf::kVectorEqualitySq);
    // These parts are exact in binary. Near 0.5 the float spacing is about 6e-8, well under the
    // 5e-7 margin that 5% of the edge leaves, so rounding in the additions below does not change
    // the outcome.
    const Vector3 base{0.25f, -0.5f, 0.125f};
    const Vector3 dirs[] = {{1, 0, 0}, {0, -1, 0}, Vector3(1, 1, 1).normalized(), Vector3(-2, 0, 1).normalized()};
    for (const Vector3& d : dirs) {
        SCOPED_TRACE(str(d));
        EXPECT_TRUE(base == base + d * (edge * 0.95f));
        EXPECT_FALSE(base != base + d * (edge * 0.95f));
        EXPECT_FALSE(base == base + d * (edge * 1.05f));
        EXPECT_TRUE(base != base + d * (edge * 1.05f));
        // isZero has to agree with operator== on where the edge lies.
        EXPECT_TRUE((d * (edge * 0.95f)).isZero());
        EXPECT_FALSE((d * (edge * 1.05f)).isZero());
        // Dropping z shortens the direction, so it is normalised again. From (1, 1, 1) / sqrt(3)
        // the plane part has length 0.816, and 1.05 times that would fall back inside the
        // tolerance and break the last check.
        const Vector2 b2{base.x, base.y}, d2 = Vector2{d.x, d.y}.normalized();
        EXPECT_TRUE(b2 == b2 + d2 * (edge * 0.95f));
        EXPECT_FALSE(b2 == b2 + d2 * (edge * 1.05f));
    }
}

TEST(Vector3Test, CrossFollowsLeftHandedAxes) {
    // A tolerance of 0 is fair here, as products of unit axes involve nothing but 0 and 1 and come
    // out exact. The three cyclic pairs fix the convention, and the swapped pair at the end must
    // point the opposite way.
    EXPECT_TRUE(Near(ty::cross(Vector3::right(), Vector3::up()), Vector3::forward(), 0));
    EXPECT_TRUE(Near(ty::cross(Vector3::up(), Vector3::forward()), Vector3::right(), 0));
    EXPECT_TRUE(Near(ty::cross(Vector3::forward(), Vector3::right()), Vector3::up(), 0));
    EXPECT_TRUE(Near(ty::cross(Vector3::up(), Vector3::right()), Vector3::back(), 0));
}

TEST(Vector3Test, AngleBetweenVectors) {
    struct Case { Vector3 from, to; float expected, tol; };
    // Lengths at or below 1e-5 have no usable direction and must give exactly 0, hence the
    // tolerance of 0 on those rows. The two nearly parallel rows come from atan(1e-3), which is
    // 0.0573 degrees, and its supplement to 180.
    const Case cases[] = {
        {Vector3::right(), Vector3::up(), 90, 1e-4f},
        {Vector3::forward(), Vector3::back(), 180, 1e-4f},
        {{1, 2, 3}, {1, 2, 3}, 0, 1e-2f},
        {{1, 2, 3}, {2, 4, 6}, 0, 1e-2f},
        {{1, 0, 0}, {1, 1, 0}, 45, 1e-4f},
        {{3, 0, 0}, {-1, 1, 0}, 135, 1e-4f},
        {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f, 5e-3f},
        {{1, 0, 0}, {-1, 1e-3f, 0}, 179.942704f, 5e-3f},
        {Vector3::zero(), Vector3::right(), 0, 0},
        {Vector3::right(), Vector3::zero(), 0, 0},
        {{1e-6f, 0, 0}, Vector3::up(), 0, 0},
        {{1e-5f, 0, 0}, Vector3::up(), 0, 0},  // at the floor
        {Vector3::right(), {0, 0, 1e-5f}, 0, 0},
        {{2e-5f, 0, 0}, Vector3::up(), 90, 1e-3f},  // just above the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.from) + " to " + str(c.to));
        const float a = ty::angle(c.from, c.to);
        EXPECT_NEAR(a, c.expected, c.tol);
        // The unsigned angle must not depend on the order of its arguments, so the zero-length
        // cases are also tried on both sides.
        EXPECT_NEAR(ty::angle(c.to, c.from), c.expected, c.tol);
    }
}

TEST(Vector3Test, AngleOfParallelVectorsIsNeverNaN) {
    // Rounding pushes the normalised dot of parallel vectors past ±1.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> k(0.01f, 100.0f);
    for (int i = 0; i < 5000; ++i) {
        const Vector3 v = randomVector(rng, 50.0f);
        // With a length of at least 1e-3 and a factor of at least 0.01, v * s does not drop
        // noticeably below the 1e-5 floor. Shorter vectors could be taken as zero, and then the
        // opposite case would answer 0 instead of 180.
        if (v.magnitude() < 1e-3f) continue;
        const float s = k(rng);
        const float same = ty::angle(v, v * s);
        const float opposite = ty::angle(v, v * -s);
        ASSERT_FALSE(std::isnan(same)) << str(v);
        ASSERT_FALSE(std::isnan(opposite)) << str(v);
        // The arccosine is very steep near 1 and -1: a cosine that is off by one float step, 6e-8,
        // moves the angle by about 0.02 degrees. The tolerance allows for a few such steps.
        ASSERT_NEAR(same, 0.0f, 0.05f) << str(v);
        ASSERT_NEAR(opposite, 180.0f, 0.05f) << str(v);
    }
}

TEST(Vector3Test, SignedAngleMatchesRotationDirection) {
    // A positive turn about y takes +z towards +x.
    EXPECT_NEAR(ty::signedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-4f);
    EXPECT_NEAR(ty::signedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, 1e-4f);
    // Here the cross product gives no side to choose, and the expected answer is +180, not -180.
    EXPECT_NEAR(ty::signedAngle(Vector3::forward(), Vector3::back(), Vector3::up()), 180, 1e-4f);
    const Vector3 axes[] = {Vector3::up(), Vector3::right(), Vector3::forward(), Vector3(1, -2, 0.5f).normalized()};
    for (const Vector3& axis : axes) {
        // v has to be perpendicular to the axis. If part of it lay along the axis, turning by deg
        // would move v through a smaller angle than deg, and the comparison below would not hold.
        const Vector3 v = ty::projectOnPlane({0.3f, 0.7f, -0.4f}, axis);
        // 0 and the half turns are left out, as the sign there cannot come from the direction of
        // turning. 179 and -170 stay close to that limit from both sides.
        for (float deg : {-170.0f, -90.0f, -30.0f, -1.0f, 1.0f, 45.0f, 120.0f, 179.0f}) {
            const Vector3 turned = Quaternion::angleAxis(deg, axis) * v;
            EXPECT_NEAR(ty::signedAngle(v, turned, axis), deg, 1e-2f) << str(axis) << " " << deg;
        }
    }
}

TEST(Vector3Test, MovementAndProjectionHelpers) {
    struct Case { const char* what; Vector3 got, expected; };
    // Two rows by hand: from the origin to (3, 0, 4) is 5 long, so a step of 2.5 goes halfway, to
    // (1.5, 0, 2). The plane normal (0, 5, 0) is deliberately not unit length: the dot is 10,
    // divided by 25 and multiplied by the normal, which removes exactly y = 2. A zero normal
    // defines no plane and leaves the vector as it is.
    const Case cases[] = {
        {"moveTowards step", ty::moveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}},
        {"moveTowards no overshoot", ty::moveTowards({1, 1, 1}, {2, 2, 2}, 30), {2, 2, 2}},
        {"moveTowards at target", ty::moveTowards({2, 2, 2}, {2, 2, 2}, 1), {2, 2, 2}},
        {"moveTowards diagonal", ty::moveTowards({0, 0, 0}, {3, 0, 4}, 2.5f), {1.5f, 0, 2}},
        {"clampMagnitude shortens", ty::clampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}},
        {"clampMagnitude keeps short", ty::clampMagnitude({3, 4, 0}, 10), {3, 4, 0}},
        {"projectOnPlane", ty::projectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}},
        {"projectOnPlane zero normal", ty::projectOnPlane({1, 2, 3}, {0, 0, 0}), {1, 2, 3}},
        {"lerp clamps high", ty::lerp(Vector3{0, 0, 0}, Vector3{2, 4, 6}, 3), {2, 4, 6}},
        {"lerp clamps low", ty::lerp(Vector3{0, 0, 0}, Vector3{2, 4, 6}, -1), {0, 0, 0}},
        {"lerp middle", ty::lerp(Vector3{0, 0, 0}, Vector3{2, 4, 6}, 0.5f), {1, 2, 3}},
        {"lerpUnclamped beyond", ty::lerpUnclamped(Vector3{0, 0, 0}, Vector3{2, 4, 6}, 2), {4, 8, 12}},
        {"scale", ty::scale({1, 2, 3}, {-1, 0.5f, 2}), {-1, 1, 6}},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(c.got, c.expected)) << c.what;
    EXPECT_FLOAT_EQ(ty::distance({1, 2, 3}, {4, 6, 3}), 5);
}

// ===========================================================================
// Axis conventions

struct AxisCase {
    // Becomes part of the test name, so it must be unique in the table and use letters, digits and
    // underscores.
    const char* name;
    // Must describe the same turn as axis and deg below, because the test applies both to the same
    // input and expects the same output.
    Vector3 eulerDeg;
    Vector3 axis;
    float deg;
    Vector3 in, out;
};

// Empty on purpose: it just gives the test body access to the current AxisCase through GetParam.
class QuaternionAxisTest : public testing::TestWithParam<AxisCase> {};

TEST_P(QuaternionAxisTest, EulerAndAngleAxisTurnTheSameWay) {
    const AxisCase& c = GetParam();
    // The two builders are checked against a hand-made result, not against each other, so a sign
    // mistake shared by both would still show.
    EXPECT_TRUE(Near(Quaternion::euler(c.eulerDeg) * c.in, c.out));
    EXPECT_TRUE(Near(Quaternion::angleAxis(c.deg, c.axis) * c.in, c.out));
    // The inverse turns back.
    EXPECT_TRUE(Near(Quaternion::euler(c.eulerDeg).inverse() * c.out, c.in));
}

// The quarter turns permute the axes, which makes a wrong sign or a swapped axis plain to see.
// Pitch30 and Yaw45 add angles where sine and cosine are mixed: pitching +z by 30 gives (0, -sin
// 30, cos 30). The last row uses an axis of length 4, which must turn the same as a unit one.
const AxisCase kAxisCases[] = {
    {"YawForwardToRight", {0, 90, 0}, Vector3::up(), 90, Vector3::forward(), Vector3::right()},
    {"YawRightToBack", {0, 90, 0}, Vector3::up(), 90, Vector3::right(), Vector3::back()},
    {"YawNegativeForwardToLeft", {0, -90, 0}, Vector3::up(), -90, Vector3::forward(), Vector3::left()},
    {"YawHalfTurn", {0, 180, 0}, Vector3::up(), 180, Vector3::right(), Vector3::left()},
    {"Yaw45", {0, 45, 0}, Vector3::up(), 45, Vector3::forward(), {kS, 0, kS}},
    {"PitchForwardToDown", {90, 0, 0}, Vector3::right(), 90, Vector3::forward(), Vector3::down()},
    {"PitchUpToForward", {90, 0, 0}, Vector3::right(), 90, Vector3::up(), Vector3::forward()},
    {"PitchNegativeForwardToUp", {-90, 0, 0}, Vector3::right(), -90, Vector3::forward(), Vector3::up()},
    {"Pitch30", {30, 0, 0}, Vector3::right(), 30, Vector3::forward(), {0, -0.5f, 0.8660254f}},
    {"RollRightToUp", {0, 0, 90}, Vector3::forward(), 90, Vector3::right(), Vector3::up()},
    {"RollUpToLeft", {0, 0, 90}, Vector3::forward(), 90, Vector3::up(), Vector3::left()},
    {"RollNegativeRightToDown", {0, 0, -90}, Vector3::forward(), -90, Vector3::right(), Vector3::down()},
    {"YawLeavesUp", {0, 73, 0}, Vector3::up(), 73, Vector3::up(), Vector3::up()},
    {"YawAboutScaledAxis", {0, 90, 0}, {0, 4, 0}, 90, Vector3::forward(), Vector3::right()},
};

// The lambda puts the case name in place of a running number, so a failure reads as
// .../YawHalfTurn, and adding a row does not rename the others.
INSTANTIATE_TEST_SUITE_P(QuaternionAxes, QuaternionAxisTest, testing::ValuesIn(kAxisCases),
                         [](const testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

// ===========================================================================
// Euler angles

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // Worked out by hand one axis at a time; every case gives a different
    // answer if the order is changed.
    struct Case { Vector3 eulerDeg, in, out; };
    const Case cases[] = {
        {{90, 90, 0}, Vector3::forward(), Vector3::down()},    // x: fwd->down, y keeps down
        {{90, 90, 0}, Vector3::up(), Vector3::right()},        // x: up->fwd, y: fwd->right
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},   // z: right->up, x: up->fwd
        {{0, 90, 90}, Vector3::right(), Vector3::up()},        // z: right->up, y keeps up
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},      // z: up->left, y: left->fwd
        {{90, 90, 90}, Vector3::right(), Vector3::right()},    // right->up->fwd->right
        {{90, 90, 90}, Vector3::forward(), Vector3::down()},   // fwd->fwd->down->down
        {{45, 0, 90}, Vector3::right(), {0, kS, kS}},          // z: right->up, x tilts up towards fwd
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.eulerDeg) + " * " + str(c.in));
        EXPECT_TRUE(Near(Quaternion::euler(c.eulerDeg) * c.in, c.out));
    }

    std::mt19937 rng(3);
    for (int i = 0; i < 1000; ++i) {
        // Angles up to two full turns either way, so that whole turns in the input are shown not
        // to matter.
        const Vector3 e = randomVector(rng, 720.0f);
        const Quaternion qy = Quaternion::angleAxis(e.y, Vector3::up());
        const Quaternion qx = Quaternion::angleAxis(e.x, Vector3::right());
        const Quaternion qz = Quaternion::angleAxis(e.z, Vector3::forward());
        const Quaternion q = Quaternion::euler(e.x, e.y, e.z);
        // The right operand applies first, so qy * qx * qz is z, then x, then y. This also ties
        // the overload taking three floats to angleAxis.
        ASSERT_TRUE(SameRotation(q, qy * qx * qz)) << str(e);
        const Vector3 v = randomVector(rng, 5.0f);
        // Turns v one axis at a time without multiplying quaternions. This catches a product that
        // is wrong but agrees with euler, which the check above would let through.
        ASSERT_TRUE(Near(q * v, qy * (qx * (qz * v)), 1e-4f)) << str(e);
    }
}

TEST(QuaternionTest, EulerAnglesKnownValues) {
    struct Case { Vector3 in, expected; };
    // One rotation can be written with several sets of angles, and these rows fix which one comes
    // back: values in [0, 360) and pitch within 90 degrees of level. With pitch at 90 or -90, yaw
    // and roll turn about the same line, and the rows expect the turn to be given to yaw with roll
    // 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 400, 0}, {0, 40, 0}},
        {{0, 0, -90}, {0, 0, 270}},
        {{120, 0, 0}, {60, 180, 180}},  // pitch past vertical flips yaw and roll
        {{180, 0, 0}, {0, 180, 180}},
        {{90, 30, 0}, {90, 30, 0}},
        {{-90, 30, 0}, {270, 30, 0}},
        {{90, 0, 0}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.in));
        const Vector3 e = Quaternion::euler(c.in).eulerAngles();
        // Compared around the circle, as an angle that should be 0 may come back as slightly less
        // than 360.
        for (int i = 0; i < 3; ++i) EXPECT_LT(circularGap(e[i], c.expected[i]), 1e-3) << "axis " << i << " " << str(e);
    }
}

// Checks range and round trip; returns false on the first failure.
testing::AssertionResult EulerRoundTrips(Quaternion q) {
    const Vector3 e = q.eulerAngles();
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range test so that a NaN angle fails too. Testing for < 0 or >= 360
        // would let NaN pass.
        if (!(e[i] >= 0.0f && e[i] < 360.0f))
            return testing::AssertionFailure() << "angle " << i << " out of [0, 360): " << str(e) << " from " << str(q);
    }
    // Pitch is kept within ±90, written as [0, 90] or [270, 360).
    if (e.x > 90.0f && e.x < 270.0f) return testing::AssertionFailure() << "pitch " << e.x << " from " << str(q);
    // Compares rotations rather than angles, because the angles that come back may rightly differ
    // from the ones put in: (120, 0, 0) returns as (60, 180, 180).
    return SameRotation(Quaternion::euler(e), q) << " (angles " << str(e) << ")";
}

TEST(QuaternionTest, EulerAnglesRoundTripRandomRotations) {
    std::mt19937 rng(42);
    for (int i = 0; i < 5000; ++i) {
        // Random quaternions cover the rotations evenly, while the next line builds them from
        // angles and so also exercises euler with inputs beyond a full turn.
        ASSERT_TRUE(EulerRoundTrips(randomRotation(rng)));
        ASSERT_TRUE(EulerRoundTrips(Quaternion::euler(randomVector(rng, 720.0f))));
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripAtGimbalLock) {
    // Several of these are the same vertical pose written differently: 450 and -270 are both 90,
    // and 270 is -90. The rest sit slightly to either side, where an extraction that switches
    // formulas near the pole is most likely to lose precision.
    const float pitches[] = {90, -90, 270, 450, -270, 89.9999f, 90.0001f, -89.9999f, -90.0001f, 89.99f, 90.01f, 89.9f, 269.99f};
    const Vector2 yawRoll[] = {{0, 0}, {30, 0}, {0, 30}, {30, 40}, {-170, 170}, {359, 1}, {180, 180}, {-45, -45}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-360, 360);
    for (float pitch : pitches) {
        for (const Vector2& yr : yawRoll) ASSERT_TRUE(EulerRoundTrips(Quaternion::euler(pitch, yr.x, yr.y)));
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(EulerRoundTrips(Quaternion::euler(pitch, u(rng), u(rng))));
    }
    // Exactly vertical: pitch itself comes back as 90 or 270.
    for (float pitch : {90.0f, -90.0f}) {
        // Only pitch is compared here, because yaw and roll share one axis at the pole and can be
        // traded against each other without changing the rotation.
        const Vector3 e = Quaternion::euler(pitch, 25, 65).eulerAngles();
        EXPECT_LT(circularGap(e.x, pitch), 1e-3) << str(e);
    }
}

TEST(QuaternionTest, EulerAnglesStayBelow360NearZero) {
    // Angles a hair below zero wrap to a hair below 360, which rounds to 360 in float.
    const Vector3 inputs[] = {{0, -1e-6f, 0}, {-1e-6f, 0, 0}, {0, 0, -1e-6f}, {-1e-6f, -1e-6f, -1e-6f},
                              {0, 359.99999f, 0}, {0, -1e-4f, -1e-5f}, {-360, -720, 360}};
    for (const Vector3& in : inputs) EXPECT_TRUE(EulerRoundTrips(Quaternion::euler(in))) << str(in);
}

// ===========================================================================
// Composition, inverse, equality

TEST(QuaternionTest, ProductAppliesRightOperandFirst) {
    std::mt19937 rng(9);
    for (int i = 0; i < 500; ++i) {
        const Quaternion a = randomRotation(rng), b = randomRotation(rng);
        const Vector3 v = randomVector(rng, 10.0f);
        ASSERT_TRUE(Near((a * b) * v, a * (b * v), 1e-4f));
        // Rotation keeps length.
        ASSERT_NEAR((a * v).magnitude(), v.magnitude(), 1e-4f);
    }
}

TEST(QuaternionTest, InverseUndoesRotation) {
    std::mt19937 rng(13);
    for (int i = 0; i < 500; ++i) {
        const Quaternion q = randomRotation(rng);
        const Vector3 v = randomVector(rng, 10.0f);
        // Both orders are checked, since quaternion multiplication is not commutative in general
        // and a one-sided error could hide in a single product.
        ASSERT_TRUE(SameRotation(q.inverse() * q, Quaternion::identity()));
        ASSERT_TRUE(SameRotation(q * q.inverse(), Quaternion::identity()));
        ASSERT_TRUE(Near(q.inverse() * (q * v), v, 1e-4f));
    }
    // A quaternion that is not unit length still inverts exactly: q^-1 q = 1.
    const Quaternion big{0.2f, -0.4f, 0.8f, 1.6f};
    // The squared length is 0.04 + 0.16 + 0.64 + 2.56 = 3.4. Merely flipping the signs of x, y and
    // z would give w = 3.4 here, so the inverse must also divide by the squared length to reach 1.
    const Quaternion one = big.inverse() * big;
    // The parts are checked one by one because SameRotation ignores length and would accept w =
    // 3.4 as the identity.
    EXPECT_NEAR(one.x, 0, 1e-6f);
    EXPECT_NEAR(one.y, 0, 1e-6f);
    EXPECT_NEAR(one.z, 0, 1e-6f);
    EXPECT_NEAR(one.w, 1, 1e-6f);
}

TEST(QuaternionTest, EqualityTreatsNegatedAsSameAndHasTolerance) {
    // Equal when |dot| > 1 - 1e-6, which is a difference of about 0.162 degrees.
    struct Case { float deg; bool equal; };
    // For a turn of x radians the dot is cos(x / 2), about 1 - x * x / 8, which reaches 1 - 1e-6
    // at 0.0028 radians, or 0.162 degrees. The cases keep away from that edge: 0.1 is equal and
    // 0.25 is not. 359.9 is 0.1 short of a full turn and has a negative dot, so it also needs the
    // absolute value.
    const Case cases[] = {{0, true}, {0.05f, true}, {0.1f, true}, {0.25f, false}, {1, false}, {180, false},
                          {360, true}, {359.9f, true}, {359.7f, false}};
    const Quaternion base = Quaternion::euler(20, -35, 70);
    const Vector3 axes[] = {Vector3::up(), Vector3(1, 2, -3).normalized()};
    for (const Vector3& axis : axes) {
        for (const Case& c : cases) {
            // Multiplying on the left adds a turn of exactly deg to base, so the gap between the
            // two is deg whatever base is.
            const Quaternion other = Quaternion::angleAxis(c.deg, axis) * base;
            EXPECT_EQ(base == other, c.equal) << c.deg << " about " << str(axis);
            EXPECT_EQ(base != other, !c.equal) << c.deg << " about " << str(axis);
        }
    }
    const Quaternion neg{-base.x, -base.y, -base.z, -base.w};
    EXPECT_TRUE(base == neg);
    // Equality must divide out the lengths. A raw dot would be 0.25 in size for the factor -0.25,
    // and the same rotation would look different.
    for (float k : {3.0f, 0.5f, -0.25f}) {
        const Quaternion scaled{base.x * k, base.y * k, base.z * k, base.w * k};
        EXPECT_TRUE(base == scaled) << "scaled by " << k;
        // The opposite mistake: with factor 3, a raw dot for one degree is about 3 * 0.99996, far
        // above the threshold, and would wrongly count as equal.
        const Quaternion turned = Quaternion::angleAxis(1, Vector3::up()) * scaled;
        EXPECT_FALSE(base == turned) << "scaled by " << k;
    }
}

// ===========================================================================
// lookRotation and fromToRotation

struct LookCase {
    const char* name;
    // forward must not be zero, since the test divides by its length. up may be zero or parallel
    // to forward, and then the checks that depend on up are skipped.
    Vector3 forward, up;
};

class QuaternionLookTest : public testing::TestWithParam<LookCase> {};

TEST_P(QuaternionLookTest, ForwardExactUpInPlaneOnUpsSide) {
    const LookCase& c = GetParam();
    const Quaternion q = Quaternion::lookRotation(c.forward, c.up);
    ASSERT_TRUE(finite(q)) << str(q);
    EXPECT_NEAR(quatLength(q), 1.0f, 1e-5f);
    // Worked out by plain division, so the expected direction does not depend on normalized() and
    // its zero floor.
    const Vector3 f = c.forward / c.forward.magnitude();
    EXPECT_TRUE(Near(q * Vector3::forward(), f, 1e-5f));
    const Vector3 newUp = q * Vector3::up();
    const Vector3 planeNormal = ty::cross(f, c.up);
    // With f of unit length, this magnitude is |up| times the sine of the angle between them, so
    // scaling the limit by |up| makes it a test of the angle alone. A zero up gives 0 > 0, which
    // is false, so the strict comparison also keeps out the division by zero below.
    if (planeNormal.magnitude() > 1e-4f * c.up.magnitude()) {
        // Together with the sign check on the next line, this settles the new up: it must lie in
        // the plane of forward and the requested up, and on the requested up's side of forward.
        EXPECT_NEAR(ty::dot(newUp, planeNormal / planeNormal.magnitude()), 0.0f, 1e-5f) << str(newUp);
        EXPECT_GT(ty::dot(newUp, c.up), 0.0f) << str(newUp);
        // Up is as close to the requested up as a frame with this forward allows.
        const Vector3 best = ty::projectOnPlane(c.up, f).normalized();
        EXPECT_TRUE(Near(newUp, best, 1e-4f));
    }
    // Outside the branch because it holds for any up: even when the requested up gives no help,
    // the frame must stay square.
    EXPECT_NEAR(ty::dot(newUp, f), 0.0f, 1e-5f);
}

const LookCase kLookCases[] = {
    {"Right", Vector3::right(), Vector3::up()},
    {"Back", Vector3::back(), Vector3::up()},
    {"Diagonal", {1, 2, 3}, Vector3::up()},
    {"ScaledInputs", {100, 200, 300}, {0, 0.01f, 0}},
    {"UpNotPerpendicular", Vector3::forward(), {1, 1, 0}},
    {"NearlyStraightDown", {0, -1, 0.01f}, Vector3::up()},
    {"NearlyStraightUp", {0.001f, 1, 0}, Vector3::up()},
    {"Arbitrary", {-3, 0.5f, -2}, {0.2f, 1, -0.3f}},
    {"UpsideDown", Vector3::left(), Vector3::down()},
    {"UpAlongX", Vector3::forward(), Vector3::right()},
    // Forward along up: forward must still be right.
    {"ForwardIsUp", Vector3::up(), Vector3::up()},
    {"ForwardIsDown", Vector3::down(), Vector3::up()},
    {"ForwardScaledUp", {0, 5, 0}, Vector3::up()},
    {"ParallelArbitrary", {1, 2, 3}, {2, 4, 6}},
    {"ZeroUp", Vector3::right(), Vector3::zero()},
    {"ZeroUpBack", Vector3::back(), Vector3::zero()},
};

INSTANTIATE_TEST_SUITE_P(QuaternionLook, QuaternionLookTest, testing::ValuesIn(kLookCases),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST(QuaternionTest, LookRotationKnownValues) {
    struct Case { Vector3 forward, up, eulerDeg; };
    // Read the expected angles through the axis table: roll +90 takes up to left, so an up of +x
    // needs roll 270. Pitch 90 takes forward to down and up to forward, which is the row with down
    // and forward.
    const Case cases[] = {
        {Vector3::forward(), Vector3::up(), {0, 0, 0}},
        {Vector3::right(), Vector3::up(), {0, 90, 0}},
        {Vector3::back(), Vector3::up(), {0, 180, 0}},
        {Vector3::left(), Vector3::up(), {0, 270, 0}},
        {Vector3::forward(), Vector3::right(), {0, 0, 270}},
        {Vector3::down(), Vector3::forward(), {90, 0, 0}},
        {Vector3::up(), Vector3::back(), {270, 0, 0}},
        {{1, 0, 1}, Vector3::up(), {0, 45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.forward) + " up " + str(c.up));
        EXPECT_TRUE(SameRotation(Quaternion::lookRotation(c.forward, c.up), Quaternion::euler(c.eulerDeg)));
    }
    // Default up is +y.
    EXPECT_TRUE(SameRotation(Quaternion::lookRotation(Vector3::right()), Quaternion::euler(0, 90, 0)));
}

TEST(QuaternionTest, LookRotationOfZeroForwardIsIdentity) {
    // The last vector is exactly 1e-5 long, and a length at the floor still counts as no
    // direction.
    for (const Vector3& f : {Vector3::zero(), Vector3(1e-6f, 0, 0), Vector3(0, 0, -1e-5f)}) {
        const Quaternion q = Quaternion::lookRotation(f, Vector3::up());
        EXPECT_TRUE(SameRotation(q, Quaternion::identity(), 0)) << str(f) << " gave " << str(q);
    }
}

// The parameter holds the from direction first and the to direction second. Neither may be zero,
// as the test divides by both lengths.
class QuaternionFromToTest : public testing::TestWithParam<std::array<Vector3, 2>> {};

TEST_P(QuaternionFromToTest, SmallestRotationBetweenDirections) {
    const Vector3 from = GetParam()[0], to = GetParam()[1];
    const Quaternion q = Quaternion::fromToRotation(from, to);
    ASSERT_TRUE(finite(q)) << str(q);
    EXPECT_NEAR(quatLength(q), 1.0f, 1e-5f);
    const Vector3 a = from / from.magnitude(), b = to / to.magnitude();
    // Landing on b is not enough to settle the rotation, since any further turn about b lands
    // there too. The angle check below rules those out.
    EXPECT_TRUE(Near(q * a, b, 1e-4f));
    // Turns by exactly the angle between them, which only the smallest rotation does.
    const double dotAB = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
    const double lengths = std::sqrt(double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z) *
                           std::sqrt(double(to.x) * to.x + double(to.y) * to.y + double(to.z) * to.z);
    // Done in double from the raw inputs, apart from the code under test. The clamp matters for
    // opposite vectors such as (1, 2, 3) and (-1, -2, -3), where the dot is -14, the product of
    // lengths is about 14, and rounding could put the ratio just under -1.
    const double want = std::acos(std::clamp(dotAB / lengths, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(rotationGapDeg(q, Quaternion::identity()), want, 1e-2);
}

// The hard rows are the exact opposites: their cross product is zero, so it offers no axis, yet
// the result must be a half turn about some perpendicular. The row with (-1, 1e-3, 0) is almost
// opposite, where the cross product is tiny but still usable.
INSTANTIATE_TEST_SUITE_P(
    QuaternionFromTo, QuaternionFromToTest,
    testing::Values(std::array<Vector3, 2>{Vector3::forward(), Vector3::right()},
                    std::array<Vector3, 2>{Vector3::forward(), Vector3::forward()},
                    std::array<Vector3, 2>{Vector3::forward(), Vector3(0, 0, 2)},
                    std::array<Vector3, 2>{Vector3::forward(), Vector3::back()},
                    std::array<Vector3, 2>{Vector3::right(), Vector3::left()},
                    std::array<Vector3, 2>{Vector3::up(), Vector3::down()},
                    std::array<Vector3, 2>{Vector3(1, 2, 3), Vector3(-1, -2, -3)},
                    std::array<Vector3, 2>{Vector3(1, 2, 3), Vector3(3, -1, 0.5f)},
                    std::array<Vector3, 2>{Vector3(0.3f, -0.2f, 0.9f), Vector3(0.31f, -0.2f, 0.9f)},
                    std::array<Vector3, 2>{Vector3(1, 0, 0), Vector3(-1, 1e-3f, 0)},
                    std::array<Vector3, 2>{Vector3(0, 0, 5), Vector3(0, 7, 0)}));

TEST(QuaternionTest, FromToRotationKeepsTheAxisFixedAndHandlesZero) {
    std::mt19937 rng(17);
    for (int i = 0; i < 500; ++i) {
        const Vector3 a = randomVector(rng, 3.0f), b = randomVector(rng, 3.0f);
        const Vector3 axis = ty::cross(a, b);
        // Nearly parallel vectors have a cross product too short to give a reliable axis, so they
        // are skipped here and left to the table above.
        if (axis.magnitude() < 1e-2f) continue;
        const Quaternion q = Quaternion::fromToRotation(a, b);
        ASSERT_TRUE(Near(q * a.normalized(), b.normalized(), 1e-4f));
        // The smallest rotation turns about the common perpendicular and so leaves it in place.
        // The tolerance grows with the axis, whose length is not normalised.
        ASSERT_TRUE(Near(q * axis, axis, 1e-3f * axis.magnitude())) << "twisted about the axis";
    }
    EXPECT_TRUE(SameRotation(Quaternion::fromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity(), 0));
    EXPECT_TRUE(SameRotation(Quaternion::fromToRotation(Vector3::up(), Vector3::zero()), Quaternion::identity(), 0));
}

// ===========================================================================
// Blending and angles between rotations

TEST(QuaternionTest, SlerpAndLerpMidpointsShorterArcAndClamp) {
    const Quaternion id = Quaternion::identity();
    const Quaternion yaw90 = Quaternion::angleAxis(90, Vector3::up());
    // The same rotation as yaw90 with the signs flipped. Its dot with the identity is negative, so
    // a blend that does not flip one side would go the long way round.
    const Quaternion yaw90neg{-yaw90.x, -yaw90.y, -yaw90.z, -yaw90.w};
    const Quaternion yaw270 = Quaternion::angleAxis(270, Vector3::up());
    const Quaternion id3{0, 0, 0, 3};
    // Lengths 3 and 2 in the same row would pull a straight blend towards the longer one, so the
    // inputs have to be normalised before blending.
    const Quaternion yaw90x2{yaw90.x * 2, yaw90.y * 2, yaw90.z * 2, yaw90.w * 2};
    const Vector3 tilt = Vector3(1, 1, 0).normalized();
    // lerpExact marks rows where the normalised straight blend meets slerp: at both ends and, by
    // symmetry, in the middle. At a quarter of 90 degrees it reaches about 21.6 instead of 22.5,
    // so that row is held to looser checks.
    struct Case { const char* what; Quaternion a, b; float t; Quaternion expected; bool lerpExact; };
    const Case cases[] = {
        {"start", id, yaw90, 0, id, true},
        {"end", id, yaw90, 1, yaw90, true},
        {"middle", id, yaw90, 0.5f, Quaternion::angleAxis(45, Vector3::up()), true},
        {"quarter", id, yaw90, 0.25f, Quaternion::angleAxis(22.5f, Vector3::up()), false},
        {"t below 0", id, yaw90, -1, id, true},
        {"t above 1", id, yaw90, 2, yaw90, true},
        {"negated end", id, yaw90neg, 0.5f, Quaternion::angleAxis(45, Vector3::up()), true},
        {"shorter way round", id, yaw270, 0.5f, Quaternion::angleAxis(-45, Vector3::up()), true},
        {"unnormalised inputs", id3, yaw90x2, 0.5f, Quaternion::angleAxis(45, Vector3::up()), true},
        {"wide arc", id, Quaternion::angleAxis(160, tilt), 0.3f, Quaternion::angleAxis(48, tilt), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Quaternion s = ty::slerp(c.a, c.b, c.t);
        const Quaternion l = ty::lerp(c.a, c.b, c.t);
        EXPECT_NEAR(quatLength(s), 1.0f, 1e-5f);
        EXPECT_NEAR(quatLength(l), 1.0f, 1e-5f);
        EXPECT_TRUE(SameRotation(s, c.expected));
        if (c.lerpExact) {
            EXPECT_TRUE(SameRotation(l, c.expected));
        } else {
            // The straight blend stays on the same arc, just not at even speed.
            const double got = rotationGapDeg(l, c.a), whole = rotationGapDeg(c.a, c.b);
            EXPECT_GT(got, 0.0);
            EXPECT_LT(got, whole);
            // The gaps to the two ends add up to the whole when the point lies on the arc between
            // them. A result off to one side would give a larger sum.
            EXPECT_NEAR(got + rotationGapDeg(l, c.b), whole, 1e-2);
        }
    }
}

TEST(QuaternionTest, SlerpTurnsAtConstantRate) {
    const Quaternion a = Quaternion::euler(10, 20, 30);
    // 170 stays below a half turn, so the short way round is the way the axis says. The axis is
    // not unit length.
    const Quaternion b = Quaternion::angleAxis(170, Vector3(0.3f, -1, 0.2f)) * a;
    double previousLerp = 0;
    for (int i = 0; i <= 20; ++i) {
        const float t = i / 20.0f;
        EXPECT_NEAR(rotationGapDeg(a, ty::slerp(a, b, t)), 170.0 * t, 1e-2) << "t=" << t;
        // Lerp moves monotonically along the same path.
        const double l = rotationGapDeg(a, ty::lerp(a, b, t));
        // The slack covers rounding in the measured angle. Steps of t are a twentieth, far larger
        // than it.
        EXPECT_GE(l, previousLerp - 1e-3) << "t=" << t;
        previousLerp = l;
    }
}

TEST(QuaternionTest, BlendsOfNearlyEqualOrOppositeRotations) {
    const Quaternion a = Quaternion::euler(5, 50, -20);
    // A thousandth of a degree is inside the default tolerance of SameRotation, so a itself is a
    // good enough expected value at each t. The point is that the usual slerp weights divide by a
    // sine that is nearly zero here, and the blend must stay finite.
    const Quaternion tiny = Quaternion::angleAxis(1e-3f, Vector3::right()) * a;
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        const Quaternion s = ty::slerp(a, tiny, t), l = ty::lerp(a, tiny, t);
        ASSERT_TRUE(finite(s) && finite(l));
        EXPECT_TRUE(SameRotation(s, a));
        EXPECT_TRUE(SameRotation(l, a));
    }
    // Half a turn apart: either way round is as short, but the result must be
    // a proper quarter turn about the same axis.
    const Quaternion half = ty::slerp(Quaternion::identity(), Quaternion::angleAxis(180, Vector3::up()), 0.5f);
    ASSERT_TRUE(finite(half));
    EXPECT_NEAR(rotationGapDeg(half, Quaternion::identity()), 90, 1e-2);
    // Up staying in place shows that the quarter turn is about y, in whichever direction it went.
    EXPECT_TRUE(Near(half * Vector3::up(), Vector3::up()));
}

TEST(QuaternionTest, AngleBetweenRotations) {
    const Quaternion q = Quaternion::euler(30, 60, 90);
    const Quaternion negQ{-q.x, -q.y, -q.z, -q.w};
    const Quaternion id2{0, 0, 0, 2};
    const Quaternion half60 = Quaternion::angleAxis(60, Vector3::right());
    struct Case { Quaternion a, b; float expected, tol; };
    // The angle is the shorter way round, so 270 reads as 90, and q against -q is 0. The row for
    // 0.1 degrees has a wider tolerance because its cosine differs from 1 by about 4e-7, just a
    // few float steps.
    const Case cases[] = {
        {Quaternion::identity(), Quaternion::identity(), 0, 1e-3f},
        {Quaternion::identity(), Quaternion::angleAxis(90, Vector3::up()), 90, 1e-3f},
        {Quaternion::identity(), Quaternion::angleAxis(180, Vector3::right()), 180, 1e-3f},
        {Quaternion::identity(), Quaternion::angleAxis(270, Vector3::forward()), 90, 1e-3f},
        {Quaternion::angleAxis(30, Vector3::up()), Quaternion::angleAxis(-50, Vector3::up()), 80, 1e-3f},
        {q, negQ, 0, 1e-3f},
        {q, Quaternion::angleAxis(25, Vector3(1, 1, 1).normalized()) * q, 25, 1e-3f},
        {Quaternion::identity(), Quaternion::angleAxis(0.1f, Vector3::up()), 0.1f, 1e-2f},
        {id2, {half60.x * 0.5f, half60.y * 0.5f, half60.z * 0.5f, half60.w * 0.5f}, 60, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.a) + " vs " + str(c.b));
        EXPECT_NEAR(ty::angle(c.a, c.b), c.expected, c.tol);
        EXPECT_NEAR(ty::angle(c.b, c.a), c.expected, c.tol);
    }
}

TEST(QuaternionTest, RotateTowardsStepsWithoutOvershoot) {
    const Quaternion from = Quaternion::euler(10, 0, 20);
    const Quaternion to = Quaternion::angleAxis(120, Vector3::up()) * from;
    // to is a yaw applied after from, so a limited step must equal a smaller yaw applied after
    // from. 30 out of 120 gives a 30 degree yaw.
    EXPECT_TRUE(SameRotation(ty::rotateTowards(from, to, 30), Quaternion::angleAxis(30, Vector3::up()) * from));
    EXPECT_TRUE(SameRotation(ty::rotateTowards(from, to, 119), Quaternion::angleAxis(119, Vector3::up()) * from));
    // A limit beyond the remaining 120 degrees must stop at the target. The last line below starts
    // at the target, where the remaining angle is zero and cannot be used as a divisor.
    EXPECT_TRUE(SameRotation(ty::rotateTowards(from, to, 200), to));
    EXPECT_TRUE(SameRotation(ty::rotateTowards(from, to, 0), from));
    EXPECT_TRUE(SameRotation(ty::rotateTowards(to, to, 10), to));
}

// ===========================================================================
// Colour

struct HexCase {
    const char* text;
    int r, g, b, a;
};

class ColorHexParseTest : public testing::TestWithParam<HexCase> {};

TEST_P(ColorHexParseTest, ParsesChannels) {
    const HexCase& c = GetParam();
    Color out;
    ASSERT_TRUE(Color::fromHex(c.text, out));
    EXPECT_NEAR(out.r, c.r / 255.0f, 1e-6f);
    EXPECT_NEAR(out.g, c.g / 255.0f, 1e-6f);
    EXPECT_NEAR(out.b, c.b / 255.0f, 1e-6f);
    // With six digits there is no alpha in the text, and those rows expect 255, fully opaque.
    EXPECT_NEAR(out.a, c.a / 255.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(ColorHex, ColorHexParseTest,
                         testing::Values(HexCase{"#FF0000", 255, 0, 0, 255}, HexCase{"00FF00", 0, 255, 0, 255},
                                         HexCase{"#0000ffcc", 0, 0, 255, 204}, HexCase{"aBcDeF", 171, 205, 239, 255},
                                         HexCase{"#FFFFFF00", 255, 255, 255, 0}, HexCase{"#000000", 0, 0, 0, 255},
                                         HexCase{"12345678", 0x12, 0x34, 0x56, 0x78},
                                         HexCase{"#9aF0e1B2", 0x9A, 0xF0, 0xE1, 0xB2}));

TEST(ColorTest, FromHexRejectsMalformedAndLeavesOutputAlone) {
    // Many of these have the right length and fail on one character alone. "0xFF0000" is as long
    // as a form with alpha, and the signs in "#+FFFFF" and "#-1FFFF" are what a general number
    // parser might accept. The string with an embedded NUL needs its explicit length 7, or it
    // would end after "#FF". Its literal is split so that the zeros after \0 are not read as part
    // of the octal escape.
    const std::string bad[] = {
        "", "#", "FFF", "#FFF", "#FFFFF", "FFFFFFF", "#FFFFFFF", "#FFFFFFFFF", "FFFFFFFFFF", "##FFFFFF", "##FFFFF",
        "#GG0000", "#FF00 0", " #FF0000", "#FF0000 ", "0xFF0000", "#+FFFFF", "#-1FFFF", "#FF0000\n", "FF0000#",
        std::string("#FF\0" "000", 7), "#FF00zz", "#FFFFFFF-",
    };
    for (const std::string& text : bad) {
        // Four different values that no parse would leave by chance, so writing even one channel
        // before the failure is noticed shows up below.
        Color out{0.1f, 0.2f, 0.3f, 0.4f};
        EXPECT_FALSE(Color::fromHex(text, out)) << '"' << text << '"';
        EXPECT_EQ(out.r, 0.1f);
        EXPECT_EQ(out.g, 0.2f);
        EXPECT_EQ(out.b, 0.3f);
        EXPECT_EQ(out.a, 0.4f);
    }
}

TEST(ColorTest, ToHexFormatsUppercaseAndClamps) {
    struct Case { Color c; const char* hex; };
    // 0.5 * 255 is 127.5 and must round up to 128, which is 80 in hex. In the last row, values
    // outside 0 to 1 are pinned to 00 or FF instead of wrapping round.
    const Case cases[] = {
        {Color::red(), "#FF0000FF"},
        {Color::clear(), "#00000000"},
        {{0.5f, 0.5f, 0.5f, 1}, "#808080FF"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "#336699CC"},
        {{171 / 255.0f, 205 / 255.0f, 239 / 255.0f, 1}, "#ABCDEFFF"},
        {{2, -1, 0.5f, 1.5f}, "#FF0080FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.c.toHex(), c.hex);
}

TEST(ColorTest, ToHexRoundsToNearestStep) {
    // Stops at 254 because the upper neighbour k + 1 must still fit in a byte.
    for (int k = 0; k < 255; ++k) {
        char below[3], above[3];
        std::snprintf(below, sizeof below, "%02X", k);
        std::snprintf(above, sizeof above, "%02X", k + 1);
        // Two tenths apart around the halfway point. For k = 9, 9.4 must give "09" and 9.6 must
        // give "0A", while plain truncation would give "09" for both.
        const float lo = (k + 0.4f) / 255.0f, hi = (k + 0.6f) / 255.0f;
        // Each channel in turn, the others held at zero.
        for (int ch = 0; ch < 4; ++ch) {
            Color c{0, 0, 0, 0}, d{0, 0, 0, 0};
            float* pc[] = {&c.r, &c.g, &c.b, &c.a};
            float* pd[] = {&d.r, &d.g, &d.b, &d.a};
            *pc[ch] = lo;
            *pd[ch] = hi;
            // Skips the '#' and takes two digits per channel, so channel 2, blue, starts at index
            // 5.
            ASSERT_EQ(c.toHex().substr(1 + 2 * ch, 2), below) << "k=" << k << " channel " << ch;
            ASSERT_EQ(d.toHex().substr(1 + 2 * ch, 2), above) << "k=" << k << " channel " << ch;
        }
    }
}

TEST(ColorTest, HexRoundTripsEveryByteValue) {
    for (int v = 0; v < 256; ++v) {
        char upper[10], lower[10];
        // 37 and 101 are odd, so multiplying by them modulo 256 visits each byte value once, and
        // the four channels run through their values in different orders. A swap of channels
        // therefore shows up: v = 1 gives #01FE256C.
        const int r = v, g = 255 - v, b = (v * 37) & 255, a = (v * 101 + 7) & 255;
        std::snprintf(upper, sizeof upper, "#%02X%02X%02X%02X", r, g, b, a);
        std::snprintf(lower, sizeof lower, "%02x%02x%02x%02x", r, g, b, a);
        Color c;
        ASSERT_TRUE(Color::fromHex(upper, c)) << upper;
        ASSERT_EQ(c.toHex(), upper);
        ASSERT_TRUE(Color::fromHex(lower, c)) << lower;
        // Compared with upper although lower was parsed: the form without '#' and in small letters
        // must come back in the one standard form.
        ASSERT_EQ(c.toHex(), upper);
    }
}

TEST(ColorTest, EqualityWithinHalfAByteStep) {
    const Color base{0.5f, 0.25f, 0.75f, 1.0f};
    for (int ch = 0; ch < 4; ++ch) {
        // One step lies on either side of 1/512, about 0.00195: 1/600 is about 0.00167 and must
        // count as equal, while 1/255 is about 0.0039 and must not. Both signs are tried, and on
        // the alpha of 1.0 the positive ones go above 1.
        for (float delta : {1.0f / 600.0f, -1.0f / 600.0f, 1.0f / 255.0f, -1.0f / 255.0f}) {
            Color other = base;
            float* p[] = {&other.r, &other.g, &other.b, &other.a};
            *p[ch] += delta;
            const bool expectEqual = std::fabs(delta) < 1.0f / 512.0f;
            EXPECT_EQ(base == other, expectEqual) << "channel " << ch << " delta " << delta;
            EXPECT_EQ(base != other, !expectEqual) << "channel " << ch << " delta " << delta;
        }
    }
}

TEST(ColorTest, LerpClampsT) {
    EXPECT_TRUE(ty::lerp(Color::black(), Color::white(), 2) == Color::white());
    EXPECT_TRUE(ty::lerp(Color::black(), Color::white(), -1) == Color::black());
    // Alpha blends like the other channels: halfway from clear to white is half transparent, not
    // opaque.
    EXPECT_TRUE(ty::lerp(Color::clear(), Color::white(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 0.5f));
}

}  // namespace
