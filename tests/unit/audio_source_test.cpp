// Audio sources through the real OpenAL Soft mixer: a loopback device renders
// what was played, faster than real time, and the tests listen to it (its
// loudness over time and the tones in it). Also the journal of sounds, the
// silent outputs and the fallbacks when no device opens.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/core/journal.h"
#include "platform/core/settings.h"
#include "test_support.h"

namespace ty::audio {
void PrintTo(AudioMode m, std::ostream* os) {
    *os << (m == AudioMode::Headless ? "Headless" : m == AudioMode::Loopback ? "Loopback" : m == AudioMode::Null ? "Null" : "Device");
}
}  // namespace ty::audio

namespace {

using ty::audio::AudioMode;
using ty::audio::AudioOutput;
using ty::audio::AudioSource;
using ty::audio::Clip;

constexpr int kRate = 44100;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- listening ---------------------------------------------------------------------

size_t samplesOf(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }

double rms(const std::vector<float>& s, size_t from, size_t to) {
    to = std::min(to, s.size());
    if (from >= to) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}
double rmsSeconds(const std::vector<float>& s, double from, double to) { return rms(s, samplesOf(from), samplesOf(to)); }

// The amplitude of a pure tone of `hz` in [from, to) seconds (a single-bin
// Fourier transform over a Hann window).
double toneLevel(const std::vector<float>& s, double hz, double from, double to) {
    const size_t a = samplesOf(from), b = std::min(samplesOf(to), s.size());
    if (a >= b) return 0;
    const double n = static_cast<double>(b - a);
    std::complex<double> acc = 0;
    double window = 0;
    for (size_t i = a; i < b; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - a) / n);
        acc += static_cast<double>(s[i]) * w * std::polar(1.0, -2 * M_PI * hz * static_cast<double>(i) / kRate);
        window += w;
    }
    return 2 * std::abs(acc) / window;
}

// The index one past the last sample louder than `threshold`; 0 when none.
size_t audibleEnd(const std::vector<float>& s, float threshold = 1e-4f) {
    for (size_t i = s.size(); i > 0; --i)
        if (std::fabs(s[i - 1]) > threshold) return i;
    return 0;
}
size_t audibleEnd(const Clip& c, float threshold = 1e-4f) {
    for (size_t i = c.samples.size(); i > 0; --i)
        if (std::fabs(c.samples[i - 1] / 32768.0f) > threshold) return i;
    return 0;
}

bool allFinite(const std::vector<float>& s) {
    for (float v : s)
        if (!std::isfinite(v)) return false;
    return true;
}

// A pure tone clip with 5 ms soft ends; a loop when `loop` (then it should
// hold whole cycles).
Clip toneClip(const std::string& name, double hz, double seconds, bool loop = false) {
    Clip c;
    c.name = name;
    c.seamlessLoop = loop;
    const size_t n = samplesOf(seconds);
    const size_t edge = loop ? 0 : samplesOf(0.005);
    c.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double g = 0.5;
        if (i < edge) g *= static_cast<double>(i) / edge;
        if (n - i < edge) g *= static_cast<double>(n - i) / edge;
        c.samples[i] = static_cast<int16_t>(std::lround(g * 32767 * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate)));
    }
    return c;
}

// Tones the tests play: added to the bank once (it refuses a second add).
void addTestTones() {
    ty::audio::addClip(toneClip("TEST_TONE_440", 440, 0.5));
    ty::audio::addClip(toneClip("TEST_TONE_660", 660, 0.5));
    ty::audio::addClip(toneClip("TEST_TONE_LONG_880", 880, 2.0));
    ty::audio::addClip(toneClip("TEST_LOOP_200", 200, 0.1, true));  // 20 whole cycles
}

// ---- fixtures ------------------------------------------------------------------------

// A clean world and journal, AudioSource registered, audio in `mode()`.
class AudioTest : public tytest::EngineTest {
protected:
    virtual AudioMode mode() const { return AudioMode::Headless; }

    void SetUp() override {
        EngineTest::SetUp();
        ty::audio::registerTypes(ty::Registry::instance());
        std::string error;
        ASSERT_TRUE(ty::audio::start(mode(), error)) << error;
        addTestTones();
        ty::journal::take("sounds");
        ty::log::take();
    }
    void TearDown() override {
        EngineTest::TearDown();
        ty::audio::shutdown();
        ty::journal::take("sounds");
    }

    // An entity with a source that does not play by itself.
    AudioSource* makeSource(const std::string& name = "Sound", const std::string& clip = "") {
        ty::Entity* e = w().createEntity(name);
        auto* s = e->addComponent<AudioSource>();
        s->setPlayOnAwake(false);
        if (!clip.empty()) s->setClip({clip});
        return s;
    }
    static std::vector<std::string> sounds() { return ty::journal::take("sounds"); }
    static std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (auto& l : ty::log::take())
            if (l.level == ty::LogLevel::Warning) out.push_back(l.text);
        return out;
    }
};

class AudioLoopbackTest : public AudioTest {
protected:
    AudioMode mode() const override { return AudioMode::Loopback; }
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_EQ(ty::audio::output(), AudioOutput::Loopback);
        ASSERT_EQ(ty::audio::outputRate(), kRate);
    }
    static std::vector<float> render(double seconds) { return ty::audio::renderLoopback(samplesOf(seconds)); }
};

const Clip& bankClip(const std::string& name) {
    const Clip* c = ty::audio::clipBank().find(name);
    EXPECT_NE(c, nullptr) << name;
    static const Clip none;
    return c ? *c : none;
}

// ---- one-shots: length, overlap, pitch -------------------------------------------------

// A one-shot is the clip itself, played once: loud where the clip is loud,
// over for good where the clip ends, divided in length by the pitch.
struct LengthCase {
    const char* clip;
    float pitch;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.clip << " at pitch " << c.pitch; }
class AudioOneShotLength : public AudioLoopbackTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(AudioOneShotLength, SoundsForTheClipsLengthOverPitchThenIsSilent) {
    const auto [name, pitch] = GetParam();
    const Clip& clip = bankClip(name);
    AudioSource* s = makeSource();
    s->setPitch(pitch);
    s->playOneShot(name);
    const double length = clip.seconds() / pitch;
    const std::vector<float> out = render(length + 0.25);

    // Loud while it plays: every 10 ms where the clip itself is clearly
    // audible is audible in the mix too, at about the clip's own level.
    const size_t window = samplesOf(0.01);
    int compared = 0;
    for (size_t at = 0; at + window <= samplesOf(length); at += window) {
        // The same stretch of the clip, at its own rate.
        const size_t c0 = static_cast<size_t>(static_cast<double>(at) * pitch);
        const size_t c1 = std::min(clip.samples.size(), static_cast<size_t>(static_cast<double>(at + window) * pitch));
        double sum = 0;
        for (size_t i = c0; i < c1; ++i) sum += std::pow(clip.samples[i] / 32768.0, 2);
        const double clipLevel = c1 > c0 ? std::sqrt(sum / static_cast<double>(c1 - c0)) : 0;
        if (clipLevel < 0.005) continue;
        ++compared;
        const double mixLevel = rms(out, at, at + window);
        EXPECT_GT(mixLevel, 0.5 * clipLevel) << name << " at " << static_cast<double>(at) / kRate << " s";
        EXPECT_LT(mixLevel, 2.0 * clipLevel) << name << " at " << static_cast<double>(at) / kRate << " s";
    }
    EXPECT_GT(compared, 3) << "the clip was hardly heard";

    // Over when the clip is over: the last audible sample is where the clip's
    // own last audible sample falls at this pitch, and then there is silence.
    const double clipEnd = static_cast<double>(audibleEnd(clip)) / kRate / pitch;
    const double mixEnd = static_cast<double>(audibleEnd(out)) / kRate;
    EXPECT_NEAR(mixEnd, clipEnd, 0.003) << name;
    EXPECT_LE(rmsSeconds(out, length + 0.002, length + 0.25), 1e-6) << name;
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioOneShotLength,
                         ::testing::Values(LengthCase{"COIN", 1}, LengthCase{"COIN", 2}, LengthCase{"COIN", 0.5f},
                                           LengthCase{"GAMEWIN", 1}, LengthCase{"GAMEWIN", 2},
                                           LengthCase{"TRUCKCRASH", 1}, LengthCase{"BUTTONPRESS", 1},
                                           LengthCase{"TEST_TONE_440", 2}),
                         [](const ::testing::TestParamInfo<LengthCase>& p) {
                             std::string n = p.param.clip;
                             n += p.param.pitch == 1 ? "" : p.param.pitch > 1 ? "_Pitch2" : "_PitchHalf";
                             return n;
                         });

TEST_F(AudioLoopbackTest, PitchTwoPlaysAnOctaveUp) {
    AudioSource* s = makeSource();
    s->setPitch(2);
    s->playOneShot("TEST_TONE_440");
    const std::vector<float> out = render(0.2);
    EXPECT_GT(toneLevel(out, 880, 0.02, 0.2), 0.3);
    EXPECT_LT(toneLevel(out, 440, 0.02, 0.2), 0.01);
}

TEST_F(AudioLoopbackTest, OneShotsOverlapInsteadOfCuttingEachOtherOff) {
    AudioSource* s = makeSource();
    s->playOneShot("TEST_TONE_440");
    const std::vector<float> before = render(0.1);
    s->playOneShot("TEST_TONE_660");
    const std::vector<float> after = render(0.6);

    // Alone at first.
    EXPECT_GT(toneLevel(before, 440, 0.01, 0.1), 0.3);
    EXPECT_LT(toneLevel(before, 660, 0.01, 0.1), 0.01);
    // Then both at once, the first as loud as it was.
    EXPECT_GT(toneLevel(after, 440, 0.05, 0.35), 0.3);
    EXPECT_GT(toneLevel(after, 660, 0.05, 0.35), 0.3);
    EXPECT_NEAR(toneLevel(after, 440, 0.05, 0.35), toneLevel(before, 440, 0.01, 0.1), 0.05);
    EXPECT_GT(rmsSeconds(after, 0.05, 0.35), 1.3 * rmsSeconds(before, 0.01, 0.1));
    // The first ends at its own end (0.4 s into the second render), the
    // second plays on to its own.
    EXPECT_LT(toneLevel(after, 440, 0.42, 0.48), 0.01);
    EXPECT_GT(toneLevel(after, 660, 0.42, 0.48), 0.3);
}

TEST_F(AudioLoopbackTest, TheSameClipTwiceAtOnceIsTwiceAsLoud) {
    // Game 4 sounds a coin twice at once: both are heard, in step.
    const double length = bankClip("COIN").seconds();
    AudioSource* s = makeSource();
    s->playOneShot("COIN");
    const std::vector<float> once = render(length);
    s->playOneShot("COIN");
    s->playOneShot("COIN");
    const std::vector<float> twice = render(length);
    ASSERT_EQ(once.size(), twice.size());
    double worst = 0;
    for (size_t i = 0; i < once.size(); ++i) worst = std::max(worst, std::fabs(twice[i] - 2.0 * once[i]));
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(rms(once, 0, once.size()), 0.02);
}

TEST_F(AudioLoopbackTest, APitchChangeReachesOnlyOneShotsStartedAfterIt) {
    AudioSource* s = makeSource();
    s->playOneShot("TEST_TONE_440");  // 0.5 s at pitch 1
    s->setPitch(2);
    s->playOneShot("TEST_TONE_660");  // 0.25 s at pitch 2, an octave up
    const std::vector<float> out = render(0.6);
    EXPECT_GT(toneLevel(out, 440, 0.02, 0.2), 0.3) << "the first keeps its pitch";
    EXPECT_LT(toneLevel(out, 880, 0.02, 0.2), 0.01);
    EXPECT_GT(toneLevel(out, 1320, 0.02, 0.2), 0.3);
    EXPECT_LT(toneLevel(out, 1320, 0.27, 0.45), 0.01) << "the second is over at 0.25 s";
    EXPECT_GT(toneLevel(out, 440, 0.27, 0.45), 0.3) << "the first plays its whole 0.5 s";
    EXPECT_NEAR(static_cast<double>(audibleEnd(out)) / kRate, 0.5, 0.003);
}

// ---- the source's own clip -----------------------------------------------------------------

TEST_F(AudioLoopbackTest, ALoopsPitchFollowsWhileItPlays) {
    AudioSource* s = makeSource("Engine", "TEST_LOOP_200");
    s->setLoop(true);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    const std::vector<float> slow = render(0.35);  // three and a half laps
    EXPECT_GT(toneLevel(slow, 200, 0.0, 0.35), 0.4);
    EXPECT_LT(toneLevel(slow, 400, 0.0, 0.35), 0.01);

    s->setPitch(2);
    const std::vector<float> fast = render(0.35);
    EXPECT_GT(toneLevel(fast, 400, 0.01, 0.35), 0.4);
    EXPECT_LT(toneLevel(fast, 200, 0.01, 0.35), 0.02);
    EXPECT_TRUE(s->isPlaying());

    // Loud all along: no gap at a lap's seam.
    for (double t = 0; t + 0.01 <= 0.35; t += 0.01) EXPECT_GT(rmsSeconds(fast, t, t + 0.01), 0.25) << t;

    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LE(rmsSeconds(render(0.1), 0.005, 0.1), 1e-6);
}

TEST_F(AudioLoopbackTest, TheEngineLoopRunsOnWithoutGaps) {
    AudioSource* s = makeSource("Truck", "ENGINE");
    s->setLoop(true);
    s->setPitch(0.5f);  // a truck at rest
    s->play();
    const std::vector<float> out = render(3 * bankClip("ENGINE").seconds() / 0.5);
    for (double t = 0; t + 0.02 <= 2.4; t += 0.02) EXPECT_GT(rmsSeconds(out, t, t + 0.02), 0.02) << t;
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioLoopbackTest, AOneShotLeavesTheOwnClipPlayingAndUntouched) {
    AudioSource* s = makeSource("Engine", "TEST_LOOP_200");
    s->setLoop(true);
    s->play();
    render(0.05);
    s->playOneShot("TEST_TONE_660");
    const std::vector<float> out = render(0.8);
    EXPECT_EQ(s->clip().name, "TEST_LOOP_200");
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(toneLevel(out, 200, 0.05, 0.45), 0.4);
    EXPECT_GT(toneLevel(out, 660, 0.05, 0.45), 0.3);
    EXPECT_GT(toneLevel(out, 200, 0.55, 0.8), 0.4) << "the loop outlives the one-shot";
    EXPECT_LT(toneLevel(out, 660, 0.55, 0.8), 0.01);
}

TEST_F(AudioLoopbackTest, PlayRestartsPauseHoldsUnpauseGoesOn) {
    AudioSource* s = makeSource("Sound", "TEST_TONE_LONG_880");  // 2 s
    s->play();
    render(1.0);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    EXPECT_LE(rmsSeconds(render(0.5), 0.005, 0.5), 1e-6) << "paused is silent";
    s->unPause();
    EXPECT_TRUE(s->isPlaying());
    // One second was left.
    std::vector<float> rest = render(1.5);
    EXPECT_NEAR(static_cast<double>(audibleEnd(rest)) / kRate, 1.0, 0.01);
    EXPECT_FALSE(s->isPlaying());

    s->play();
    render(0.5);
    s->play();  // from the start again: two more seconds
    rest = render(2.5);
    EXPECT_NEAR(static_cast<double>(audibleEnd(rest)) / kRate, 2.0, 0.01);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_TONE_LONG_880", "TEST_TONE_LONG_880", "TEST_TONE_LONG_880"}));
}

TEST_F(AudioLoopbackTest, ANewClipStopsTheOldOneButNotTheOneShots) {
    AudioSource* s = makeSource("Sound", "TEST_TONE_LONG_880");
    s->play();
    s->playOneShot("TEST_TONE_440");
    render(0.1);
    s->setClip({"COIN"});
    EXPECT_FALSE(s->isPlaying());
    const std::vector<float> out = render(0.2);
    EXPECT_LT(toneLevel(out, 880, 0.01, 0.2), 0.01);
    EXPECT_GT(toneLevel(out, 440, 0.01, 0.2), 0.3);
}

TEST_F(AudioLoopbackTest, VolumeScalesAndMuteSilencesWithoutStopping) {
    // The mixer glides to a new gain over a few tens of milliseconds (no
    // clicks), so each change is measured from 60 ms after it.
    AudioSource* s = makeSource("Sound", "TEST_TONE_LONG_880");
    s->play();
    s->playOneShot("TEST_TONE_440", 0.5f);
    const std::vector<float> full = render(0.2);
    EXPECT_NEAR(toneLevel(full, 880, 0.02, 0.2) / toneLevel(full, 440, 0.02, 0.2), 2.0, 0.1) << "volumeScale";

    s->setVolume(0.5f);  // reaches the own clip and the one-shot still sounding
    const std::vector<float> half = render(0.2);
    EXPECT_NEAR(toneLevel(half, 880, 0.06, 0.2), 0.5 * toneLevel(full, 880, 0.02, 0.2), 0.01);
    EXPECT_NEAR(toneLevel(half, 440, 0.06, 0.2), 0.5 * toneLevel(full, 440, 0.02, 0.2), 0.01);

    s->setMute(true);
    EXPECT_LE(rmsSeconds(render(0.15), 0.06, 0.15), 1e-6);
    EXPECT_TRUE(s->isPlaying());
    s->setMute(false);
    EXPECT_GT(toneLevel(render(0.15), 880, 0.06, 0.15), 0.1);

    ty::audio::setVolume(0);  // the overall volume
    EXPECT_LE(rmsSeconds(render(0.15), 0.06, 0.15), 1e-6);
    ty::audio::setVolume(1);
    EXPECT_GT(toneLevel(render(0.15), 880, 0.06, 0.15), 0.2);
}

// ---- lifecycle --------------------------------------------------------------------------

TEST_F(AudioLoopbackTest, DestroyingTheEntityStopsItsClipWhileOneShotsPlayOut) {
    AudioSource* s = makeSource("Truck", "TEST_LOOP_200");
    s->setLoop(true);
    s->play();
    s->playOneShot("TEST_TONE_660");
    render(0.05);
    w().destroy(&s->entity());
    frames(1);  // destruction happens at the frame's end
    const std::vector<float> out = render(0.6);
    EXPECT_LT(toneLevel(out, 200, 0.01, 0.3), 0.01) << "the loop stopped";
    EXPECT_GT(toneLevel(out, 660, 0.01, 0.3), 0.3) << "the one-shot plays on";
    EXPECT_NEAR(static_cast<double>(audibleEnd(out)) / kRate, 0.45, 0.003) << "the one-shot's whole 0.5 s";
}

TEST_F(AudioLoopbackTest, DeactivationStopsTheClipAndActivationPlaysItOnAwake) {
    AudioSource* s = makeSource("Truck", "TEST_LOOP_200");
    s->setLoop(true);
    s->setPlayOnAwake(true);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    s->entity().setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_LE(rmsSeconds(render(0.1), 0.005, 0.1), 1e-6);

    // While inactive a source plays nothing, and says so once.
    s->play();
    s->playOneShot("COIN");
    EXPECT_LE(rmsSeconds(render(0.1), 0.0, 0.1), 1e-6);
    EXPECT_EQ(warnings().size(), 1u);

    s->entity().setActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(toneLevel(render(0.1), 200, 0.0, 0.1), 0.4);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_LOOP_200", "TEST_LOOP_200"}));
}

TEST_F(AudioLoopbackTest, ASceneFileSetsUpASourceThatPlaysOnAwake) {
    ASSERT_TRUE(load(R"(
        entity Truck {
          AudioSource { clip: asset("ENGINE"), loop: true, pitch: 0.5, volume: 0.6 }
        }
        entity Sound {
          AudioSource { playOnAwake: false, mute: true }
        }
    )"));
    auto* engine = probe<AudioSource>("/Truck");
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->clip().name, "ENGINE");
    EXPECT_FLOAT_EQ(engine->pitch(), 0.5f);
    EXPECT_FLOAT_EQ(engine->volume(), 0.6f);
    EXPECT_TRUE(engine->loop());
    EXPECT_EQ(sounds(), std::vector<std::string>{"ENGINE"});

    // Fields and methods by name, as the test driver and buttons reach them.
    std::string error;
    ty::Value v;
    ASSERT_TRUE(ty::getField(*engine, "isPlaying", v, error)) << error;
    EXPECT_EQ(v.toJson(), "true");
    ty::RuntimeContext ctx;
    ASSERT_TRUE(ty::setField(*engine, "pitch", ty::Value::fromNumber(1.5), ctx, error)) << error;
    EXPECT_FLOAT_EQ(engine->pitch(), 1.5f);
    auto* sound = probe<AudioSource>("/Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->mute());
    const ty::Value coin = ty::Value::fromString("COIN");
    ASSERT_TRUE(ty::invokeMethod(*sound, "playOneShot", &coin, ctx, error)) << error;
    EXPECT_EQ(sounds(), std::vector<std::string>{"COIN"});
    ASSERT_TRUE(ty::setField(*engine, "isPlaying", ty::Value::fromBool(false), ctx, error)) << error;
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(AudioLoopbackTest, AnUnknownClipInASceneIsSaidAtLoadNamingTheEntity) {
    ASSERT_TRUE(load(R"(entity Horn { AudioSource { clip: asset("HONK_THAT_IS_NOT_THERE"), playOnAwake: false } })"));
    const auto said = warnings();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(said[0], {"HONK_THAT_IS_NOT_THERE", "/Horn"}));
}

// ---- requests that cannot be met --------------------------------------------------------

// Each request is silent, does not fail, and leaves the source able to play.
struct BadRequest {
    const char* what;
    std::function<void(AudioSource&)> ask;
    bool recorded;  // a real sound was asked for (at zero volume, say)
};
void PrintTo(const BadRequest& r, std::ostream* os) { *os << r.what; }
class AudioBadRequest : public AudioLoopbackTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(AudioBadRequest, IsSilentAndHarmless) {
    AudioSource* s = makeSource("Sound");
    GetParam().ask(*s);
    const std::vector<float> out = render(0.6);
    EXPECT_TRUE(allFinite(out));
    EXPECT_LE(rms(out, 0, out.size()), 1e-6) << GetParam().what;
    EXPECT_EQ(sounds().size(), GetParam().recorded ? 1u : 0u) << GetParam().what;
    // Still a working source afterwards.
    s->setVolume(1);
    s->setMute(false);
    s->setPitch(1);
    s->playOneShot("TEST_TONE_440");
    EXPECT_GT(toneLevel(render(0.2), 440, 0.02, 0.2), 0.3) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioBadRequest,
    ::testing::Values(
        BadRequest{"UnknownClip", [](AudioSource& s) { s.playOneShot("NO_SUCH_CLIP"); }, false},
        BadRequest{"EmptyName", [](AudioSource& s) { s.playOneShot(std::string()); }, false},
        BadRequest{"EmptyAssetRef", [](AudioSource& s) { s.playOneShot(ty::AssetRef{}); }, false},
        BadRequest{"PlayWithoutAClip", [](AudioSource& s) { s.play(); }, false},
        BadRequest{"PlayAnUnknownClip", [](AudioSource& s) { s.setClip({"NO_SUCH_CLIP"}); s.play(); }, false},
        BadRequest{"LowerCaseName", [](AudioSource& s) { s.playOneShot("coin"); }, false},
        BadRequest{"NegativeScale", [](AudioSource& s) { s.playOneShot("COIN", -1); }, true},
        BadRequest{"NaNScale", [](AudioSource& s) { s.playOneShot("COIN", kNaN); }, true},
        BadRequest{"ZeroVolume", [](AudioSource& s) { s.setVolume(0); s.playOneShot("COIN", kInf); }, true},
        BadRequest{"NegativeVolume", [](AudioSource& s) { s.setVolume(-3); s.playOneShot("COIN"); }, true},
        BadRequest{"Muted", [](AudioSource& s) { s.setMute(true); s.playOneShot("COIN", 5); }, true},
        BadRequest{"DisabledSource", [](AudioSource& s) { s.setEnabled(false); s.playOneShot("COIN"); s.setEnabled(true); }, false},
        BadRequest{"StopPauseUnpauseWithNothingPlaying", [](AudioSource& s) { s.stop(); s.pause(); s.unPause(); }, false}),
    [](const ::testing::TestParamInfo<BadRequest>& p) { return std::string(p.param.what); });

TEST_F(AudioLoopbackTest, OutOfRangeSettingsAreClampedOrIgnored) {
    AudioSource* s = makeSource();
    s->setPitch(kNaN);
    EXPECT_FLOAT_EQ(s->pitch(), 1) << "not a number: ignored";
    s->setPitch(-2);
    EXPECT_FLOAT_EQ(s->pitch(), 0);
    s->setPitch(1000);
    EXPECT_FLOAT_EQ(s->pitch(), 8);
    s->setVolume(kNaN);
    EXPECT_FLOAT_EQ(s->volume(), 1);
    s->setVolume(7);
    EXPECT_FLOAT_EQ(s->volume(), 1);
    // Pitch 8 plays an eighth as long; the mix stays sound.
    s->playOneShot("TEST_TONE_440");
    const std::vector<float> out = render(0.2);
    EXPECT_TRUE(allFinite(out));
    EXPECT_NEAR(static_cast<double>(audibleEnd(out)) / kRate, 0.5 / 8, 0.003);
    // Pitch 0 holds the clip where it is: playing, silent, never over.
    s->setClip({"TEST_TONE_440"});
    s->setPitch(0);
    s->play();
    const std::vector<float> held = render(0.6);
    EXPECT_TRUE(allFinite(held));
    EXPECT_LE(rms(held, 0, held.size()), 1e-3);
    EXPECT_TRUE(s->isPlaying());
    s->setPitch(1);
    EXPECT_GT(toneLevel(render(0.3), 440, 0.05, 0.3), 0.3) << "and goes on when the pitch comes back";
}

TEST_F(AudioLoopbackTest, AFloodOfOneShotsKeepsTheNewestAndTheOwnClip) {
    AudioSource* engine = makeSource("Truck", "TEST_LOOP_200");
    engine->setLoop(true);
    engine->play();
    AudioSource* s = makeSource();
    for (int i = 0; i < 200; ++i) s->playOneShot(i < 199 ? "TEST_TONE_LONG_880" : "TEST_TONE_440", 0.01f);
    const std::vector<float> out = render(0.3);
    EXPECT_TRUE(allFinite(out));
    EXPECT_TRUE(engine->isPlaying()) << "the pool never takes a source's own clip";
    EXPECT_GT(toneLevel(out, 200, 0.01, 0.3), 0.4);
    EXPECT_GT(toneLevel(out, 440, 0.01, 0.3), 0.003) << "the newest one-shot sounds";
    EXPECT_EQ(sounds().size(), 201u);
}

// ---- the journal of sounds, with and without a device -----------------------------------------

class AudioJournal : public AudioTest, public ::testing::WithParamInterface<AudioMode> {
protected:
    AudioMode mode() const override { return GetParam(); }
};

TEST_P(AudioJournal, RecordsEveryClipThatStartsInPlayOrder) {
    AudioSource* a = makeSource("A", "TEST_LOOP_200");
    AudioSource* b = makeSource("B");
    a->play();
    b->playOneShot("COIN");
    b->playOneShot(ty::AssetRef{"GAMEWIN"});
    b->playOneShot("COIN");
    b->playOneShot("NO_SUCH_CLIP");  // plays nothing, so is not written
    a->play();
    frames(3);
    b->playOneShot("WROND");
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_LOOP_200", "COIN", "GAMEWIN", "COIN", "TEST_LOOP_200", "WROND"}));
    EXPECT_TRUE(sounds().empty()) << "taking the lines clears them";
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioJournal, ::testing::Values(AudioMode::Headless, AudioMode::Loopback),
                         [](const ::testing::TestParamInfo<AudioMode>& p) {
                             return std::string(p.param == AudioMode::Headless ? "Headless" : "Loopback");
                         });

// ---- without a device ---------------------------------------------------------------------

// Silent playback keeps time by the frames: a clip plays for its length over
// its pitch, a loop plays on, a pause holds.
TEST_F(AudioTest, WithoutADeviceSourcesStillPlayForTheirClipsLength) {
    EXPECT_EQ(ty::audio::output(), AudioOutput::Silent);
    AudioSource* coin = makeSource("Coin", "TEST_TONE_440");  // 0.5 s
    AudioSource* fast = makeSource("Fast", "TEST_TONE_440");
    AudioSource* loop = makeSource("Loop", "TEST_LOOP_200");
    fast->setPitch(2);
    loop->setLoop(true);
    coin->play();
    fast->play();
    loop->play();
    frames(14);  // 0.23 s
    EXPECT_TRUE(coin->isPlaying());
    EXPECT_TRUE(fast->isPlaying());
    frames(2);  // 0.27 s
    EXPECT_TRUE(coin->isPlaying());
    EXPECT_FALSE(fast->isPlaying());
    coin->pause();
    frames(60);
    EXPECT_TRUE(coin->isPaused());
    coin->unPause();
    frames(13);  // 0.48 s played
    EXPECT_TRUE(coin->isPlaying());
    frames(2);
    EXPECT_FALSE(coin->isPlaying());
    EXPECT_TRUE(loop->isPlaying());
}

// Without a device no clip is made, yet each plays exactly as long as its
// samples last: it ends at the frame at which the made clip (over its pitch)
// is over, the same frame as when its samples were made beforehand, and a
// one-shot's voice is free again at that frame too.
struct SilentEndCase {
    const char* clip;
    float pitch;
};
void PrintTo(const SilentEndCase& c, std::ostream* os) { *os << c.clip << " at pitch " << c.pitch; }
class AudioSilentEnd : public AudioTest, public ::testing::WithParamInterface<SilentEndCase> {
protected:
    // Plays the own clip and a one-shot of it at once; the frames until the
    // own clip is over, and (`firstFree`) until the first of the two voices
    // is free again. -1: not within a minute.
    int framesToPlayOut(AudioSource& s, int& firstFree) {
        ty::audio::detail::Mixer& mixer = ty::audio::detail::Mixer::get();
        s.play();
        s.playOneShot(s.clip().name);
        const int voices = mixer.voicesInUse();
        firstFree = -1;
        for (int n = 1; n <= 3600; ++n) {
            frames(1);
            if (firstFree < 0 && mixer.voicesInUse() < voices) firstFree = n;
            if (!s.isPlaying()) {
                EXPECT_EQ(mixer.voicesInUse(), 0) << "the one-shot outlived the own clip";
                return n;
            }
        }
        return -1;
    }
};

TEST_P(AudioSilentEnd, EndsAtTheFrameItsSamplesDoAndMakesNone) {
    const auto [name, pitch] = GetParam();
    ty::audio::ClipBank& bank = ty::audio::clipBank();
    if (ty::audio::isMusicClip(name)) {
        ASSERT_TRUE(ty::audio::addMusic(name));
        ty::audio::releaseSilentMusic();  // its samples, if another test made them
    }
    const int index = bank.indexOf(name);
    ASSERT_GE(index, 0);
    const int madeBefore = bank.timesMade(index);
    const bool hadSamples = bank.made(index);

    AudioSource* s = makeSource("Sound", name);
    s->setPitch(pitch);
    int oneShot = 0;
    const int silent = framesToPlayOut(*s, oneShot);
    EXPECT_EQ(bank.timesMade(index), madeBefore) << "silence made the samples";
    EXPECT_EQ(bank.made(index), hadSamples);
    EXPECT_EQ(oneShot, silent) << "the one-shot ends with the own clip";

    // The frame at which the made clip is over at this pitch.
    const double length = static_cast<double>(bank.at(index).samples.size()) / kRate / pitch;
    EXPECT_GE(silent * static_cast<double>(tytest::kFrame), length - 1e-9) << "over too soon";
    EXPECT_LT((silent - 1) * static_cast<double>(tytest::kFrame), length + 1e-9) << "over too late";

    // And the same with the samples made.
    ASSERT_TRUE(bank.made(index));
    int oneShotMade = 0;
    EXPECT_EQ(framesToPlayOut(*s, oneShotMade), silent);
    EXPECT_EQ(oneShotMade, oneShot);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioSilentEnd,
                         ::testing::Values(SilentEndCase{"COIN", 1}, SilentEndCase{"GAMEOVER", 1},
                                           SilentEndCase{"GAMEWIN", 2}, SilentEndCase{"TRUCKHORN", 0.5f},
                                           SilentEndCase{"BUTTONPRESS", 1}, SilentEndCase{"MUSIC_RUNNER", 4},
                                           SilentEndCase{"MUSIC_QUIZ", 8}),
                         [](const ::testing::TestParamInfo<SilentEndCase>& p) {
                             std::string n = p.param.clip;
                             if (p.param.pitch < 1) n += "_PitchHalf";
                             else if (p.param.pitch > 1) n += "_Pitch" + std::to_string(static_cast<int>(p.param.pitch));
                             return n;
                         });

// A music loop that joined the bank while silent, never made, still sounds
// when the game switches to an output that plays: it is made then, and
// made again when it plays after its samples were let go.
TEST_F(AudioTest, AMusicLoopNeverMadeWhileSilentSoundsOnTheOutputItMovesTo) {
    ty::audio::ClipBank& bank = ty::audio::clipBank();
    ASSERT_TRUE(ty::audio::addMusic("MUSIC_PARKING"));
    EXPECT_FALSE(ty::audio::addMusic("COIN")) << "no music loop";
    ty::audio::releaseSilentMusic();
    const int index = bank.indexOf("MUSIC_PARKING");
    ASSERT_GE(index, 0);
    const int madeBefore = bank.timesMade(index);
    AudioSource* s = makeSource("Music", "MUSIC_PARKING");
    s->setLoop(true);
    s->play();
    frames(30);
    EXPECT_FALSE(bank.made(index));
    std::string error;
    ASSERT_TRUE(ty::audio::switchOutput(AudioMode::Loopback, error)) << error;
    ASSERT_EQ(ty::audio::output(), AudioOutput::Loopback);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(bank.timesMade(index), madeBefore + 1);
    // From the loop's start again, as loud as the loop itself.
    const std::vector<float> out = ty::audio::renderLoopback(samplesOf(1.0));
    const Clip& loop = bank.at(index);
    double sum = 0;
    for (size_t i = 0; i < samplesOf(1.0); ++i) sum += std::pow(loop.samples[i] / 32768.0, 2);
    const double level = std::sqrt(sum / static_cast<double>(samplesOf(1.0)));
    EXPECT_GT(level, 0.01);
    EXPECT_NEAR(rms(out, 0, out.size()), level, 0.2 * level);

    // Stopped and let go, then played again: made again, and heard.
    s->stop();
    ty::audio::releaseSilentMusic();
    EXPECT_FALSE(bank.made(index));
    s->play();
    EXPECT_EQ(bank.timesMade(index), madeBefore + 2);
    EXPECT_NEAR(rms(ty::audio::renderLoopback(samplesOf(1.0)), 0, samplesOf(1.0)), level, 0.2 * level);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(AudioTest, AFailedDeviceFallsBackToNoOutputAndSaysSoOnce) {
    struct Case {
        bool nullOutput;
        AudioOutput expected;
    };
    for (const Case c : {Case{true, AudioOutput::Null}, Case{false, AudioOutput::Silent}}) {
        ty::audio::AudioOptions options;
        options.device = "Truckyard test: a device that is not there";
        options.nullOutput = c.nullOutput;
        std::string error;
        ty::log::take();
        EXPECT_TRUE(ty::audio::start(AudioMode::Device, error, options)) << error;
        EXPECT_EQ(ty::audio::output(), c.expected);
        const auto said = warnings();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(tytest::hasAll(said[0], {"a device that is not there", "did not open"})) << said[0];

        // The game goes on as with a device, and the log stays quiet.
        AudioSource* s = makeSource("Sound", "TEST_TONE_440");
        s->play();
        s->playOneShot("COIN");
        EXPECT_TRUE(s->isPlaying());
        frames(20);
        EXPECT_TRUE(s->isPlaying());
        frames(15);  // 0.58 s
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_TONE_440", "COIN"}));
        EXPECT_TRUE(warnings().empty());
        w().clear();
    }
}

TEST_F(AudioTest, SettingsChooseTheDeviceAndTheVolume) {
    ty::audio::declareSettings();
    std::string error;
    ASSERT_TRUE(ty::settings::loadText("audio.device = My Speakers\naudio.volume = 0.4\n", "settings.ini", error)) << error;
    const ty::audio::AudioOptions o = ty::audio::optionsFromSettings();
    ty::settings::reset();
    EXPECT_EQ(o.device, "My Speakers");
    EXPECT_FLOAT_EQ(o.volume, 0.4f);
    ASSERT_TRUE(ty::audio::start(AudioMode::Headless, error, o)) << error;
    EXPECT_FLOAT_EQ(ty::audio::volume(), 0.4f);
    const ty::audio::AudioOptions defaults = ty::audio::optionsFromSettings();
    EXPECT_EQ(defaults.device, "");
    EXPECT_FLOAT_EQ(defaults.volume, 1);
}

TEST_F(AudioTest, TheNullModeMixesToNoOutput) {
    std::string error;
    ASSERT_TRUE(ty::audio::start(AudioMode::Null, error)) << error;
    EXPECT_EQ(ty::audio::output(), AudioOutput::Null);
    AudioSource* s = makeSource("Sound", "COIN");
    s->play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(sounds(), std::vector<std::string>{"COIN"});
    EXPECT_TRUE(ty::audio::renderLoopback(100).empty()) << "nothing to read back";
}

TEST_F(AudioTest, RestartingAudioDropsWhatPlayedAndSourcesPlayOnTheNewOutput) {
    AudioSource* s = makeSource("Sound", "TEST_LOOP_200");
    s->setLoop(true);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    std::string error;
    ASSERT_TRUE(ty::audio::start(AudioMode::Loopback, error)) << error;
    EXPECT_FALSE(s->isPlaying());
    s->play();
    EXPECT_GT(toneLevel(ty::audio::renderLoopback(samplesOf(0.2)), 200, 0.0, 0.2), 0.4);
    ty::audio::shutdown();
    EXPECT_EQ(ty::audio::output(), AudioOutput::Silent);
    EXPECT_FALSE(s->isPlaying());
    s->playOneShot("COIN");  // silent, and fine
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_LOOP_200", "TEST_LOOP_200", "COIN"}));
}

// The windowed game starts silent and opens its device after the first
// frame: a loop started before goes on in the device, a paused source stays
// paused, a finished one-shot does not come back, and sources keep their
// voices (stop still stops them).
TEST_F(AudioTest, SwitchingOutputCarriesOnWhatIsPlaying) {
    AudioSource* loop = makeSource("Loop", "TEST_LOOP_200");
    AudioSource* held = makeSource("Held", "TEST_TONE_LONG_880");
    AudioSource* done = makeSource("Done", "TEST_TONE_440");
    loop->setLoop(true);
    loop->play();
    held->play();
    held->pause();
    done->playOneShot("TEST_TONE_660");
    frames(40);  // 0.67 s: the 0.5 s one-shot is over
    std::string error;
    ASSERT_TRUE(ty::audio::switchOutput(AudioMode::Loopback, error)) << error;
    ASSERT_EQ(ty::audio::output(), AudioOutput::Loopback);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_TRUE(held->isPaused());
    std::vector<float> out = ty::audio::renderLoopback(samplesOf(0.3));
    EXPECT_GT(toneLevel(out, 200, 0.0, 0.3), 0.4) << "the loop sounds in the new output";
    EXPECT_LT(toneLevel(out, 660, 0.0, 0.3), 0.01) << "the finished one-shot stays finished";
    EXPECT_LT(toneLevel(out, 880, 0.0, 0.3), 0.01) << "the paused source stays quiet";
    held->unPause();
    EXPECT_GT(toneLevel(ty::audio::renderLoopback(samplesOf(0.3)), 880, 0.0, 0.3), 0.4);
    loop->stop();
    held->stop();
    EXPECT_LE(rmsSeconds(ty::audio::renderLoopback(samplesOf(0.2)), 0.02, 0.2), 1e-6);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"TEST_LOOP_200", "TEST_TONE_LONG_880", "TEST_TONE_660"}));
}

}  // namespace
