// Where the soft shadows fall: on the surface under each thing (flat ground,
// a ramp, a raised road), a thing's parts making one shadow, and a thing on
// one whose top holds its shadow keeping its own.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/shadow_blobs.h"

namespace ty::render::detail {
namespace {

// A unit box moved, turned (degrees) and scaled, as a primitive box's
// MeshRenderer would give it.
OrientedBox box(Vector3 position, Vector3 scale, Vector3 rotation = Vector3::zero()) {
    return orientedBox(Matrix4::trs(position, Quaternion::euler(rotation), scale), Vector3::zero(), {0.5f, 0.5f, 0.5f});
}

// A small truck standing with its wheels at `foot`: wheels, bed and cab,
// turned by `pitch` degrees about x (nose up on a ramp).
void addTruck(std::vector<OrientedBox>& boxes, Vector3 foot, float pitch = 0) {
    const Quaternion turn = Quaternion::euler(pitch, 0, 0);
    auto part = [&](Vector3 local, Vector3 scale) { boxes.push_back(box(foot + turn * local, scale, {pitch, 0, 0})); };
    part({0, 0.35f, 1.0f}, {1.8f, 0.7f, 0.4f});   // front wheels
    part({0, 0.35f, -1.0f}, {1.8f, 0.7f, 0.4f});  // back wheels
    part({0, 0.9f, -0.4f}, {1.5f, 0.8f, 1.8f});   // bed
    part({0, 1.1f, 0.9f}, {1.4f, 1.2f, 0.9f});    // cab
}

ShadowLook overhead() {
    ShadowLook look;
    look.lightDir = {0, -1, 0};  // no lean: a shadow lies straight under its thing
    look.camera = {0, 6, -14};
    look.distance = 45;
    look.strength = 0.6f;
    return look;
}

// The ground's height under (x, z) on the top face of a ramp box.
float rampTop(const OrientedBox& ramp, float x, float z) {
    const Vector3 up = ramp.axis[1];
    const Vector3 top = ramp.centre + up * ramp.half[1];
    return top.y - (up.x * (x - top.x) + up.z * (z - top.z)) / up.y;
}

TEST(ShadowBlobs, ARayEntersABoxByTheFaceItMeets) {
    const OrientedBox flat = box({0, -0.5f, 0}, {10, 1, 10});
    const OrientedBox ramp = box({0, 0.5f, 0}, {12, 1, 8}, {-14, 0, 0});
    struct Case {
        const char* what;
        const OrientedBox& target;
        Vector3 from, dir;
        bool hits;
        float distance;
        Vector3 normal;
    } cases[] = {
        {"down onto a flat top", flat, {1, 3, 2}, {0, -1, 0}, true, 3, {0, 1, 0}},
        {"beside it", flat, {6, 3, 0}, {0, -1, 0}, false, 0, {}},
        {"from inside", flat, {0, -0.5f, 0}, {0, -1, 0}, false, 0, {}},
        {"going away", flat, {0, 3, 0}, {0, 1, 0}, false, 0, {}},
        {"sideways into its side", flat, {-8, -0.5f, 0}, {1, 0, 0}, true, 3, {-1, 0, 0}},
        {"down onto a tilted top", ramp, {0, 5, 0}, {0, -1, 0}, true, 5 - rampTop(ramp, 0, 0), ramp.axis[1]},
    };
    for (const Case& c : cases) {
        float d = -1;
        Vector3 n;
        ASSERT_EQ(rayEntersBox(c.target, c.from, c.dir, d, n), c.hits) << c.what;
        if (!c.hits) continue;
        EXPECT_NEAR(d, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR((n - c.normal).magnitude(), 0, 1e-4f) << c.what;
    }
}

TEST(ShadowBlobs, AThingsPartsMakeOneShadowOnTheGroundUnderIt) {
    std::vector<OrientedBox> boxes{box({0, -0.5f, 0}, {40, 1, 40})};
    addTruck(boxes, {2, 0, 3});
    boxes.push_back(box({2, 2.05f, 3.9f}, {1.2f, 0.7f, 0.06f}));  // a board on the cab's roof, wider than the roof holds
    const auto blobs = placeShadows(boxes, overhead());
    ASSERT_EQ(blobs.size(), 1u) << "wheels, bed, cab and board are one truck; the ground casts none";
    const ShadowBlob& b = blobs[0];
    EXPECT_NEAR(b.centre.x, 2, 0.05f);
    EXPECT_NEAR(b.centre.z, 3, 0.3f);
    for (const Vector3& c : b.corner) EXPECT_NEAR(c.y, 0.02f, 1e-3f) << "on the ground's top, a little above it";
    EXPECT_NEAR(b.alpha, 0.6f, 1e-3f);
}

TEST(ShadowBlobs, AShadowLiesOnTheSurfaceUnderItsThing) {
    struct Case {
        const char* what;
        std::vector<OrientedBox> ground;
        Vector3 foot;
        float pitch;
        size_t blobs;  // the truck's and any the ground's own things cast
    };
    const OrientedBox ramp = box({0, 0.483f, 0}, {12, 1, 8}, {-14, 0, 0});
    const Case cases[] = {
        {"a ramp, a tilted slab", {box({0, -0.5f, 0}, {40, 1, 40}), ramp}, {0, rampTop(ramp, 0, -0.9f), -0.9f}, -14, 1},
        {"a raised road, much bigger than the truck", {box({0, -0.5f, 0}, {40, 1, 40}), box({0, 1.25f, 0}, {16, 4.5f, 4})},
         {0, 3.5f, 0}, 0, 2},
        {"a tall block over a drop", {box({0, -10.5f, 0}, {40, 1, 40}), box({0, -2, 0}, {12, 8, 5})}, {0, 2, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        std::vector<OrientedBox> boxes = c.ground;
        addTruck(boxes, c.foot, c.pitch);
        const auto blobs = placeShadows(boxes, overhead());
        ASSERT_EQ(blobs.size(), c.blobs) << c.what;
        // The truck's: the one nearest its foot.
        const ShadowBlob* mine = &blobs[0];
        for (const ShadowBlob& b : blobs)
            if ((b.centre - c.foot).magnitude() < (mine->centre - c.foot).magnitude()) mine = &b;
        EXPECT_LT((mine->centre - c.foot).magnitude(), 0.6f) << c.what << ": under the truck, on what it stands on";
        EXPECT_GT(mine->alpha, 0.5f) << c.what;
        for (const Vector3& corner : mine->corner) {
            // Each corner on the surface it stands on, not on the ground below.
            float surface = c.foot.y;
            if (c.pitch != 0) surface = rampTop(ramp, corner.x, corner.z);
            EXPECT_NEAR(corner.y, surface + 0.02f, 0.01f) << c.what;
        }
    }
}

TEST(ShadowBlobs, ThingsPastTheReachOrOverNothingCastNone) {
    std::vector<OrientedBox> boxes{box({0, -0.5f, 0}, {40, 1, 40})};
    addTruck(boxes, {0, 0, 70});       // 84 m from the camera: past the reach
    addTruck(boxes, {30, 0, 0});       // over no ground, beside it
    addTruck(boxes, {0, 12, 0});       // 12 m above the ground: too high to shade it
    EXPECT_TRUE(placeShadows(boxes, overhead()).empty());
}

}  // namespace
}  // namespace ty::render::detail
