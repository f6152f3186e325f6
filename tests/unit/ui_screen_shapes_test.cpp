// Layouts for every screen shape: a grid that takes the columns the screen
// has room for and shrinks its cells when even the best grid does not fit, a
// placement used only on narrow screens, and the list of what keeps buttons
// from being pressed.
#include <algorithm>
#include <string>

#include "ui_support.h"

namespace {

using ty::Rect;
using ty::Vector2;
using uitest::expectRect;

class UiScreenShapes : public uitest::UiTest {
protected:
    // Whether a layout fault names both texts.
    static bool hasFault(const std::vector<std::string>& faults, const std::string& a, const std::string& b) {
        return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.find(a) != std::string::npos && f.find(b) != std::string::npos;
        });
    }
    // Seven 400 x 300 cells with 50 between them, on a canvas that is the
    // screen (no reference resolution).
    void sevenButtons() {
        scene(R"(
entity Canvas {
  Canvas { referenceResolution: (0, 0) }
  entity Grid {
    UiRect { anchorMin: (0, 0), anchorMax: (1, 1), sizeDelta: (0, 0) }
    GridLayout { cellSize: (400, 300), spacing: (50, 50) }
    entity B0 { Button { } entity Label { Text { text: "0" } } }
    entity B1 { Button { } }
    entity B2 { Button { } }
    entity B3 { Button { } }
    entity B4 { Button { } }
    entity B5 { Button { } }
    entity B6 { Button { } }
  }
}
)");
    }
    // The children's rectangles, in order.
    static std::vector<Rect> cells(int count) {
        std::vector<Rect> out;
        for (int i = 0; i < count; ++i) out.push_back(rectOf("/Canvas/Grid/B" + std::to_string(i)));
        return out;
    }
    static int columns(const std::vector<Rect>& r) {
        return static_cast<int>(std::count_if(r.begin(), r.end(), [&](const Rect& c) { return std::fabs(c.y - r[0].y) < 0.5f; }));
    }
};

TEST_F(UiScreenShapes, AGridTakesTheColumnsTheScreenHasRoomFor) {
    struct Case {
        Vector2 screen;
        int columns;
        float cellWidth;  // after any shrinking
    } cases[] = {
        {{1920, 1080}, 4, 400},   // 4 + 3, at full size
        {{1000, 1600}, 2, 400},   // upright: 2 a row
        {{1500, 500}, 4, 500.0f / 650 * 400},   // too low for two rows: the cells shrink
        {{2560, 500}, 7, 2560.0f / 3100 * 400}, // lower still: one row of smaller cells is larger
        {{500, 2500}, 1, 400},    // one column
    };
    sevenButtons();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        ty::screen::setSize(c.screen);
        auto r = cells(7);
        EXPECT_EQ(columns(r), c.columns);
        EXPECT_NEAR(r[0].width, c.cellWidth, 0.5f);
        // inside the screen, apart, and every row centred
        for (const Rect& a : r) {
            EXPECT_GE(a.x, -0.01f);
            EXPECT_GE(a.y, -0.01f);
            EXPECT_LE(a.x + a.width, c.screen.x + 0.01f);
            EXPECT_LE(a.y + a.height, c.screen.y + 0.01f);
        }
        EXPECT_TRUE(ty::ui::layoutFaults().empty());
        // the last row is centred like the others
        float left = r.back().x, right = r.back().x + r.back().width;
        for (const Rect& a : r)
            if (std::fabs(a.y - r.back().y) < 0.5f) left = std::min(left, a.x);
        EXPECT_NEAR((left + right) * 0.5f, c.screen.x * 0.5f, 0.5f);
    }
}

TEST_F(UiScreenShapes, TheGridScalesWhatIsInsideItsCells) {
    sevenButtons();
    ty::screen::setSize({1500, 500});
    Rect cell = rectOf("/Canvas/Grid/B0");
    Rect label = rectOf("/Canvas/Grid/B0/Label");
    expectRect(label, cell, 0.05f);
    // a hidden child leaves no hole: six make two full rows of three
    at("/Canvas/Grid/B3")->setActive(false);
    ty::screen::setSize({1920, 1080});
    Rect first = rectOf("/Canvas/Grid/B0"), fourth = rectOf("/Canvas/Grid/B4");
    EXPECT_NEAR(fourth.x, first.x, 0.5f);
    EXPECT_NEAR(fourth.y, first.y + 350, 0.5f);
}

TEST_F(UiScreenShapes, ANarrowRectTakesOverBelowItsAspect) {
    scene(R"(
entity Canvas {
  Canvas { referenceResolution: (0, 0) }
  entity Badge {
    UiRect { anchorMin: (1, 1), anchorMax: (1, 1), pivot: (1, 1), anchoredPosition: (-10, -10), sizeDelta: (200, 100) }
    NarrowRect { belowAspect: 1.5, anchorMin: (0.5, 1), anchorMax: (0.5, 1), pivot: (0.5, 1), anchoredPosition: (0, -200), sizeDelta: (300, 100) }
  }
}
)");
    struct Case {
        Vector2 screen;
        Rect badge;
    } cases[] = {
        {{1920, 1080}, {1710, 10, 200, 100}},  // wide: the UiRect
        {{1600, 1200}, {650, 200, 300, 100}},  // 4:3: below 1.5
        {{720, 1280}, {210, 200, 300, 100}},   // upright
    };
    for (const Case& c : cases) {
        ty::screen::setSize(c.screen);
        expectRect(rectOf("/Canvas/Badge"), c.badge);
    }
    // switched off, the UiRect holds everywhere
    comp<ty::NarrowRect>("/Canvas/Badge")->setEnabled(false);
    expectRect(rectOf("/Canvas/Badge"), {510, 10, 200, 100});
}

TEST_F(UiScreenShapes, OfSeveralNarrowRectsTheNarrowestThatHoldsIsUsed) {
    // Listed out of order on purpose: the choice goes by belowAspect, not by place.
    scene(R"(
entity Canvas {
  Canvas { referenceResolution: (0, 0) }
  entity Panel {
    UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), sizeDelta: (100, 100) }
    NarrowRect { belowAspect: 1.6, anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), sizeDelta: (300, 100) }
    NarrowRect { belowAspect: 1, anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), sizeDelta: (400, 100) }
    NarrowRect { belowAspect: 2.2, anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), sizeDelta: (200, 100) }
  }
}
)");
    struct Case {
        Vector2 screen;
        float width;
    } cases[] = {
        {{2560, 1080}, 100},  // 21:9: above every NarrowRect, the UiRect
        {{1920, 1080}, 200},  // 16:9: below 2.2 only
        {{1600, 1200}, 300},  // 4:3: below 1.6 and 2.2, the lower wins
        {{720, 1280}, 400},   // upright: below all three
    };
    for (const Case& c : cases) {
        ty::screen::setSize(c.screen);
        EXPECT_NEAR(rectOf("/Canvas/Panel").width, c.width, 0.01f) << c.screen.x << "x" << c.screen.y;
    }
}

TEST_F(UiScreenShapes, LayoutFaultsNameEachButtonThatCannotBePressed) {
    scene(R"(
entity Canvas {
  Canvas { referenceResolution: (0, 0) }
  entity Fine { UiRect { anchoredPosition: (0, 0), sizeDelta: (200, 200) } Button { } }
  entity Cut { UiRect { anchorMin: (0, 0.5), anchorMax: (0, 0.5), anchoredPosition: (0, 0), sizeDelta: (200, 200) } Button { } }
  entity Tiny { UiRect { anchoredPosition: (500, 0), sizeDelta: (60, 60) } Button { } }
  entity Left { UiRect { anchoredPosition: (-500, 0), sizeDelta: (200, 200) } Button { } }
  entity Over { UiRect { anchoredPosition: (-420, 0), sizeDelta: (200, 200) } Button { } }
  entity Off { active: false UiRect { anchoredPosition: (0, 0), sizeDelta: (900, 900) } Button { } }
  entity Badge { UiRect { anchoredPosition: (0, 300), sizeDelta: (300, 100) } Image { raycastTarget: false } }
  entity Panel { UiRect { anchoredPosition: (100, 300), sizeDelta: (300, 100) } Image { raycastTarget: false } }
  entity Dim { UiRect { anchorMin: (0, 0), anchorMax: (1, 1), sizeDelta: (0, 0) } Image { raycastTarget: false } }
  entity Label { UiRect { anchoredPosition: (0, -340), sizeDelta: (300, 100) } Text { text: "cut" } }
  entity Corner { UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), sizeDelta: (100, 200) } Image { } }
  entity Title { UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), anchoredPosition: (0, -150), sizeDelta: (600, 100) }
                 Text { text: "Hi", fontSize: 48 } }
}
)");
    ty::screen::setSize({1280, 720});
    const auto faults = ty::ui::layoutFaults();
    auto has = [&](const std::string& a, const std::string& b) { return hasFault(faults, a, b); };
    EXPECT_TRUE(has("'/Canvas/Cut'", "not wholly on the screen"));
    EXPECT_TRUE(has("'/Canvas/Tiny'", "smaller than 120"));
    EXPECT_TRUE(has("'/Canvas/Left'", "overlaps '/Canvas/Over'"));
    EXPECT_TRUE(has("'/Canvas/Left'", "covered by '/Canvas/Over'"));
    EXPECT_TRUE(has("'/Canvas/Badge'", "overlaps '/Canvas/Panel'")) << "pieces on the canvas keep apart";
    EXPECT_FALSE(has("'/Canvas/Dim'", "")) << "what fills the canvas lies under or over all by design";
    EXPECT_TRUE(has("'/Canvas/Label'", "not wholly on the screen")) << "a label cut at the bottom edge";
    EXPECT_FALSE(has("'/Canvas/Title'", "overlaps")) << "a bare label counts where its words are";
    EXPECT_FALSE(has("'/Canvas/Fine'", "")) << "nothing against the button that is fine";
    EXPECT_FALSE(has("'/Canvas/Off'", "")) << "inactive buttons are not on the screen";
    EXPECT_EQ(ty::ui::layoutFaults(at("/Canvas/Fine")).size(), 0u);
}

// A bar's round end reaching past its own rectangle, a score strip's pieces
// inside a group that draws nothing, and a star in a tile's corner that is
// far from the button its tile's box would reach.
TEST_F(UiScreenShapes, LayoutFaultsSeeTheImagesUnderAPieceAndInsidePlainGroups) {
    scene(R"(
entity Canvas {
  Canvas { referenceResolution: (0, 0) }
  entity Back { UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), anchoredPosition: (20, -20), sizeDelta: (200, 200) } Button { } }
  entity Bar {
    UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), anchoredPosition: (260, -60), sizeDelta: (400, 60) }
    Image { raycastTarget: false }
    entity Start { UiRect { anchorMin: (0, 0.5), anchorMax: (0, 0.5), sizeDelta: (120, 120) } Image { raycastTarget: false } }
  }
  entity Strip {
    entity Badge { UiRect { anchorMin: (1, 1), anchorMax: (1, 1), pivot: (1, 1), anchoredPosition: (-20, -20), sizeDelta: (300, 120) } Image { raycastTarget: false } }
    entity Count { UiRect { anchorMin: (1, 1), anchorMax: (1, 1), pivot: (1, 1), anchoredPosition: (-200, -100), sizeDelta: (160, 100) } Image { raycastTarget: false } }
    entity Clear { UiRect { anchorMin: (1, 0), anchorMax: (1, 0), pivot: (1, 0), anchoredPosition: (-20, 20), sizeDelta: (160, 100) } Image { raycastTarget: false } }
  }
  entity Tile {
    UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), anchoredPosition: (100, -400), sizeDelta: (200, 260) }
    Image { }
    Button { }
    entity Star { UiRect { anchorMin: (1, 1), anchorMax: (1, 1), anchoredPosition: (0, 180), sizeDelta: (80, 80) } Image { raycastTarget: false } }
  }
  entity Under { UiRect { anchorMin: (0, 1), anchorMax: (0, 1), pivot: (0, 1), anchoredPosition: (310, -150), sizeDelta: (40, 40) } Image { raycastTarget: false } }
}
)");
    ty::screen::setSize({1280, 720});
    const auto faults = ty::ui::layoutFaults();
    auto has = [&](const std::string& a, const std::string& b) { return hasFault(faults, a, b); };
    EXPECT_TRUE(has("'/Canvas/Back'", "overlaps '/Canvas/Bar'")) << "the bar's round start lies on the button";
    EXPECT_TRUE(has("'/Canvas/Strip/Badge'", "overlaps '/Canvas/Strip/Count'")) << "a group that draws nothing lays its pieces out";
    EXPECT_FALSE(has("'/Canvas/Strip/Clear'", "")) << "the strip's piece that keeps apart";
    EXPECT_TRUE(has("'/Canvas/Tile'", "overlaps '/Canvas/Under'")) << "the tile's star reaches over its neighbour";
    EXPECT_FALSE(has("'/Canvas/Back'", "'/Canvas/Tile'")) << "only what is drawn counts, not the box round the tile and its star";
}

}  // namespace
