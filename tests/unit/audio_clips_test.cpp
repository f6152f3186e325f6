// The synthesised clip bank: every effect the scenes name is there, under its
// exact name, each one different, soft at both ends, and below full scale;
// the engine sound repeats without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/clip_bank.h"

namespace {

using ty::audio::Clip;
using ty::audio::clipBank;

const std::vector<Clip>& clips() {
    static const std::vector<Clip> c = ty::audio::synthesizeClips();
    return c;
}

// A clip of the bank, or a music loop (made once).
const Clip& clipNamed(const std::string& name) {
    for (const Clip& c : clips())
        if (c.name == name) return c;
    static std::vector<Clip>* loops = new std::vector<Clip>();
    for (const Clip& c : *loops)
        if (c.name == name) return c;
    if (ty::audio::isMusicClip(name)) return loops->emplace_back(ty::audio::synthesizeMusic(name));
    static const Clip none;
    ADD_FAILURE() << "no clip " << name;
    return none;
}

double peakOf(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int top = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) top = std::max(top, std::abs(static_cast<int>(s[i])));
    return top / 32768.0;
}

// The effects, the engine and the garage truck's two: every clip but the music.
std::vector<std::string> soundNames() {
    std::vector<std::string> names(ty::audio::kEffectClipNames.begin(), ty::audio::kEffectClipNames.end());
    names.emplace_back(ty::audio::kEngineClipName);
    names.insert(names.end(), ty::audio::kTruckClipNames.begin(), ty::audio::kTruckClipNames.end());
    return names;
}
std::vector<std::string> musicNames() { return {ty::audio::kMusicClipNames.begin(), ty::audio::kMusicClipNames.end()}; }


TEST(AudioClipBank, HoldsExactlyTheEffectsTheEngineAndTheTrucksUnderTheirNames) {
    const std::vector<std::string> expected = {"BUTTONPRESS", "GAMEOVER", "GAMEWIN", "PLACEPART", "MOTOR", "SIGNAL",
                                               "COIN", "BOX", "OIL", "CARBREAK", "TRUCKCRASH", "CUBEFINISH",
                                               "CUBECOLOR", "BOMBACUBE", "CORRECT", "WROND", "ENGINE",
                                               "TRUCKHORN", "TRUCKREV"};
    EXPECT_EQ(soundNames(), expected);
    std::vector<std::string> made;
    for (const Clip& c : clips()) made.push_back(c.name);
    EXPECT_EQ(made, expected);
    // The run's bank has them all (tests may have added clips of their own).
    for (const std::string& name : expected) EXPECT_NE(clipBank().find(name), nullptr) << name;
    EXPECT_EQ(clipBank().find("COIN"), &clipBank().at(clipBank().indexOf("COIN")));
    EXPECT_EQ(clipBank().find("coin"), nullptr);
    EXPECT_EQ(clipBank().find(""), nullptr);
}

TEST(AudioClipBank, IsTheSameOnEveryRun) {
    const std::vector<Clip> again = ty::audio::synthesizeClips();
    ASSERT_EQ(again.size(), clips().size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].samples, clips()[i].samples) << again[i].name;
}

TEST(AudioClipBank, RefusesEmptyOrTakenNamesAndEmptyClips) {
    ty::audio::ClipBank bank;
    Clip c;
    c.name = "A";
    c.samples = {0, 100, 0};
    EXPECT_TRUE(bank.add(c));
    EXPECT_FALSE(bank.add(c)) << "a taken name";
    Clip unnamed = c;
    unnamed.name.clear();
    EXPECT_FALSE(bank.add(unnamed));
    Clip empty;
    empty.name = "B";
    EXPECT_FALSE(bank.add(empty));
    Clip noRate = c;
    noRate.name = "C";
    noRate.sampleRate = 0;
    EXPECT_FALSE(bank.add(noRate));
    EXPECT_EQ(bank.names(), std::vector<std::string>{"A"});
}

// A music loop's samples can go and come back; its entry (index, address)
// stays all the while, and nothing else can be emptied or overwritten.
TEST(AudioClipBank, LetsAMusicLoopsSamplesGoAndTakesThemBackInPlace) {
    ty::audio::ClipBank bank;
    Clip effect;
    effect.name = "COIN";
    effect.samples = {0, 100, 0};
    Clip loop;
    loop.name = "MUSIC_RUNNER";
    loop.samples = {0, 50, 60, 0};
    ASSERT_TRUE(bank.add(effect));
    ASSERT_TRUE(bank.add(loop));
    const Clip* before = bank.find("MUSIC_RUNNER");

    EXPECT_FALSE(bank.letGo(0)) << "an effect is never let go";
    EXPECT_FALSE(bank.letGo(2)) << "no such clip";
    Clip again = loop;
    EXPECT_FALSE(bank.refill(again)) << "its samples are still there";
    ASSERT_TRUE(bank.letGo(1));
    EXPECT_EQ(bank.find("MUSIC_RUNNER"), before);
    EXPECT_TRUE(before->samples.empty());
    EXPECT_FALSE(bank.add(loop)) << "the name stays taken";

    Clip unknown = loop;
    unknown.name = "MUSIC_NONE";
    EXPECT_FALSE(bank.refill(unknown));
    Clip silent;
    silent.name = "MUSIC_RUNNER";
    EXPECT_FALSE(bank.refill(silent));
    ASSERT_TRUE(bank.refill(again));
    EXPECT_EQ(bank.indexOf("MUSIC_RUNNER"), 1);
    EXPECT_EQ(bank.find("MUSIC_RUNNER"), before);
    EXPECT_EQ(before->samples, loop.samples);
    EXPECT_EQ(bank.size(), 2);
}

// ---- lengths before samples -------------------------------------------------------

// Silence keeps time by each clip's length alone, so the length a recipe
// gives before anything is made must be the length of what it makes, and
// what it makes must be the clip itself: else a sound would end at another
// frame headless than with a device, or sound different.
TEST(AudioClipBank, EveryRecipeIsTheClipItMakesAndKnowsItsLengthBeforehand) {
    std::vector<ty::audio::ClipRecipe> recipes = ty::audio::clipRecipes();
    std::vector<std::string> order;
    for (const auto& r : recipes) order.push_back(r.name);
    EXPECT_EQ(order, soundNames()) << "the bank's order";
    for (const std::string& name : musicNames()) recipes.push_back(ty::audio::musicRecipe(name));
    for (const auto& r : recipes) {
        const Clip& c = clipNamed(r.name);
        EXPECT_EQ(r.frames, c.samples.size()) << r.name;
        EXPECT_EQ(r.seamlessLoop, c.seamlessLoop) << r.name;
        ASSERT_TRUE(r.make) << r.name;
        const Clip made = r.make();
        EXPECT_EQ(made.name, r.name);
        EXPECT_EQ(made.sampleRate, c.sampleRate) << r.name;
        EXPECT_EQ(made.samples, c.samples) << r.name;
    }
    const ty::audio::ClipRecipe none = ty::audio::musicRecipe("MUSIC_NONE");
    EXPECT_EQ(none.frames, 0u);
    EXPECT_FALSE(none.make);
    // The run's bank: every clip's length as known beforehand is its length
    // once made.
    for (int i = 0; i < clipBank().size(); ++i) {
        const double before = clipBank().secondsOf(i);
        EXPECT_DOUBLE_EQ(before, clipBank().at(i).seconds()) << clipBank().nameOf(i);
        EXPECT_TRUE(clipBank().made(i));
    }
}

// A recipe's samples are made at the first read and not before, once, and
// again after a music loop let them go; its name and length never need them.
TEST(AudioClipBank, MakesARecipesSamplesWhenTheyAreFirstRead) {
    ty::audio::ClipBank bank;
    int makes = 0;
    const auto make = [&makes] {
        ++makes;
        Clip c;
        c.name = "MUSIC_RUNNER";
        c.seamlessLoop = true;
        c.samples = {0, 40, 50, 40};
        return c;
    };
    ASSERT_TRUE(bank.add(ty::audio::ClipRecipe{"MUSIC_RUNNER", 4, true, make}));
    EXPECT_FALSE(bank.add(ty::audio::ClipRecipe{"MUSIC_RUNNER", 4, true, make})) << "a taken name";
    EXPECT_FALSE(bank.add(ty::audio::ClipRecipe{"", 4, false, make})) << "no name";
    EXPECT_FALSE(bank.add(ty::audio::ClipRecipe{"MUSIC_QUIZ", 0, false, make})) << "no length";
    EXPECT_FALSE(bank.add(ty::audio::ClipRecipe{"MUSIC_QUIZ", 4, false, {}})) << "nothing to make it";

    EXPECT_EQ(bank.size(), 1);
    EXPECT_EQ(bank.indexOf("MUSIC_RUNNER"), 0);
    EXPECT_EQ(bank.names(), std::vector<std::string>{"MUSIC_RUNNER"});
    EXPECT_EQ(bank.nameOf(0), "MUSIC_RUNNER");
    EXPECT_DOUBLE_EQ(bank.secondsOf(0), 4.0 / 44100);
    EXPECT_FALSE(bank.made(0));
    EXPECT_EQ(makes, 0) << "nothing read the samples yet";

    const Clip* c = bank.find("MUSIC_RUNNER");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->samples, (std::vector<int16_t>{0, 40, 50, 40}));
    EXPECT_TRUE(c->seamlessLoop);
    EXPECT_EQ(&bank.at(0), c);
    EXPECT_EQ(makes, 1) << "made once, then kept";
    EXPECT_EQ(bank.timesMade(0), 1);

    ASSERT_TRUE(bank.letGo(0));
    EXPECT_FALSE(bank.made(0));
    EXPECT_DOUBLE_EQ(bank.secondsOf(0), 4.0 / 44100) << "the length stays while the samples are gone";
    EXPECT_EQ(bank.at(0).samples.size(), 4u);
    EXPECT_EQ(&bank.at(0), c) << "made again in place";
    EXPECT_EQ(makes, 2);
}

// No two clips are the same sound under two names: compared over their
// common length, no pair is strongly alike.
TEST(AudioClipBank, EveryClipIsDifferent) {
    const auto& all = clips();
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) {
            const auto& x = all[a].samples;
            const auto& y = all[b].samples;
            const size_t n = std::min(x.size(), y.size());
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < n; ++i) {
                xy += static_cast<double>(x[i]) * y[i];
                xx += static_cast<double>(x[i]) * x[i];
                yy += static_cast<double>(y[i]) * y[i];
            }
            const double likeness = xx > 0 && yy > 0 ? std::fabs(xy) / std::sqrt(xx * yy) : 0;
            EXPECT_LT(likeness, 0.8) << all[a].name << " and " << all[b].name;
        }
}

// ---- every clip, one by one ------------------------------------------------------

class AudioClipShape : public ::testing::TestWithParam<std::string> {};

TEST_P(AudioClipShape, IsMonoAt44kHzShortAndBelowFullScale) {
    const Clip& c = clipNamed(GetParam());
    EXPECT_EQ(c.sampleRate, 44100);
    EXPECT_GE(c.seconds(), 0.05);
    EXPECT_LE(c.seconds(), 2.0) << "effects stay short";
    const double peak = peakOf(c.samples);
    EXPECT_GT(peak, 0.2) << "audible";
    // Headroom for a few sounds at once: nothing near full scale.
    EXPECT_LE(peak, 0.6);
}

TEST_P(AudioClipShape, StartsAndEndsSoftly) {
    const Clip& c = clipNamed(GetParam());
    if (c.seamlessLoop) {
        EXPECT_EQ(c.name, "ENGINE") << "only the engine loops among the sounds; an effect must have soft ends";
        return;
    }
    const size_t ms = 44;
    ASSERT_GT(c.samples.size(), 10 * ms);
    const double peak = peakOf(c.samples);
    // No click: the first and last samples are (near) silence, and the
    // sound rises over more than a sample or two.
    EXPECT_LE(std::abs(c.samples.front()), 16);
    EXPECT_LE(std::abs(c.samples.back()), 16);
    EXPECT_LT(peakOf(c.samples, 0, ms / 4), 0.5 * peak) << "the first quarter millisecond";
    EXPECT_LT(peakOf(c.samples, c.samples.size() - ms, c.samples.size()), 0.25 * peak) << "the last millisecond";
}

TEST_P(AudioClipShape, HasNoSuddenJumps) {
    // A jump of a large share of full scale from one sample to the next is a
    // click or a clipped edge, never part of a soft sound.
    const Clip& c = clipNamed(GetParam());
    int worst = 0;
    for (size_t i = 1; i < c.samples.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(c.samples[i]) - c.samples[i - 1]));
    EXPECT_LT(worst / 32768.0, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioClipShape, ::testing::ValuesIn(soundNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Root mean square over the whole clip, a share of full scale.
double rmsOf(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size())) / 32768.0;
}

// The garage truck, tapped over and over by a small child, is softer than
// the horn and the motor of the Honk and Vroom buttons, by peak and by
// loudness, and stays short: a tap's sounds are over in about a second.
TEST(AudioClipBank, TheGarageTrucksSoundsAreSofterAndShorterThanTheButtons) {
    const struct {
        const char* truck;
        const char* button;
    } pairs[] = {{"TRUCKHORN", "SIGNAL"}, {"TRUCKREV", "MOTOR"}};
    for (const auto& p : pairs) {
        const Clip& t = clipNamed(p.truck);
        const Clip& b = clipNamed(p.button);
        EXPECT_LT(peakOf(t.samples), 0.85 * peakOf(b.samples)) << p.truck << " against " << p.button;
        EXPECT_LT(rmsOf(t.samples), rmsOf(b.samples)) << p.truck << " against " << p.button;
        EXPECT_LE(t.seconds(), 0.9) << p.truck;
    }
}

TEST(AudioClipBank, EngineRepeatsWithoutASeam) {
    const Clip& e = clipNamed("ENGINE");
    ASSERT_TRUE(e.seamlessLoop);
    ASSERT_GT(e.samples.size(), 1000u);
    // The step from the last sample back to the first is like the steps
    // inside the clip, not a jump.
    std::vector<int> steps;
    for (size_t i = 1; i < e.samples.size(); ++i) steps.push_back(std::abs(e.samples[i] - e.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    const int seam = std::abs(e.samples.front() - e.samples.back());
    EXPECT_LE(seam, typical) << "seam " << seam << ", 99th percentile of the steps " << typical;
    // And it is a steady sound: no quiet gap anywhere in the loop.
    const size_t window = 441;  // 10 ms
    for (size_t at = 0; at + window <= e.samples.size(); at += window)
        EXPECT_GT(peakOf(e.samples, at, at + window), 0.05) << "at " << at;
}

// ---- the music ---------------------------------------------------------------------

// The step from the last sample back to the first, against the 99th
// percentile of the steps inside the clip.
std::pair<int, int> seamAndTypicalStep(const Clip& c) {
    std::vector<int> steps;
    for (size_t i = 1; i < c.samples.size(); ++i) steps.push_back(std::abs(c.samples[i] - c.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    return {std::abs(c.samples.front() - c.samples.back()), steps[steps.size() * 99 / 100]};
}

class AudioMusic : public ::testing::TestWithParam<std::string> {};

TEST_P(AudioMusic, LoopsWithoutASeamBelowEveryEffect) {
    const Clip& c = clipNamed(GetParam());
    ASSERT_TRUE(c.seamlessLoop);
    EXPECT_TRUE(ty::audio::isMusicClip(c.name));
    EXPECT_GE(c.seconds(), 5.0) << "a tune, not a jingle";
    EXPECT_LE(c.seconds(), 20.0);
    auto [seam, typical] = seamAndTypicalStep(c);
    EXPECT_LE(seam, typical) << "seam " << seam << ", 99th percentile of the steps " << typical;
    // Quieter than the quietest effect, and audible.
    double quietestEffect = 1;
    for (const auto& name : ty::audio::kEffectClipNames)
        quietestEffect = std::min(quietestEffect, peakOf(clipNamed(std::string(name)).samples));
    const double peak = peakOf(c.samples);
    EXPECT_GT(peak, 0.05);
    EXPECT_LT(peak, quietestEffect);
    // It keeps playing: no second-long silence anywhere in the loop.
    const size_t second = 44100;
    for (size_t at = 0; at + second <= c.samples.size(); at += second / 2)
        EXPECT_GT(peakOf(c.samples, at, at + second), 0.1 * peak) << "at " << at;
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioMusic, ::testing::ValuesIn(musicNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(AudioMusic, EachLoopIsItsOwnAndTheSameOnEveryRun) {
    EXPECT_EQ(musicNames(), (std::vector<std::string>{"MUSIC_MENU", "MUSIC_ASSEMBLY", "MUSIC_GARAGE", "MUSIC_COURSE",
                                                      "MUSIC_TRIPLES", "MUSIC_QUIZ", "MUSIC_RUNNER", "MUSIC_PARKING"}));
    std::set<std::vector<int16_t>> distinct;
    for (const std::string& name : musicNames()) {
        EXPECT_EQ(clipNamed(name).name, name);
        distinct.insert(clipNamed(name).samples);
    }
    EXPECT_EQ(distinct.size(), musicNames().size());
    EXPECT_EQ(ty::audio::synthesizeMusic("MUSIC_QUIZ").samples, clipNamed("MUSIC_QUIZ").samples);
    EXPECT_TRUE(ty::audio::synthesizeMusic("MUSIC_NONE").samples.empty());
}

TEST(AudioMusic, OnlyTheLoopsCountAsMusic) {
    EXPECT_FALSE(ty::audio::isMusicClip("ENGINE"));
    EXPECT_FALSE(ty::audio::isMusicClip("BUTTONPRESS"));
    EXPECT_FALSE(ty::audio::isMusicClip("MUSIC"));
    EXPECT_TRUE(ty::audio::isMusicClip("MUSIC_RUNNER"));
}

}  // namespace
