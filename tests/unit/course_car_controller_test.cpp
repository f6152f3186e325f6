// CarController on a flat test track with real wheel colliders: the shared
// top speed's steps (built while the accelerator is fully down, decayed while
// it is released, raised while reversing), the speed cap in miles and in
// kilometres per hour, the handbrake latch, the first frame's set-up, and
// CarUserControl feeding it from the axes.
#include <limits>

#include "course_support.h"

namespace {

using coursetest::CourseTest;
using truckyard::CarController;

const char* const kTrack = R"(
entity Ground { position: (0, -0.5, 0) BoxCollider { size: (400, 1, 400) } }
entity Truck {
  position: (0, 1, 0)
  Rigidbody { mass: 1000 }
  BoxCollider { size: (1.8, 0.6, 4), center: (0, 0.2, 0) }
  CarController {
    m_WheelColliders: [@/Truck/FL:WheelCollider, @/Truck/FR:WheelCollider, @/Truck/RL:WheelCollider, @/Truck/RR:WheelCollider]
    m_WheelMeshes: [@/Truck/MeshFL, @/Truck/MeshFR, @/Truck/MeshRL, @/Truck/MeshRR]
    m_CentreOfMassOffset: (0, -0.3, 0)
    m_MaximumSteerAngle: 25, m_TractionControl: 0.5, m_FullTorqueOverAllWheels: 2000
    m_ReverseTorque: 300, m_BrakeTorque: 5000, m_SlipLimit: 0.4, MaxCarSpeed: 30
  }
  entity FL { position: (-0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity FR { position: (0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity RL { position: (-0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
  entity RR { position: (0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
  entity MeshFL { }
  entity MeshFR { }
  entity MeshRL { }
  entity MeshRR { }
}
)";

int speedEvents = 0;
void countSpeed() { ++speedEvents; }

class CarControllerTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        scene(kTrack);
        steps(1);      // the first frame
        seconds(1.5f); // settle on the springs (no drive yet: nothing calls Move)
        speedEvents = 0;
        CarController::OnSpeed.add(&countSpeed);
    }
    void TearDown() override {
        CarController::OnSpeed.remove(&countSpeed);
        CourseTest::TearDown();
    }
    CarController* car() { return component<CarController>("/Truck"); }
    ty::Rigidbody* body() { return component<ty::Rigidbody>("/Truck"); }
    ty::WheelCollider* wheel(int i) {
        static const char* names[] = {"/Truck/FL", "/Truck/FR", "/Truck/RL", "/Truck/RR"};
        return component<ty::WheelCollider>(names[i]);
    }
};

TEST_F(CarControllerTest, FirstFrameSetsTheSharedTopSpeedAndTheTorques) {
    EXPECT_EQ(CarController::m_Topspeed, 30);
    EXPECT_EQ(CarController::NoOfGears, 5);
    EXPECT_EQ(car()->m_MaxHandbrakeTorque, std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(car()->m_CurrentTorque, 1000);  // 2000 less half of it for traction control
    EXPECT_EQ(car()->m_Rigidbody.get(), body());
    EXPECT_EQ(body()->centerOfMass(), (ty::Vector3{0, -0.3f, 0}));
}

// Four wheels, standing still: each wheel's step moves the top speed by
// itself, so one drive step moves it four times.
struct TopSpeedCase {
    const char* what;
    float start;
    float accel;
    float footbrakeInput;  // a pedal comes from a negative input
    int steps;
    float expected;
};

TEST_F(CarControllerTest, TopSpeedBuildsWhileHeldDecaysWhenLetGoAndRisesWhileReversing) {
    const TopSpeedCase cases[] = {
        {"full throttle at the ceiling", 30, 1, 0, 1, 30},
        {"full throttle from 20, one step", 20, 1, 0, 1, 22},
        {"full throttle from 20, five steps", 20, 1, 0, 5, 30},
        {"full throttle from 20, no further", 20, 1, 0, 8, 30},
        {"full throttle from 29.9 ends past the ceiling", 29.9f, 1, 0, 1, 30.4f},
        {"released from 10", 10, 0, 0, 1, 9.6f},
        {"released from 0.05: only the first wheel", 0.05f, 0, 0, 1, -0.05f},
        {"half throttle leaves it", 17, 0.5f, 0, 3, 17},
        {"reversing: +0.5 then -0.1 a wheel", 10, 0, -1, 1, 11.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body()->setVelocity(ty::Vector3::zero());
        CarController::m_Topspeed = c.start;
        speedEvents = 0;
        for (int i = 0; i < c.steps; ++i) car()->Move(0, c.accel, c.footbrakeInput, 0);
        EXPECT_NEAR(CarController::m_Topspeed, c.expected, 1e-4f);
        EXPECT_EQ(speedEvents, c.steps) << "one speed event per drive step";
    }
}

TEST_F(CarControllerTest, InputsAreClampedAndThePedalComesFromANegativeInput) {
    car()->Move(3, 2, 0.7f, 0);
    EXPECT_EQ(car()->AccelInput, 1);
    EXPECT_EQ(car()->BrakeInput, 0) << "a positive vertical value is no brake";
    EXPECT_FLOAT_EQ(car()->CurrentSteerAngle(), 25);
    EXPECT_FLOAT_EQ(wheel(0)->steerAngle, 25);
    EXPECT_FLOAT_EQ(wheel(1)->steerAngle, 25);
    EXPECT_EQ(wheel(2)->steerAngle, 0) << "the back wheels do not steer";
    car()->Move(-0.5f, -1, -0.4f, 0);
    EXPECT_EQ(car()->AccelInput, 0);
    EXPECT_FLOAT_EQ(car()->BrakeInput, 0.4f);
    EXPECT_FLOAT_EQ(wheel(1)->steerAngle, -12.5f);
    // reversing at low speed: the pedal turns the wheels backwards
    EXPECT_FLOAT_EQ(wheel(3)->motorTorque, -300 * 0.4f);
    EXPECT_EQ(wheel(3)->brakeTorque, 0);
}

// The cap in the unit of m_SpeedType: 30 is 13.41 units a second in miles
// per hour and 8.33 in kilometres per hour.
TEST_F(CarControllerTest, CapsTheSpeedInItsOwnUnitInTheSameStep) {
    struct Case {
        truckyard::SpeedType unit;
        float unitsPerSecond;
    };
    for (Case c : {Case{truckyard::SpeedType::MPH, 30 / truckyard::kToMph}, Case{truckyard::SpeedType::KPH, 30 / 3.6f}}) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        car()->m_SpeedType = c.unit;
        CarController::m_Topspeed = 30;
        body()->setVelocity({0, 0, 20});
        car()->Move(0, 0.5f, 0, 0);  // half throttle: the top speed stays at 30
        EXPECT_NEAR(body()->velocity().magnitude(), c.unitsPerSecond, 1e-3f);
        EXPECT_NEAR(body()->velocity().z, c.unitsPerSecond, 1e-3f) << "the direction is kept";
        // below the cap nothing changes
        body()->setVelocity({0, 0, c.unitsPerSecond * 0.5f});
        car()->Move(0, 0.5f, 0, 0);
        EXPECT_NEAR(body()->velocity().z, c.unitsPerSecond * 0.5f, 1e-4f);
    }
}

TEST_F(CarControllerTest, TheCapNeverHoldsBackAFallNorTurnsTheTruckRound) {
    CarController::m_Topspeed = 0;
    body()->setVelocity({0, -6, 8});
    car()->Move(0, 0.5f, 0, 0);
    EXPECT_EQ(body()->velocity(), (ty::Vector3{0, -6, 0})) << "the drive stops, the fall goes on";
    CarController::m_Topspeed = -0.1f;  // decayed a hair below 0
    body()->setVelocity({0, 0, 3});
    car()->Move(0, 0.5f, 0, 0);
    EXPECT_EQ(body()->velocity(), ty::Vector3::zero());
}

TEST_F(CarControllerTest, HandbrakeHoldsEveryStepAndLetsGoOnce) {
    for (int i = 0; i < 3; ++i) {
        car()->Move(0, 0, 0, 0.2f);  // any pull: the full torque
        for (int w = 0; w < 4; ++w) EXPECT_EQ(wheel(w)->brakeTorque, std::numeric_limits<float>::max()) << w;
        EXPECT_TRUE(car()->braketorque);
        wheel(0)->brakeTorque = 5;  // set anew on the next step
    }
    car()->Move(0, 0, 0, 0);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(wheel(w)->brakeTorque, 0) << w;
    EXPECT_FALSE(car()->braketorque);
    // the release happened once: a later step leaves the brakes alone
    wheel(2)->brakeTorque = 77;
    car()->Move(0, 0, 0, 0);
    EXPECT_EQ(wheel(2)->brakeTorque, 77);
}

TEST_F(CarControllerTest, DrivesOnItsWheelsWithGearsAndRevs) {
    CarController::m_Topspeed = 30;
    for (int i = 0; i < 250; ++i) {
        car()->Move(0, 1, 1, 0);
        steps(1);
    }
    EXPECT_GT(body()->velocity().z, 8);
    EXPECT_LE(car()->CurrentSpeed(), 30.5f + 1);
    EXPECT_GT(car()->m_GearNum, 2);
    EXPECT_LT(car()->m_GearNum, 5);
    EXPECT_GT(car()->Revs, 0.3f);
    EXPECT_LE(car()->Revs, 1.0f);
    // the meshes follow the wheels
    ty::Vector3 p;
    ty::Quaternion q;
    wheel(2)->getWorldPose(p, q);
    car()->Move(0, 1, 1, 0);
    wheel(2)->getWorldPose(p, q);
    EXPECT_EQ(at("/Truck/MeshRL")->transform().position(), p);
    // let go: the top speed decays and the cap slows the truck to a stop
    for (int i = 0; i < 150; ++i) {
        car()->Move(0, 0, 0, 0);
        steps(1);
    }
    EXPECT_LT(body()->velocity().magnitude(), 0.3f);
    EXPECT_EQ(car()->m_GearNum, 0);
}

TEST_F(CarControllerTest, UserControlFeedsTheAxesToMove) {
    auto* control = at("/Truck")->addComponent<truckyard::CarUserControl>();
    EXPECT_EQ(control->controller.get(), car());
    CarController::m_Topspeed = 20;
    ty::input::setVirtualAxis("Vertical", 1);
    ty::input::setVirtualAxis("Horizontal", -1);
    steps(1);
    EXPECT_EQ(car()->AccelInput, 1);
    EXPECT_FLOAT_EQ(wheel(0)->steerAngle, -25);
    EXPECT_FLOAT_EQ(CarController::m_Topspeed, 22);
    ty::input::setVirtualAxis("Vertical", -1);
    ty::input::setVirtualAxis("Jump", 1);
    steps(1);
    EXPECT_EQ(car()->BrakeInput, 1);
    EXPECT_TRUE(car()->braketorque);
    control->inputType = static_cast<truckyard::CarUserControl::InputType>(7);  // neither kind: no input
    steps(1);
    EXPECT_EQ(car()->BrakeInput, 0);
    EXPECT_FALSE(car()->braketorque);
    for (const char* axis : {"Vertical", "Horizontal", "Jump"}) ty::input::setVirtualAxis(axis, 0);
}

}  // namespace
