#pragma once
// Particle effects: coin sparkles, explosions, portal swirls. Births, deaths
// and the count run every frame, headless too (scripts read particleCount);
// where each particle is, is worked out only when something reads the
// particles (the renderer, a test): see "Lazy motion" below.
//
//   entity CoinBurst {
//     ParticleSystem { duration: 0.5, startLifetime: (0.4, 0.8), startSpeed: (3, 6),
//                      startSize: 0.25, startColor: "#FFD700", gravityModifier: 1,
//                      bursts: [{ time: 0, minCount: 40, maxCount: 40 }], stopAction: Destroy }
//   }
//
// A system plays from the start whenever it is enabled (playOnAwake), so
// switching its entity off and on again restarts it with a full burst.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/renderers.h"

namespace ty {

// A value drawn at random between min and max; a single number in data
// files means min = max.
struct FloatRange {
    float min = 0, max = 0;
    FloatRange() = default;
    FloatRange(float v) : min(v), max(v) {}
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
    float at(float t01) const { return min + (max - min) * t01; }
};

template <>
struct Codec<FloatRange> {
    static const char* typeName() { return "range"; }
    static Value toValue(const FloatRange& r);
    static bool fromValue(const Value& v, FloatRange& out, ConvertContext& ctx, std::string& err);
};

struct ParticleBurst {
    float time = 0;      // seconds into the cycle
    int minCount = 30;
    int maxCount = 30;
    int cycles = 1;      // how many times it fires
    float interval = 0.1f;  // seconds between its cycles
};

enum class EmitShape { Sphere, Hemisphere, Cone, Point };
enum class SimulationSpace { World, Local };
enum class StopAction { None, Disable, Destroy };

struct Particle {
    Vector3 position;  // world or local, as the system simulates
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;
};

class ParticleSystem : public Behaviour {
public:
    float duration = 1;          // one cycle, seconds
    bool looping = false;
    bool playOnAwake = true;
    float startDelay = 0;
    FloatRange startLifetime{1};
    FloatRange startSpeed{5};
    FloatRange startSize{0.3f};
    Color startColor = Color::white();
    // The colour a particle reaches at the end of its life, as a factor of
    // its start colour (the default fades it out).
    Color endColor{1, 1, 1, 0};
    float endSize = 1;           // size factor at the end of life
    float gravityModifier = 0;   // times 9.81 downwards
    float drag = 0;              // speed lost per second, as a fraction
    float rateOverTime = 0;      // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Sphere;
    float radius = 0.5f;
    float angle = 25;            // cone half-angle, degrees
    // Sphere: out of a ball of `radius`; Hemisphere and Cone: its upper half or
    // a cone opening along the entity's up (+y); Point: from the centre, any way.
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::World;
    SpriteShape sprite = SpriteShape::Circle;
    StopAction stopAction = StopAction::None;
    uint32_t seed = 0;           // 0: a different seed for every system

    // Starts from the beginning of the cycle unless it is already playing.
    void play();
    // Stops emitting; live particles finish their lives unless clear is set.
    void stop(bool clearParticles = false);
    void Stop() { stop(false); }  // for data and the driver
    void clear();
    // Clears and plays from the start, even while playing.
    void restart();
    // Emits n particles at once, playing or not.
    void emit(int n);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return count_; }
    float time() const { return time_; }
    // The live particles where they are now, in birth order.
    const std::vector<Particle>& particles() const {
        catchUp();
        return particles_;
    }

    // Moves the effect on by dt seconds: emission, motion, ageing. The frame
    // does this with the frame's time; tests may call it directly.
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;

    static const std::vector<ParticleSystem*>& live();

private:
    // ---- Lazy motion ----
    // A spawn is kept as a batch: the random state its draws start from,
    // the settings it was born with and each particle's lifetime. A frame
    // ages each batch's clock (a float summed exactly as a particle sums its
    // age), counts the deaths and logs its step. Reading the particles
    // replays the logged steps since the last read over them and the batches
    // born meanwhile, in the order the frames ran them, so that what is read
    // is float for float what moving every particle every frame gives. A
    // batch that dies unread is dropped with the steps nothing needs.
    struct Birth {  // what a batch's particles are made from, as it was at their birth
        uint32_t rng = 0;               // the random state their draws start from
        std::vector<float> lifetimes;   // in birth order
        std::vector<float> byLifetime;  // shortest first (empty for one particle)
        EmitShape shape = EmitShape::Sphere;
        float radius = 0, angle = 0;
        FloatRange speed, size;
        Color color;
        bool worldSpace = true;
        Matrix4 placement;              // the entity's world matrix (world space)
    };
    struct Batch {  // what a frame touches: small, in one array
        uint64_t bornAfter = 0;         // frames simulated before its birth
        float age = 0;
        float nextDeath = 0;            // the shortest lifetime still alive
        uint32_t dead = 0, size = 0;
        bool placed = false;            // its particles are in particles_
        std::unique_ptr<Birth> birth;
    };
    struct Step {
        float dt, keep;
        Vector3 gravity;
    };

    float random01();
    void spawn(int n);
    void finish();
    void forgetAll();
    void dropDeadBatches();
    void catchUp() const;
    void place(const Birth& b) const;

    int count_ = 0;
    uint64_t frames_ = 0;               // simulate calls so far
    mutable std::vector<Batch> batches_;  // in birth order; dead ones dropped
    mutable std::vector<Particle> particles_;  // as of synced_ frames
    mutable std::deque<Step> steps_;    // the frames from synced_ on
    mutable uint64_t synced_ = 0;
    float time_ = 0;        // into the current cycle, after the delay
    float delayLeft_ = 0;
    float rateCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    uint32_t rng_ = 0;
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

}  // namespace ty
