/*
 * Two truck behaviours split their work by clock. The physics step turns input into wheel torques,
 * and the frame update then reads the wheel poses back onto the meshes and derives the engine's
 * pitch from the body's velocity. The sound is a one-way chain of speed, place in the gear's band,
 * revolutions and pitch, so nothing in it feeds back into the drive. The gear, its eased fraction
 * and rpm live in the behaviour between frames, while the helpers at the top keep no state.
 * onStart has to come first, as it finds the body and sets its centre of mass.
 */
#include "games/course/course_joystick_truck.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
// The shared part of the engine sound, steps 1 to 5: the speed's place in
// the current gear's band, eased in, and the revolutions from it.
void easeRevs(float speedRatio, int gear, int gears, float& perc, float& rpm) {
    // The gear count must be at least 1, since it divides here. In gear 1 of 5 the band runs from
    // 0.2 to 0.4, so a ratio of 0.3 gives a target of 0.5.
    const float n = static_cast<float>(gears);
    const float g = static_cast<float>(gear);
    const float w = 1 / n;
    const float lower = w * g, upper = w * (g + 1);
    const float target = lower == upper ? 0.0f : std::clamp((speedRatio - lower) / (upper - lower), 0.0f, 1.0f);
    // Closes part of the gap per frame: a tenth at a 0.02 s step, all of it from 0.2 s up. Without
    // the clamp a long frame would overshoot the target.
    perc += (target - perc) * std::clamp(5 * ty::time::deltaTime(), 0.0f, 1.0f);
    // Revolutions start at the gear's share of the range and fill the rest: gear 1 of 5 at perc
    // 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
    rpm = g / n + (1 - g / n) * std::clamp(perc, 0.0f, 1.0f);
}

// Step 7: the engine's pitch from the revolutions.
void setPitch(const ty::Handle<ty::audio::AudioSource>& source, float low, float high, float rpm) {
    // The quarter applies after the cap. With pitches 1 and 6, rpm 0.6 blends to 4 and sets 1, and
    // full revolutions set 1.5.
    if (ty::audio::AudioSource* s = source.get())
        s->setPitch(std::min(high, low + (high - low) * std::clamp(rpm, 0.0f, 1.0f)) * 0.25f);
}

// Takes null for either side, so callers can pass a missing wheel or mesh and have the pair
// skipped.
void placeMesh(ty::WheelCollider* wheel, ty::Transform* mesh) {
    if (!wheel || !mesh) return;
    ty::Vector3 p;
    ty::Quaternion q;
    wheel->getWorldPose(p, q);
    mesh->setPosition(p);
    mesh->setRotation(q);
}

// The marker's position relative to its own parent is handed over unconverted. With no marker set,
// the body keeps the centre of mass it has.
void centreOfMass(ty::Rigidbody* body, const ty::Handle<ty::Transform>& centre) {
    if (body && centre) body->setCenterOfMass(centre->localPosition());
}
}  // namespace

// ---- CarScriptCgcs -------------------------------------------------------------

float CarScriptCgcs::currentSpeed() const {
    // A magnitude has no sign, so reversing counts as speed too.
    const ty::Rigidbody* b = r_Rigidbody.get();
    return b ? b->velocity().magnitude() * gearLength : 0.0f;
}

void CarScriptCgcs::onStart() {
    const std::string where = "CarScriptCgcs on '" + entity().path() + "': ";
    r_Rigidbody = entity().getComponent<ty::Rigidbody>();
    if (!r_Rigidbody) ty::log::error(where + "no Rigidbody on its entity");
    centreOfMass(r_Rigidbody.get(), t_CenterOfMass);
    objectJoystick = ty::world().findWithTag(tags::Joystick);
    // With no tagged entity, _joystick keeps what it held, and the error below is logged if that
    // is empty.
    if (ty::Entity* j = objectJoystick.get()) _joystick = j->getComponent<ty::Joystick>();
    if (!_joystick) ty::log::error(where + "no on-screen joystick tagged \"Joystick\"");
    if (wheelMesh.size() < wheelCollider.size()) ty::log::error(where + "fewer wheel meshes than wheel colliders");
}

void CarScriptCgcs::onPhysicsStep() {
    ty::Joystick* stick = _joystick.get();
    ty::Rigidbody* body = r_Rigidbody.get();
    const float h = stick ? stick->horizontal() : 0.0f;
    // Releases the brakes and drag that a resting stick left behind, then sets the torque: half
    // stick at maxTorque 500 gives 250 per wheel, and a negative value drives the other way.
    for (auto& w : wheelCollider) {
        if (w) {
            w->motorTorque = h * maxTorque;
            w->brakeTorque = 0;
        }
        if (body) body->drag = 0;
    }
    // A stick at rest holds the truck.
    if ((stick ? stick->horizontal() : 0.0f) == 0) {
        // Must follow the loop above, whose brake and drag values it overrides. A missing joystick
        // reads as 0 and ends up here as well.
        for (auto& w : wheelCollider) {
            if (w) {
                w->motorTorque = 0;
                w->brakeTorque = m_BrakeTorque;
            }
            if (body) body->drag = 2;
        }
    }
}

void CarScriptCgcs::onUpdate() {
    UpdateMeshPosition();
    CalculateEngineSound();
}

void CarScriptCgcs::UpdateMeshPosition() {
    for (size_t i = 0; i < wheelCollider.size(); ++i)
        placeMesh(wheelCollider[i].get(), i < wheelMesh.size() ? wheelMesh[i].get() : nullptr);
}

void CarScriptCgcs::CalculateEngineSound() {
    easeRevs(std::fabs(currentSpeed()), currentGear, numGears, currentGearPerc, rpm);
    // Not by speed: a gear inside the range keeps its value, 0 becomes 1,
    // one above the range falls by one a frame.
    int g = currentGear > 0 ? currentGear - 1 : currentGear;
    // With 5 gears, 1 goes to 0 and back to 1, 4 goes to 3 and back to 4, and 5 stops at 4, the
    // highest gear kept.
    currentGear = g < numGears - 1 ? g + 1 : g;
    setPitch(highAccel, lowPitch, highPitch, rpm);
}

// ---- CarScriptCgcsHummer ---------------------------------------------------------

float CarScriptCgcsHummer::currentSpeed() const {
    // Reads rb, which the scene sets, and not the r_Rigidbody found in onStart. Without it the
    // speed is 0 and the sound settles at its lowest pitch.
    const ty::Rigidbody* b = rb.get();
    return b ? b->velocity().magnitude() * gearLength : 0.0f;
}

void CarScriptCgcsHummer::onStart() {
    const std::string where = "CarScriptCgcsHummer on '" + entity().path() + "': ";
    r_Rigidbody = entity().getComponent<ty::Rigidbody>();
    if (!r_Rigidbody) ty::log::error(where + "no Rigidbody on its entity");
    centreOfMass(r_Rigidbody.get(), t_CenterOfMass);
    // Logged without stopping: later steps check the index and the handle, so the wheels present
    // still work.
    if (wheelCollider.size() < 4 || wheelMesh.size() < 4) ty::log::error(where + "needs four wheels and four meshes");
    if (!rb) ty::log::error(where + "rb, the body the engine sound follows, is not set");
}

void CarScriptCgcsHummer::onPhysicsStep() {
    const float x = ty::input::getAxis("Horizontal");
    const float y = ty::input::getAxis("Vertical");
    auto w = [&](size_t i) { return i < wheelCollider.size() ? wheelCollider[i].get() : nullptr; };
    // Wheels 0 and 1 both steer and drive, 2 and 3 just drive, and entries past the fourth are
    // ignored.
    for (size_t i = 0; i < 2; ++i)
        if (ty::WheelCollider* c = w(i)) c->steerAngle = x * maxSteerAngle;
    for (size_t i = 0; i < 4; ++i)
        if (ty::WheelCollider* c = w(i)) c->motorTorque = y * maxTorque;
}

void CarScriptCgcsHummer::onUpdate() {
    UpdateMeshPosition();
    CalculateEngineSound();
}

void CarScriptCgcsHummer::UpdateMeshPosition() {
    for (size_t i = 0; i < 4; ++i)
        placeMesh(i < wheelCollider.size() ? wheelCollider[i].get() : nullptr,
                  i < wheelMesh.size() ? wheelMesh[i].get() : nullptr);
}

void CarScriptCgcsHummer::CalculateEngineSound() {
    const float n = static_cast<float>(numGears);
    // Runs before the gear change, so a new gear reaches the revolutions on the next frame.
    // maxSpeed must not be 0.
    easeRevs(std::fabs(currentSpeed() / maxSpeed), currentGear, numGears, currentGearPerc, rpm);
    // By speed bands, one gear at most a frame.
    const float w = 1 / n;
    // At ratio 0.5 with 5 gears, gear 1 ends at 0.4 and moves up to 2, whose band of 0.4 to 0.6
    // holds it. A ratio exactly on an edge changes nothing. down and up exclude each other, and
    // the top gear is numGears - 1. The eased fraction carries over a change, so the pitch glides
    // to its new value.
    const int g = currentGear;
    const float s2 = std::fabs(currentSpeed() / maxSpeed);
    const bool down = g > 0 && s2 < w * static_cast<float>(g);
    const int g2 = down ? g - 1 : g;
    const bool up = s2 > w * static_cast<float>(g + 1) && g2 < numGears - 1;
    if (down || up) currentGear = up ? g2 + 1 : g2;
    setPitch(highAccel, lowPitch, highPitch, rpm);
}

// ---- registration ------------------------------------------------------------------

void registerCourseJoystickTypes(ty::Registry& r) {
    // currentSpeed is worked out at every read, so it is registered through a getter and not as a
    // stored field.
    r.add<CarScriptCgcs>("CarScriptCgcs")
        .field("maxTorque", &CarScriptCgcs::maxTorque)
        .field("t_CenterOfMass", &CarScriptCgcs::t_CenterOfMass)
        .field("wheelMesh", &CarScriptCgcs::wheelMesh)
        .field("wheelCollider", &CarScriptCgcs::wheelCollider)
        .field("gearLength", &CarScriptCgcs::gearLength)
        .field("lowPitch", &CarScriptCgcs::lowPitch)
        .field("highPitch", &CarScriptCgcs::highPitch)
        .field("numGears", &CarScriptCgcs::numGears)
        .field("m_BrakeTorque", &CarScriptCgcs::m_BrakeTorque)
        .field("highAccel", &CarScriptCgcs::highAccel)
        .field("objectJoystick", &CarScriptCgcs::objectJoystick)
        .field("_joystick", &CarScriptCgcs::_joystick)
        .field("r_Rigidbody", &CarScriptCgcs::r_Rigidbody)
        .field("rpm", &CarScriptCgcs::rpm)
        .field("currentGear", &CarScriptCgcs::currentGear)
        .field("currentGearPerc", &CarScriptCgcs::currentGearPerc)
        .property<float>("currentSpeed", [](const CarScriptCgcs& c) { return c.currentSpeed(); }, nullptr)
        .method("UpdateMeshPosition", &CarScriptCgcs::UpdateMeshPosition)
        .method("CalculateEngineSound", &CarScriptCgcs::CalculateEngineSound);
    // A scene value for r_Rigidbody is replaced in onStart, while one for rb stays.
    r.add<CarScriptCgcsHummer>("CarScriptCgcsHummer")
        .field("maxTorque", &CarScriptCgcsHummer::maxTorque)
        .field("maxSteerAngle", &CarScriptCgcsHummer::maxSteerAngle)
        .field("t_CenterOfMass", &CarScriptCgcsHummer::t_CenterOfMass)
        .field("wheelMesh", &CarScriptCgcsHummer::wheelMesh)
        .field("wheelCollider", &CarScriptCgcsHummer::wheelCollider)
        .field("r_Rigidbody", &CarScriptCgcsHummer::r_Rigidbody)
        .field("highAccel", &CarScriptCgcsHummer::highAccel)
        .field("rb", &CarScriptCgcsHummer::rb)
        .field("gearLength", &CarScriptCgcsHummer::gearLength)
        .field("lowPitch", &CarScriptCgcsHummer::lowPitch)
        .field("highPitch", &CarScriptCgcsHummer::highPitch)
        .field("numGears", &CarScriptCgcsHummer::numGears)
        .field("rpm", &CarScriptCgcsHummer::rpm)
        .field("currentGear", &CarScriptCgcsHummer::currentGear)
        .field("currentGearPerc", &CarScriptCgcsHummer::currentGearPerc)
        .field("maxSpeed", &CarScriptCgcsHummer::maxSpeed)
        .property<float>("currentSpeed", [](const CarScriptCgcsHummer& c) { return c.currentSpeed(); }, nullptr)
        .method("UpdateMeshPosition", &CarScriptCgcsHummer::UpdateMeshPosition)
        .method("CalculateEngineSound", &CarScriptCgcsHummer::CalculateEngineSound);
}

}  // namespace truckyard
