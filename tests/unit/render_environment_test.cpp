// The Environment that dresses a camera: its own first, else the scene's
// (one on an entity without a camera), never another camera's; and settings
// out of range are said with where they are.
#include <gtest/gtest.h>

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

namespace ty {
namespace {

// Checks which Environment a camera gets and what is logged when settings are out of range. Each
// test starts with two cameras in the global world, neither with an Environment, and an emptied
// log. It then adds Environments and asks forCamera, or changes settings and reads the log. World
// and log are shared between tests, so TearDown clears both, and the camera pointers hold only
// until then.
class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setEcho(false);
        log::clear();
        main = world().createEntity("Main Camera")->addComponent<Camera>();
        inset = world().createEntity("Inset Camera")->addComponent<Camera>();
    }
    void TearDown() override {
        world().clear();
        log::clear();
    }
    // Given a camera, the Environment goes on that camera's entity and the name is not used.
    // Without one it gets a new entity of its own, which makes it the scene's.
    Environment* dress(const char* name, Camera* on = nullptr) {
        Entity* e = on ? &on->entity() : world().createEntity(name);
        return e->addComponent<Environment>();
    }
    Camera* main = nullptr;
    Camera* inset = nullptr;
};

TEST_F(EnvironmentTest, ACameraTakesItsOwnThenTheScenesNeverAnotherCameras) {
    EXPECT_EQ(Environment::forCamera(*main), nullptr) << "no Environment: plain";
    Environment* insetOwn = dress("", inset);
    EXPECT_EQ(Environment::forCamera(*main), nullptr) << "the inset camera's is not the scene's";
    EXPECT_EQ(Environment::forCamera(*inset), insetOwn);
    Environment* scene = dress("Environment");
    EXPECT_EQ(Environment::forCamera(*main), scene);
    EXPECT_EQ(Environment::forCamera(*inset), insetOwn) << "its own wins over the scene's";
    Environment* mainOwn = dress("", main);
    EXPECT_EQ(Environment::forCamera(*main), mainOwn);
    mainOwn->setEnabled(false);
    EXPECT_EQ(Environment::forCamera(*main), scene) << "a disabled one dresses nothing";
    // This time the component stays enabled and its entity is switched off, which must hide it
    // just the same. The inset camera's is still live, yet the main camera gets none.
    scene->entity().setActive(false);
    EXPECT_EQ(Environment::forCamera(*main), nullptr);
}

TEST_F(EnvironmentTest, SettingsOutOfRangeAreSaidWithTheEntity) {
    // A hazeEnd of 0 puts the end at the far plane, so 80 to 0 is in order while 80 to 40 is not.
    struct Case {
        const char* what;
        void (*set)(Environment&);
        const char* said;  // empty: nothing to say
    } cases[] = {
        {"defaults", [](Environment&) {}, ""},
        {"clouds above 1", [](Environment& e) { e.clouds = 1.5f; }, "clouds"},
        {"strength below 0", [](Environment& e) { e.shadowStrength = -0.2f; }, "shadowStrength"},
        {"haze ending before it starts", [](Environment& e) { e.hazeStart = 80, e.hazeEnd = 40; }, "hazeEnd"},
        {"haze ending at the far plane", [](Environment& e) { e.hazeStart = 80, e.hazeEnd = 0; }, ""},
        {"no reach for shadows", [](Environment& e) { e.shadowDistance = 0; }, "shadowDistance"},
    };
    for (const Case& c : cases) {
        log::clear();
        Entity* e = world().createEntity("Sky");
        auto* env = e->addComponent<Environment>();
        // The settings are checked as the component is enabled, so it is switched off, changed and
        // switched on again.
        env->setEnabled(false);
        c.set(*env);
        env->setEnabled(true);
        std::string said;
        for (const auto& l : log::lines()) said += l.text + "\n";
        if (*c.said) {
            EXPECT_NE(said.find("Environment on '/Sky'"), std::string::npos) << c.what << ": " << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        } else {
            EXPECT_EQ(said, "") << c.what;
        }
        world().destroy(e);
        // The next row makes another entity named Sky, so this one is destroyed and a frame run
        // first.
        world().frame(1.0f / 60);
    }
}

}  // namespace
}  // namespace ty
