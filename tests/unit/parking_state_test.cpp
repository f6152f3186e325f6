// Parking: the truck's state changes and their callback lists, and the orbit
// camera's snap step, which must turn the view towards its snap direction
// from either side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "games/parking/parking_camera.h"
#include "games/parking/parking_car.h"

namespace {

using truckyard::CarObject;
using truckyard::SnapPoint;
using truckyard::State;

TEST(ParkingTruckState, IdleAndMovingCallbacksRunOnEntryOnly) {
    CarObject car;
    std::vector<std::string> calls;
    car.onIdleModeEnter.add([&] { calls.push_back("idle"); });
    car.onMovingModeEnter.add([&] { calls.push_back("move"); });

    car.setPlayerState(State::Start);
    EXPECT_EQ(calls, std::vector<std::string>{"idle"});
    // entering idle forgets the moving callbacks added at run time
    EXPECT_EQ(car.onMovingModeEnter.runtimeCount(), 0u);
    car.setPlayerState(State::Start);
    EXPECT_EQ(calls.size(), 1u) << "no second run for the same state";

    car.onMovingModeEnter.add([&] { calls.push_back("move"); });
    car.setPlayerState(State::Movement);
    EXPECT_EQ(calls, (std::vector<std::string>{"idle", "move"}));
    EXPECT_EQ(car.onIdleModeEnter.runtimeCount(), 0u);

    car.onIdleModeEnter.add([&] { calls.push_back("idle"); });
    car.onMovingModeEnter.add([&] { calls.push_back("move"); });
    car.setPlayerState(State::Draw);
    EXPECT_EQ(car.onIdleModeEnter.runtimeCount(), 0u);
    EXPECT_EQ(car.onMovingModeEnter.runtimeCount(), 0u);
    EXPECT_EQ(car.playerState(), State::Draw);
    EXPECT_EQ(calls.size(), 2u);
}

// The camera's place around a pivot at the origin for a yaw and pitch, as
// the orbit camera puts it: behind the pivot along the pivot's forward axis.
ty::Vector3 cameraAt(float yaw, float pitch, float distance) {
    return ty::Quaternion::euler(pitch, yaw, 0) * ty::Vector3{0, 0, -distance};
}

void expectSnapsFrom(float startYaw, float snapPivot) {
    SnapPoint snap;
    snap.pivot = snapPivot;
    snap.angle = 90;
    float yaw = startYaw;
    const ty::Vector3 c{0, 0, 0};
    int steps = 0;
    while (!snap.EqualToPivot(cameraAt(yaw, 60, 30), c, 0.6f) && steps < 400) {
        yaw += snap.getDeltaX(cameraAt(yaw, 60, 30), c, 1.0f);
        ++steps;
    }
    EXPECT_LT(steps, 400) << "from yaw " << startYaw << " towards pivot " << snapPivot;
    // it went the short way round
    EXPECT_LE(steps, 91);
}

TEST(ParkingOrbitCamera, SnapStepTurnsTowardsTheSnapDirection) {
    // pivot 90 looks from the south (the camera's rest view at yaw 0)
    expectSnapsFrom(30, 90);
    expectSnapsFrom(-30, 90);
    expectSnapsFrom(100, 180);
    expectSnapsFrom(60, 180);
}

TEST(ParkingOrbitCamera, RegionIsTheAngleAroundTheSnapDirection) {
    SnapPoint south;
    south.pivot = 90;
    south.angle = 45;
    const ty::Vector3 c{0, 0, 0};
    EXPECT_TRUE(south.isInRegion(cameraAt(0, 60, 30), c));
    EXPECT_TRUE(south.isInRegion(cameraAt(40, 60, 30), c));
    EXPECT_FALSE(south.isInRegion(cameraAt(50, 60, 30), c));
    EXPECT_FALSE(south.isInRegion(cameraAt(180, 60, 30), c));
}

}  // namespace
