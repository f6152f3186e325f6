// From SDL's events to the game's input: key codes, buttons, pixel spaces
// and finger ids (the window feeds these; they need no display).
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/renderers.h"
#include "platform/render/sdl_input.h"
#include "platform/render/window.h"
#include "tests/unit/test_support.h"

namespace {

using namespace ty;
using namespace ty::render::detail;

// Checks the steps from SDL's events to the game's input, then the line, sprite, text and light
// components. The mapping tests call their functions directly, without a window: keys and buttons
// become the game's numbers, with -1 for those it has no code for, positions become drawable
// pixels, and finger ids become small numbers. The window test runs only where no display is set.
// The last tests load scenes, after RenderLinesTest has registered the render types.
TEST(RenderSdlInput, KeysMapToTheGamesCodes) {
    struct Case {
        SDL_Keycode sdl;
        int game;
    } cases[] = {
        {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32},   {SDLK_RETURN, 13},  {SDLK_a, 'a'},     {SDLK_m, 'm'},      {SDLK_z, 'z'},
        {SDLK_0, '0'},     {SDLK_9, '9'},      {SDLK_UP, 273},     {SDLK_DOWN, 274},  {SDLK_RIGHT, 275},  {SDLK_LEFT, 276},
        {SDLK_F1, 282},    {SDLK_F12, 293},    {SDLK_LSHIFT, 304}, {SDLK_RSHIFT, 303}, {SDLK_LCTRL, 306},  {SDLK_KP_0, 256},
        {SDLK_KP_9, 265},  {SDLK_BACKSPACE, 8}, {SDLK_CAPSLOCK, -1}, {SDLK_PRINTSCREEN, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(gameKeyCode(c.sdl), c.game) << SDL_GetKeyName(c.sdl);
}

TEST(RenderSdlInput, ButtonsAreLeftRightMiddle) {
    // SDL numbers left, middle and right as 1, 2 and 3, so taking one away is not enough: right
    // and middle also change places.
    EXPECT_EQ(gameMouseButton(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(gameMouseButton(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(gameMouseButton(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(gameMouseButton(SDL_BUTTON_X1), -1);
}

TEST(RenderSdlInput, PointsBecomeDrawablePixels) {
    // Points are multiplied by drawable over window: 10 in a width of 800 drawn as 1200 becomes
    // 15. SDL gives fingers as fractions of the window, here 0.25 and 0.5, which go straight to
    // drawable pixels: 2560 x 1440 gives 640 and 720.
    struct Case {
        Vector2 window, drawable, point, pixel, finger;
    } cases[] = {
        {{1280, 720}, {1280, 720}, {100, 50}, {100, 50}, {320, 360}},
        {{1280, 720}, {2560, 1440}, {100, 50}, {200, 100}, {640, 720}},  // a high-DPI screen
        {{800, 600}, {1200, 900}, {10, 10}, {15, 15}, {300, 450}},
    };
    for (const Case& c : cases) {
        PixelSpace s{c.window, c.drawable};
        EXPECT_EQ(s.fromPoints(c.point.x, c.point.y), c.pixel);
        EXPECT_EQ(s.fromNormalized(0.25f, 0.5f), c.finger);
        EXPECT_FLOAT_EQ(s.scale(), c.drawable.x / c.window.x);
    }
}

TEST(RenderSdlInput, FingersGetTheLowestFreeId) {
    // Each line depends on those before it. Once 9000 is lifted only id 1 is held, so 77 takes 0,
    // and 78 finds 0 and 1 in use and gets 2.
    FingerIds ids;
    EXPECT_EQ(ids.down(9000), 0);
    EXPECT_EQ(ids.down(-5), 1);
    EXPECT_EQ(ids.down(9000), 0) << "the same finger again";
    EXPECT_EQ(ids.find(-5), 1);
    // Lifting a finger gives back the id it had and frees it in the same call. A finger that is
    // not down gives -1.
    EXPECT_EQ(ids.up(9000), 0);
    EXPECT_EQ(ids.find(9000), -1);
    EXPECT_EQ(ids.down(77), 0) << "id 0 is free again";
    EXPECT_EQ(ids.down(78), 2);
    EXPECT_EQ(ids.up(12345), -1);
}

TEST(RenderSdlInput, WithoutADisplayTheWindowSaysWhy) {
    // With a display openWindow could succeed, and the failures expected below would not come.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is there";
    std::string why;
    EXPECT_FALSE(render::displayAvailable(&why));
    EXPECT_NE(why.find("DISPLAY is not set"), std::string::npos) << why;
    render::WindowOptions o;
    std::string error;
    EXPECT_FALSE(render::openWindow(o, error));
    EXPECT_FALSE(render::windowOpen());
    // Calls that need a window answer false when none is open.
    EXPECT_FALSE(render::pumpEvents());
    EXPECT_FALSE(render::screenshot("/tmp/none.png", error));
}

class RenderLinesTest : public tytest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        render::registerTypes(Registry::instance());
    }
};

TEST_F(RenderLinesTest, PointsAreSetByIndexAndFollowTheEntityInLocalSpace) {
    ASSERT_TRUE(load("entity Guide { position: (10, 0, 0)  rotation: (0, 90, 0)\n"
                     "  LineRenderer { positions: [(0, 0, 0), (0, 0, 2)], useWorldSpace: false, startColor: \"#000000\" } }"));
    auto* l = at("/Guide")->getComponent<LineRenderer>();
    // Local points are turned first and then moved: (0, 0, 2) becomes (2, 0, 0), and adding the
    // entity's (10, 0, 0) gives (12, 0, 0).
    std::vector<Vector3> world = l->worldPositions();
    ASSERT_EQ(world.size(), 2u);
    EXPECT_EQ(world[0], Vector3(10, 0, 0));
    EXPECT_EQ(world[1], Vector3(12, 0, 0)) << "+z turned 90 degrees about y is +x";
    // The stored points do not change with the flag. In world space they are given as they stand,
    // and the entity's place and turn no longer count.
    l->useWorldSpace = true;
    EXPECT_EQ(l->worldPositions()[1], Vector3(0, 0, 2));
    // The count has to grow before the new point is set. setPosition does not lengthen the line:
    // with three points, index 3 is refused with an error and the count stays at 3.
    l->setPositionCount(3);
    l->setPosition(2, {1, 1, 1});
    EXPECT_EQ(l->getPosition(2), Vector3(1, 1, 1));
    l->setPosition(3, {1, 1, 1});
    EXPECT_EQ(l->positionCount(), 3);
    auto errors = loggedErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(tytest::hasAll(errors[0], {"/Guide", "no point 3"})) << errors[0];
}

TEST_F(RenderLinesTest, RenderComponentsJoinTheirListsWhileLive) {
    ASSERT_TRUE(load("entity A { LineRenderer { }  SpriteRenderer { sprite: star }  TextMesh { text: \"7\" }  Light { } }"));
    Entity* a = at("/A");
    auto counts = [] {
        return std::vector<size_t>{LineRenderer::live().size(), SpriteRenderer::live().size(), TextMesh::live().size(),
                                   Light::live().size()};
    };
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 1, 1, 1}));
    // A component is in its list only while its entity is active and it is enabled itself. The
    // entity's switch empties all four lists, and the component's own switch, further down, takes
    // out the sprite alone.
    a->setActive(false);
    EXPECT_EQ(counts(), (std::vector<size_t>{0, 0, 0, 0}));
    a->setActive(true);
    a->getComponent<SpriteRenderer>()->setEnabled(false);
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 0, 1, 1}));
    SpriteShape s;
    EXPECT_TRUE(render::spriteShapeByName("roundedSquare", s));
    EXPECT_EQ(s, SpriteShape::RoundedSquare);
    EXPECT_TRUE(render::spriteShapeByName("", s));
    EXPECT_EQ(s, SpriteShape::Square);
    // A name that is no shape is refused and does not fall back to a square.
    EXPECT_FALSE(render::spriteShapeByName("unicorn", s));
}

}  // namespace
