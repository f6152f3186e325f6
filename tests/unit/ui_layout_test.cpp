// Canvas scaling and the placement of elements: anchors, pivots, nesting and
// the transform's offset and scale, always ending in screen pixels with the
// origin at the top left.
#include <cmath>

#include "ui_support.h"

namespace {

using ty::Rect;
using ty::Vector2;
using uitest::expectRect;

class UiLayout : public uitest::UiTest {};

struct ScaleCase {
    Vector2 reference;
    float match;
    Vector2 screen;
    float scale;
};

TEST_F(UiLayout, CanvasScalesWithTheScreen) {
    const ScaleCase cases[] = {
        {{1920, 1080}, 0.5f, {1920, 1080}, 1},
        {{1920, 1080}, 0.0f, {1280, 720}, 2.0f / 3},
        {{1920, 1080}, 1.0f, {1280, 720}, 2.0f / 3},
        {{1920, 1080}, 0.0f, {3840, 2160}, 2},
        // A wide phone: width follows 2340 / 1920, height stays.
        {{1920, 1080}, 0.0f, {2340, 1080}, 1.21875f},
        {{1920, 1080}, 1.0f, {2340, 1080}, 1},
        {{1920, 1080}, 0.5f, {2340, 1080}, std::sqrt(1.21875f)},
        // Held upright: the blend of 0.5625 and 1.777 is 1 in log space.
        {{1920, 1080}, 0.5f, {1080, 1920}, 1},
        {{1920, 1080}, 0.25f, {1080, 1920}, std::pow(0.5625f, 0.75f) * std::pow(16.0f / 9, 0.25f)},
        // No reference resolution: one reference pixel per screen pixel.
        {{0, 0}, 0.5f, {1280, 720}, 1},
    };
    scene(R"(
entity Canvas {
  Canvas { }
  entity Full { UiRect { anchorMin: (0, 0), anchorMax: (1, 1), sizeDelta: (0, 0) } }
  entity Box { UiRect { sizeDelta: (200, 100) } }
}
)");
    auto* canvas = comp<ty::Canvas>("/Canvas");
    ASSERT_NE(canvas, nullptr);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "reference " << c.reference.x << "x" << c.reference.y << ", match " << c.match
                                        << ", screen " << c.screen.x << "x" << c.screen.y);
        canvas->referenceResolution = c.reference;
        canvas->matchWidthOrHeight = c.match;
        ty::screen::setSize(c.screen);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas->size().x, c.screen.x / c.scale, 1e-2f);
        EXPECT_NEAR(canvas->size().y, c.screen.y / c.scale, 1e-2f);
        // Stretched elements cover the screen whatever the scale; fixed ones
        // keep their reference size times the scale, centred.
        expectRect(rectOf("/Canvas/Full"), {0, 0, c.screen.x, c.screen.y});
        expectRect(rectOf("/Canvas/Box"), {c.screen.x / 2 - 100 * c.scale, c.screen.y / 2 - 50 * c.scale, 200 * c.scale,
                                           100 * c.scale});
    }
}

struct PlaceCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;  // screen pixels at 1920 x 1080, scale 1
};

TEST_F(UiLayout, AnchorsAndPivotsPlaceTheRectangle) {
    const PlaceCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
        {"bottom left, y up", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 1010, 100, 50}},
        {"top right, inwards", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1810, 20, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1880, 1040}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {0, 0, 1920, 120}},
        {"pivot at its top left", {0.25f, 0.5f}, {0.25f, 0.5f}, {0, 1}, {0, 0}, {100, 100}, {480, 540, 100, 100}},
        {"stretched, moved right", {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, 0}, {0, 80}, {30, 500, 960, 80}},
        {"negative size is empty", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-50, 40}, {960, 520, 0, 40}},
    };
    scene("entity Canvas { Canvas { } entity E { UiRect { } } }");
    auto* r = comp<ty::UiRect>("/Canvas/E");
    ASSERT_NE(r, nullptr);
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->anchoredPosition = c.position;
        r->sizeDelta = c.size;
        expectRect(rectOf("/Canvas/E"), c.expected);
    }
}

TEST_F(UiLayout, ChildrenLayOutInsideTheirParentsThroughScaleAndTransforms) {
    // The screen is half the reference: everything is halved.
    ty::screen::setSize({960, 540});
    scene(R"(
entity Canvas {
  Canvas { }
  entity Panel {
    UiRect { sizeDelta: (800, 600) }
    entity Left {
      UiRect { anchorMin: (0, 0), anchorMax: (0.5, 1), sizeDelta: (0, 0) }
      entity Fill { }
    }
    entity Corner {
      UiRect { anchorMin: (1, 0), anchorMax: (1, 0), pivot: (1, 0), anchoredPosition: (-10, 10), sizeDelta: (100, 50) }
    }
  }
}
)");
    expectRect(rectOf("/Canvas"), {0, 0, 960, 540});
    expectRect(rectOf("/Canvas/Panel"), {280, 120, 400, 300});
    expectRect(rectOf("/Canvas/Panel/Left"), {280, 120, 200, 300});
    expectRect(rectOf("/Canvas/Panel/Left/Fill"), {280, 120, 200, 300});  // no UiRect: fills the parent
    expectRect(rectOf("/Canvas/Panel/Corner"), {625, 390, 50, 25});

    // The panel's scale shrinks it and its children about its pivot.
    at("/Canvas/Panel")->transform().setLocalScale({0.5f, 0.5f, 1});
    expectRect(rectOf("/Canvas/Panel"), {380, 195, 200, 150});
    expectRect(rectOf("/Canvas/Panel/Left/Fill"), {380, 195, 100, 150});

    // A local position moves the element by reference pixels, y up.
    at("/Canvas/Panel")->transform().setLocalScale({1, 1, 1});
    at("/Canvas/Panel/Left")->transform().setLocalPosition({100, 50, 0});
    expectRect(rectOf("/Canvas/Panel/Left"), {330, 95, 200, 300});
    expectRect(rectOf("/Canvas/Panel/Left/Fill"), {330, 95, 200, 300});
}

TEST_F(UiLayout, OnlyElementsOnAnActiveCanvasAreLaidOut) {
    scene(R"(
entity Loose { UiRect { } }
entity Canvas {
  Canvas { }
  entity Shown { UiRect { } }
  entity Hidden { active: false, UiRect { } }
  entity Inner { Canvas { sortingOrder: 9 }, entity Part { UiRect { } } }
}
)");
    Rect r;
    EXPECT_FALSE(ty::ui::screenRect(*at("/Loose"), r));
    EXPECT_TRUE(ty::ui::screenRect(*at("/Canvas/Shown"), r));
    EXPECT_FALSE(ty::ui::screenRect(*at("/Canvas/Hidden"), r));
    // A canvas inside a canvas is only a part of the outer one.
    EXPECT_TRUE(ty::ui::screenRect(*at("/Canvas/Inner/Part"), r));
    comp<ty::Canvas>("/Canvas")->setEnabled(false);
    EXPECT_FALSE(ty::ui::screenRect(*at("/Canvas/Shown"), r));
    EXPECT_FALSE(ty::ui::screenRect(*at("/Canvas/Inner/Part"), r));
    comp<ty::Canvas>("/Canvas")->setEnabled(true);
    at("/Canvas")->setActive(false);
    EXPECT_FALSE(ty::ui::screenRect(*at("/Canvas/Shown"), r));
}

TEST_F(UiLayout, SmallButtonsAreListedByTheirReferenceSize) {
    scene(R"(
entity Canvas {
  Canvas { }
  entity Big { UiRect { sizeDelta: (160, 160) }, Button { } }
  entity Thin { UiRect { sizeDelta: (300, 80) }, Button { } }
  entity Tiny { UiRect { sizeDelta: (60, 60) }, Button { } }
  entity Plain { UiRect { sizeDelta: (10, 10) }, Image { } }
}
)");
    auto names = [] {
        std::vector<std::string> out;
        for (ty::Entity* e : ty::ui::smallButtons()) out.push_back(e->name());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Thin", "Tiny"}));
    // On a small screen they are small in pixels but not in reference pixels.
    ty::screen::setSize({640, 360});
    EXPECT_EQ(names(), (std::vector<std::string>{"Thin", "Tiny"}));
}

}  // namespace
