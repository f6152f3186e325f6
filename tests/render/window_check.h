#pragma once
// What the programs that check the renderer through a real window (run under
// Xvfb by ctest) share: the window opened once for the whole run on a scene
// of the program's own, a screenshot read back, and the start of main().
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace windowcheck {

// The window, with input and the renderer, and the scene `name` written by
// `text`, loaded before the first test.
class SceneWindow : public ::testing::Environment {
public:
    SceneWindow(ty::render::WindowOptions options, std::string name, const char* text)
        : options_(std::move(options)), name_(std::move(name)), text_(text) {}

    void SetUp() override {
        ty::log::setEcho(true);
        ty::registerEngineTypes(ty::Registry::instance());
        ty::render::registerTypes(ty::Registry::instance());
        std::string error;
        ASSERT_TRUE(ty::render::openWindow(options_, error)) << error;
        ty::render::setPacing(false);
        ty::world().setSceneSource(&catalogue_);
        ty::data::useTemplateLibrary(&catalogue_.templates());
        ty::world().addSubsystem(&ty::input::subsystem());
        ty::world().addSubsystem(&ty::render::subsystem());
        catalogue_.addScene(name_, text_);
        ASSERT_TRUE(ty::world().loadSceneNow(name_, &error)) << error;
    }
    void TearDown() override {
        ty::world().clear();
        ty::world().setSceneSource(nullptr);
        ty::render::closeWindow();
    }

private:
    ty::data::SceneCatalogue catalogue_{"/nonexistent"};
    ty::render::WindowOptions options_;
    std::string name_;
    const char* text_;
};

// A screenshot of what the window shows now, written to `path` and read back.
inline ty::render::Image shoot(const std::string& path) {
    std::string error;
    ty::render::Image img;
    EXPECT_TRUE(ty::render::screenshot(path, error)) << error;
    EXPECT_TRUE(ty::render::readPng(path, img, error)) << error;
    return img;
}

// The end of main(): the tests in `window`, or a failure that says why when
// there is no display to open it on.
inline int runInWindow(const char* program, ::testing::Environment* window) {
    std::string why;
    if (!ty::render::displayAvailable(&why)) {
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        delete window;
        return 1;
    }
    ::testing::AddGlobalTestEnvironment(window);
    return RUN_ALL_TESTS();
}

}  // namespace windowcheck
