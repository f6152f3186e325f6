// Sound on and off for the whole game: the output is muted as the key
// "SoundOn" says (never written: on), the volume the settings gave stays as
// it was, a new output (the device opening after the first frame) keeps the
// mute, and the choice outlives the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "shell/sound.h"

namespace {

class SoundSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::audio::setVolume(0.8f);
        ty::audio::setMuted(false);
    }
    void TearDown() override {
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::audio::setVolume(1);
        ty::audio::setMuted(false);
    }
};

TEST_F(SoundSwitch, OffMutesTheOutputAndLeavesTheVolumeAlone) {
    EXPECT_TRUE(truckyard::soundOn()) << "a fresh store: sound on";
    truckyard::applySoundSetting();
    EXPECT_FALSE(ty::audio::muted());
    truckyard::setSoundOn(false);
    EXPECT_FALSE(truckyard::soundOn());
    EXPECT_EQ(ty::preferences().getInt("SoundOn"), 0);
    EXPECT_EQ(ty::preferences().all().count("SoundOn"), 1u);
    EXPECT_TRUE(ty::audio::muted());
    EXPECT_FLOAT_EQ(ty::audio::volume(), 0.8f);
    // A new output, as when the device opens after the first frame.
    std::string error;
    ASSERT_TRUE(ty::audio::switchOutput(ty::audio::AudioMode::Headless, error)) << error;
    EXPECT_TRUE(ty::audio::muted());
    truckyard::setSoundOn(true);
    EXPECT_EQ(ty::preferences().getInt("SoundOn"), 1);
    EXPECT_FALSE(ty::audio::muted());
}

TEST_F(SoundSwitch, TheChoiceIsKeptBetweenRuns) {
    const std::string path = ::testing::TempDir() + "/truckyard-sound-switch.sqlite";
    std::remove(path.c_str());
    ty::setPreferences(ty::openPreferences(path));
    truckyard::setSoundOn(false);
    ty::audio::setMuted(false);  // the next run starts unmuted
    ty::setPreferences(ty::openPreferences(path));
    EXPECT_FALSE(truckyard::soundOn());
    truckyard::applySoundSetting();
    EXPECT_TRUE(ty::audio::muted());
    ty::setPreferences(ty::makeMemoryPreferences());
    std::remove(path.c_str());
}

}  // namespace
