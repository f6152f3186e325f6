// The free-driving trucks on a flat test track with real wheel colliders:
// CarScriptCgcs takes the on-screen joystick's value as torque on every
// wheel, with the brake and a drag of 2 only at exactly 0; its gear never
// leaves 1 and its engine pitch runs from 0.5 at rest to 1.5. The jeep
// (CarScriptCgcsHummer) steers and drives by the axes, never brakes, and
// changes gear by speed bands, one at a time.
#include "course_support.h"
#include "games/course/course_joystick_truck.h"
#include "platform/audio/audio_source.h"
#include "platform/input/joystick.h"

namespace {

using coursetest::CourseTest;
using truckyard::CarScriptCgcs;
using truckyard::CarScriptCgcsHummer;

std::string truck(const char* name, float x, const char* controller, const char* extra) {
    std::string n = name;
    std::string w = "[@/" + n + "/FL:WheelCollider, @/" + n + "/FR:WheelCollider, @/" + n + "/RL:WheelCollider, @/" + n +
                    "/RR:WheelCollider]";
    std::string m = "[@/" + n + "/MeshFL, @/" + n + "/MeshFR, @/" + n + "/MeshRL, @/" + n + "/MeshRR]";
    return "entity " + n + " { position: (" + std::to_string(x) +
           ", 1, 0) Rigidbody { mass: 800 } BoxCollider { size: (1.8, 0.6, 4), center: (0, 0.2, 0) } "
           "AudioSource { } " + controller + " { " + extra + " t_CenterOfMass: @/" + n + "/Centre wheelCollider: " + w +
           " wheelMesh: " + m + " highAccel: @/" + n + ":AudioSource } "
           "entity Centre { position: (0, -0.4, 0) } "
           "entity FL { position: (-0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } } "
           "entity FR { position: (0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } } "
           "entity RL { position: (-0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } } "
           "entity RR { position: (0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } } "
           "entity MeshFL { } entity MeshFR { } entity MeshRL { } entity MeshRR { } }\n";
}

class JoystickTruckTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        scene("entity Ground { position: (0, -0.5, 0) BoxCollider { size: (400, 1, 400) } }\n"
              "entity Stick { tag: \"Joystick\" Joystick { horizontalAxis: \"\", verticalAxis: \"\" } }\n" +
              truck("Toy", -10, "CarScriptCgcs", "m_BrakeTorque: 900") +
              truck("Jeep", 10, "CarScriptCgcsHummer", "rb: @/Jeep:Rigidbody"));
        steps(1);
        seconds(1);
    }
    void TearDown() override {
        ty::input::setVirtualAxis("Horizontal", 0);
        ty::input::setVirtualAxis("Vertical", 0);
        CourseTest::TearDown();
    }
    CarScriptCgcs* toy() { return component<CarScriptCgcs>("/Toy"); }
    CarScriptCgcsHummer* jeep() { return component<CarScriptCgcsHummer>("/Jeep"); }
    ty::Joystick* stick() { return component<ty::Joystick>("/Stick"); }
    static ty::WheelCollider* wheel(const std::string& truck, const char* w) {
        return component<ty::WheelCollider>("/" + truck + "/" + w);
    }
    static float pitch(const std::string& truck) { return component<ty::audio::AudioSource>("/" + truck)->pitch(); }
};

TEST_F(JoystickTruckTest, FirstFrameFindsItsBodyAndTheJoystickAndSetsTheCentreOfMass) {
    EXPECT_EQ(toy()->r_Rigidbody.get(), component<ty::Rigidbody>("/Toy"));
    EXPECT_EQ(toy()->objectJoystick.get(), at("/Stick"));
    EXPECT_EQ(toy()->_joystick.get(), stick());
    EXPECT_EQ(component<ty::Rigidbody>("/Toy")->centerOfMass(), (ty::Vector3{0, -0.4f, 0}));
    EXPECT_EQ(component<ty::Rigidbody>("/Jeep")->centerOfMass(), (ty::Vector3{0, -0.4f, 0}));
    EXPECT_TRUE(loggedErrors().empty());
}

TEST_F(JoystickTruckTest, StickValueIsTheTorqueAndExactlyZeroBrakes) {
    struct Case {
        float stick;
        float torque, brake, drag;
    };
    const Case cases[] = {{0, 0, 900, 2}, {0.01f, 5, 0, 0}, {-0.5f, -250, 0, 0}, {1, 500, 0, 0}, {-0.0f, 0, 900, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stick);
        stick()->setHorizontal(c.stick);
        steps(1);
        for (const char* w : {"FL", "FR", "RL", "RR"}) {
            EXPECT_FLOAT_EQ(wheel("Toy", w)->motorTorque, c.torque) << w;
            EXPECT_FLOAT_EQ(wheel("Toy", w)->brakeTorque, c.brake) << w;
        }
        EXPECT_EQ(component<ty::Rigidbody>("/Toy")->drag, c.drag);
    }
}

TEST_F(JoystickTruckTest, ToyTruckGearStaysOneAndItsPitchRunsFromHalfToOneAndAHalf) {
    seconds(1.5f);  // the drop onto the track has eased out of the revs
    EXPECT_EQ(toy()->currentGear, 1);
    EXPECT_NEAR(pitch("Toy"), 0.5f, 0.01f) << "at rest: rpm 0.2";
    stick()->setHorizontal(1);
    seconds(2);
    EXPECT_GT(component<ty::Rigidbody>("/Toy")->velocity().z, 1) << "it drives along its own forward axis";
    EXPECT_GT(toy()->currentSpeed(), 0.4f);
    EXPECT_EQ(toy()->currentGear, 1);
    EXPECT_NEAR(toy()->rpm, 1, 0.01f);
    EXPECT_NEAR(pitch("Toy"), 1.5f, 0.01f);
    // a gear outside the range comes back: 0 becomes 1, 7 falls one a frame to 4
    toy()->currentGear = 0;
    toy()->CalculateEngineSound();
    EXPECT_EQ(toy()->currentGear, 1);
    toy()->currentGear = 7;
    for (int expected : {6, 5, 4, 4}) {
        toy()->CalculateEngineSound();
        EXPECT_EQ(toy()->currentGear, expected);
    }
    // the meshes sit on the wheels' poses
    ty::Vector3 p;
    ty::Quaternion q;
    wheel("Toy", "RR")->getWorldPose(p, q);
    toy()->UpdateMeshPosition();
    EXPECT_EQ(at("/Toy/MeshRR")->transform().position(), p);
    EXPECT_EQ(at("/Toy/MeshRR")->transform().rotation(), q);
}

TEST_F(JoystickTruckTest, JeepSteersTheFrontWheelsAndDrivesAllFourByTheAxesAndNeverBrakes) {
    ty::input::setVirtualAxis("Horizontal", -0.5f);
    ty::input::setVirtualAxis("Vertical", 0.8f);
    component<ty::Rigidbody>("/Jeep")->drag = 0.3f;
    wheel("Jeep", "RL")->brakeTorque = 12;
    steps(1);
    EXPECT_FLOAT_EQ(wheel("Jeep", "FL")->steerAngle, -22.5f);
    EXPECT_FLOAT_EQ(wheel("Jeep", "FR")->steerAngle, -22.5f);
    EXPECT_EQ(wheel("Jeep", "RL")->steerAngle, 0);
    for (const char* w : {"FL", "FR", "RL", "RR"}) EXPECT_FLOAT_EQ(wheel("Jeep", w)->motorTorque, 400) << w;
    EXPECT_EQ(wheel("Jeep", "RL")->brakeTorque, 12);
    EXPECT_EQ(component<ty::Rigidbody>("/Jeep")->drag, 0.3f);
    seconds(2);
    EXPECT_GT(component<ty::Rigidbody>("/Jeep")->velocity().magnitude(), 1);
}

TEST_F(JoystickTruckTest, JeepChangesGearBySpeedBandsOneAtATime) {
    // At rest the gear drops from 1 to 0 in the first frame and the pitch
    // settles at 0.25.
    EXPECT_EQ(jeep()->currentGear, 0);
    EXPECT_NEAR(pitch("Jeep"), 0.25f, 0.01f);
    ty::Rigidbody* rb = component<ty::Rigidbody>("/Jeep");
    // currentSpeed is the body's speed times 3; the bands are 40 wide (200 / 5)
    struct Case {
        float speed;  // units a second
        int gearAfter;
    };
    const Case cases[] = {{13, 0}, {14, 1}, {28, 2}, {200, 3}, {200, 4}, {200, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        rb->setVelocity({0, 0, c.speed});
        jeep()->CalculateEngineSound();
        EXPECT_EQ(jeep()->currentGear, c.gearAfter);
    }
}

}  // namespace
