#pragma once
// The number-triples game for unit tests, on the real assets: every engine
// type, the shell's and the game's behaviours, the real scene catalogue and
// templates, and the services a headless run has (input, UI, physics,
// advertising, silent audio). Each test starts with a clean world and an
// empty preference store, and loads the real level scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "games/triples/triples.h"
#include "games/triples/triples_level.h"
#include "games/triples/triples_piece.h"
#include "games/triples/triples_row.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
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

namespace triplestest {

inline constexpr float kFrame = 1.0f / 60;

class TriplesGame : public ::testing::Test {
protected:
    static ty::data::SceneCatalogue& catalogue() {
        static ty::data::SceneCatalogue* c = [] {
            ty::Registry& r = ty::Registry::instance();
            ty::registerPlatformTypes(r);
            truckyard::registerShellTypes(r);
            truckyard::registerTriplesTypes(r);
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
        ty::input::reset();
        ty::world().setSceneSource(nullptr);
        ty::data::useTemplateLibrary(nullptr);
        ty::screen::setSize({1280, 720});
        ty::log::take();
    }

    // Loads the level scene with `level` stored and runs its first frame.
    void loadLevel(int level) {
        ty::preferences().setInt(truckyard::keys::Game4MatchTriple, level);
        std::string error;
        ASSERT_TRUE(ty::world().loadSceneNow(truckyard::scenes::Game4_MatchTriple, &error)) << error;
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) ty::world().frame(kFrame);
    }
    static truckyard::StatusPositionX& row() { return *ty::world().findObjectOfType<truckyard::StatusPositionX>(); }
    static truckyard::GameManagerMTGame4& manager() {
        return *ty::world().findObjectOfType<truckyard::GameManagerMTGame4>();
    }
    static std::vector<truckyard::NumberClick*> pieces() {
        return ty::world().findObjectsOfType<truckyard::NumberClick>();
    }
};

}  // namespace triplestest
