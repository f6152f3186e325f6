#pragma once
// A small fixture for the physics and input tests: a clean world with the
// input and physics subsystems, one physics step per frame, and a probe
// behaviour that writes down every contact and pointer callback it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "test_support.h"

namespace phystest {

inline constexpr float kStep = 0.02f;

class Hearing : public ty::Behaviour {
public:
    std::string label = "hearing";
    int enters = 0, exits = 0, collisions = 0;
    int downs = 0, drags = 0, ups = 0, clicks = 0;
    std::vector<std::string> others;   // entity names of the other side, in order
    std::vector<ty::Collision> hits;
    std::function<void(Hearing&, ty::Collider&)> onEnter;
    std::function<void(Hearing&)> onDown;

    void onTriggerEnter(ty::Collider& c) override {
        ++enters;
        others.push_back("enter " + c.entity().name());
        tytest::Trace::note(label, "enter " + c.entity().name());
        if (onEnter) onEnter(*this, c);
    }
    void onTriggerExit(ty::Collider& c) override {
        ++exits;
        others.push_back("exit " + c.entity().name());
        tytest::Trace::note(label, "exit " + c.entity().name());
    }
    void onCollisionEnter(const ty::Collision& c) override {
        ++collisions;
        hits.push_back(c);
        tytest::Trace::note(label, "collision " + (c.entity() ? c.entity()->name() : std::string("?")));
    }
    void onPointerDown() override {
        ++downs;
        tytest::Trace::note(label, "down");
        if (onDown) onDown(*this);
    }
    void onPointerDrag() override {
        ++drags;
        tytest::Trace::note(label, "drag");
    }
    void onPointerUp() override {
        ++ups;
        tytest::Trace::note(label, "up");
    }
    void onPointerClick() override {
        ++clicks;
        tytest::Trace::note(label, "click");
    }
};

inline void registerTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ty::Registry::instance();
    ty::registerEngineTypes(r);
    ty::physics::registerTypes(r);
    ty::input::registerTypes(r);
    r.add<Hearing>("Hearing").field("label", &Hearing::label);
}

class PhysicsTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        tytest::EngineTest::SetUp();
        registerTypes();
        ty::input::reset();
        ty::input::setUiHitTest(nullptr);
        ty::screen::setSize({800, 600});
        ty::physics::resetSettings();
        ty::world().addSubsystem(&ty::input::subsystem());
        ty::world().addSubsystem(&ty::physics::subsystem());
    }
    void TearDown() override {
        ty::world().clear();
        ty::world().removeSubsystem(&ty::physics::subsystem());
        ty::world().removeSubsystem(&ty::input::subsystem());
        ty::physics::resetSettings();
        for (int i = 8; i < ty::layers::kCount; ++i) ty::layers::define(i, "");  // names a test gave
        // The UI service's own hit test back: it installs it once, and the
        // UI tests after this one in the program rely on it.
        ty::input::setUiHitTest(ty::ui::isOverUi);
        ty::input::reset();
        tytest::EngineTest::TearDown();
    }
    // One frame per physics step.
    void steps(int n) { frames(n, kStep); }
    void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }

    static ty::Rigidbody* body(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<ty::Rigidbody>() : nullptr;
    }
    static Hearing* hearing(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<Hearing>() : nullptr;
    }
};

}  // namespace phystest
