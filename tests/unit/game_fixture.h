#pragma once
// A game's scenes for unit tests, on the real assets: every engine type, the
// shell's and the game's behaviours, the real scene catalogue and templates,
// and the services a headless run has (input, UI, physics, advertising,
// silent audio). Each test starts with a clean world and an empty preference
// store; open() loads one of the game's scenes and runs its first frame.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"

namespace gametest {

inline constexpr float kFrame = 1.0f / 60;

template <void (*RegisterGame)(ty::Registry&)>
class RealAssetsGame : public ::testing::Test {
protected:
    static ty::data::SceneCatalogue& catalogue() {
        static ty::data::SceneCatalogue* c = [] {
            ty::Registry& r = ty::Registry::instance();
            ty::registerPlatformTypes(r);
            truckyard::registerShellTypes(r);
            RegisterGame(r);
            ty::ads::declareSettings();
            auto* cat = new ty::data::SceneCatalogue(TRUCKYARD_ASSET_DIR);
            std::string error;
            EXPECT_TRUE(cat->open(error)) << error;
            EXPECT_TRUE(ty::render::loadAssetLibrary(TRUCKYARD_ASSET_DIR, error)) << error;
            return cat;
        }();
        return *c;
    }

    void SetUp() override {
        ty::log::setEcho(false);
        ty::data::SceneCatalogue& cat = catalogue();
        ty::world().clear();
        ty::time::engine::reset();
        ty::time::setFixedDeltaTime(0.02f);  // the default physics step, whatever a test before set
        ty::log::take();
        ty::input::reset();
        ty::physics::resetSettings();
        std::string error;
        ASSERT_TRUE(ty::physics::loadProjectSettings(std::string(TRUCKYARD_ASSET_DIR) + "/physics.txt", error)) << error;
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::world().setSceneSource(&cat);
        ty::data::useTemplateLibrary(&cat.templates());
        ty::world().addSubsystem(&ty::input::subsystem());
        ty::world().addSubsystem(&ty::ui::subsystem());
        ty::world().addSubsystem(&ty::physics::subsystem());
        ty::world().addSubsystem(&ty::ads::subsystem());
        ASSERT_TRUE(ty::audio::start(ty::audio::AudioMode::Headless, error)) << error;
        ty::screen::setSize({1280, 720});
    }
    void TearDown() override {
        ty::world().clear();
        ty::world().removeSubsystem(&ty::ads::subsystem());
        ty::world().removeSubsystem(&ty::physics::subsystem());
        ty::world().removeSubsystem(&ty::ui::subsystem());
        ty::world().removeSubsystem(&ty::input::subsystem());
        ty::audio::shutdown();
        ty::ads::reset();
        ty::physics::resetSettings();
        for (int i = 8; i < ty::layers::kCount; ++i) ty::layers::define(i, "");  // the names physics.txt gave
        ty::input::reset();
        ty::world().setSceneSource(nullptr);
        ty::data::useTemplateLibrary(nullptr);
        ty::screen::setSize({1280, 720});
        ty::log::take();
    }

    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) ty::world().frame(dt);
    }
    // Loads a scene of the game and runs its first frame.
    static void open(const std::string& name) {
        std::string error;
        ASSERT_TRUE(ty::world().loadSceneNow(name, &error)) << error;
        frames(1);
    }
};

}  // namespace gametest
