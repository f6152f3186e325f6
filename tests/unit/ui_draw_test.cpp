// What the UI asks the renderer to draw: images with their colour, fill and
// corners, labels with their scaled sizes, in canvas and scene order, and the
// visible answer of a button to a press.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/ui/rich_text.h"
#include "ui_support.h"

namespace {

using ty::Color;
using ty::DrawCommand;
using ty::Rect;
using ty::Vector2;
using uitest::expectRect;

class UiDraw : public uitest::UiTest {
protected:
    // The commands of one kind, in drawing order.
    static std::vector<DrawCommand> ofKind(DrawCommand::Kind k) {
        std::vector<DrawCommand> out;
        for (const auto& c : commands())
            if (c.kind == k) out.push_back(c);
        return out;
    }
};

TEST_F(UiDraw, FillAmountStaysWithinZeroAndOne) {
    struct Case {
        float set;
        float reads;
    };
    const Case cases[] = {{0.3f, 0.3f}, {-0.5f, 0}, {1.7f, 1}, {1, 1}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    scene("entity Canvas { Canvas { } entity Bar { Image { fillAmount: 1.5 } } }");
    auto* bar = comp<ty::Image>("/Canvas/Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->fillAmount(), 1) << "from the scene file";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set);
        bar->setFillAmount(c.set);
        EXPECT_NEAR(bar->fillAmount(), c.reads, 1e-6f);
        frames(1);
        ASSERT_EQ(commands().size(), 1u);  // the canvas has no Image; Bar's is the only one
        EXPECT_NEAR(commands()[0].fillAmount, c.reads, 1e-6f);
    }
    // Through the reflected field, as the test driver sets it.
    ty::RuntimeContext ctx;
    std::string err;
    ASSERT_TRUE(ty::setField(*bar, "fillAmount", ty::Value::fromNumber(2.5), ctx, err)) << err;
    EXPECT_EQ(bar->fillAmount(), 1);
}

TEST_F(UiDraw, ImagesAndLabelsBecomeCommandsInScreenPixels) {
    // Half the reference size: every length is halved.
    ty::screen::setSize({960, 540});
    scene(R"(
entity Canvas {
  Canvas { }
  entity Bar {
    UiRect { sizeDelta: (800, 100) }
    Image { color: "#3DBA4E", fillAmount: 0.25, fillMethod: Radial360, sprite: asset("bar"), cornerRadius: 40,
            outlineColor: (1, 1, 1), outlineWidth: 8 }
    entity Label { Text { text: "Level <size=80>3</size>", fontSize: 60, color: (1, 0, 0), alignment: Left } }
  }
}
)");
    frames(1);
    auto images = ofKind(DrawCommand::Kind::Image);
    auto texts = ofKind(DrawCommand::Kind::Text);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    const DrawCommand& img = images[0];
    expectRect(img.rect, {280, 245, 400, 50});
    EXPECT_EQ(img.color, Color(0x3D / 255.0f, 0xBA / 255.0f, 0x4E / 255.0f, 1));
    EXPECT_FLOAT_EQ(img.fillAmount, 0.25f);
    EXPECT_EQ(img.fillMethod, ty::FillMethod::Radial360);
    EXPECT_EQ(img.sprite, "bar");
    EXPECT_FLOAT_EQ(img.cornerRadius, 20);
    EXPECT_FLOAT_EQ(img.outlineWidth, 4);
    EXPECT_EQ(img.outline, Color::white());

    const DrawCommand& txt = texts[0];
    expectRect(txt.rect, {280, 245, 400, 50});  // fills its parent
    EXPECT_FLOAT_EQ(txt.fontSize, 30);
    EXPECT_EQ(txt.text, "Level <size=40>3</size>");  // sizes in tags scale too
    EXPECT_TRUE(txt.richText);
    EXPECT_EQ(txt.align, ty::TextAlign::Left);
    EXPECT_EQ(txt.color, Color::red());
    EXPECT_FLOAT_EQ(txt.outlineWidth, 30 * 0.06f) << "a ring a share of the drawn size wide";
    EXPECT_EQ(txt.outline, ty::outlineColorFor(Color::red()));
    // The label is drawn after (over) its parent's image.
    EXPECT_EQ(commands().back().kind, DrawCommand::Kind::Text);
}

TEST(UiTextOutline, TheRingSetsLettersOfAnyColourApart) {
    struct Case {
        Color letters;
        bool darkRing;
    };
    const Case cases[] = {
        {Color::white(), true},           {{1, 1, 0.4f, 1}, true},   {{0.55f, 0.55f, 0.55f, 1}, true},
        {{0.45f, 0.45f, 0.45f, 1}, true}, {{0.4f, 0.4f, 0.4f, 1}, false}, {{0.2f, 0.2f, 0.9f, 1}, false},
        {{0.9f, 0.1f, 0.1f, 1}, true},   {{0, 0, 0, 1}, false},     {{0.1f, 0.8f, 0.2f, 1}, true},
    };
    for (const Case& c : cases) {
        Color ring = ty::outlineColorFor(c.letters);
        SCOPED_TRACE(testing::Message() << "letters " << c.letters.toHex() << ", ring " << ring.toHex());
        EXPECT_EQ(ty::relativeLuminance(ring) < 0.1f, c.darkRing);
        EXPECT_GE(ty::contrastRatio(c.letters, ring), 3.5f);
    }
    // Every colour, in steps: never below 3.5:1.
    float lowest = 21;
    for (int r = 0; r <= 10; ++r)
        for (int g = 0; g <= 10; ++g)
            for (int b = 0; b <= 10; ++b) {
                Color c{r / 10.0f, g / 10.0f, b / 10.0f, 1};
                lowest = std::min(lowest, ty::contrastRatio(c, ty::outlineColorFor(c)));
            }
    EXPECT_GE(lowest, 3.5f);
    EXPECT_NEAR(ty::contrastRatio(Color::white(), {0, 0, 0, 1}), 21, 1e-3f);
    EXPECT_NEAR(ty::contrastRatio({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}), 1, 1e-6f);
}

TEST_F(UiDraw, TheListIsRefilledEveryFrameWithWhatIsShown) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Panel {
    Image { color: (0, 0, 1) }
    entity Empty { Text { text: "" } }
    entity Label { Text { text: "hi" } }
  }
}
)");
    frames(3);
    EXPECT_EQ(commands().size(), 2u) << "no command piles up over frames; an empty label draws nothing";
    comp<ty::Image>("/Canvas/Panel")->setEnabled(false);
    frames(1);
    ASSERT_EQ(commands().size(), 1u) << "a disabled image hides only itself";
    EXPECT_EQ(commands()[0].kind, DrawCommand::Kind::Text);
    at("/Canvas/Panel")->setActive(false);
    frames(1);
    EXPECT_TRUE(commands().empty()) << "a hidden panel hides its children";
}

// A service that draws an overlay at the end of every frame, as the house
// advertising card does.
class Overlay : public ty::Subsystem {
public:
    void endOfFrame() override {
        DrawCommand d;
        d.color = {1, 0, 1};
        ty::draw2d::commands().push_back(d);
    }
};

TEST_F(UiDraw, OtherServicesDrawOverTheUiWhicheverRunsFirst) {
    Overlay overlay;
    // Added before the UI: its endOfFrame runs first.
    w().removeSubsystem(&ty::ui::subsystem());
    w().addSubsystem(&overlay);
    w().addSubsystem(&ty::ui::subsystem());
    scene("entity Canvas { Canvas { }, Image { color: (0, 1, 0) } }");
    frames(2);
    auto colours = [] {
        std::vector<Color> out;
        for (const auto& c : commands()) out.push_back(c.color);
        return out;
    };
    EXPECT_EQ(colours(), (std::vector<Color>{{0, 1, 0}, {1, 0, 1}}));
    // A scene load at the end of a frame swaps only the UI's part.
    cat.addScene("Next", "entity Canvas { Canvas { }, Image { color: (0, 0, 1) } }");
    ASSERT_TRUE(w().loadScene("Next"));
    frames(1);
    EXPECT_EQ(colours(), (std::vector<Color>{{0, 0, 1}, {1, 0, 1}}));
    w().removeSubsystem(&overlay);
}

TEST_F(UiDraw, CanvasesDrawBySortingOrderThenSceneOrder) {
    scene(R"(
entity Top { Canvas { sortingOrder: 5 }, Image { color: (1, 0, 0) } }
entity First { Canvas { }, Image { color: (0, 1, 0) }, entity Child { Image { color: (0, 1, 1) } } }
entity Second { Canvas { }, Image { color: (0, 0, 1) } }
)");
    frames(1);
    std::vector<Color> order;
    for (const auto& c : commands()) order.push_back(c.color);
    EXPECT_EQ(order, (std::vector<Color>{{0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 0}}));
}

TEST_F(UiDraw, APressedButtonIsDarkerAndSmallerUntilReleased) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Play {
    UiRect { sizeDelta: (400, 200) }
    Image { color: (1, 0.5, 0) }
    Button { pressedColor: (0.5, 0.5, 0.5), pressedScale: 0.9 }
    entity Label { Text { text: "Play" } }
  }
}
)");
    const Rect rest{760, 440, 400, 200};
    auto image = [&] { return ofKind(DrawCommand::Kind::Image).at(0); };
    auto label = [&] { return ofKind(DrawCommand::Kind::Text).at(0); };
    frames(1);
    expectRect(image().rect, rest);
    EXPECT_EQ(image().color, Color(1, 0.5f, 0));

    down({960, 540});
    expectRect(image().rect, {780, 450, 360, 180});
    expectRect(label().rect, {780, 450, 360, 180});
    EXPECT_EQ(image().color, Color(0.5f, 0.25f, 0));
    EXPECT_FLOAT_EQ(label().fontSize, 48 * 0.9f);
    // The tint is drawn, not written into the game's colour.
    EXPECT_EQ(comp<ty::Image>("/Canvas/Play")->color, Color(1, 0.5f, 0));
    // The hit area does not shrink with the picture.
    expectRect(rectOf("/Canvas/Play"), rest);
    // Scripts read the shown state (and cannot write it).
    ty::Value pressed;
    std::string err;
    ASSERT_TRUE(ty::getField(*comp<ty::Button>("/Canvas/Play"), "pressed", pressed, err)) << err;
    EXPECT_TRUE(pressed.boolean);
    ty::RuntimeContext ctx;
    EXPECT_FALSE(ty::setField(*comp<ty::Button>("/Canvas/Play"), "pressed", ty::Value::fromBool(false), ctx, err));

    move({100, 100});  // slid off: shown at rest, still held
    EXPECT_TRUE(comp<ty::Button>("/Canvas/Play")->isPressed());
    expectRect(image().rect, rest);
    move({960, 540});
    expectRect(image().rect, {780, 450, 360, 180});

    up({960, 540});
    expectRect(image().rect, rest);
    EXPECT_EQ(image().color, Color(1, 0.5f, 0));

    comp<ty::Button>("/Canvas/Play")->interactable = false;
    frames(1);
    EXPECT_EQ(image().color, Color(0.78f, 0.39f, 0, 0.5f)) << "the disabled tint";
}

TEST_F(UiDraw, AnIdleButtonBreathesInTheDrawingOnly) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Play {
    UiRect { sizeDelta: (400, 200) }
    Image { color: (1, 0.5, 0) }
    Button { pressedScale: 0.9, breathe: 0.04, breathePeriod: 2 }
    entity Label { Text { text: "Play" } }
  }
  entity Still { UiRect { anchoredPosition: (0, 300), sizeDelta: (400, 200) } Image { } Button { } }
}
)");
    const Rect rest{760, 440, 400, 200};
    auto widths = [&] {
        auto images = ofKind(DrawCommand::Kind::Image);
        return std::pair{images.at(0).rect.width, images.at(1).rect.width};
    };
    // Over one breath it swells by up to 4 % and comes back; a button without
    // breathe stays still; the hit area and the layout checks keep the rest size.
    float widest = 0, narrowest = 1e9f;
    for (int f = 0; f < 120; ++f) {
        frames(1);
        auto [play, still] = widths();
        widest = std::max(widest, play);
        narrowest = std::min(narrowest, play);
        EXPECT_FLOAT_EQ(still, 400);
        expectRect(rectOf("/Canvas/Play"), rest);
    }
    EXPECT_NEAR(widest, 416, 0.5f);
    EXPECT_NEAR(narrowest, 400, 0.5f);
    EXPECT_TRUE(ty::ui::layoutFaults().empty());
    // Held, it shows the press and not the breath; let go, it breathes on.
    down({960, 540});
    EXPECT_NEAR(widths().first, 360, 0.01f);
    frames(30);
    EXPECT_NEAR(widths().first, 360, 0.01f);
    up({960, 540});
    frames(30);
    EXPECT_GT(widths().first, 400.5f);
    // Not interactable, it rests.
    comp<ty::Button>("/Canvas/Play")->interactable = false;
    frames(1);
    EXPECT_FLOAT_EQ(widths().first, 400);
}

TEST_F(UiDraw, BestFitShrinksALongLabelToItsRectangle) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Box {
    UiRect { sizeDelta: (300, 100) }
    entity Fit { Text { text: "Multiplication", fontSize: 80, bestFit: true, bestFitMinSize: 10 } }
    entity Floor { Text { text: "Multiplication table of seven", fontSize: 80, bestFit: true, bestFitMinSize: 30 } }
    entity Short { Text { text: "7", fontSize: 80, bestFit: true } }
    entity Plain { Text { text: "Multiplication", fontSize: 80 } }
  }
}
)");
    frames(1);
    auto texts = ofKind(DrawCommand::Kind::Text);
    ASSERT_EQ(texts.size(), 4u);
    float fit = texts[0].fontSize;
    EXPECT_LT(fit, 80);
    Vector2 need = ty::ui::estimateTextSize("Multiplication", fit, false);
    EXPECT_LE(need.x, 300 + 1e-3f);
    EXPECT_GT(need.x, 290) << "shrunk no more than needed";
    EXPECT_FLOAT_EQ(texts[1].fontSize, 30) << "never below the minimum";
    EXPECT_FLOAT_EQ(texts[2].fontSize, 80) << "never above the set size";
    EXPECT_FLOAT_EQ(texts[3].fontSize, 80);
}

}  // namespace
