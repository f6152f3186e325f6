// A scene entity may be an instance of a template: the template's tree is
// built in its place, and the entity's own body adds to and overrides it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/unit/test_support.h"

namespace {
using namespace tytest;

class TemplateInstanceTest : public EngineTest {};

TEST_F(TemplateInstanceTest, BuildsTheTemplateAndAppliesTheEntitysOwnBody) {
    std::string err;
    ASSERT_TRUE(addTemplate("Crate", R"(
        entity Crate {
          scale: 2
          position: (9, 9, 9)
          Probe { label: "crate" }
          entity Lid { Probe { label: "lid" } }
        })"));
    ASSERT_TRUE(load(R"(
        entity Yard {
          entity First {
            template: template("Crate")
            position: (1, 0, 0)
            entity Sticker { Probe { label: "sticker" } }
          }
          entity Second { template: template("Crate") }
        })", &err)) << err;
    ty::Entity* first = at("/Yard/First");
    ASSERT_NE(first, nullptr);
    // Its own name and position; the template's scale, components and children.
    EXPECT_EQ(first->transform().localPosition(), ty::Vector3(1, 0, 0));
    EXPECT_EQ(first->transform().localScale(), ty::Vector3(2, 2, 2));
    EXPECT_NE(first->getComponent<Probe>(), nullptr);
    EXPECT_NE(at("/Yard/First/Lid"), nullptr);
    EXPECT_NE(at("/Yard/First/Sticker"), nullptr);
    // An instance without overrides keeps the template's own values.
    EXPECT_EQ(at("/Yard/Second")->transform().localPosition(), ty::Vector3(9, 9, 9));
    EXPECT_NE(at("/Yard/Second/Lid"), nullptr);
}

TEST_F(TemplateInstanceTest, AComponentTheTemplateHasIsOverriddenNotAdded) {
    addTemplate("Crate", R"(entity Crate { Probe { label: "crate", value: 1 } })");
    std::string err;
    ASSERT_TRUE(load(R"(entity Box { template: template("Crate")  Probe { label: "mine" } })", &err)) << err;
    auto probes = at("/Box")->getComponents<Probe>();
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->label, "mine");
    EXPECT_EQ(probes[0]->value, 1);  // what the instance leaves alone stays
}

TEST_F(TemplateInstanceTest, AMissingTemplateNamesTheFileLineAndProperty) {
    std::string err;
    EXPECT_FALSE(load("entity A {\n  template: template(\"Nowhere\")\n}\n", &err));
    EXPECT_NE(err.find("Test.scene:2"), std::string::npos) << err;
    EXPECT_NE(err.find("template"), std::string::npos) << err;
    EXPECT_NE(err.find("Nowhere"), std::string::npos) << err;
    EXPECT_FALSE(load("entity A {\n  template: 5\n}\n", &err));
    EXPECT_NE(err.find("expected template"), std::string::npos) << err;
}

// Templates on disk, so that they can name each other before any is read.
class TemplateCycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char tmpl[] = "/tmp/truckyard-cycles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/templates");
        std::filesystem::create_directories(dir_ + "/scenes");
        write("build_order.txt", "Yard\nCycle\n");
        write("scenes/Yard.scene", "entity Yard { Probe { label: \"yard\" } }\n");
        disk_ = std::make_unique<ty::data::SceneCatalogue>(dir_);
        std::string err;
        ASSERT_TRUE(disk_->open(err)) << err;
        ty::world().setSceneSource(disk_.get());
        ty::data::useTemplateLibrary(&disk_->templates());
    }
    void TearDown() override {
        EngineTest::TearDown();
        disk_.reset();
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }

    std::string dir_;
    std::unique_ptr<ty::data::SceneCatalogue> disk_;
};

// A template that instances itself, directly or round a ring of others, would
// build for ever: the load fails, naming the line and the ring.
TEST_F(TemplateCycleTest, ATemplateThatInstancesItselfIsALocatedError) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> templates;
        const char* scene;
        std::vector<const char*> message;
    };
    const Case cases[] = {
        {"its root is itself",
         {{"A", "entity A { template: template(\"A\") }\n"}},
         "entity Truck { template: template(\"A\") }\n",
         {"A.template:1: entity '/A', field 'template': the template instances itself: A -> A"}},
        {"a child is itself",
         {{"A", "entity A {\n  entity Wheel {\n    template: template(\"A\")\n  }\n}\n"}},
         "entity Truck { template: template(\"A\") }\n",
         {"A.template:3: entity '/A/Wheel', field 'template': the template instances itself: A -> A"}},
        {"two instance each other",
         {{"A", "entity A { entity Cab { template: template(\"B\") } }\n"},
          {"B", "entity B {\n  entity Hitch { template: template(\"A\") }\n}\n"}},
         "entity Truck { template: template(\"A\") }\n",
         {"B.template:2: entity '/B/Hitch', field 'template': the template instances itself: A -> B -> A"}},
        {"a ring of three, entered half way",
         {{"A", "entity A { template: template(\"B\") }\n"},
          {"B", "entity B { template: template(\"C\") }\n"},
          {"C", "entity C { template: template(\"A\") }\n"}},
         "entity Yard {\n  entity Truck { template: template(\"B\") }\n}\n",
         {"Cycle.scene:2: entity '/Yard/Truck', field 'template'", "B -> C -> A -> B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk_->templates().clear();
        for (const auto& [name, text] : c.templates) write(std::string("templates/") + name + ".template", text);
        write("scenes/Cycle.scene", c.scene);
        std::string err;
        ASSERT_TRUE(ty::world().loadSceneNow("Yard", &err)) << err;
        // A load in the middle of a game fails, and the running scene stays.
        EXPECT_FALSE(ty::world().loadSceneNow("Cycle", &err));
        for (const char* part : c.message) EXPECT_NE(err.find(part), std::string::npos) << err;
        EXPECT_EQ(ty::world().sceneName(), "Yard");
        EXPECT_NE(at("/Yard"), nullptr);
        for (const auto& [name, text] : c.templates)
            std::filesystem::remove(dir_ + "/templates/" + name + ".template");
    }
}

// Not every repeat is a ring: the same template twice side by side, and a
// template inside another used twice.
TEST_F(TemplateCycleTest, RepeatsThatAreNoRingStillLoad) {
    write("templates/Wheel.template", "entity Wheel { Probe { label: \"wheel\" } }\n");
    write("templates/Axle.template",
          "entity Axle {\n  entity L { template: template(\"Wheel\") }\n  entity R { template: template(\"Wheel\") }\n}\n");
    write("scenes/Cycle.scene",
          "entity Truck {\n  entity Front { template: template(\"Axle\") }\n  entity Back { template: template(\"Axle\") }\n}\n");
    std::string err;
    ASSERT_TRUE(ty::world().loadSceneNow("Cycle", &err)) << err;
    EXPECT_NE(at("/Truck/Back/R"), nullptr);
    EXPECT_NE(at("/Truck/Front/L"), nullptr);
}

}  // namespace
