#pragma once
// The course's unit tests: the real game headless in this process (its
// assets, its behaviours, input, UI and physics), a fresh in-memory store
// per test, and helpers to load a course and hold the screen in it.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "games/course/course.h"
#include "games/course/course_car_controller.h"
#include "games/course/course_hold_drive.h"
#include "games/course/course_level.h"
#include "games/course/course_track.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/engine_types.h"
#include "platform/core/journal.h"
#include "platform/core/layers.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/shell.h"
#include "test_support.h"

namespace coursetest {

inline constexpr float kStep = 0.02f;

// A clean world with the physics and input services, one physics step a
// frame; scenes come from the test's own text.
class CourseTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        tytest::EngineTest::SetUp();
        ty::Registry& r = ty::Registry::instance();
        ty::registerPlatformTypes(r);
        truckyard::registerShellTypes(r);
        truckyard::registerCourseTypes(r);
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::input::reset();
        ty::input::setUiHitTest(nullptr);
        ty::screen::setSize({1280, 720});
        ty::physics::resetSettings();
        ty::world().addSubsystem(&ty::input::subsystem());
        ty::world().addSubsystem(&ty::physics::subsystem());
        truckyard::CarController::m_Topspeed = 0;
    }
    void TearDown() override {
        ty::world().clear();
        ty::world().removeSubsystem(&ty::ui::subsystem());
        ty::world().removeSubsystem(&ty::physics::subsystem());
        ty::world().removeSubsystem(&ty::input::subsystem());
        ty::physics::resetSettings();
        for (int i = 8; i < ty::layers::kCount; ++i) ty::layers::define(i, "");
        ty::input::setUiHitTest(nullptr);
        ty::input::reset();
        ty::setPreferences(ty::makeMemoryPreferences());
        tytest::EngineTest::TearDown();
    }
    void steps(int n) { frames(n, kStep); }
    void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }
    void scene(const std::string& text) {
        std::string error;
        ASSERT_TRUE(load(text, &error)) << error;
    }
    template <class T>
    static T* component(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<T>() : nullptr;
    }
};

// The real game: its scene catalogue and templates, its physics layers and
// its UI, at the fixed frame time of a scripted run.
class CourseGameTest : public CourseTest {
protected:
    static ty::data::SceneCatalogue& game() {
        static ty::data::SceneCatalogue* c = [] {
            auto* cat = new ty::data::SceneCatalogue(TRUCKYARD_ASSET_DIR);
            std::string error;
            EXPECT_TRUE(cat->open(error)) << error;
            return cat;
        }();
        return *c;
    }
    void SetUp() override {
        CourseTest::SetUp();
        std::string error;
        ASSERT_TRUE(ty::physics::loadProjectSettings(std::string(TRUCKYARD_ASSET_DIR) + "/physics.txt", error)) << error;
        ty::world().setSceneSource(&game());
        ty::data::useTemplateLibrary(&game().templates());
        ty::world().addSubsystem(&ty::ui::subsystem());
    }
    // Loads a scene of the game and runs its first frame.
    void open(const std::string& name) {
        std::string error;
        ASSERT_TRUE(ty::world().loadSceneNow(name, &error)) << error;
        frames(1);
    }
    static ty::Entity* truck() { return ty::world().findWithTag("Player"); }
};

}  // namespace coursetest
