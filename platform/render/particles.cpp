/*
 * Runs particle systems in two halves: simulate() counts births and deaths right away, while
 * positions are worked out only when the particles are read. A spawn stores a batch with its
 * random state, settings and lifetimes, and each frame with live particles logs one step.
 * catchUp() then builds the unplaced batches and replays the logged steps over them. The halves
 * agree because both draw random numbers in the same order and add up age in the same way. The log
 * holds one step for each frame from synced_ to frames_, so whatever moves one must keep the other
 * in line.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"

namespace ty {

namespace {
std::vector<ParticleSystem*>& systems() {
    static std::vector<ParticleSystem*> list;
    return list;
}
// The set low bit keeps the seed from being 0, a state xorshift could never leave.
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
// On failure `out` keeps its old value.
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

namespace {
// The particles' random source (xorshift32): a state that is never 0.
float draw01(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
}
}  // namespace

// Seeds on the first draw only: restart() continues the sequence, and a later change to `seed` has
// no effect once rng_ is set.
float ParticleSystem::random01() {
    if (rng_ == 0) rng_ = seed ? seed : nextSeed();
    return draw01(rng_);
}

void ParticleSystem::play() {
    // A system that has stopped emitting but still has live particles gets past this, and starts a
    // new cycle beside them.
    if (playing_ && emitting_) return;
    time_ = 0;
    delayLeft_ = startDelay;
    rateCarry_ = 0;
    playing_ = emitting_ = true;
}
void ParticleSystem::stop(bool clearParticles) {
    playing_ = emitting_ = false;
    if (clearParticles) forgetAll();
}
void ParticleSystem::clear() { forgetAll(); }
void ParticleSystem::restart() {
    forgetAll();
    // Without this play() would return early on a system that is still emitting.
    playing_ = emitting_ = false;
    play();
}
void ParticleSystem::emit(int n) { spawn(n); }

void ParticleSystem::forgetAll() {
    count_ = 0;
    batches_.clear();
    particles_.clear();
    steps_.clear();
    synced_ = frames_;
}

// ---- births ----

// Each particle draws, in this order: its direction (two draws), its distance
// from the centre (one; a cone two more), its speed, its lifetime, its size.
// A spawn draws them all now but works out only the lifetimes; place() draws
// them again from the batch's state for the rest.
void ParticleSystem::spawn(int n) {
    // Births beyond the free room are dropped, not queued, and use no random draws.
    n = std::min(n, maxParticles - count_);
    if (n <= 0) return;
    if (rng_ == 0) rng_ = seed ? seed : nextSeed();
    auto birth = std::make_unique<Birth>();
    Birth& b = *birth;
    b.rng = rng_;
    b.shape = shape;
    b.radius = radius;
    b.angle = angle;
    b.speed = startSpeed;
    b.size = startSize;
    b.color = startColor;
    b.worldSpace = simulationSpace == SimulationSpace::World;
    b.placement = b.worldSpace ? worldMatrix(transform()) : Matrix4::identity();
    // Must match what place() draws before the lifetime, or size and position would come from the
    // wrong numbers.
    const int before = shape == EmitShape::Cone ? 6 : 4;  // draws before the lifetime
    b.lifetimes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < before; ++k) draw01(rng_);
        b.lifetimes.push_back(std::max(1e-3f, startLifetime.at(draw01(rng_))));
        draw01(rng_);  // the size
    }
    if (n > 1) {
        b.byLifetime = b.lifetimes;
        std::sort(b.byLifetime.begin(), b.byLifetime.end());
    }
    Batch batch;
    // simulate() raises frames_ and ages the batches before it emits, so a newborn batch first
    // ages in the next frame.
    batch.bornAfter = frames_;
    batch.size = static_cast<uint32_t>(n);
    batch.nextDeath = n > 1 ? b.byLifetime[0] : b.lifetimes[0];
    batch.birth = std::move(birth);
    count_ += n;
    batches_.push_back(std::move(batch));
}

void ParticleSystem::place(const Birth& b) const {
    // Works on a copy of the state, so reading the particles never disturbs later spawns.
    uint32_t s = b.rng;
    for (float lifetime : b.lifetimes) {
        // A direction: uniform on the sphere, then narrowed by the shape.
        float z = draw01(s) * 2 - 1;
        float phi = draw01(s) * 2 * mathf::kPi;
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        Vector3 dir{r * std::cos(phi), z, r * std::sin(phi)};
        // The cube root fills the ball evenly: a draw of 0.125 gives half the radius, which holds
        // an eighth of the volume.
        float dist = b.radius * std::cbrt(draw01(s));
        switch (b.shape) {
            case EmitShape::Sphere: break;
            case EmitShape::Hemisphere: dir.y = std::fabs(dir.y); break;
            case EmitShape::Cone: {
                float half = b.angle * mathf::kDeg2Rad;
                // Even in the cosine means even over the cone's cap: at 60 degrees a draw of 0.5
                // gives 0.75, about 41 degrees off the axis.
                float cosA = 1 - draw01(s) * (1 - std::cos(half));
                float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
                dir = {sinA * std::cos(phi), cosA, sinA * std::sin(phi)};
                dist = b.radius * std::sqrt(draw01(s));
                break;
            }
            case EmitShape::Point: dist = 0; break;
        }
        Particle p;
        Vector3 local = b.shape == EmitShape::Cone ? Vector3{dir.x, 0, dir.z} * dist : dir * dist;
        Vector3 velocity = dir * b.speed.at(draw01(s));
        // World-space particles use the matrix saved at birth, so moving the entity later does not
        // drag them along.
        p.position = b.worldSpace ? b.placement.transformPoint(local) : local;
        p.velocity = b.worldSpace ? b.placement.transformDirection(velocity) : velocity;
        draw01(s);  // the lifetime, drawn at birth
        p.lifetime = lifetime;
        p.size = b.size.at(draw01(s));
        p.color = b.color;
        particles_.push_back(p);
    }
}

// ---- the frame ----

void ParticleSystem::dropDeadBatches() {
    std::erase_if(batches_, [](const Batch& b) { return b.dead == b.size; });
    if (batches_.empty()) {
        particles_.clear();
        steps_.clear();
        synced_ = frames_;
        return;
    }
    // Every particle placed so far belongs to a batch born by synced_: when
    // the oldest live batch is younger, they are all dead.
    const uint64_t oldest = batches_.front().bornAfter;
    if (synced_ < oldest) {
        particles_.clear();
        // steps_[0] leads out of frame synced_: with synced_ 10 and oldest 14, four steps go and
        // the replay starts at 14.
        steps_.erase(steps_.begin(), steps_.begin() + static_cast<long>(oldest - synced_));
        synced_ = oldest;
    }
}

void ParticleSystem::catchUp() const {
    // Equal frame counts are not enough, since emit() can add a batch after the last read without
    // a new frame.
    if (synced_ == frames_ && (batches_.empty() || batches_.back().placed)) return;
    size_t next = 0;
    while (next < batches_.size() && batches_[next].placed) ++next;
    for (uint64_t f = synced_;; ++f) {
        // Births come before the step that leaves frame f. A batch born after frame 3 and read at
        // frame 5 gets steps 3 and 4.
        for (; next < batches_.size() && batches_[next].bornAfter == f; ++next) {
            place(*batches_[next].birth);
            batches_[next].placed = true;
        }
        if (f == frames_) break;
        // Age and move what is alive, as the frame did.
        const Step& st = steps_[static_cast<size_t>(f - synced_)];
        for (Particle& p : particles_) {
            p.age += st.dt;
            // Gravity, then drag, then the move with the new velocity; another order would change
            // the paths.
            p.velocity = (p.velocity + st.gravity * st.dt) * st.keep;
            p.position += p.velocity * st.dt;
        }
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    steps_.clear();
    synced_ = frames_;
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    ++frames_;
    // Age what is alive: the batches' clocks now, the particles when read.
    if (count_ > 0) {
        // Gravity is logged per step because the modifier or the entity's rotation may change
        // before the replay. In local space it is turned into the entity's frame.
        Vector3 gravity = Vector3::down() * (kGravity * gravityModifier);
        if (simulationSpace == SimulationSpace::Local)
            gravity = transform().rotation().inverse() * gravity;
        // Clamped so that strong drag stops a particle instead of reversing it: drag 2 over 0.6 s
        // gives 0, not -0.2.
        steps_.push_back({dt, std::max(0.0f, 1 - drag * dt), gravity});
        bool died = false;
        for (Batch& b : batches_) {
            b.age += dt;
            if (b.age < b.nextDeath) continue;
            const std::vector<float>& by = b.size > 1 ? b.birth->byLifetime : b.birth->lifetimes;
            // `dead` also indexes the next to die: with lifetimes 0.4, 0.5 and 0.8 at age 0.6 it
            // reaches 2, and nextDeath becomes 0.8.
            while (b.dead < b.size && by[b.dead] <= b.age) {
                ++b.dead;
                --count_;
            }
            b.nextDeath = b.dead < b.size ? by[b.dead] : std::numeric_limits<float>::infinity();
            died = died || b.dead == b.size;
        }
        // Waits until the loop is over, as it erases from batches_.
        if (died) dropDeadBatches();
    } else {
        forgetAll();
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
            // At most 64 cycles run per call; time left over after that is not emitted.
            for (int guard = 0; guard < 64 && emitting_; ++guard) {
                float from = time_;
                float to = std::min(time_ + step, cycle);
                for (const ParticleBurst& b : bursts)
                    for (int k = 0; k < std::max(1, b.cycles); ++k) {
                        float at = b.time + static_cast<float>(k) * b.interval;
                        // The half-open range fires a burst on a frame boundary once, and one at
                        // or past the cycle's end not at all.
                        if (at >= from && at < to) {
                            int lo = std::min(b.minCount, b.maxCount), hi = std::max(b.minCount, b.maxCount);
                            // Both ends are included: 2 to 4 scales the draw to just under 3,
                            // which truncates to 0, 1 or 2 extra.
                            spawn(lo + static_cast<int>(random01() * static_cast<float>(hi - lo + 1) * 0.9999f));
                        }
                    }
                if (rateOverTime > 0) {
                    // Fractions carry over: at 10 per second and 0.016 s frames the seventh frame
                    // reaches 1.12, spawns one and keeps 0.12.
                    rateCarry_ += rateOverTime * (to - from);
                    int n = static_cast<int>(rateCarry_);
                    rateCarry_ -= static_cast<float>(n);
                    spawn(n);
                }
                // What is left goes to the next cycle: from 0.9 of a 1 s loop, a 0.3 s step emits
                // 0.1, wraps, then emits 0.2.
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
    // Comes last because finish() may switch off or destroy the entity. After stop() playing_ is
    // already false, so the stop action does not run.
    if (playing_ && !emitting_ && count_ == 0) finish();
}

void ParticleSystem::finish() {
    playing_ = false;
    if (stopAction == StopAction::Disable) entity().setActive(false);
    else if (stopAction == StopAction::Destroy) ty::destroy(&entity());
}

}  // namespace ty
