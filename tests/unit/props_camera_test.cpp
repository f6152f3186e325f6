// The play areas' cameras: one that follows the character, one that widens
// on narrow screens.
#include "platform/core/camera.h"
#include "props/fit_camera.h"
#include "props/follow_camera.h"
#include "props_support.h"

namespace {

using namespace ty;
using truckyard::PropsFitCamera;

class PropsCamera : public propstest::PropsTest {};

TEST_F(PropsCamera, TheViewWidensOnNarrowScreensOnly) {
    PropsFitCamera fit;
    fit.baseFieldOfView = 55;
    fit.minHorizontalFov = 78;
    fit.maxFieldOfView = 100;
    struct Case {
        float aspect, fov;
    } cases[] = {
        {16.0f / 9, 55},     // already 85 degrees wide
        {4.0f / 3, 62.54f},  // 2 atan(tan 39 / 1.333)
        {9.0f / 16, 100},    // upright: would need 110, held at the cap
        {0, 55},             // no screen yet
    };
    for (const Case& c : cases) EXPECT_NEAR(fit.fieldOfViewFor(c.aspect), c.fov, 0.01f) << c.aspect;
}

TEST_F(PropsCamera, TheCameraFitsTheScreenItIsOn) {
    scene(R"(entity Cam { tag: "MainCamera" Camera { fieldOfView: 55 } PropsFitCamera { minHorizontalFov: 78 } })");
    screen::setSize({720, 1280});
    frames(1);
    EXPECT_NEAR(get<Camera>("/Cam")->fieldOfView, 100, 0.01f);
    screen::setSize({1280, 720});
    frames(1);
    EXPECT_NEAR(get<Camera>("/Cam")->fieldOfView, 55, 0.01f);
    screen::setSize({800, 600});
}

TEST_F(PropsCamera, TheFollowCameraStartsInPlaceAndCatchesUp) {
    scene(R"(
entity Hero { position: (2, 0, 0) }
entity Cam { PropsFollowCamera { target: @/Hero, offset: (0, 4, -14), followSpeed: 4 } }
)");
    frames(1);
    EXPECT_NEAR(distance(at("/Cam")->transform().position(), {2, 4, -14}), 0, 1e-4f);
    at("/Hero")->transform().setPosition({12, 0, 0});
    frames(1);
    float x = at("/Cam")->transform().position().x;
    EXPECT_GT(x, 2);
    EXPECT_LT(x, 3.5f);  // a share of the gap, not all of it
    seconds(3);
    EXPECT_NEAR(at("/Cam")->transform().position().x, 12, 0.01f);
}

}  // namespace
