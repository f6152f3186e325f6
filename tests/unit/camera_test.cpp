// Cameras: projecting world points to the screen and screen points back
// into the world must agree, for both projections, at any camera pose.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/world.h"

namespace ty {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen::setSize({1280, 720});
        Entity* e = world().createEntity("Main Camera");
        e->setTag("MainCamera");
        cam = e->addComponent<Camera>();
    }
    void TearDown() override { world().clear(); }
    Camera* cam = nullptr;
};

TEST_F(CameraTest, MainCameraIsTheTaggedEnabledOne) {
    EXPECT_EQ(Camera::main(), cam);
    cam->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    cam->setEnabled(true);
    cam->entity().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, PointAheadProjectsToTheCentre) {
    cam->transform().setPosition({1, 2, 3});
    Vector3 s = cam->worldToScreenPoint({1, 2, 13});
    EXPECT_NEAR(s.x, 640, 1e-3);
    EXPECT_NEAR(s.y, 360, 1e-3);
    EXPECT_NEAR(s.z, 10, 1e-4);
}

TEST_F(CameraTest, ScreenAxesRunRightAndDown) {
    // Right of the camera is right on screen; up in the world is up on screen
    // (smaller y, as the origin is at the top left).
    Vector3 right = cam->worldToScreenPoint({1, 0, 10});
    Vector3 up = cam->worldToScreenPoint({0, 1, 10});
    EXPECT_GT(right.x, 640);
    EXPECT_LT(up.y, 360);
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0);  // behind
}

// A least horizontal angle widens the view on a narrow screen only: a point
// at the edge of that angle stays on the screen whatever its shape.
TEST_F(CameraTest, ALeastHorizontalAngleWidensANarrowView) {
    cam->fieldOfView = 60;
    cam->minHorizontalFieldOfView = 66;
    struct Case {
        Vector2 screen;
        bool widened;
    } cases[] = {{{1280, 720}, false}, {{1024, 768}, false}, {{720, 1280}, true}, {{600, 1400}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        screen::setSize(c.screen);
        EXPECT_EQ(cam->verticalFieldOfView() > 60.01f, c.widened);
        // 33 degrees to the right, 10 ahead: on the screen, at its edge when widened
        Vector3 edge = cam->worldToScreenPoint({10 * std::tan(33 * mathf::kDeg2Rad), 0, 10});
        EXPECT_LE(edge.x, c.screen.x + 0.01f);
        if (c.widened) {
            EXPECT_NEAR(edge.x, c.screen.x, 0.5f);
        }
        // and a ray through the screen's corner meets what the projection put there
        Ray r = cam->screenPointToRay({c.screen.x, c.screen.y * 0.5f});
        Vector3 back = cam->worldToScreenPoint(r.at(10));
        EXPECT_NEAR(back.x, c.screen.x, 0.5f);
    }
    cam->minHorizontalFieldOfView = 0;
    screen::setSize({720, 1280});
    EXPECT_EQ(cam->verticalFieldOfView(), 60) << "none asked for";
    screen::setSize({1280, 720});
}

struct Pose {
    Vector3 position;
    Vector3 euler;
    bool ortho;
};

class CameraRoundTrip : public CameraTest, public ::testing::WithParamInterface<Pose> {};

TEST_P(CameraRoundTrip, RayThroughProjectedPointHitsIt) {
    const Pose& p = GetParam();
    cam->orthographic = p.ortho;
    cam->transform().setPosition(p.position);
    cam->transform().setEulerAngles(p.euler);
    const Vector3 targets[] = {{0, 0, 0}, {3, -1, 4}, {-5, 2, 8}};
    for (Vector3 t : targets) {
        Vector3 s = cam->worldToScreenPoint(t);
        if (s.z <= cam->nearClipPlane) continue;
        Ray r = cam->screenPointToRay({s.x, s.y});
        // The target lies on the ray: its distance from the ray is ~0.
        Vector3 toT = t - r.origin;
        Vector3 closest = r.origin + r.direction * dot(toT, r.direction);
        EXPECT_LT(distance(closest, t), 1e-3f) << "target " << t.x << "," << t.y << "," << t.z;
        Vector3 back = cam->screenToWorldPoint(s);
        EXPECT_LT(distance(back, t), 1e-2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraRoundTrip,
                         ::testing::Values(Pose{{0, 5, -10}, {20, 0, 0}, false}, Pose{{2, 10, 2}, {90, 0, 0}, false},
                                           Pose{{-3, 4, -6}, {30, 45, 0}, false}, Pose{{0, 10, 0}, {90, 0, 0}, true},
                                           Pose{{1, 2, -8}, {10, -30, 5}, true}));

TEST_F(CameraTest, ScreenSizeIgnoresNonsense) {
    screen::setSize({0, 100});
    EXPECT_EQ(screen::size(), Vector2(1280, 720));
}

}  // namespace
}  // namespace ty
