// Wheels: a four-wheeled test truck on flat ground settles on its springs,
// drives under motor torque, turns when steered, stops under the brake,
// coasts, and reports a forward slip that grows while its wheels spin.
#include <cmath>

#include "physics_support.h"

namespace {

using namespace ty;

const char* const kTruck = R"(
entity Ground { position: (0, -0.5, 0) BoxCollider { size: (400, 1, 400) } }
entity Truck {
  position: (0, 1, 0)
  Rigidbody { mass: 1000, centerOfMass: (0, -0.3, 0) }
  BoxCollider { size: (1.8, 0.6, 4), center: (0, 0.2, 0) }
  entity FL { position: (-0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity FR { position: (0.85, -0.2, 1.4) WheelCollider { radius: 0.4 } }
  entity RL { position: (-0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
  entity RR { position: (0.85, -0.2, -1.4) WheelCollider { radius: 0.4 } }
}
)";

class WheelTest : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        scene(kTruck);
        seconds(1.5f);  // settle on the springs
    }
    Rigidbody* truck() { return body("/Truck"); }
    WheelCollider* wheel(int i) {
        static const char* names[] = {"/Truck/FL", "/Truck/FR", "/Truck/RL", "/Truck/RR"};
        return at(names[i])->getComponent<WheelCollider>();
    }
    void torque(float t) {
        for (int i = 0; i < 4; ++i) wheel(i)->motorTorque = t;
    }
    void brake(float t) {
        for (int i = 0; i < 4; ++i) wheel(i)->brakeTorque = t;
    }
    void steer(float deg) { wheel(0)->steerAngle = wheel(1)->steerAngle = deg; }
    float forwardSpeed() { return dot(truck()->velocity(), at("/Truck")->transform().forward()); }
    float speed() { return truck()->velocity().magnitude(); }
    // Drives straight until the truck runs at `v`, then lets go of the throttle.
    void reach(float v) {
        torque(400);
        for (int i = 0; i < 1000 && forwardSpeed() < v; ++i) steps(1);
        torque(0);
        ASSERT_GE(forwardSpeed(), v);
    }
};

TEST_F(WheelTest, SettlesOnItsSprings) {
    EXPECT_LT(speed(), 0.05f);
    float sprung = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        WheelCollider* w = wheel(i);
        WheelHit hit;
        ASSERT_TRUE(w->isGrounded());
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
        EXPECT_NEAR(hit.point.y, 0, 1e-4f);
        EXPECT_EQ(hit.collider(), at("/Ground")->getComponent<Collider>());
        EXPECT_NEAR(hit.forwardSlip, 0, 0.05f);
        sprung += w->sprungMass();
        // The wheel's pose sits one radius above the ground, under its mount.
        Vector3 p;
        Quaternion q;
        w->getWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.4f, 0.01f);
        EXPECT_NEAR(p.x, at("/Truck")->transform().transformPoint(w->transform().localPosition()).x, 0.01f);
        EXPECT_LT(p.y, w->transform().position().y);
    }
    EXPECT_NEAR(sprung, 1000, 50);
    // The body hangs on the wheels, not on its own box.
    EXPECT_GT(truck()->position().y, 0.6f);
}

TEST_F(WheelTest, AcceleratesUnderMotorTorqueAndRollsWithoutSlipping) {
    torque(200);
    seconds(3);
    EXPECT_GT(forwardSpeed(), 3);
    EXPECT_NEAR(at("/Truck")->transform().position().x, 0, 0.05f);
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(i);
        float surface = w->rpm() * 2 * mathf::kPi / 60 * w->radius;
        EXPECT_NEAR(surface, forwardSpeed(), 0.1f);
        WheelHit hit;
        ASSERT_TRUE(w->getGroundHit(hit));
        EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);
    }
    // Backwards with the torque turned round.
    torque(-400);
    seconds(4);
    EXPECT_LT(forwardSpeed(), -1);
}

TEST_F(WheelTest, TurnsWhenSteered) {
    for (float angle : {25.0f, -25.0f}) {
        SCOPED_TRACE(angle);
        scene(kTruck);
        seconds(1);
        steer(angle);
        torque(150);
        seconds(4);
        float yaw = mathf::deltaAngle(0, at("/Truck")->transform().eulerAngles().y);
        Vector3 p = at("/Truck")->transform().position();
        if (angle > 0) {
            EXPECT_GT(yaw, 20);
            EXPECT_GT(p.x, 1);
        } else {
            EXPECT_LT(yaw, -20);
            EXPECT_LT(p.x, -1);
        }
        // A steered wheel's axle turns with it; the spin leaves the axle be.
        Vector3 wp;
        Quaternion wq;
        wheel(0)->getWorldPose(wp, wq);
        Transform& t = at("/Truck")->transform();
        EXPECT_NEAR(signedAngle(t.right(), wq * Vector3::right(), t.up()), angle, 0.5f);
        EXPECT_GT(std::fabs(wheel(0)->rpm()), 1);
        EXPECT_LT(std::fabs(mathf::deltaAngle(0, at("/Truck")->transform().eulerAngles().z)), 10);  // not rolled over
    }
}

TEST_F(WheelTest, StopsUnderBrakeTorque) {
    reach(8);
    Vector3 start = at("/Truck")->transform().position();
    brake(1500);
    seconds(3);
    EXPECT_LT(speed(), 0.05f);
    float travelled = distance(at("/Truck")->transform().position(), start);
    EXPECT_LT(travelled, 12);  // 64 / (2 * braking)
    EXPECT_GT(travelled, 3);   // it did not stop dead either
    // The brake holds it.
    seconds(1);
    EXPECT_LT(speed(), 0.05f);
}

TEST_F(WheelTest, CoastsWhenLetGo) {
    reach(8);
    float before = forwardSpeed();
    seconds(1);
    float after1 = forwardSpeed();
    seconds(1);
    float after2 = forwardSpeed();
    EXPECT_LT(after1, before);
    EXPECT_LT(after2, after1);
    EXPECT_GT(after2, before * 0.6f);  // it rolls on, slowing gently
}

TEST_F(WheelTest, ForwardSlipGrowsWhileTheWheelsSpin) {
    torque(3000);  // far more than the tyres can pass to the road
    std::vector<float> slips;
    for (int i = 0; i < 10; ++i) {
        steps(2);
        WheelHit hit;
        ASSERT_TRUE(wheel(2)->getGroundHit(hit));
        slips.push_back(hit.forwardSlip);
    }
    for (size_t i = 1; i < slips.size(); ++i) EXPECT_GT(slips[i], slips[i - 1] * 0.9f) << i;
    EXPECT_GT(slips.back(), 1);
    // The wheel outruns the truck.
    EXPECT_GT(wheel(2)->angularVelocity() * wheel(2)->radius, forwardSpeed() * 2);
    // Locked wheels sliding read the opposite.
    torque(0);
    brake(1e30f);
    steps(2);
    WheelHit hit;
    ASSERT_TRUE(wheel(2)->getGroundHit(hit));
    EXPECT_NEAR(hit.forwardSlip, -1, 0.05f);
    EXPECT_EQ(wheel(2)->rpm(), 0);
}

TEST_F(WheelTest, AWheelOffTheGroundHasNoHitAndHangsOut) {
    truck()->setPosition({0, 20, 0});
    steps(1);
    WheelHit hit;
    EXPECT_FALSE(wheel(0)->getGroundHit(hit));
    EXPECT_FALSE(wheel(0)->isGrounded());
    Vector3 p;
    Quaternion q;
    wheel(0)->getWorldPose(p, q);
    EXPECT_NEAR(wheel(0)->transform().position().y - p.y, wheel(0)->suspensionDistance, 1e-3f);
    // It still spins up under torque, with nothing to push.
    wheel(0)->motorTorque = 100;
    steps(1);
    EXPECT_GT(wheel(0)->rpm(), 0);
}

TEST_F(WheelTest, FrictionCurveShape) {
    WheelFrictionCurve c{0.4f, 1, 0.8f, 0.5f, 2};
    EXPECT_NEAR(c.evaluate(0), 0, 1e-6f);
    EXPECT_NEAR(c.evaluate(0.2f), 1, 1e-6f);
    EXPECT_NEAR(c.evaluate(-0.4f), 2, 1e-6f);
    EXPECT_NEAR(c.evaluate(0.6f), 1.5f, 1e-6f);
    EXPECT_NEAR(c.evaluate(5), 1, 1e-6f);
}

}  // namespace
