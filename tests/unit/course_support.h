#pragma once
// The course's unit tests, in two fixtures: CourseTest, the physics tests'
// clean world with the course's behaviours, for scenes a test writes itself;
// and CourseGameTest, the real game headless on its own assets (the shared
// real-assets fixture). Each starts from a fresh in-memory store and the
// shared top speed at zero.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/app.h"
#include "game_fixture.h"
#include "games/course/course.h"
#include "games/course/course_car_controller.h"
#include "games/course/course_hold_drive.h"
#include "games/course/course_level.h"
#include "games/course/course_track.h"
#include "physics_support.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "shell/shell.h"

namespace coursetest {

// A clean world with the physics and input services, one physics step a
// frame, on the course's screen; scenes come from the test's own text.
class CourseTest : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        phystest::PhysicsTest::SetUp();
        ty::Registry& r = ty::Registry::instance();
        ty::registerPlatformTypes(r);
        truckyard::registerShellTypes(r);
        truckyard::registerCourseTypes(r);
        ty::setPreferences(ty::makeMemoryPreferences());
        ty::screen::setSize({1280, 720});
        truckyard::CarController::m_Topspeed = 0;
    }
    void TearDown() override {
        phystest::PhysicsTest::TearDown();
        ty::setPreferences(ty::makeMemoryPreferences());
    }
    template <class T>
    static T* component(std::string_view path) {
        return probe<T>(path);
    }
};

// The real game: its scene catalogue and templates, its physics layers, its
// UI and the other services of a headless run, at the fixed frame time of a
// scripted run.
class CourseGameTest : public gametest::RealAssetsGame<truckyard::registerCourseTypes> {
protected:
    void SetUp() override {
        gametest::RealAssetsGame<truckyard::registerCourseTypes>::SetUp();
        truckyard::CarController::m_Topspeed = 0;
    }
    static ty::Entity* truck() { return ty::world().findWithTag("Player"); }
};

}  // namespace coursetest
