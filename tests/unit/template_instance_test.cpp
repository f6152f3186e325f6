// A scene entity may be an instance of a template: the template's tree is
// built in its place, and the entity's own body adds to and overrides it.
#include <gtest/gtest.h>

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

}  // namespace
