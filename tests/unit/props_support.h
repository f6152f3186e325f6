#pragma once
// A fixture for the props' tests: the physics fixture with the renderer's
// components (animators, particles, sprites), the shell's sound service and
// every prop registered.
#include <string>

#include "physics_support.h"
#include "platform/physics/character_controller.h"
#include "platform/render/window.h"
#include "props/props.h"
#include "shell/shell.h"

namespace propstest {

class PropsTest : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        phystest::PhysicsTest::SetUp();
        static bool done = false;
        if (!done) {
            done = true;
            auto& r = ty::Registry::instance();
            ty::render::registerTypes(r);
            truckyard::registerShellTypes(r);
            truckyard::registerPropsTypes(r);
        }
    }
    template <class T>
    static T* get(std::string_view path) {
        ty::Entity* e = at(path);
        return e ? e->getComponent<T>() : nullptr;
    }
};

// The player: a character two units tall with its feet at `position`.
inline std::string hero(const std::string& position = "(0, 0, 0)") {
    return R"(
entity Hero {
  tag: "Player"
  position: )" + position + R"(
  Rigidbody { constraints: FreezeRotation }
  CapsuleCollider { radius: 0.5, height: 2, center: (0, 1, 0) }
  CharacterController { }
}
)";
}

// A floor with its top at y = 0 and the player standing on it, for scenes
// that need one.
inline const std::string kPlayerOnFloor = R"(
entity Floor { position: (0, -0.5, 0) BoxCollider { size: (100, 1, 20) } }
)" + hero();

}  // namespace propstest
