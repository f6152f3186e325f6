/*
 * Holds the game clock and the random stream, each in one state object built on first use and
 * shared by every caller. beginFrame moves game time on by the scaled frame time, and between
 * beginPhysicsStep and endPhysicsStep deltaTime and sinceStart answer with the step's values
 * instead. All random draws advance a single generator, so a seed repeats its numbers only if the
 * draws come in the same order.
 */
#include <chrono>

#include "platform/core/random.h"
#include "platform/core/time.h"

namespace ty {
namespace {
struct TimeState {
    float dt = 1.0f / 60;
    float unscaledDt = 1.0f / 60;
    float fixedDt = 0.02f;
    float scale = 1;
    double time = 0;
    double stepTime = 0;
    int64_t frames = 0;
    bool inStep = false;
    // Taken when ts() is first called, which is where realtimeSinceStart counts from.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
TimeState& ts() {
    static TimeState s;
    return s;
}

// splitmix64 to spread the seed, xoshiro256** for the stream.
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
struct RandomState {
    uint64_t seed = 0;
    uint64_t s[4] = {};
    RandomState() { reseed(0); }
    // splitmix moves x on through its reference, so the four words come from four different inputs
    // and differ. They can't all be zero, a state in which the generator would return nothing but
    // zeros.
    void reseed(uint64_t v) {
        seed = v;
        uint64_t x = v;
        for (auto& w : s) w = splitmix(x);
    }
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t next() {
        uint64_t r = rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 45);
        return r;
    }
};
RandomState& rs() {
    static RandomState r;
    return r;
}
}  // namespace

namespace time {
float deltaTime() { return ts().inStep ? ts().fixedDt : ts().dt; }
float fixedDeltaTime() { return ts().fixedDt; }
// Zero, negative and NaN steps are ignored and the old step stays, because the frame loop
// subtracts the step until its accumulator runs out.
void setFixedDeltaTime(float step) {
    if (step > 0) ts().fixedDt = step;
}
float unscaledDeltaTime() { return ts().unscaledDt; }
float timeScale() { return ts().scale; }
void setTimeScale(float scale) { ts().scale = scale < 0 ? 0 : scale; }
double sinceStart() { return ts().inStep ? ts().stepTime : ts().time; }
double realtimeSinceStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - ts().start).count();
}
int64_t frameCount() { return ts().frames; }
bool inPhysicsStep() { return ts().inStep; }

namespace engine {
void beginFrame(float unscaledDt) {
    TimeState& s = ts();
    s.unscaledDt = unscaledDt;
    // The scale is read here, so a change made during a frame shows in dt from the next one: 0.02
    // s at scale 0.5 gives 0.01.
    s.dt = unscaledDt * s.scale;
    s.time += s.dt;
    ++s.frames;
}
void beginPhysicsStep(double stepTime) {
    ts().inStep = true;
    ts().stepTime = stepTime;
}
void endPhysicsStep() { ts().inStep = false; }
double frameTime() { return ts().time; }
void reset() {
    TimeState& s = ts();
    s.time = 0;
    s.stepTime = 0;
    s.frames = 0;
    s.inStep = false;
    s.scale = 1;
}
}  // namespace engine
}  // namespace time

namespace random {
void seed(uint64_t s) { rs().reseed(s); }
uint64_t currentSeed() { return rs().seed; }
uint64_t next() { return rs().next(); }
int range(int a, int b) {
    if (b <= a) return a;
    // b itself is never drawn. The subtraction is done in 64 bits because b - a can exceed an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Rejection keeps the draw uniform for any span.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    // limit is a multiple of span, so each remainder is equally likely below it. For span 10 it
    // ends in ...610, and the six values from there to UINT64_MAX are drawn again.
    do r = rs().next();
    while (r >= limit);
    return static_cast<int>(a + static_cast<int64_t>(r % span));
}
float value() {
    // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    return static_cast<float>(rs().next() >> 40) / 16777215.0f;
}
float range(float a, float b) {
    float v = a + (b - a) * value();
    // Guard against rounding past the ends.
    if (a <= b) return v < a ? a : (v > b ? b : v);
    return v < b ? b : (v > a ? a : v);
}
}  // namespace random

}  // namespace ty
