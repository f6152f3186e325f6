/*
 * Turns driver input into wheel torques, steering and brakes, and limits the truck's speed. On
 * each physics step the user control reads the axes and calls Move, which runs the stages in a
 * fixed order: steering, drive, speed cap, handbrake, revolutions and gears, down force, traction.
 * The top speed is shared by all controllers and is itself a moving value: the drive stage raises
 * and lowers it, the cap enforces it, and the gears measure the current speed against it. Traction
 * comes last and sets the torque that the next step's drive will use.
 */
#include "games/course/course_car_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace truckyard {

// Static, so one value serves all controllers; onStart puts it back to MaxCarSpeed, which keeps a
// decayed value from carrying over into a reloaded scene.
float CarController::m_Topspeed = 0;
int CarController::NoOfGears = 5;
ty::StaticEvent CarController::OnSpeed;

namespace {
float speedFactor(SpeedType t) { return t == SpeedType::KPH ? kToKph : kToMph; }
// The eased share of a frame: 5 times its length, at most all of it.
float easing() { return std::clamp(5 * ty::time::deltaTime(), 0.0f, 1.0f); }
// The speed as a share of the top speed; a top speed of exactly 0 reads as
// a share of 0, so that gears and revolutions never turn into not-a-number.
float speedShare(float speedMph, float top) { return top == 0 ? 0.0f : std::fabs(speedMph / top); }
}  // namespace

// ---- CarController -----------------------------------------------------------

ty::WheelCollider* CarController::wheel(size_t i) const {
    // An index past the end and an empty handle both give null, which callers skip. The order of
    // the list matters: 0 and 1 steer and take front drive, 2 and 3 take back drive.
    return i < m_WheelColliders.size() ? m_WheelColliders[i].get() : nullptr;
}

ty::Rigidbody* CarController::wheelBody() const {
    // The body is reached through the first wheel, so the result is null when that wheel is
    // missing, even if the others are there.
    ty::WheelCollider* w = wheel(0);
    return w ? w->attachedRigidbody() : nullptr;
}

float CarController::CurrentSpeed() const {
    const ty::Rigidbody* rb = m_Rigidbody.get();
    // The whole velocity counts, falling and sliding included, and the factor is kToMph whatever
    // m_SpeedType says.
    return rb ? rb->velocity().magnitude() * kToMph : 0.0f;
}

void CarController::onStart() {
    m_Topspeed = MaxCarSpeed;
    if (ty::Rigidbody* body = wheelBody()) body->setCenterOfMass(m_CentreOfMassOffset);
    // This overrides whatever value the scene set for the handbrake, so that it locks the wheels.
    m_MaxHandbrakeTorque = std::numeric_limits<float>::max();
    m_Rigidbody = entity().getComponent<ty::Rigidbody>();
    // Traction control holds back part of the torque at the start: 2000 with a control of 0.25
    // begins at 1500, and TractionControl builds it up while the wheels grip.
    m_CurrentTorque = m_FullTorqueOverAllWheels - m_TractionControl * m_FullTorqueOverAllWheels;

    // The checks only report: the truck still runs with what it has, since the other methods skip
    // missing wheels, meshes and bodies.
    const std::string where = "CarController on '" + entity().path() + "': ";
    if (!m_Rigidbody) ty::log::error(where + "no Rigidbody on its entity");
    if (m_WheelColliders.size() < 4) ty::log::error(where + "needs four wheel colliders, has " +
                                                    std::to_string(m_WheelColliders.size()));
    for (size_t i = 0; i < m_WheelColliders.size(); ++i)
        if (!m_WheelColliders[i]) ty::log::error(where + "wheel collider " + std::to_string(i) + " is missing");
    if (m_WheelMeshes.size() < m_WheelColliders.size())
        ty::log::error(where + "fewer wheel meshes than wheel colliders");
}

void CarController::Move(float steering, float accel, float footbrake, float handbrake) {
    // The visible wheels follow the physical ones.
    for (size_t i = 0; i < m_WheelColliders.size(); ++i) {
        ty::WheelCollider* w = wheel(i);
        ty::Entity* mesh = i < m_WheelMeshes.size() ? m_WheelMeshes[i].get() : nullptr;
        if (!w || !mesh) continue;
        ty::Vector3 p;
        ty::Quaternion q;
        w->getWorldPose(p, q);
        mesh->transform().setPosition(p);
        mesh->transform().setRotation(q);
    }

    steering = std::clamp(steering, -1.0f, 1.0f);
    // The clamped value is kept for readers of AccelInput, and the exact 0 and 1 it yields at the
    // ends are what ApplyDrive compares with.
    AccelInput = accel = std::clamp(accel, 0.0f, 1.0f);
    // The pedal comes from a negative input: pulling back brakes.
    BrakeInput = footbrake = -std::clamp(footbrake, -1.0f, 0.0f);
    handbrake = std::clamp(handbrake, 0.0f, 1.0f);

    m_SteerAngle = steering * m_MaximumSteerAngle;
    for (size_t i = 0; i < 2; ++i)
        if (ty::WheelCollider* w = wheel(i)) w->steerAngle = m_SteerAngle;

    SteerHelper();
    // The drive has to come before the cap, because it moves the top speed that CapSpeed then
    // enforces.
    ApplyDrive(accel, footbrake);
    CapSpeed();

    // This follows ApplyDrive because that also writes brakeTorque; the other way round, the foot
    // brake would replace the handbrake on a fast truck.
    if (handbrake > 0) {
        for (size_t i = 0; i < 4; ++i)
            if (ty::WheelCollider* w = wheel(i)) w->brakeTorque = m_MaxHandbrakeTorque;
        braketorque = true;
    } else if (braketorque) {
        // Let go once; later steps leave the brakes to the drive.
        for (size_t i = 0; i < 4; ++i)
            if (ty::WheelCollider* w = wheel(i)) w->brakeTorque = 0;
        braketorque = false;
    }

    // Revolutions are worked out before the gear may change, so they belong to the gear the step
    // began in.
    CalculateRevs();
    GearChanging();
    AddDownForce();
    TractionControl();
}

void CarController::SteerHelper() {
    for (size_t i = 0; i < m_WheelColliders.size(); ++i) {
        ty::WheelCollider* w = wheel(i);
        ty::WheelHit hit;
        // Returning here leaves m_OldRotation at the yaw of the last step with every wheel on the
        // ground.
        if (!w || !w->getGroundHit(hit) || hit.normal.isZero()) return;  // a wheel in the air: no help
    }
    ty::Rigidbody* rb = m_Rigidbody.get();
    float y = transform().eulerAngles().y;
    // Yaw wraps at 360 degrees, so going from 359 to 1 reads as a change of 358. The limit of 10
    // drops such a jump, and a large turn made in the air, instead of spinning the velocity by it.
    if (rb && std::fabs(m_OldRotation - y) < 10) {
        // The velocity follows a share of the truck's turn: after a turn of 2 degrees, a helper of
        // 0.5 swings it by 1, which reduces sideways sliding.
        ty::Quaternion turn = ty::Quaternion::angleAxis((y - m_OldRotation) * m_SteerHelper, ty::Vector3::up());
        rb->setVelocity(turn * rb->velocity());
    }
    m_OldRotation = y;
}

void CarController::ApplyDrive(float accel, float footbrake) {
    // The torque is split as T / 4 for each wheel or T / 2 for each of a driven pair: with 2000
    // and the accelerator fully down, 500 or 1000 a wheel.
    const float T = m_CurrentTorque;
    auto drive = [&](size_t i, float torque) {
        if (ty::WheelCollider* w = wheel(i)) w->motorTorque = torque;
    };
    switch (m_CarDriveType) {
        case CarDriveType::FourWheelDrive:
            for (size_t i = 0; i < m_WheelColliders.size(); ++i) drive(i, accel * (T / 4));
            break;
        case CarDriveType::FrontWheelDrive:
            drive(0, accel * (T / 2));
            drive(1, accel * (T / 2));
            break;
        case CarDriveType::BackWheelDrive:
            drive(2, accel * (T / 2));
            drive(3, accel * (T / 2));
            break;
    }

    const ty::Rigidbody* rb = m_Rigidbody.get();
    // The top speed is adjusted inside this loop, once per wheel, so its rate depends on their
    // number. With four wheels it loses 0.4 a step while coasting and gains 2 with the accelerator
    // fully down.
    for (size_t i = 0; i < m_WheelColliders.size(); ++i) {
        ty::WheelCollider* w = wheel(i);
        bool forwards = rb && ty::angle(transform().forward(), rb->velocity()) < 50;
        // The pedal has two meanings. Above 10 and moving within 50 degrees of straight ahead it
        // brakes, and a released pedal writes a brake torque of 0; slower, or moving another way,
        // it drives in reverse.
        if (CurrentSpeed() > 10 && forwards) {
            if (w) w->brakeTorque = m_BrakeTorque * footbrake;
        } else if (footbrake > 0) {
            if (w) {
                // The brake must be let go first, or it would work against the reverse torque,
                // which replaces the drive torque set above.
                w->brakeTorque = 0;
                w->motorTorque = -m_ReverseTorque * footbrake;
            }
            if (m_Topspeed < MaxCarSpeed) m_Topspeed += 0.5f;
        }
        // The top speed decays while the accelerator is released and builds
        // while it is fully down.
        if (accel == 0 && m_Topspeed > 0) m_Topspeed -= 0.1f;
        // A half-pressed accelerator changes nothing. The test comes before the addition, so the
        // top speed can end up to 0.5 over MaxCarSpeed.
        if (accel == 1 && m_Topspeed < MaxCarSpeed) m_Topspeed += 0.5f;
    }
    // Raised once the top speed has settled for this step, so that listeners read the new value.
    OnSpeed.raise();
}

void CarController::CapSpeed() {
    ty::Rigidbody* rb = m_Rigidbody.get();
    if (!rb) return;
    const float factor = speedFactor(m_SpeedType);
    // A fall is never held back: the top speed caps the velocity less its
    // downward part, so that a truck let go of over a gap drops into it
    // rather than hanging in the air once the top speed has decayed.
    ty::Vector3 v = rb->velocity();
    // A velocity of (0, -5, 20) splits into a fall of (0, -5, 0) and a drive of (0, 0, 20). Upward
    // movement stays in the drive part and is capped with it.
    const ty::Vector3 fall{0, std::min(v.y, 0.0f), 0};
    const ty::Vector3 drive = v - fall;
    // A top speed that decayed a little below zero holds the truck still
    // rather than turning its velocity round.
    const float top = std::max(m_Topspeed, 0.0f);
    // The comparison is in the chosen speed unit, while the velocity is set in the body's own,
    // hence the division by factor. A drive speed of 30 against a top of 20 is shortened to two
    // thirds, and the fall is added back whole.
    if (drive.magnitude() * factor > top) rb->setVelocity(drive.normalized() * (top / factor) + fall);
}

void CarController::CalculateGearFactor() {
    const float w = 1.0f / static_cast<float>(NoOfGears);
    const float lower = w * static_cast<float>(m_GearNum);
    const float upper = w * static_cast<float>(m_GearNum + 1);
    const float r = speedShare(CurrentSpeed(), m_Topspeed);
    // The target is how far the speed has come through the current gear's band. With five gears,
    // gear 2 covers shares 0.4 to 0.6, so a share of 0.5 gives 0.5.
    const float target = lower == upper ? 0.0f : std::clamp((r - lower) / (upper - lower), 0.0f, 1.0f);
    // Easing towards the target keeps the revolutions from jumping when a gear change moves the
    // band.
    m_GearFactor += (target - m_GearFactor) * easing();
}

void CarController::CalculateRevs() {
    // The gear factor must be brought up to date first, as it does the blending in the last line.
    CalculateGearFactor();
    const float g = static_cast<float>(m_GearNum) / static_cast<float>(NoOfGears);
    // The curve rises quickly in the low gears and flattens towards the top. Gear 2 of 5 gives g =
    // 0.4 and c = 1 - 0.36 = 0.64; with a boundary of 1 the range is 0.64 to 1, and a gear factor
    // of 0.5 makes Revs 0.82.
    const float c = 1 - (1 - g) * (1 - g);
    const float low = m_RevRangeBoundary * c;
    const float high = m_RevRangeBoundary * (1 - g) + g;
    Revs = low * (1 - m_GearFactor) + high * m_GearFactor;
}

void CarController::GearChanging() {
    const float r = speedShare(CurrentSpeed(), m_Topspeed);
    const float w = 1.0f / static_cast<float>(NoOfGears);
    // Both tests use the gear held on entry, so one call shifts by one gear at most. From gear 2
    // of 5, a share of 0.65 shifts up and 0.35 shifts down; a share exactly on a band's edge
    // changes nothing. Gears run from 0 to NoOfGears - 1.
    const int g = m_GearNum;
    if (g > 0 && r < w * static_cast<float>(g)) m_GearNum -= 1;
    if (r > w * static_cast<float>(g + 1) && m_GearNum < NoOfGears - 1) m_GearNum += 1;
}

void CarController::AddDownForce() {
    ty::Rigidbody* body = wheelBody();
    if (!body) return;
    // The push goes along the truck's own down direction, so it presses into a slope as well as a
    // flat road, and it grows with speed: a truck at rest gets none.
    body->addForce(-transform().up() * m_Downforce * body->velocity().magnitude());
}

void CarController::AdjustTorque(float forwardSlip) {
    // Each call moves the torque by 10 times the control, which is 5 for a control of 0.5. A cut
    // can take it just below zero; the next call then adds, even while the wheel still slips.
    if (forwardSlip >= m_SlipLimit && m_CurrentTorque >= 0) {
        m_CurrentTorque -= 10 * m_TractionControl;
    } else {
        m_CurrentTorque += 10 * m_TractionControl;
        if (m_CurrentTorque > m_FullTorqueOverAllWheels) m_CurrentTorque = m_FullTorqueOverAllWheels;
    }
}

void CarController::TractionControl() {
    // A wheel in the air reads an empty hit: no slip.
    auto slipOf = [&](size_t i) {
        ty::WheelHit hit;
        ty::WheelCollider* w = wheel(i);
        if (!w || !w->getGroundHit(hit)) return 0.0f;
        return hit.forwardSlip;
    };
    switch (m_CarDriveType) {
        case CarDriveType::FourWheelDrive:
            // Each driven wheel adjusts the one shared torque in turn, so four gripping wheels
            // raise it by four steps in a single physics step.
            for (size_t i = 0; i < m_WheelColliders.size(); ++i) AdjustTorque(slipOf(i));
            break;
        case CarDriveType::FrontWheelDrive:
            AdjustTorque(slipOf(0));
            AdjustTorque(slipOf(1));
            break;
        case CarDriveType::BackWheelDrive:
            AdjustTorque(slipOf(2));
            AdjustTorque(slipOf(3));
            break;
    }
}

// ---- CarUserControl ------------------------------------------------------------

void CarUserControl::onCreate() { controller = entity().getComponent<CarController>(); }

// Escape is read once a frame: a frame without a physics step would miss it.
void CarUserControl::onUpdate() {
    // Loading the current scene by its own name starts the level afresh.
    if (ty::input::getKeyDown(ty::keycode::Escape)) ty::world().loadScene(ty::world().sceneName());
}

void CarUserControl::onPhysicsStep() {
    float h = 0, v = 0, b = 0;
    // The platform's axes merge the on-screen controls' virtual values with
    // the keys, so both kinds read the same axes.
    if (inputType == InputType::Mobile || inputType == InputType::Keyboard) {
        h = ty::input::getAxis("Horizontal");
        v = ty::input::getAxis("Vertical");
        b = ty::input::getAxis("Jump");
    }
    // The vertical axis serves as both accelerator and pedal, and Move separates them by sign: 0.4
    // becomes an accelerator of 0.4 and no pedal, -0.4 a pedal of 0.4 and no accelerator.
    if (CarController* c = controller.get()) c->Move(h, v, v, b);
}

// ---- registration ----------------------------------------------------------------

void registerCourseCarTypes(ty::Registry& r) {
    r.addEnum<CarDriveType>("CarDriveType",
                            {{"FrontWheelDrive", 0}, {"BackWheelDrive", 1}, {"FourWheelDrive", 2}});
    r.addEnum<SpeedType>("SpeedType", {{"MPH", 0}, {"KPH", 1}});
    r.addEnum<CarUserControl::InputType>("CarUserControl.InputType", {{"Keyboard", 0}, {"Mobile", 1}});
    // The top speed and the number of gears are static, so they go through property functions
    // instead of member pointers, and setting either on one controller changes it for all. The
    // four properties at the end, from CurrentSteerAngle on, have no setter because they are read
    // through methods.
    r.add<CarController>("CarController")
        .field("m_CarDriveType", &CarController::m_CarDriveType)
        .field("m_WheelColliders", &CarController::m_WheelColliders)
        .field("m_WheelMeshes", &CarController::m_WheelMeshes)
        .field("m_CentreOfMassOffset", &CarController::m_CentreOfMassOffset)
        .field("m_MaximumSteerAngle", &CarController::m_MaximumSteerAngle)
        .field("m_SteerHelper", &CarController::m_SteerHelper)
        .field("m_TractionControl", &CarController::m_TractionControl)
        .field("m_FullTorqueOverAllWheels", &CarController::m_FullTorqueOverAllWheels)
        .field("m_ReverseTorque", &CarController::m_ReverseTorque)
        .field("m_MaxHandbrakeTorque", &CarController::m_MaxHandbrakeTorque)
        .field("m_Downforce", &CarController::m_Downforce)
        .field("m_SpeedType", &CarController::m_SpeedType)
        .field("MaxCarSpeed", &CarController::MaxCarSpeed)
        .property<float>(
            "m_Topspeed", [](const CarController&) { return CarController::m_Topspeed; },
            [](CarController&, float v) { CarController::m_Topspeed = v; })
        .property<int>(
            "NoOfGears", [](const CarController&) { return CarController::NoOfGears; },
            [](CarController&, int v) { CarController::NoOfGears = v; })
        .field("m_RevRangeBoundary", &CarController::m_RevRangeBoundary)
        .field("m_SlipLimit", &CarController::m_SlipLimit)
        .field("m_BrakeTorque", &CarController::m_BrakeTorque)
        .field("m_SteerAngle", &CarController::m_SteerAngle)
        .field("m_GearNum", &CarController::m_GearNum)
        .field("m_GearFactor", &CarController::m_GearFactor)
        .field("m_OldRotation", &CarController::m_OldRotation)
        .field("m_CurrentTorque", &CarController::m_CurrentTorque)
        .field("m_Rigidbody", &CarController::m_Rigidbody)
        .field("BrakeInput", &CarController::BrakeInput)
        .field("Revs", &CarController::Revs)
        .field("AccelInput", &CarController::AccelInput)
        .field("braketorque", &CarController::braketorque)
        .property<float>("CurrentSteerAngle", [](const CarController& c) { return c.CurrentSteerAngle(); }, nullptr)
        .property<float>("CurrentSpeed", [](const CarController& c) { return c.CurrentSpeed(); }, nullptr)
        .property<float>("MaxSpeed", [](const CarController& c) { return c.MaxSpeed(); }, nullptr)
        .property<bool>("Skidding", [](const CarController& c) { return c.Skidding(); }, nullptr);
    r.add<CarUserControl>("CarUserControl")
        .field("inputType", &CarUserControl::inputType)
        .field("controller", &CarUserControl::controller);
}

}  // namespace truckyard
