// The synthesised clip bank. Each effect is a short recipe of notes (a pitch
// curve, a set of partials, an envelope) and noise bursts, mixed into a float
// buffer and normalised to its own peak level. Everything here is for young
// ears: no hard edges, nothing loud, nothing shrill.
#include "platform/audio/clip_bank.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace ty::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kSampleRate;
constexpr double kInvRate = 1.0 / kSampleRate;

// ---- oscillators -------------------------------------------------------------

constexpr int kTableSize = 4096;

struct SineTable {
    float v[kTableSize + 1];
    SineTable() {
        for (int i = 0; i <= kTableSize; ++i) v[i] = static_cast<float>(std::sin(2 * kPi * i / kTableSize));
    }
};
const SineTable kSine;

// sin(2π·phase) for a phase in [0, 1).
inline float sine01(double phase) {
    const double x = phase * kTableSize;
    const int i = static_cast<int>(x);
    const float frac = static_cast<float>(x - i);
    return kSine.v[i] + (kSine.v[i + 1] - kSine.v[i]) * frac;
}

// 0 → 1 along a half cosine, for x in [0, 1]: a smooth edge.
inline float smoothEdge(double x) {
    const float s = sine01(x * 0.25);
    return s * s;
}

// A small deterministic noise source (xorshift32), uniform in [-1, 1].
class NoiseSource {
public:
    explicit NoiseSource(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
    }
    float uniform(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }

private:
    uint32_t state_;
};

// One-pole filters. The coefficient for a corner frequency in Hz.
inline float onePole(float hz) { return static_cast<float>(1.0 - std::exp(-2 * kPi * hz / kRate)); }

// ---- envelopes ---------------------------------------------------------------

struct Envelope {
    float attack = 0.005f;   // seconds, rising on a half cosine: no click
    float decay = 0;         // exponential fall after the attack, per second
    float release = 0.03f;   // fade to silence over the end, seconds
};

// Walks an envelope sample by sample; cosines only at the short edges.
class EnvelopeWalk {
public:
    EnvelopeWalk(const Envelope& e, size_t total)
        : attack_(std::max<size_t>(1, static_cast<size_t>(e.attack * kRate))),
          release_(std::max<size_t>(1, static_cast<size_t>(e.release * kRate))),
          total_(total),
          fall_(e.decay > 0 ? static_cast<float>(std::exp(-e.decay / kRate)) : 1.0f) {}
    float at(size_t i) {
        float g = level_;
        if (i < attack_) g *= smoothEdge(static_cast<double>(i) / attack_);
        else level_ *= fall_;
        const size_t left = total_ - i;
        if (left < release_) g *= smoothEdge(static_cast<double>(left) / release_);
        return g;
    }

private:
    size_t attack_, release_, total_;
    float fall_;
    float level_ = 1;
};

// ---- the mixing buffer -------------------------------------------------------

class Buffer {
public:
    explicit Buffer(double seconds) : s_(static_cast<size_t>(seconds * kRate + 0.5), 0.0f) {}
    size_t size() const { return s_.size(); }
    float& operator[](size_t i) { return s_[i]; }
    // The sample range [first, first + count) of an event at `at` seconds
    // lasting `length`, clipped to the buffer.
    std::pair<size_t, size_t> span(double at, double length) const {
        size_t first = std::min(s_.size(), static_cast<size_t>(std::max(0.0, at) * kRate + 0.5));
        size_t count = std::min(s_.size() - first, static_cast<size_t>(length * kRate + 0.5));
        return {first, count};
    }
    std::vector<float>& samples() { return s_; }

private:
    std::vector<float> s_;
};

// ---- notes -------------------------------------------------------------------

struct Partial {
    float ratio = 1;  // of the note's frequency
    float amp = 1;
    float decay = 0;  // extra exponential fall of this partial, per second
};

struct Note {
    double at = 0;
    double length = 0.2;
    // The pitch along the note: (seconds from the note's start, Hz) points,
    // glided between on a musical (logarithmic) scale.
    std::vector<std::pair<double, float>> pitch;
    std::vector<Partial> partials = {{1, 1, 0}};
    Envelope env;
    float amp = 1;
    float vibratoRate = 0, vibratoDepth = 0;  // Hz; semitones
    // Amplitude pulsing: at a fixed rate, or following the pitch (ratio × Hz).
    float tremoloRate = 0, tremoloRatio = 0, tremoloDepth = 0;
    // 0 to 1: the upper partials swell in and fade out over the note ("wah").
    float wah = 0;
};

Note tone(double at, double length, float hz) {
    Note n;
    n.at = at;
    n.length = length;
    n.pitch = {{0, hz}};
    return n;
}
Note glide(double at, double length, float fromHz, float toHz, double over) {
    Note n = tone(at, length, fromHz);
    n.pitch.push_back({over, toHz});
    return n;
}

// A phase as a 32-bit fraction of a cycle: it wraps by itself.
inline float sineAt(uint32_t phase) {
    const uint32_t i = phase >> 20;                                   // 12 bits: the table entry
    const float frac = static_cast<float>(phase & 0xFFFFFu) * (1.0f / 1048576.0f);
    return kSine.v[i] + (kSine.v[i + 1] - kSine.v[i]) * frac;
}
constexpr double kPhaseUnit = 4294967296.0;  // one cycle

// A note is mixed a block at a time, in passes over small arrays: the pitch
// curve, then the envelope, then one pass per partial.
void addNote(Buffer& buf, const Note& n) {
    const auto [first, count] = buf.span(n.at, n.length);
    const size_t total = count;  // for the lambda below (bindings cannot be captured by clang 14)
    if (count == 0 || n.pitch.empty()) return;

    // The pitch curve: one multiplicative step per sample within a segment.
    size_t segment = 0;
    double freq = n.pitch.front().second;
    double step = 1;
    size_t segmentEnd = 0;
    auto enterSegment = [&](size_t i) {
        while (segment + 1 < n.pitch.size() && n.pitch[segment + 1].first * kRate <= static_cast<double>(i)) ++segment;
        if (segment + 1 < n.pitch.size()) {
            const auto& [t0, f0] = n.pitch[segment];
            const auto& [t1, f1] = n.pitch[segment + 1];
            const double samples = std::max(1.0, (t1 - t0) * kRate);
            freq = f0 * std::pow(static_cast<double>(f1) / f0, (static_cast<double>(i) - t0 * kRate) / samples);
            step = std::pow(static_cast<double>(f1) / f0, 1.0 / samples);
            segmentEnd = static_cast<size_t>(t1 * kRate);
        } else {
            freq = n.pitch.back().second;
            step = 1;
            segmentEnd = total;
        }
    };
    enterSegment(0);

    const double vibratoScale = n.vibratoDepth * std::log(2.0) / 12.0;
    uint32_t vibrato = 0, tremolo = 0, wahPhase = 0;
    const auto vibratoStep = static_cast<uint32_t>(n.vibratoRate * kInvRate * kPhaseUnit);
    const float fixedTremolo = static_cast<float>(n.tremoloRate * kInvRate);
    const auto wahStep = static_cast<uint32_t>(0.5 / static_cast<double>(count) * kPhaseUnit);
    EnvelopeWalk env(n.env, count);

    const size_t partials = n.partials.size();
    std::vector<uint32_t> phase(partials, 0);
    std::vector<float> level(partials), fall(partials);
    for (size_t k = 0; k < partials; ++k) {
        level[k] = n.partials[k].amp;
        fall[k] = n.partials[k].decay > 0 ? static_cast<float>(std::exp(-n.partials[k].decay / kRate)) : 1.0f;
    }

    constexpr size_t kBlock = 256;
    constexpr float kGuard = 0.45f;  // cycles per sample: above it a partial would fold back
    float cycles[kBlock], gain[kBlock], bright[kBlock], upper[kBlock];
    float* out = &buf[first];
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t len = std::min(kBlock, count - start);
        // Frequency of every sample, in cycles per sample.
        for (size_t j = 0; j < len; ++j) {
            const size_t i = start + j;
            if (i >= segmentEnd && segmentEnd < count) enterSegment(i);
            double f = freq;
            if (n.vibratoRate > 0) {
                f *= 1.0 + vibratoScale * sineAt(vibrato);
                vibrato += vibratoStep;
            }
            cycles[j] = static_cast<float>(f * kInvRate);
            freq *= step;
        }
        // The envelope, with the pulsing and the note's level.
        for (size_t j = 0; j < len; ++j) {
            float g = n.amp * env.at(start + j);
            if (n.tremoloDepth > 0) {
                g *= 1 - n.tremoloDepth * (0.5f - 0.5f * sineAt(tremolo));
                const float c = n.tremoloRate > 0 ? fixedTremolo : n.tremoloRatio * cycles[j];
                tremolo += static_cast<uint32_t>(c * static_cast<float>(kPhaseUnit));
            }
            gain[j] = g;
        }
        // "Wah": partial k (from 0) is weighted by 1 - wah + wah·brightness^k,
        // the brightness rising from 0 to 1 and back over the note.
        if (n.wah > 0)
            for (size_t j = 0; j < len; ++j, wahPhase += wahStep) {
                bright[j] = sineAt(wahPhase);
                upper[j] = 1;
            }
        for (size_t k = 0; k < partials; ++k) {
            const float ratio = n.partials[k].ratio;
            const float fl = fall[k];
            const float wahDepth = k > 0 ? n.wah : 0.0f;
            float lv = level[k];
            uint32_t ph = phase[k];
            for (size_t j = 0; j < len; ++j) {
                const float c = cycles[j] * ratio;
                float a = lv * gain[j];
                lv *= fl;
                if (wahDepth > 0) {
                    upper[j] *= bright[j];
                    a *= 1 - wahDepth + wahDepth * upper[j];
                }
                if (c < kGuard) out[start + j] += a * sineAt(ph);
                ph += static_cast<uint32_t>(static_cast<int64_t>(c * static_cast<float>(kPhaseUnit)));
            }
            level[k] = lv;
            phase[k] = ph;
        }
    }
}

// ---- noise -------------------------------------------------------------------

struct Noise {
    double at = 0;
    double length = 0.1;
    Envelope env;
    float amp = 1;
    float lowCut = 0;      // Hz: a gentle high-pass (0: none)
    float highCut = 0;     // Hz: a soft four-pole low-pass at the start (0: none)
    float highCutEnd = 0;  // Hz at the end, for a closing or opening sweep (0: steady)
    uint32_t seed = 1;
};

void addNoise(Buffer& buf, const Noise& n) {
    auto [first, count] = buf.span(n.at, n.length);
    if (count == 0) return;
    EnvelopeWalk env(n.env, count);
    NoiseSource rnd(n.seed);
    const float hp = n.lowCut > 0 ? onePole(n.lowCut) : 0.0f;
    float lpA = n.highCut > 0 ? onePole(n.highCut) : 1.0f;
    float lp[4] = {0, 0, 0, 0};
    float hpState = 0;
    for (size_t i = 0; i < count; ++i) {
        if (n.highCut > 0 && n.highCutEnd > 0 && (i & 31) == 0) {
            const double t = static_cast<double>(i) / count;
            lpA = onePole(static_cast<float>(n.highCut * std::pow(n.highCutEnd / n.highCut, t)));
        }
        float x = rnd.next();
        for (float& state : lp) x = state += lpA * (x - state);
        if (hp > 0) {
            hpState += hp * (x - hpState);
            x -= hpState;
        }
        buf[first + i] += n.amp * env.at(i) * x;
    }
}

// Crunch: many tiny noise grains scattered over `span` seconds.
void addCrackle(Buffer& buf, double at, double span, int grains, float amp, float highCut, uint32_t seed) {
    NoiseSource rnd(seed);
    for (int g = 0; g < grains; ++g) {
        Noise grain;
        // Denser at the start, thinning out: the crunch settles.
        const float u = rnd.uniform(0, 1);
        grain.at = at + span * u * u;
        grain.length = rnd.uniform(0.004f, 0.014f);
        grain.env = {0.0006f, rnd.uniform(150, 400), 0.002f};
        grain.amp = amp * rnd.uniform(0.35f, 1.0f);
        grain.highCut = highCut * rnd.uniform(0.6f, 1.2f);
        grain.lowCut = 300;
        grain.seed = seed * 7919u + static_cast<uint32_t>(g) * 104729u + 1;
        addNoise(buf, grain);
    }
}

// ---- finishing -----------------------------------------------------------------

// Makes sure both ends are silent, scales the peak to `peak` of full scale
// and rounds to 16 bits.
Clip finish(std::string_view name, Buffer& buf, float peak, bool seamlessLoop = false) {
    std::vector<float>& s = buf.samples();
    if (!seamlessLoop) {
        const size_t in = std::min(s.size(), static_cast<size_t>(0.002 * kRate));
        const size_t out = std::min(s.size(), static_cast<size_t>(0.004 * kRate));
        for (size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / in;
        for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
    }
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    const float scale = top > 0 ? peak * 32767.0f / top : 0.0f;
    Clip c;
    c.name = std::string(name);
    c.seamlessLoop = seamlessLoop;
    c.samples.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const float v = s[i] * scale;
        c.samples[i] = static_cast<int16_t>(v >= 0 ? v + 0.5f : v - 0.5f);
    }
    return c;
}

// ---- the recipes -----------------------------------------------------------------

const std::vector<Partial> kBell = {{1, 1, 0}, {2, 0.35f, 4}, {3, 0.12f, 8}, {4.2f, 0.05f, 14}};
const std::vector<Partial> kGlass = {{1, 1, 0}, {2, 0.3f, 10}, {3, 0.1f, 20}};
const std::vector<Partial> kSoftReed = {{1, 1, 0}, {2, 0.5f, 0}, {3, 0.3f, 0}, {4, 0.15f, 0}};
const std::vector<Partial> kHorn = {{1, 1, 0}, {2, 0.3f, 0}, {3, 0.35f, 0}, {4, 0.1f, 0}, {5, 0.15f, 0}};
const std::vector<Partial> kMotor = {{1, 1, 0}, {2, 0.5f, 0}, {3, 0.33f, 0}, {4, 0.25f, 0}, {5, 0.18f, 0}, {6, 0.1f, 0}};
const std::vector<Partial> kHollow = {{1, 1, 0}, {2, 0.1f, 0}, {3, 0.3f, 0}, {5, 0.12f, 0}};

// A soft pop: a quick downward blip with a breath of click.
void buttonPress(Buffer& b) {
    Note n = glide(0, 0.09, 1200, 420, 0.03);
    n.partials = {{1, 1, 0}, {2, 0.15f, 30}};
    n.env = {0.002f, 45, 0.02f};
    addNote(b, n);
    Noise click;
    click.length = 0.015;
    click.env = {0.001f, 300, 0.005f};
    click.amp = 0.25f;
    click.highCut = 4000;
    click.lowCut = 800;
    click.seed = 11;
    addNoise(b, click);
}

// A gentle falling "wah-wah-wah-waaah", the last note wobbling down.
void gameOver(Buffer& b) {
    const float notes[] = {392.0f, 370.0f, 349.2f};
    for (int i = 0; i < 3; ++i) {
        Note n = tone(0.3 * i, 0.32, notes[i]);
        n.partials = kSoftReed;
        n.env = {0.03f, 0, 0.08f};
        n.wah = 0.85f;
        addNote(b, n);
    }
    Note last = glide(0.9, 0.85, 329.6f, 311.1f, 0.85);
    last.partials = kSoftReed;
    last.env = {0.03f, 1.2f, 0.25f};
    last.wah = 0.85f;
    last.vibratoRate = 5.5f;
    last.vibratoDepth = 0.3f;
    addNote(b, last);
}

// A rising bell arpeggio, C E G C, the top note ringing with a sparkle.
void gameWin(Buffer& b) {
    const float notes[] = {523.3f, 659.3f, 784.0f, 1046.5f};
    for (int i = 0; i < 4; ++i) {
        const bool top = i == 3;
        Note n = tone(0.11 * i, top ? 0.9 : 0.3, notes[i]);
        n.partials = kBell;
        n.env = {0.004f, top ? 3.5f : 6.0f, top ? 0.3f : 0.08f};
        addNote(b, n);
    }
    for (int i = 0; i < 3; ++i) {
        Note s = tone(0.36 + 0.07 * i, 0.3, 2093.0f * (i == 1 ? 1.26f : i == 2 ? 1.5f : 1.0f));
        s.partials = {{1, 1, 0}};
        s.env = {0.003f, 12, 0.1f};
        s.amp = 0.1f;
        addNote(b, s);
    }
}

// A wooden "thock": a short low body with the woody upper modes of a block.
void placePart(Buffer& b) {
    Note n = glide(0, 0.16, 330, 262, 0.05);
    n.partials = {{1, 1, 0}, {2.76f, 0.35f, 40}, {5.4f, 0.12f, 80}};
    n.env = {0.001f, 38, 0.03f};
    addNote(b, n);
    Noise tap;
    tap.length = 0.012;
    tap.env = {0.0008f, 400, 0.004f};
    tap.amp = 0.3f;
    tap.highCut = 2500;
    tap.lowCut = 300;
    tap.seed = 23;
    addNoise(b, tap);
}

// A motor rev: a putt-putt rising in pitch, then easing back.
void motor(Buffer& b) {
    Note n = tone(0, 0.8, 60);
    n.pitch = {{0, 60.0f}, {0.45, 150.0f}, {0.8, 110.0f}};
    n.partials = kMotor;
    n.env = {0.04f, 0, 0.15f};
    n.tremoloRatio = 0.5f;
    n.tremoloDepth = 0.4f;
    addNote(b, n);
    Noise rumble;
    rumble.length = 0.8;
    rumble.env = {0.04f, 0, 0.15f};
    rumble.amp = 0.15f;
    rumble.highCut = 800;
    rumble.seed = 31;
    addNoise(b, rumble);
}

// A friendly double honk on a horn's major third.
void signal(Buffer& b) {
    const double at[] = {0.0, 0.23};
    const double len[] = {0.17, 0.24};
    for (int i = 0; i < 2; ++i)
        for (float hz : {392.0f, 493.9f}) {
            Note n = glide(at[i], len[i], hz * 0.97f, hz, 0.02);
            n.partials = kHorn;
            n.env = {0.012f, 0, 0.04f};
            n.amp = 0.5f;
            addNote(b, n);
        }
}

// A bright two-note chime: B then a ringing high E.
void coin(Buffer& b) {
    Note a = tone(0, 0.09, 987.8f);
    a.partials = kGlass;
    a.env = {0.002f, 8, 0.015f};
    addNote(b, a);
    Note c = tone(0.075, 0.425, 1318.5f);
    c.partials = kGlass;
    c.env = {0.002f, 7, 0.12f};
    addNote(b, c);
}

// A cardboard box giving way: a soft thud under a crunchy noise burst.
void box(Buffer& b) {
    Note thud = glide(0, 0.2, 140, 90, 0.1);
    thud.env = {0.002f, 20, 0.05f};
    thud.amp = 0.6f;
    addNote(b, thud);
    Noise body;
    body.length = 0.22;
    body.env = {0.003f, 14, 0.08f};
    body.amp = 0.45f;
    body.highCut = 3000;
    body.highCutEnd = 900;
    body.lowCut = 150;
    body.seed = 41;
    addNoise(b, body);
    addCrackle(b, 0.0, 0.25, 26, 0.8f, 3500, 43);
}

// Oil: three glugging bubbles, each pitch rising as it pops.
void oil(Buffer& b) {
    for (int i = 0; i < 3; ++i) {
        const float base = 300.0f * (1 + 0.12f * i);
        Note n = glide(0.14 * i, 0.1, base, base * 2.3f, 0.08);
        n.env = {0.003f, 30, 0.02f};
        addNote(b, n);
    }
    Noise slick;
    slick.length = 0.42;
    slick.env = {0.03f, 4, 0.15f};
    slick.amp = 0.08f;
    slick.highCut = 1200;
    slick.seed = 53;
    addNoise(b, slick);
}

// Brakes: a wobbly squeal sliding down a little, kept quiet.
void carBreak(Buffer& b) {
    Note n = glide(0, 0.6, 1150, 950, 0.6);
    n.partials = {{1, 1, 0}, {2, 0.15f, 3}};
    n.env = {0.05f, 1.5f, 0.2f};
    n.vibratoRate = 22;
    n.vibratoDepth = 0.35f;
    addNote(b, n);
    Noise hiss;
    hiss.length = 0.6;
    hiss.env = {0.05f, 4, 0.2f};
    hiss.amp = 0.15f;
    hiss.highCut = 5000;
    hiss.lowCut = 2000;
    hiss.seed = 61;
    addNoise(b, hiss);
}

// A truck bumping into something: a closing noise burst with crunch, a low
// boom and a short metal clank.
void truckCrash(Buffer& b) {
    Noise burst;
    burst.length = 0.9;
    burst.env = {0.005f, 5, 0.25f};
    burst.amp = 0.6f;
    burst.highCut = 5000;
    burst.highCutEnd = 600;
    burst.lowCut = 60;
    burst.seed = 71;
    addNoise(b, burst);
    addCrackle(b, 0.01, 0.35, 34, 0.7f, 4000, 73);
    Note boom = glide(0, 0.6, 90, 45, 0.4);
    boom.partials = {{1, 1, 0}, {2, 0.25f, 6}};
    boom.env = {0.005f, 6, 0.15f};
    boom.amp = 0.8f;
    addNote(b, boom);
    Note clank = tone(0.02, 0.45, 520);
    clank.partials = {{1, 1, 0}, {2.41f, 0.7f, 4}, {3.63f, 0.5f, 8}, {5.1f, 0.3f, 12}};
    clank.env = {0.002f, 9, 0.1f};
    clank.amp = 0.35f;
    addNote(b, clank);
}

// "Ta-daa": a pick-up note, then a warm major chord.
void cubeFinish(Buffer& b) {
    Note pick = tone(0, 0.12, 523.3f);
    pick.partials = kBell;
    pick.env = {0.004f, 6, 0.03f};
    pick.amp = 0.7f;
    addNote(b, pick);
    for (float hz : {698.5f, 880.0f, 1046.5f}) {
        Note n = tone(0.14, 0.66, hz);
        n.partials = kBell;
        n.env = {0.006f, 3.5f, 0.2f};
        n.vibratoRate = 5;
        n.vibratoDepth = 0.08f;
        n.amp = 0.45f;
        addNote(b, n);
    }
}

// A magic colour change: a shimmering upward sweep with three twinkles.
void cubeColor(Buffer& b) {
    for (float detune : {1.0f, 1.007f}) {
        Note n = glide(0, 0.4, 700 * detune, 1400 * detune, 0.2);
        n.partials = {{1, 1, 0}, {2, 0.2f, 6}};
        n.env = {0.01f, 6, 0.1f};
        n.amp = 0.5f;
        addNote(b, n);
    }
    const float twinkles[] = {2093.0f, 2637.0f, 3136.0f};
    for (int i = 0; i < 3; ++i) {
        Note t = tone(0.05 + 0.07 * i, 0.12, twinkles[i]);
        t.env = {0.002f, 25, 0.03f};
        t.amp = 0.18f;
        addNote(b, t);
    }
}

// A soft cartoon boom: a low drop in a puff of air, nothing scary.
void bombaCube(Buffer& b) {
    Note drop = glide(0, 0.75, 160, 40, 0.35);
    drop.partials = {{1, 1, 0}, {2, 0.3f, 4}};
    drop.env = {0.006f, 6, 0.2f};
    addNote(b, drop);
    Noise puff;
    puff.length = 0.6;
    puff.env = {0.008f, 9, 0.15f};
    puff.amp = 0.5f;
    puff.highCut = 1500;
    puff.highCutEnd = 300;
    puff.seed = 83;
    addNoise(b, puff);
}

// A happy "ding": one round bell that blooms up a touch as it strikes.
void correct(Buffer& b) {
    Note n = glide(0, 0.6, 870, 880, 0.03);
    n.partials = kBell;
    n.env = {0.003f, 5, 0.15f};
    addNote(b, n);
    Note shimmer = tone(0, 0.4, 1760);
    shimmer.env = {0.003f, 9, 0.1f};
    shimmer.amp = 0.15f;
    addNote(b, shimmer);
}

// A soft low "uh-uh" buzz for a wrong answer: kind, not scolding.
void wrond(Buffer& b) {
    Note a = tone(0, 0.17, 196.0f);
    Note c = tone(0.21, 0.24, 164.8f);
    for (Note* n : {&a, &c}) {
        n->partials = kHollow;
        n->env = {0.015f, 0, 0.06f};
        n->tremoloRate = 30;
        n->tremoloDepth = 0.2f;
        addNote(b, *n);
    }
}

// The garage truck's horn: a toy "beep-beep", higher and lighter than the
// SIGNAL honk (a major third on C, fewer upper partials, each toot bending
// up into its note) and mixed lower, so a tap on the truck is cheerful and
// never startles.
void truckHorn(Buffer& b) {
    const double at[] = {0.0, 0.17};
    const double len[] = {0.12, 0.25};
    const std::vector<Partial> toy = {{1, 1, 0}, {2, 0.35f, 3}, {3, 0.12f, 6}};
    for (int i = 0; i < 2; ++i)
        for (float hz : {523.3f, 659.3f}) {
            Note n = glide(at[i], len[i], hz * 0.94f, hz, 0.03);
            n.partials = toy;
            n.env = {0.01f, i == 0 ? 0.0f : 2.5f, 0.05f};
            n.vibratoRate = 6;
            n.vibratoDepth = 0.05f;
            n.amp = 0.5f;
            addNote(b, n);
        }
}

// The garage truck's rev: two quick "vroom"s, the second higher, then the
// engine settling to a putter; lighter than MOTOR.
void truckRev(Buffer& b) {
    Note n = tone(0, 0.85, 70);
    n.pitch = {{0, 70.0f}, {0.2, 150.0f}, {0.3, 105.0f}, {0.52, 190.0f}, {0.7, 110.0f}, {0.85, 85.0f}};
    n.partials = {{1, 1, 0}, {2, 0.6f, 0}, {3, 0.3f, 0}, {4, 0.15f, 0}};
    n.env = {0.03f, 0, 0.18f};
    n.tremoloRatio = 0.5f;
    n.tremoloDepth = 0.5f;
    addNote(b, n);
    Noise rumble;
    rumble.length = 0.85;
    rumble.env = {0.03f, 1.5f, 0.18f};
    rumble.amp = 0.1f;
    rumble.highCut = 600;
    rumble.seed = 37;
    addNoise(b, rumble);
}

// The truck engine, 0.4 s that repeat without a seam: every partial and the
// 30 Hz chug complete whole cycles in the loop, and the noise is filtered
// round the loop so that its end runs on into its start.
// The table below gives it 0.4 s: 24 cycles of the lowest partial and 12 of
// the chug.
void engine(Buffer& b) {
    const int kLength = static_cast<int>(b.size());
    struct Part {
        int hz;
        float amp;
    };
    const Part parts[] = {{60, 0.3f}, {120, 1.0f}, {240, 0.55f}, {360, 0.3f}, {480, 0.18f}, {720, 0.08f}};
    constexpr int kChugHz = 30;
    std::vector<float> noise(kLength);
    NoiseSource rnd(97);
    for (float& v : noise) v = rnd.next();
    // Two laps of a four-pole low-pass: the second lap starts from the state
    // the first ended in, so the filtered noise is circular.
    const float a = onePole(700);
    float lp[4] = {0, 0, 0, 0};
    for (int lap = 0; lap < 2; ++lap)
        for (int i = 0; i < kLength; ++i) {
            float x = noise[i];
            for (float& state : lp) x = state += a * (x - state);
            if (lap == 1) noise[i] = x;
        }
    for (int i = 0; i < kLength; ++i) {
        float v = 0;
        for (const Part& p : parts) {
            // Exact phase: (i · hz mod rate) / rate, no drift.
            const long cycle = (static_cast<long>(i) * p.hz) % kSampleRate;
            v += p.amp * sine01(static_cast<double>(cycle) / kSampleRate);
        }
        v += 2.5f * noise[i];
        const long chug = (static_cast<long>(i) * kChugHz) % kSampleRate;
        v *= 0.65f + 0.35f * sine01(static_cast<double>(chug) / kSampleRate);
        b[static_cast<size_t>(i)] = v;
    }
}

// ---- music -------------------------------------------------------------------

// A loop of four bars of eight eighth notes: a melody over a bass and soft
// chords, with a shaker. Degrees count the major scale from the key's root
// (1 the root, 8 an octave up); the melody's letters are degrees, '.' a
// rest and '-' holds the note before. Mixed to a fifth of full scale at
// most, under every effect's peak.
struct Song {
    std::string_view name;
    double bpm;
    float rootHz;
    const char* melody;     // 32 eighths
    int chords[4];          // a bar's chord by the degree of its root
    std::vector<Partial> lead;
    float leadDecay;        // per second: plucked (high) or sung (low)
    bool bassOnEighths;     // a walking bass, else on beats 1 and 3
};

float degreeHz(float rootHz, int degree) {
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    const int d = degree - 1;
    const int octave = d >= 0 ? d / 7 : -((6 - d) / 7);
    const int semis = kMajor[d - octave * 7] + 12 * octave;
    return rootHz * static_cast<float>(std::pow(2.0, semis / 12.0));
}

// The loop's length in samples: its 32 eighths.
size_t loopFrames(const Song& song) { return static_cast<size_t>(30.0 / song.bpm * 32 * kRate + 0.5); }

Clip compose(const Song& song) {
    const double eighth = 30.0 / song.bpm;
    const double length = eighth * 32;
    const double tail = 1.0;  // notes ringing past the end come round to the start
    Buffer b(length + tail);
    // The melody (spaces only group the notes for reading).
    std::string melody;
    for (const char* c = song.melody; *c; ++c)
        if (*c != ' ') melody += *c;
    melody.resize(32, '.');
    for (int i = 0; i < 32; ++i) {
        const char c = melody[static_cast<size_t>(i)];
        if (c < '1' || c > '9') continue;
        int held = 1;
        while (i + held < 32 && melody[static_cast<size_t>(i + held)] == '-') ++held;
        Note n = tone(eighth * i, eighth * held + 0.08, degreeHz(song.rootHz, c - '0'));
        n.partials = song.lead;
        n.env = {0.008f, song.leadDecay, 0.06f};
        n.vibratoRate = 5;
        n.vibratoDepth = held > 1 ? 0.08f : 0;
        addNote(b, n);
    }
    for (int bar = 0; bar < 4; ++bar) {
        const int root = song.chords[bar];
        // The chord, soft and low, held through the bar.
        for (int k = 0; k < 3; ++k) {
            Note pad = tone(eighth * 8 * bar, eighth * 8, degreeHz(song.rootHz / 2, root + 2 * k));
            pad.partials = {{1, 1, 0}, {2, 0.2f, 0}};
            pad.env = {0.06f, 0.6f, 0.12f};
            pad.amp = 0.13f;
            addNote(b, pad);
        }
        // The bass.
        const int step = song.bassOnEighths ? 1 : 4;
        for (int e = 0; e < 8; e += step) {
            const int degree = song.bassOnEighths && e % 4 == 2 ? root + 4 : root;
            Note bass = tone(eighth * (8 * bar + e), eighth * step * 0.9, degreeHz(song.rootHz / 4, degree));
            bass.partials = {{1, 1, 0}, {2, 0.35f, 6}, {3, 0.1f, 10}};
            bass.env = {0.006f, 3, 0.05f};
            bass.amp = 0.45f;
            addNote(b, bass);
        }
        // A shaker on the eighths, the off-beats louder.
        for (int e = 0; e < 8; ++e) {
            Noise shake;
            shake.at = eighth * (8 * bar + e);
            shake.length = 0.06;
            shake.env = {0.002f, 60, 0.02f};
            shake.amp = e % 2 ? 0.07f : 0.035f;
            shake.lowCut = 5000;
            shake.highCut = 11000;
            shake.seed = static_cast<uint32_t>(31 + 8 * bar + e);
            addNoise(b, shake);
        }
    }
    // Fold the tail onto the start, so that the loop runs on without a seam.
    std::vector<float>& s = b.samples();
    const size_t loop = loopFrames(song);
    for (size_t i = loop; i < s.size(); ++i) s[i - loop] += s[i];
    s.resize(loop);
    return finish(song.name, b, 0.2f, true);
}

// The song of a music loop's name; null for any other name.
const Song* songNamed(std::string_view name) {
    static const std::vector<Partial> flute = {{1, 1, 0}, {2, 0.15f, 0}, {3, 0.05f, 0}};
    static const std::vector<Partial> marimba = {{1, 1, 0}, {4, 0.25f, 18}, {10, 0.04f, 40}};
    static const std::vector<Partial> whistle = {{1, 1, 0}, {2, 0.06f, 0}};
    static const Song songs[] = {
        // The menus: a sunny stroll.
        {"MUSIC_MENU", 112, 523.3f, "5-35 6-5. 3-1- 2-3. 5-35 6-8. 7-65 5---", {1, 4, 5, 1}, kBell, 2.5f, false},
        // Building a truck: busy little hammers.
        {"MUSIC_ASSEMBLY", 126, 587.3f, "1353 1353 4646 4646 5757 5757 8-5- 3-1-", {1, 4, 5, 1}, marimba, 5, true},
        // The garage: a relaxed whistle.
        {"MUSIC_GARAGE", 100, 698.5f, "3-5- 6-5- 3-2- 1--- 2-3- 5-3- 2-1- 2---", {1, 6, 4, 5}, whistle, 0.4f, false},
        // The driving course: bouncing along.
        {"MUSIC_COURSE", 138, 392.0f, "1.3.5.3. 4.6.8.6. 5.7.9.7. 8-5-1---", {1, 4, 5, 1}, kSoftReed, 1.5f, true},
        // Number triples: a puzzle's tick-tock.
        {"MUSIC_TRIPLES", 108, 659.3f, "8.5.6.3. 4.1.2.5. 8.5.6.3. 4.2.1---", {1, 6, 4, 5}, kGlass, 3, false},
        // The times tables: a counting song.
        {"MUSIC_QUIZ", 116, 523.3f, "1231 1231 3458 3458 8654 8654 5-1- 5-1-", {1, 4, 5, 1}, flute, 0.8f, false},
        // The number runner: quick and bright.
        {"MUSIC_RUNNER", 144, 440.0f, "5856 5856 4645 4645 3534 3534 2-5- 8---", {1, 4, 5, 1}, marimba, 4, true},
        // Parking: a calm little tune.
        {"MUSIC_PARKING", 96, 587.3f, "3-2-1-2- 3-3-3--- 2-2-2--- 3-5-5---", {1, 5, 6, 4}, flute, 0.5f, false},
    };
    for (const Song& song : songs)
        if (song.name == name) return &song;
    return nullptr;
}

// ---- the bank's clips in order ---------------------------------------------------

// Each effect's length, peak and recipe. The length is known before a sample
// is made: silence needs only that.
struct Sound {
    std::string_view name;
    double seconds;
    float peak;  // of full scale
    bool seamlessLoop;
    void (*mix)(Buffer&);
};

const Sound kSounds[] = {
    {"BUTTONPRESS", 0.09, 0.45f, false, buttonPress},
    {"GAMEOVER", 1.75, 0.45f, false, gameOver},
    {"GAMEWIN", 1.25, 0.5f, false, gameWin},
    {"PLACEPART", 0.16, 0.5f, false, placePart},
    {"MOTOR", 0.8, 0.45f, false, motor},
    {"SIGNAL", 0.47, 0.42f, false, signal},
    {"COIN", 0.5, 0.42f, false, coin},
    {"BOX", 0.4, 0.5f, false, box},
    {"OIL", 0.45, 0.45f, false, oil},
    {"CARBREAK", 0.6, 0.3f, false, carBreak},
    {"TRUCKCRASH", 0.9, 0.5f, false, truckCrash},
    {"CUBEFINISH", 0.8, 0.5f, false, cubeFinish},
    {"CUBECOLOR", 0.4, 0.4f, false, cubeColor},
    {"BOMBACUBE", 0.75, 0.5f, false, bombaCube},
    {"CORRECT", 0.6, 0.45f, false, correct},
    {"WROND", 0.47, 0.4f, false, wrond},
    {kEngineClipName, 0.4, 0.35f, true, engine},
    {"TRUCKHORN", 0.42, 0.3f, false, truckHorn},
    {"TRUCKREV", 0.85, 0.3f, false, truckRev},
};

Clip make(const Sound& sound) {
    Buffer b(sound.seconds);
    sound.mix(b);
    return finish(sound.name, b, sound.peak, sound.seamlessLoop);
}

}  // namespace

std::vector<ClipRecipe> clipRecipes() {
    std::vector<ClipRecipe> out;
    out.reserve(std::size(kSounds));
    for (const Sound& sound : kSounds)
        out.push_back({std::string(sound.name), Buffer(sound.seconds).size(), sound.seamlessLoop,
                       [&sound] { return make(sound); }});
    return out;
}

ClipRecipe musicRecipe(std::string_view name) {
    const Song* song = songNamed(name);
    if (!song) return {};
    return {std::string(name), loopFrames(*song), true, [song] { return compose(*song); }};
}

std::vector<Clip> synthesizeClips() {
    std::vector<Clip> clips;
    clips.reserve(std::size(kSounds));
    for (const Sound& sound : kSounds) clips.push_back(make(sound));
    return clips;
}

Clip synthesizeMusic(std::string_view name) {
    const Song* song = songNamed(name);
    return song ? compose(*song) : Clip{};
}

// ---- the bank ----------------------------------------------------------------

ClipBank::Entry& ClipBank::entry(int index) const {
    Entry& e = *entries_[static_cast<size_t>(index)];
    // A recipe's samples are made on the first read (and again after letGo).
    if (e.clip.samples.empty() && e.make) {
        e.clip = e.make();
        ++e.makes;
    }
    return e;
}

const Clip* ClipBank::find(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &entry(i).clip;
}

const Clip& ClipBank::at(int index) const { return entry(index).clip; }

int ClipBank::indexOf(std::string_view name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->clip.name == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> ClipBank::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e->clip.name);
    return out;
}

const std::string& ClipBank::nameOf(int index) const { return entries_[static_cast<size_t>(index)]->clip.name; }

double ClipBank::secondsOf(int index) const {
    const Entry& e = *entries_[static_cast<size_t>(index)];
    const size_t frames = e.make ? e.frames : e.clip.samples.size();
    return e.clip.sampleRate > 0 ? static_cast<double>(frames) / e.clip.sampleRate : 0.0;
}

bool ClipBank::made(int index) const { return !entries_[static_cast<size_t>(index)]->clip.samples.empty(); }

int ClipBank::timesMade(int index) const { return entries_[static_cast<size_t>(index)]->makes; }

bool ClipBank::add(Clip clip) {
    if (clip.name.empty() || clip.samples.empty() || clip.sampleRate <= 0 || indexOf(clip.name) >= 0) return false;
    auto e = std::make_unique<Entry>();
    e->clip = std::move(clip);
    e->frames = e->clip.samples.size();
    entries_.push_back(std::move(e));
    return true;
}

bool ClipBank::add(ClipRecipe recipe) {
    if (recipe.name.empty() || recipe.frames == 0 || !recipe.make || indexOf(recipe.name) >= 0) return false;
    auto e = std::make_unique<Entry>();
    e->clip.name = std::move(recipe.name);
    e->clip.seamlessLoop = recipe.seamlessLoop;
    e->frames = recipe.frames;
    e->make = std::move(recipe.make);
    entries_.push_back(std::move(e));
    return true;
}

bool ClipBank::refill(Clip& clip) {
    const int i = indexOf(clip.name);
    if (i < 0 || clip.samples.empty() || clip.sampleRate <= 0) return false;
    Entry& e = *entries_[static_cast<size_t>(i)];
    if (!e.clip.samples.empty()) return false;
    e.clip = std::move(clip);
    return true;
}

bool ClipBank::letGo(int index) {
    if (index < 0 || index >= size()) return false;
    Clip& c = entries_[static_cast<size_t>(index)]->clip;
    if (!isMusicClip(c.name)) return false;
    std::vector<int16_t>().swap(c.samples);
    return true;
}

ClipBank& clipBank() {
    // Only the names and lengths: each clip's samples are made when an
    // output that plays them, or a reader, first asks for them.
    static ClipBank bank = [] {
        ClipBank b;
        for (ClipRecipe& r : clipRecipes()) b.add(std::move(r));
        return b;
    }();
    return bank;
}

}  // namespace ty::audio
