#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"

namespace ty {

namespace {
std::vector<ParticleSystem*>& systems() {
    static std::vector<ParticleSystem*> list;
    return list;
}
uint32_t nextSeed() {
    static uint32_t counter = 0x9E3779B9u;
    counter = counter * 1664525u + 1013904223u;
    return counter | 1u;
}
constexpr float kGravity = 9.81f;
}  // namespace

Value Codec<FloatRange>::toValue(const FloatRange& r) {
    if (r.min == r.max) return Value::fromNumber(r.min);
    return Value::list({Value::fromNumber(r.min), Value::fromNumber(r.max)});
}
bool Codec<FloatRange>::fromValue(const Value& v, FloatRange& out, ConvertContext&, std::string& err) {
    if (v.kind == Value::Kind::Number) {
        out = FloatRange(static_cast<float>(v.number));
        return true;
    }
    float f[2];
    if (!codec::vector(v, f, 2, err)) {
        err = "expected a number or (min, max), got " + v.toJson();
        return false;
    }
    out = FloatRange(f[0], f[1]);
    return true;
}

const std::vector<ParticleSystem*>& ParticleSystem::live() { return systems(); }

void ParticleSystem::onEnable() {
    LiveAccess::join(systems(), this);
    if (playOnAwake) restart();
}
void ParticleSystem::onDisable() {
    stop(true);
    LiveAccess::leave(systems(), this);
}
void ParticleSystem::onUpdate() { simulate(time::deltaTime()); }

float ParticleSystem::random01() {
    if (rng_ == 0) rng_ = seed ? seed : nextSeed();
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::play() {
    if (playing_ && emitting_) return;
    time_ = 0;
    delayLeft_ = startDelay;
    rateCarry_ = 0;
    playing_ = emitting_ = true;
}
void ParticleSystem::stop(bool clearParticles) {
    playing_ = emitting_ = false;
    if (clearParticles) particles_.clear();
}
void ParticleSystem::clear() { particles_.clear(); }
void ParticleSystem::restart() {
    particles_.clear();
    playing_ = emitting_ = false;
    play();
}
void ParticleSystem::emit(int n) { spawn(n); }

void ParticleSystem::spawn(int n) {
    n = std::min(n, maxParticles - particleCount());
    if (n <= 0) return;
    const bool worldSpace = simulationSpace == SimulationSpace::World;
    Matrix4 m = worldSpace ? worldMatrix(transform()) : Matrix4::identity();
    for (int i = 0; i < n; ++i) {
        // A direction: uniform on the sphere, then narrowed by the shape.
        float z = random01() * 2 - 1;
        float phi = random01() * 2 * mathf::kPi;
        float s = std::sqrt(std::max(0.0f, 1 - z * z));
        Vector3 dir{s * std::cos(phi), z, s * std::sin(phi)};
        float dist = radius * std::cbrt(random01());
        switch (shape) {
            case EmitShape::Sphere: break;
            case EmitShape::Hemisphere: dir.y = std::fabs(dir.y); break;
            case EmitShape::Cone: {
                float half = angle * mathf::kDeg2Rad;
                float cosA = 1 - random01() * (1 - std::cos(half));
                float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
                dir = {sinA * std::cos(phi), cosA, sinA * std::sin(phi)};
                dist = radius * std::sqrt(random01());
                break;
            }
            case EmitShape::Point: dist = 0; break;
        }
        Particle p;
        Vector3 local = shape == EmitShape::Cone ? Vector3{dir.x, 0, dir.z} * dist : dir * dist;
        Vector3 velocity = dir * startSpeed.at(random01());
        p.position = worldSpace ? m.transformPoint(local) : local;
        p.velocity = worldSpace ? m.transformDirection(velocity) : velocity;
        p.lifetime = std::max(1e-3f, startLifetime.at(random01()));
        p.size = startSize.at(random01());
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what is alive.
    if (!particles_.empty()) {
        Vector3 gravity = Vector3::down() * (kGravity * gravityModifier);
        if (simulationSpace == SimulationSpace::Local)
            gravity = transform().rotation().inverse() * gravity;
        float keep = std::max(0.0f, 1 - drag * dt);
        for (Particle& p : particles_) {
            p.age += dt;
            p.velocity = (p.velocity + gravity * dt) * keep;
            p.position += p.velocity * dt;
        }
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    // Emit over [time_, time_ + step), wrapping at the cycle's end when looping.
    if (emitting_) {
        float step = dt;
        if (delayLeft_ > 0) {
            float used = std::min(delayLeft_, step);
            delayLeft_ -= used;
            step -= used;
        }
        if (delayLeft_ <= 0) {
            // A cycle of no length fires its bursts once.
            const float cycle = duration > 0 ? duration : 1e-4f;
            const bool loops = looping && duration > 0;
            for (int guard = 0; guard < 64 && emitting_; ++guard) {
                float from = time_;
                float to = std::min(time_ + step, cycle);
                for (const ParticleBurst& b : bursts)
                    for (int k = 0; k < std::max(1, b.cycles); ++k) {
                        float at = b.time + static_cast<float>(k) * b.interval;
                        if (at >= from && at < to) {
                            int lo = std::min(b.minCount, b.maxCount), hi = std::max(b.minCount, b.maxCount);
                            spawn(lo + static_cast<int>(random01() * static_cast<float>(hi - lo + 1) * 0.9999f));
                        }
                    }
                if (rateOverTime > 0) {
                    rateCarry_ += rateOverTime * (to - from);
                    int n = static_cast<int>(rateCarry_);
                    rateCarry_ -= static_cast<float>(n);
                    spawn(n);
                }
                step -= to - from;
                time_ = to;
                if (time_ < cycle) break;
                if (!loops) {
                    emitting_ = false;
                    break;
                }
                time_ = 0;  // the next cycle
                if (step <= 0) break;
            }
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) finish();
}

void ParticleSystem::finish() {
    playing_ = false;
    if (stopAction == StopAction::Disable) entity().setActive(false);
    else if (stopAction == StopAction::Destroy) ty::destroy(&entity());
}

}  // namespace ty
