#include "shell/feel.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace truckyard {

namespace {
constexpr float kTau = 2 * ty::mathf::kPi;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Settles from a squash back to rest, wobbling once past it.
float settleStretch(float squash, float v) {
    return 1 - squash * (1 - v) * std::cos(v * ty::mathf::kPi * 1.5f);
}
}  // namespace

// ---- camera shake ------------------------------------------------------------------

void CameraShake::Shake() {
    elapsed = 0;
    offset = ty::Vector3::zero();
}

void CameraShake::shakeMain() {
    ty::Camera* cam = ty::Camera::main();
    if (!cam) return;
    ty::Entity& e = cam->entity();
    CameraShake* shake = e.getComponent<CameraShake>();
    if (!shake) shake = e.addComponent<CameraShake>();
    shake->Shake();
}

void CameraShake::settle() {
    if (!applied_) return;
    applied_ = false;
    ty::Transform& t = transform();
    // Nothing moved the camera since the offset went on: back to the exact
    // rest. Something did (later in the same frame's onAfterUpdate): it put
    // the camera where it wants it, and that stays.
    if (t.localPosition() == shaken_) t.setLocalPosition(rest_);
}

void CameraShake::onAfterUpdate() {
    settle();
    offset = ty::Vector3::zero();
    if (!shaking()) return;
    elapsed += ty::time::deltaTime();
    if (!shaking() || !(duration > 0)) return;
    float fade = 1 - clamp01(elapsed / duration);
    float amp = strength * fade * fade;
    float phase = kTau * frequency * elapsed;
    // Two wobbles of unrelated rates, so it reads as a jolt, not a swing.
    ty::Vector3 across{std::sin(phase + 0.7f) * amp, std::sin(phase * 1.37f + 2.1f) * amp * 0.8f, 0};
    ty::Transform& t = transform();
    offset = t.localRotation() * across;
    rest_ = t.localPosition();
    shaken_ = rest_ + offset;
    t.setLocalPosition(shaken_);
    applied_ = true;
}

// ---- pop-in ------------------------------------------------------------------------

float PopIn::factorAt(float t) const {
    if (t < delay) return 0;
    if (!(duration > 0) || t >= delay + duration) return 1;
    // An ease out with a swing past the end (the "back" curve).
    float u = clamp01((t - delay) / duration) - 1;
    float c = std::max(0.0f, overshoot);
    return 1 + (c + 1) * u * u * u + c * u * u;
}

void PopIn::onCreate() { rest_ = transform().localScale(); }

void PopIn::onEnable() {
    elapsed = 0;
    apply();
}

void PopIn::onDisable() {
    // Left at rest, so that it pops from its own scale the next time it shows.
    transform().setLocalScale(rest_);
}

void PopIn::onUpdate() {
    if (done()) return;
    elapsed += ty::time::deltaTime();
    apply();
}

void PopIn::apply() { transform().setLocalScale(rest_ * factorAt(elapsed)); }

// ---- squash-and-stretch hop ---------------------------------------------------------

float SquashHop::totalTime() const { return std::max(0, hops) * duration + 0.25f; }

void SquashHop::Hop() {
    stop();
    for (ty::Entity* child : entity().children()) {
        ty::Transform& t = child->transform();
        rest_.push_back({ty::Handle<ty::Transform>(t), t.localPosition(), t.localScale(), t.localRotation()});
    }
    elapsed = 0;
    playing = true;
}

void SquashHop::hop(ty::Entity& e) {
    SquashHop* h = e.getComponent<SquashHop>();
    if (!h) h = e.addComponent<SquashHop>();
    h->Hop();
}

void SquashHop::onUpdate() {
    if (!playing) return;
    elapsed += ty::time::deltaTime();
    if (elapsed >= totalTime() || !(duration > 0)) {
        stop();
        return;
    }
    float hopsTime = std::max(0, hops) * duration;
    float lift = 0, stretch = 1;
    if (elapsed < hopsTime) {
        float u = std::fmod(elapsed, duration) / duration;
        lift = height * 4 * u * (1 - u);
        // Squashed on the ground at both ends of a hop, stretched at the top.
        stretch = 1 - squash * std::cos(kTau * u);
    } else {
        stretch = settleStretch(squash, clamp01((elapsed - hopsTime) / 0.25f));
    }
    pose(lift, stretch);
}

// The children as if the entity were lifted and scaled by (w, stretch, w)
// about its pivot, with w keeping the look's volume.
void SquashHop::pose(float lift, float stretch) {
    float w = 1 / std::sqrt(std::max(0.05f, stretch));
    ty::Vector3 s{w, stretch, w};
    auto scaled = [&](ty::Vector3 v) { return ty::Vector3{v.x * s.x, v.y * s.y, v.z * s.z}; };
    for (const Rest& r : rest_) {
        ty::Transform* t = r.transform.get();
        if (!t) continue;
        t->setLocalPosition(scaled(r.position) + ty::Vector3{0, lift, 0});
        // Each of the child's own axes grows as the entity's scale stretches it.
        ty::Vector3 ax = scaled(r.rotation * ty::Vector3{1, 0, 0});
        ty::Vector3 ay = scaled(r.rotation * ty::Vector3{0, 1, 0});
        ty::Vector3 az = scaled(r.rotation * ty::Vector3{0, 0, 1});
        t->setLocalScale({r.scale.x * ax.magnitude(), r.scale.y * ay.magnitude(), r.scale.z * az.magnitude()});
    }
}

void SquashHop::stop() {
    for (const Rest& r : rest_)
        if (ty::Transform* t = r.transform.get()) {
            t->setLocalPosition(r.position);
            t->setLocalScale(r.scale);
        }
    rest_.clear();
    playing = false;
}

// ---- first hold ---------------------------------------------------------------------

void OnFirstHold::onUpdate() {
    if (fired || ty::input::pointerCaptured() || !ty::input::primaryHeld()) return;
    fired = true;
    onHold.invoke();
}

// ---- registration -------------------------------------------------------------------

void registerFeelTypes(ty::Registry& r) {
    r.add<CameraShake>("CameraShake")
        .order(-1000)
        .field("strength", &CameraShake::strength)
        .field("duration", &CameraShake::duration)
        .field("frequency", &CameraShake::frequency)
        .field("elapsed", &CameraShake::elapsed)
        .field("offset", &CameraShake::offset)
        .property<bool>("shaking", [](const CameraShake& c) { return c.shaking(); }, nullptr)
        .method("Shake", &CameraShake::Shake);
    r.add<PopIn>("PopIn")
        .field("delay", &PopIn::delay)
        .field("duration", &PopIn::duration)
        .field("overshoot", &PopIn::overshoot)
        .field("elapsed", &PopIn::elapsed)
        .property<bool>("done", [](const PopIn& p) { return p.done(); }, nullptr);
    r.add<SquashHop>("SquashHop")
        .field("height", &SquashHop::height)
        .field("duration", &SquashHop::duration)
        .field("hops", &SquashHop::hops)
        .field("squash", &SquashHop::squash)
        .field("elapsed", &SquashHop::elapsed)
        .field("playing", &SquashHop::playing)
        .method("Hop", &SquashHop::Hop);
    r.add<OnFirstHold>("OnFirstHold").field("onHold", &OnFirstHold::onHold).field("fired", &OnFirstHold::fired);
}

}  // namespace truckyard
