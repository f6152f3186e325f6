// The settings file: every bad value is refused with the file, the line and
// the setting, before the game starts; a directory is no settings file.
#include "platform/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Declares settings of several kinds, with and without a range. They are shared by the whole
// process, so they are reset before and after each test, and no declaration or value leaks into
// the next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ty::settings::reset();
        // No kind is passed to declare; the default's text tells them apart: 0.02 and 1.5 make a
        // number, 1280 and 3 a whole number, true a switch. The last two arguments, where given,
        // are the lowest and highest value allowed.
        ty::settings::declare("test.step", "0.02", "Seconds per step.", 0.001, 0.1);
        ty::settings::declare("test.width", "1280", "Width in pixels.", 1, 16384);
        ty::settings::declare("test.count", "3", "Any whole number.");
        ty::settings::declare("test.scale", "1.5", "Any number.");
        ty::settings::declare("test.flag", "true", "A switch.");
        ty::settings::declare("test.name", "crane", "Text.");
    }
    void TearDown() override { ty::settings::reset(); }
};

TEST_F(SettingsTest, BadValuesAreRefusedNamingTheFileLineAndSetting) {
    // `message` is only a part of the expected error: some cases spell out the file and line, the
    // others leave them out.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        // A step the physics cannot run with: nothing would move, or the
        // value would be ignored.
        {"test.step = inf", "game.ini:1: 'test.step' must be a number from 0.001 to 0.1, not 'inf'"},
        {"test.step = -inf", "'test.step' must be a number from 0.001 to 0.1"},
        {"test.step = nan", "'test.step' must be a number from 0.001 to 0.1, not 'nan'"},
        {"test.step = 1e-30", "'test.step' must be a number from 0.001 to 0.1, not '1e-30'"},
        {"test.step = 0", "'test.step' must be a number from 0.001 to 0.1, not '0'"},
        {"test.step = -1", "'test.step' must be a number from 0.001 to 0.1, not '-1'"},
        {"test.step = 0.5", "'test.step' must be a number from 0.001 to 0.1"},
        {"test.step = 1e999", "'test.step' must be a number from 0.001 to 0.1"},
        {"test.step = fast", "'test.step' must be a number from 0.001 to 0.1, not 'fast'"},
        // A window size with too many digits, or none that fits a window.
        {"# size\ntest.width = 123456789012345678901234567890",
         "game.ini:2: 'test.width' must be a whole number from 1 to 16384, not '123456789012345678901234567890'"},
        {"test.width = 0", "'test.width' must be a whole number from 1 to 16384, not '0'"},
        {"test.width = 100000", "'test.width' must be a whole number from 1 to 16384"},
        {"test.width = 12.5", "'test.width' must be a whole number from 1 to 16384"},
        // Without a range: still finite, and a whole number fits an int.
        {"test.count = 99999999999", "'test.count' must be a whole number, not '99999999999'"},
        {"test.count = -99999999999999999999", "'test.count' must be a whole number"},
        {"test.scale = inf", "'test.scale' must be a number, not 'inf'"},
        {"test.scale = nan", "'test.scale' must be a number, not 'nan'"},
        {"test.scale = 1e400", "'test.scale' must be a number"},
        {"test.scale = 1e39", "'test.scale' must be a number, not '1e39'"},  // past a float
        {"test.flag = maybe", "'test.flag' must be true or false"},
        // The shape of a line.
        {"test.step", "game.ini:1: expected 'key = value'"},
        {"test.stpe = 0.02", "unknown setting 'test.stpe'"},
        {"test.step = 0.02\ntest.step = 0.01", "game.ini:2: 'test.step' is set twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ty::settings::loadText(c.text, "game.ini", error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Nothing of a refused file is applied.
        EXPECT_EQ(ty::settings::getFloat("test.step"), 0.02f);
        // These are the defaults from SetUp, so a refused case leaves nothing behind for the next
        // and the loop needs no reset.
        EXPECT_EQ(ty::settings::getInt("test.width"), 1280);
    }
}

TEST_F(SettingsTest, ValuesInRangeAreTaken) {
    std::string error;
    // Values at the very ends are taken: 0.001 and 16384 are limits of their ranges, and
    // -2147483648 is the smallest int. -3e38 still fits a float, whose limit is about 3.4e38.
    // Inside quotes the # belongs to the text instead of starting a comment.
    ASSERT_TRUE(ty::settings::loadText("test.step = 0.001\ntest.width = 16384\ntest.count = -2147483648\n"
                                       "test.scale = -3e38\ntest.flag = off\ntest.name = \"big # crane\"\n",
                                       "game.ini", error))
        << error;
    EXPECT_EQ(ty::settings::getFloat("test.step"), 0.001f);
    EXPECT_EQ(ty::settings::getInt("test.width"), 16384);
    // Written as a difference because 2147483648 does not fit an int, so putting a minus before it
    // would not give an int.
    EXPECT_EQ(ty::settings::getInt("test.count"), -2147483647 - 1);
    EXPECT_FALSE(ty::settings::getBool("test.flag"));
    EXPECT_EQ(ty::settings::getString("test.name"), "big # crane");
}

TEST_F(SettingsTest, ADirectoryOrAMissingFileIsNoSettingsFile) {
    // A writable array, since mkdtemp replaces the X's in place with a unique ending.
    char tmpl[] = "/tmp/truckyard-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::string error;
    // On Linux a directory can be opened for reading, so a failed open is not enough to tell it
    // apart; it has a message of its own.
    EXPECT_FALSE(ty::settings::loadFile(dir, error));
    EXPECT_EQ(error, dir + ": is a directory, not a settings file");
    EXPECT_FALSE(ty::settings::loadFile(dir + "/none.ini", error));
    // `error` still held the first message, so the exact match also shows that a failing load
    // replaces the text rather than adding to it.
    EXPECT_EQ(error, dir + "/none.ini: the settings file cannot be read");
    std::filesystem::remove_all(dir);
}

}  // namespace
