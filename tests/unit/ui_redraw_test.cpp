// The UI's draw list is built again only when something it shows changed,
// and not at all without anything that shows it (headless), where only the
// on-screen joysticks are still placed.
#include <functional>
#include <string>

#include "platform/input/joystick.h"
#include "platform/ui/ui_system.h"
#include "ui_support.h"

namespace uitest {
namespace {

using ty::DrawCommand;

const char* kPanel = R"(
entity Canvas {
  Canvas { }
  entity Panel {
    UiRect { sizeDelta: (600, 400) }
    Image { color: (0, 0, 1) }
    entity Title { Text { text: "Level 1" } }
    entity Hint { active: false, Text { text: "tap" } }
    entity Go {
      UiRect { anchoredPosition: (0, -150), sizeDelta: (300, 160) }
      Image { color: (0, 1, 0) }
      Button { }
    }
  }
}
)";

class UiRedraw : public UiTest {
protected:
    static uint64_t builds() { return ty::ui::detail::service().builds(); }
};

TEST_F(UiRedraw, AnUnchangedUiIsNotBuiltAgainYetIsDrawnEveryFrame) {
    scene(kPanel);
    frames(1);
    const uint64_t first = builds();
    const size_t drawn = commands().size();
    ASSERT_EQ(drawn, 3u);  // panel, title, button
    frames(5);
    EXPECT_EQ(builds(), first);
    EXPECT_EQ(commands().size(), drawn) << "the kept list is in every frame's list";
}

// A breathing button draws a new list every frame for a while after it shows
// or after a press, then rests at its size and the list is kept again.
TEST_F(UiRedraw, ABreathRestsAfterItsTimeAndAPressWakesIt) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Go { UiRect { sizeDelta: (300, 160) } Image { } Button { breathe: 0.04, breathePeriod: 0.5, breatheFor: 0.9 } }
}
)");
    auto width = [] { return commands().at(0).rect.width; };
    frames(30);  // half a second: the first breath, still breathing
    uint64_t before = builds();
    frames(10);
    EXPECT_GT(builds(), before) << "breathing";
    frames(40);  // past two whole breaths (0.9 s rounds up to 1 s)
    before = builds();
    frames(60);
    EXPECT_EQ(builds(), before) << "resting: nothing new to draw";
    EXPECT_FLOAT_EQ(width(), 300);
    // A press anywhere, even off the button, starts it breathing again.
    down({100, 100});
    up({100, 100});
    before = builds();
    frames(10);
    EXPECT_GT(builds(), before) << "woken by the press";
    EXPECT_GT(width(), 300.5f);
}

struct UiChange {
    const char* what;
    std::function<void()> apply;
};

class UiRedrawChanges : public UiRedraw, public ::testing::WithParamInterface<UiChange> {};

TEST_P(UiRedrawChanges, AChangeOfWhatIsShownBuildsTheListAgain) {
    scene(kPanel);
    frames(2);
    const uint64_t before = builds();
    auto snapshot = [] {
        std::string s;
        for (const DrawCommand& c : commands())
            s += std::to_string(static_cast<int>(c.kind)) + c.text + c.color.toHex() + std::to_string(c.rect.x) + "," +
                 std::to_string(c.rect.y) + "," + std::to_string(c.rect.width) + "," + std::to_string(c.fillAmount) + ";";
        return s;
    };
    const std::string old = snapshot();
    GetParam().apply();
    frames(1);
    EXPECT_EQ(builds(), before + 1) << GetParam().what;
    EXPECT_NE(snapshot(), old) << GetParam().what;
    frames(2);
    EXPECT_EQ(builds(), before + 1) << GetParam().what << ": built once, then kept";
}

const UiChange kUiChanges[] = {
    {"a label's text", [] { UiTest::at("/Canvas/Panel/Title")->getComponent<ty::Text>()->text = "Level 2"; }},
    {"an image's colour", [] { UiTest::at("/Canvas/Panel")->getComponent<ty::Image>()->color = {1, 0, 0}; }},
    {"an image's fill", [] { UiTest::at("/Canvas/Panel/Go")->getComponent<ty::Image>()->setFillAmount(0.5f); }},
    {"a child shown", [] { UiTest::at("/Canvas/Panel/Hint")->setActive(true); }},
    {"a component switched off", [] { UiTest::at("/Canvas/Panel")->getComponent<ty::Image>()->setEnabled(false); }},
    {"a rectangle's size", [] { UiTest::at("/Canvas/Panel")->getComponent<ty::UiRect>()->sizeDelta = {700, 400}; }},
    {"an element moved by its transform", [] { UiTest::at("/Canvas/Panel")->transform().setLocalPosition({40, 0, 0}); }},
    {"the screen's size", [] { ty::screen::setSize({1280, 720}); }},
    {"a button no longer interactable", [] { UiTest::at("/Canvas/Panel/Go")->getComponent<ty::Button>()->interactable = false; }},
};

INSTANTIATE_TEST_SUITE_P(Changes, UiRedrawChanges, ::testing::ValuesIn(kUiChanges),
                         [](const ::testing::TestParamInfo<UiChange>& i) { return "Case" + std::to_string(i.index); });

TEST_F(UiRedraw, AHeldButtonIsBuiltPressedAndAgainWhenLetGo) {
    scene(kPanel);
    frames(1);
    const uint64_t before = builds();
    down(centreOf("/Canvas/Panel/Go"));
    EXPECT_EQ(builds(), before + 1);
    frames(2);
    EXPECT_EQ(builds(), before + 1);
    up(centreOf("/Canvas/Panel/Go"));
    EXPECT_EQ(builds(), before + 2);
}

const char* kStick = R"(
entity Canvas {
  Canvas { }
  entity Stick {
    UiRect { anchorMin: (0, 0), anchorMax: (0, 0), pivot: (0, 0), anchoredPosition: (100, 100), sizeDelta: (300, 300) }
    Joystick { }
  }
  entity Label { Text { text: "hello" } }
}
)";

TEST_F(UiRedraw, WithNothingToShowTheListIsNeverBuiltButJoysticksArePlaced) {
    ty::draw2d::setShown(false);
    scene(kStick);
    frames(3);
    EXPECT_TRUE(commands().empty());
    auto* stick = comp<ty::Joystick>("/Canvas/Stick");
    ASSERT_NE(stick, nullptr);
    EXPECT_NEAR(stick->center.x, 250, 1e-3f);
    EXPECT_NEAR(stick->center.y, 1080 - 250, 1e-3f);
    const uint64_t placed = builds();
    // A label that changes is not laid out again headless; a moved stick is.
    comp<ty::Text>("/Canvas/Label")->text = "changed";
    frames(2);
    EXPECT_EQ(builds(), placed);
    comp<ty::UiRect>("/Canvas/Stick")->anchoredPosition = {200, 100};
    frames(1);
    EXPECT_EQ(builds(), placed + 1);
    EXPECT_NEAR(stick->center.x, 350, 1e-3f);
    EXPECT_TRUE(commands().empty());
    // Once something shows the list it is built, in full.
    ty::draw2d::setShown(true);
    frames(1);
    EXPECT_EQ(builds(), placed + 2);
    EXPECT_EQ(commands().size(), 3u);  // the stick's base and knob, the label
}

TEST_F(UiRedraw, HeadlessWithoutJoysticksTheUiIsNotLaidOutAtAll) {
    ty::draw2d::setShown(false);
    scene(kPanel);
    const uint64_t before = builds();
    frames(3);
    comp<ty::Text>("/Canvas/Panel/Title")->text = "Level 2";
    frames(3);
    EXPECT_EQ(builds(), before);
    EXPECT_TRUE(commands().empty());
    // The queries still lay out what is there now.
    ty::Rect r;
    EXPECT_TRUE(ty::ui::screenRect(*at("/Canvas/Panel/Go"), r));
    EXPECT_GT(r.width, 0);
}

}  // namespace
}  // namespace uitest
