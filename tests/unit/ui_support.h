#pragma once
// A fixture for the UI layer's tests: the engine test world with the input
// and UI services in the frame, a 1920 x 1080 screen (one screen pixel per
// reference pixel of a default canvas) and pointer helpers that go through
// the real input queue.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/core/camera.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/ui/ui.h"
#include "test_support.h"

namespace ty {
inline std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline std::ostream& operator<<(std::ostream& o, const Color& c) { return o << c.toHex(); }
}  // namespace ty

namespace uitest {

inline void expectRect(const ty::Rect& actual, const ty::Rect& expected, float tol = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.width, expected.width, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.height, expected.height, tol) << actual << " vs " << expected;
}

class UiTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        static bool registered = false;
        if (!registered) {
            ty::ui::registerTypes(ty::Registry::instance());
            ty::input::registerTypes(ty::Registry::instance());
            registered = true;
        }
        ty::input::reset();
        ty::screen::setSize({1920, 1080});
        w().addSubsystem(&ty::input::subsystem());
        w().addSubsystem(&ty::ui::subsystem());
        ty::draw2d::clear();
        // These tests read the draw list, as a renderer would.
        ty::draw2d::setShown(true);
    }
    void TearDown() override {
        w().removeSubsystem(&ty::ui::subsystem());
        w().removeSubsystem(&ty::input::subsystem());
        EngineTest::TearDown();
        ty::input::reset();
        ty::draw2d::clear();
        ty::draw2d::setShown(false);
        ty::screen::setSize({1280, 720});
    }

    // Each pointer step is queued and then played by one frame.
    void down(ty::Vector2 p) {
        ty::input::queuePointerDown(0, p);
        frames(1);
    }
    void move(ty::Vector2 p) {
        ty::input::queuePointerMove(p);
        frames(1);
    }
    void up(ty::Vector2 p) {
        ty::input::queuePointerUp(0, p);
        frames(1);
    }
    void tap(ty::Vector2 p) {
        down(p);
        up(p);
    }

    static ty::Rect rectOf(std::string_view path) {
        ty::Rect r;
        ty::Entity* e = at(path);
        EXPECT_NE(e, nullptr) << path;
        if (e) {
            EXPECT_TRUE(ty::ui::screenRect(*e, r)) << path << " is not laid out";
        }
        return r;
    }
    static ty::Vector2 centreOf(std::string_view path) { return rectOf(path).center(); }
    template <class T>
    static T* comp(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<T>() : nullptr;
    }
    static const std::vector<ty::DrawCommand>& commands() { return ty::draw2d::commands(); }
};

}  // namespace uitest
