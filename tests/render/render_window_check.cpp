// The renderer on a real display (run under Xvfb by ctest): a test scene of
// known objects, drawn through the window, screenshot and checked pixel by
// pixel where Camera::worldToScreenPoint says things must be; and SDL events
// fed through the window into the game's input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "platform/render/text.h"
#include "platform/render/window.h"
#include "window_check.h"

using namespace ty;

namespace {

// Each frame is told that a sixtieth of a second has passed, whatever the real clock says, so the
// amount of simulated time depends on the number of frames a test runs and not on the machine's
// speed.
constexpr float kFrame = 1.0f / 60;
const std::string kOut = TRUCKYARD_RENDER_OUT;

// Places here are tied to the checks below. The red box has scale 1.5 and stands at height 0.75,
// so its underside rests on the ground and its sides lie 0.75 from its middle. Things whose exact
// colour is compared are shaded Flat; the lit box can only be checked loosely. Far sits 100 units
// to the side, out of the main camera's sight, so that its magenta can come from the inset camera
// alone.
const char* kScene = R"(
entity "Main Camera" {
  tag: MainCamera
  position: (0, 3, -10)
  rotation: (12, 0, 0)
  Camera { backgroundColor: (0.53, 0.81, 0.98) }
}
entity Sun { rotation: (50, -30, 0)  Light { } }
entity Ground { MeshFilter { primitive: plane }  MeshRenderer { material: asset("Grass") } }
entity RedBox { position: (-3, 0.75, 0)  scale: 1.5  MeshFilter { primitive: box }  MeshRenderer { material: { color: "#FF3B30" } } }
entity BlueBall { position: (3, 1, 0)  scale: 2  MeshFilter { primitive: sphere }  MeshRenderer { material: { color: "#2F80ED", shading: Flat } } }
entity Sign { position: (0, 3.2, 2)  TextMesh { text: "<b>42</b>", fontSize: 96, characterSize: 0.2, color: "#FFCC00" } }
entity Road {
  LineRenderer { positions: [(-4, 0.02, -4), (4, 0.02, -4)], startWidth: 0.4, endWidth: 0.4,
                 startColor: "#000000", endColor: "#000000" }
}
entity Star { position: (0, 1, -3)  SpriteRenderer { sprite: star, color: "#FF9500", size: (1.6, 1.6) } }
entity Far { position: (100, 0, 0)  MeshFilter { primitive: box }  MeshRenderer { material: { color: "#FF00FF", shading: Flat } } }
entity "Inset Camera" {
  position: (100, 0, -30)
  Camera { depth: 1, fieldOfView: 20 }
}
entity Sparks {
  position: (0, 0.5, -6)
  ParticleSystem { looping: true, duration: 1, rateOverTime: 60, startLifetime: 1, startSpeed: 1, startSize: 0.2,
                   startColor: "#FFFFFF", shape: Hemisphere, seed: 7 }
}
)";

// Wraps fromHex, which writes its result through a parameter, so that a colour can be used inside
// an expression.
Color hex(const char* text) {
    Color c;
    Color::fromHex(text, c);
    return c;
}

// Each channel has to pass on its own and alpha is ignored. A tolerance of 0.02 is about 5 steps
// of an 8-bit channel (0.02 * 255 = 5.1).
bool near(Color a, Color b, float tol) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}
std::string show(Color c) { return c.toHex(); }

// The UI layer's part, written by hand: a label on a rounded board, rich
// text, and two filled images.
void pushDrawList() {
    // The list is a shared one taken by reference. Clearing it first means that a frame drawn
    // after another test's list, such as the full-screen background, starts again from these five
    // commands. Later commands are drawn over earlier ones, so each board goes in before its text.
    auto& list = draw2d::commands();
    list.clear();
    DrawCommand board;
    board.kind = DrawCommand::Kind::Rect;
    // Covers x 40 to 360 and y 40 to 140, so its centre is (200, 90); the label test has these
    // pixels written in as numbers and must change with it.
    board.rect = {40, 40, 320, 100};
    board.color = hex("#FFCC00");
    board.cornerRadius = 30;
    board.outline = {0.11f, 0.11f, 0.12f, 1};
    board.outlineWidth = 5;
    list.push_back(board);
    DrawCommand label;
    label.kind = DrawCommand::Kind::Text;
    // Sharing the board's rectangle is what lets the test expect the text around the board's own
    // centre.
    label.rect = board.rect;
    label.text = "Truck 7";
    label.fontSize = 56;
    label.color = {0.11f, 0.11f, 0.12f, 1};
    list.push_back(label);

    DrawCommand panel;
    panel.kind = DrawCommand::Kind::Rect;
    // The middle is at x = 40 + 360 / 2 = 220. The rich text test splits the panel there, with AB
    // expected to the left and CD to the right.
    panel.rect = {40, 560, 360, 110};
    panel.color = Color::white();
    panel.cornerRadius = 16;
    list.push_back(panel);
    DrawCommand rich;
    rich.kind = DrawCommand::Kind::Text;
    rich.rect = panel.rect;
    rich.richText = true;
    rich.fontSize = 64;
    rich.text = "<b><color=#E0245E>AB</color><color=#2F80ED>CD</color></b>";
    list.push_back(rich);

    DrawCommand ring;
    ring.kind = DrawCommand::Kind::Image;
    // Its centre is (1170, 110) and its radius 70. The fill test samples 40 pixels to either side
    // of that centre, well inside the circle.
    ring.rect = {1100, 40, 140, 140};
    ring.sprite = "circle";
    ring.color = {0.2f, 0.78f, 0.35f, 1};
    ring.fillMethod = FillMethod::Radial360;
    ring.fillAmount = 0.5f;
    list.push_back(ring);
    DrawCommand bar;
    bar.kind = DrawCommand::Kind::Image;
    // A quarter of 360 is 90 pixels, so the filled part ends at x = 950; the test looks at 880 and
    // at 1000, on either side of that end.
    bar.rect = {860, 620, 360, 50};
    bar.color = {1, 0.23f, 0.19f, 1};
    bar.cornerRadius = 10;
    bar.fillMethod = FillMethod::Horizontal;
    bar.fillAmount = 0.25f;
    list.push_back(bar);
}

// --msaa N: draw through the multisampled offscreen target (a software
// rasteriser otherwise draws straight into the window's back buffer).
int msaaSamples = -1;
// --api NAME: the context must have come through EGL or GLX on X11 (EGL
// is tried first; the GLX run hides EGL's drivers).
std::string wantApi = "EGL";


// Declared ahead because frameAndShot needs it, while the body stands further down, after the last
// of the run options that it reads.
std::string shotName(const std::string& name);

// Draws a frame with the test's 2D list and reads the screenshot back.
render::Image frameAndShot(const std::string& name) {
    // Events come first so that a pending change of the window's size is taken in before drawing,
    // and the 2D list has to be filled before the frame that draws it.
    render::pumpEvents();
    pushDrawList();
    world().frame(kFrame);
    return windowcheck::shoot(kOut + "/" + shotName(name) + ".png");
}

// Projects the entity's position through the main camera and drops the depth. The offset is added
// in world axes, so the entity's own rotation and scale do not affect it. The result follows the
// camera and window size at the time of the call, so call it while they are still as they were for
// the screenshot.
Vector2 onScreen(const char* entityPath, Vector3 offset = {}) {
    Entity* e = world().find(entityPath);
    EXPECT_NE(e, nullptr) << entityPath;
    Vector3 p = Camera::main()->worldToScreenPoint(e->transform().position() + offset);
    return {p.x, p.y};
}

// Fractions are cut off, not rounded. Screen points and image pixels both count from the top left
// with y downwards, so no flip is needed between them.
Color at(const render::Image& img, Vector2 p) { return img.pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }

// The right and bottom edges are left out, so a 120 by 80 rectangle looks at 120 * 80 = 9600
// pixels. Nothing is clipped to the picture here; callers choose rectangles that lie inside it.
int countNear(const render::Image& img, Rect r, Color want, float tol) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
            if (near(img.pixel(x, y), want, tol)) ++n;
    return n;
}

TEST(RenderWindow, ScreenshotIsTheDrawableAtScreenSize) {
    render::Image img = frameAndShot("scene");
    EXPECT_EQ(img.width, static_cast<int>(screen::size().x));
    EXPECT_EQ(img.height, static_cast<int>(screen::size().y));
    // Many checks use fixed pixel positions, such as the ring at x = 1100, and hold only at this
    // size. If the window opens at another one, this failure explains the others.
    EXPECT_EQ(img.width, 1280);
    EXPECT_EQ(img.height, 720);
}

TEST(RenderWindow, MeshesAreDrawnWhereTheCameraProjectsThem) {
    render::Image img = frameAndShot("scene");
    Color sky{0.53f, 0.81f, 0.98f, 1};
    Color blue = hex("#2F80ED");
    // Each case pairs a point with its own test of the colour found there, since lit surfaces need
    // a range while flat ones can be matched closely. Offsets pick points off the middle: {0,
    // -0.75, -2} from the red box lands on the ground in front of it. The star is 1.6 wide and so
    // reaches 0.8 from its middle; 0.75 both ways is a corner of its square that the shape leaves
    // empty.
    struct Case {
        const char* what;
        Vector2 where;
        std::function<bool(Color)> ok;
    } cases[] = {
        {"lit red box", onScreen("/RedBox"), [](Color c) { return c.r > 0.6f && c.g < 0.35f && c.b < 0.35f; }},
        {"flat blue ball, exactly its colour", onScreen("/BlueBall"), [&](Color c) { return near(c, blue, 0.02f); }},
        {"grass in front of the box", onScreen("/RedBox", {0, -0.75f, -2}), [](Color c) { return c.g > c.r + 0.15f && c.g > c.b + 0.15f; }},
        {"black road line", onScreen("/Road", {-3, 0.02f, -4}), [](Color c) { return c.r < 0.15f && c.g < 0.15f && c.b < 0.15f; }},
        {"orange star sprite", onScreen("/Star"), [](Color c) { return c.r > 0.9f && c.g > 0.45f && c.g < 0.7f && c.b < 0.2f; }},
        {"sky between the point of the star", onScreen("/Star", {0.75f, 0.75f, 0}), [&](Color c) { return !(c.r > 0.9f && c.b < 0.2f); }},
        {"sky above everything", {640, 200}, [&](Color c) { return near(c, sky, 0.02f); }},
    };
    for (const Case& c : cases) {
        Color got = at(img, c.where);
        EXPECT_TRUE(c.ok(got)) << c.what << " at (" << c.where.x << ", " << c.where.y << ") is " << show(got);
    }
}

TEST(RenderWindow, WorldTextStandsOnItsEntity) {
    render::Image img = frameAndShot("scene");
    Vector2 p = onScreen("/Sign");
    Color yellow{1, 0.8f, 0, 1};
    int inside = countNear(img, {p.x - 60, p.y - 40, 120, 80}, yellow, 0.08f);
    // A rectangle of the same size, moved 200 pixels to the right, must hold no yellow at all, so
    // the count above cannot come from a colour spread over the view.
    int elsewhere = countNear(img, {p.x + 200, p.y - 40, 120, 80}, yellow, 0.08f);
    EXPECT_GT(inside, 400) << "the yellow 42 around (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(elsewhere, 0);
}

TEST(RenderWindow, LabelIsCentredOnItsRoundedBoard) {
    render::Image img = frameAndShot("scene");
    Color yellow{1, 0.8f, 0, 1}, ink{0.11f, 0.11f, 0.12f, 1};
    // Three points across the board: x = 70 is in the fill to the left of the letters, and x = 42
    // is 2 pixels in from the edge, within the 5 pixel outline. The corner's arc is centred on
    // (70, 70) with radius 30; (43, 43) is about 38 away from that centre, so it lies outside the
    // rounded shape.
    EXPECT_TRUE(near(img.pixel(70, 90), yellow, 0.03f)) << show(img.pixel(70, 90));
    EXPECT_TRUE(near(img.pixel(42, 90), ink, 0.05f)) << "the outline: " << show(img.pixel(42, 90));
    EXPECT_FALSE(near(img.pixel(43, 43), yellow, 0.2f)) << "the rounded corner stays clear: " << show(img.pixel(43, 43));
    // The dark letters inside the outline: their box is centred on the board.
    int minX = 10000, maxX = -1, minY = 10000, maxY = -1, count = 0;
    for (int y = 50; y < 130; ++y)
        for (int x = 50; x < 350; ++x)
            if (near(img.pixel(x, y), ink, 0.15f)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                ++count;
            }
    // With no match the limits would still hold their starting values and give a meaningless
    // middle of (10000 - 1) / 2, so the test stops here in that case.
    ASSERT_GT(count, 400) << "the label's letters";
    EXPECT_NEAR((minX + maxX) / 2.0, 200, 8);
    EXPECT_NEAR((minY + maxY) / 2.0, 90, 10);
    EXPECT_GT(maxY - minY, 30) << "56 px letters are tall";
}

TEST(RenderWindow, RichTextColoursItsParts) {
    render::Image img = frameAndShot("scene");
    Color pink = hex("#E0245E"), blue = hex("#2F80ED");
    // The halves meet at x = 220, the panel's middle. Asking for none of the other colour in each
    // half catches a colour tag that starts late or runs on past its end, which the counts of the
    // right colour alone would miss.
    Rect left{40, 560, 180, 110}, right{220, 560, 180, 110};
    EXPECT_GT(countNear(img, left, pink, 0.06f), 300);
    EXPECT_EQ(countNear(img, left, blue, 0.06f), 0);
    EXPECT_GT(countNear(img, right, blue, 0.06f), 300);
    EXPECT_EQ(countNear(img, right, pink, 0.06f), 0);
}

TEST(RenderWindow, FilledImagesShowOnlyTheirFill) {
    render::Image img = frameAndShot("scene");
    Color green{0.2f, 0.78f, 0.35f, 1}, red{1, 0.23f, 0.19f, 1};
    struct Case {
        const char* what;
        int x, y;
        Color colour;
        bool filled;
    } cases[] = {
        {"radial half: the left side (bottom, round clockwise to the top)", 1130, 110, green, true},
        {"radial half: the right side stays empty", 1210, 110, green, false},
        {"horizontal quarter: its left end", 880, 645, red, true},
        {"horizontal quarter: beyond the quarter", 1000, 645, red, false},
    };
    // Comparing the match with the expected flag lets one line check both kinds of case: a filled
    // point must have the colour and an empty one must not.
    for (const Case& c : cases)
        EXPECT_EQ(near(img.pixel(c.x, c.y), c.colour, 0.04f), c.filled) << c.what << ": " << show(img.pixel(c.x, c.y));
}

// A plain opaque rectangle over the whole window (a menu's background)
// hides the scene and the 2D list drawn before it, and only those.
TEST(RenderWindow, AFullScreenBackgroundHidesWhatIsUnderItOnly) {
    // frameAndShot is not used here because it would replace the list with the standard one; this
    // test needs its own three commands in this order.
    render::pumpEvents();
    const Vector2 size = screen::size();
    auto& list = draw2d::commands();
    list.clear();
    DrawCommand under;
    under.rect = {100, 100, 200, 200};
    under.color = hex("#FF00FF");
    list.push_back(under);
    DrawCommand background;
    background.kind = DrawCommand::Kind::Image;
    // Taken from the real screen size, so that it reaches exactly to the last row and column; the
    // cases below look at both far corners.
    background.rect = {0, 0, size.x, size.y};
    background.color = hex("#BDE8FF");
    list.push_back(background);
    DrawCommand over;
    over.rect = {1000, 100, 100, 80};
    over.color = hex("#2EC4B6");
    list.push_back(over);
    world().frame(kFrame);
    std::string error;
    render::Image img;
    ASSERT_TRUE(render::screenshot(kOut + "/" + shotName("background") + ".png", error)) << error;
    ASSERT_TRUE(render::readPng(kOut + "/" + shotName("background") + ".png", img, error)) << error;
    const Color back = hex("#BDE8FF");
    struct Case {
        const char* what;
        Vector2 where;
        Color colour;
    } cases[] = {
        {"the rectangle drawn before it", {150, 150}, back},
        {"the scene's red box", onScreen("/RedBox"), back},
        {"the top left pixel", {0, 0}, back},
        {"the bottom right pixel", {size.x - 1, size.y - 1}, back},
        {"the rectangle drawn after it", {1050, 140}, hex("#2EC4B6")},
    };
    // The tolerance of 0.01 is under 3 steps of 255, so even a faint trace of the magenta
    // rectangle or the red box showing through would fail.
    for (const Case& c : cases) EXPECT_TRUE(near(at(img, c.where), c.colour, 0.01f)) << c.what << ": " << show(at(img, c.where));
}

TEST(RenderWindow, ALaterCameraDrawsOverTheFirstWithoutClearingIt) {
    render::Image img = frameAndShot("scene");
    Camera* inset = world().find("/Inset Camera")->getComponent<Camera>();
    // Projected with the inset camera itself, since onScreen goes through the main one. The camera
    // looks straight at (100, 0, 0) from 30 units away, where the magenta box stands.
    Vector3 p = inset->worldToScreenPoint({100, 0, 0});
    EXPECT_TRUE(near(img.pixel(static_cast<int>(p.x), static_cast<int>(p.y)), {1, 0, 1, 1}, 0.02f));
    // The main camera's picture is still there around it.
    EXPECT_TRUE(near(at(img, onScreen("/BlueBall")), hex("#2F80ED"), 0.02f));
}

// The scene dressed by an Environment for one test, undressed again after.
class Dressed : public ::testing::Test {
protected:
    // Belongs to the entity made in SetUp, so the pointer holds only until TearDown destroys that
    // entity. Tests set its fields before they draw their first frame.
    Environment* env = nullptr;
    void SetUp() override {
        Entity* e = world().createEntity("Environment");
        env = e->addComponent<Environment>();
    }
    // All tests share one world. If the Environment stayed, its sky, haze and shadows would change
    // the colours that later tests compare; the extra frame runs without it before the next test
    // begins.
    void TearDown() override {
        world().destroy(world().find("/Environment"));
        world().frame(kFrame);
    }
    // Gives the sum over the points and not their mean, so two results can be compared only when
    // they come from the same list, and limits on them grow with its length. Four points that each
    // lose 0.03 of green lower the sum by 0.12.
    static Color brightness(const render::Image& img, std::initializer_list<Vector3> points) {
        Color sum{0, 0, 0, 0};
        for (Vector3 p : points) {
            Vector3 s = Camera::main()->worldToScreenPoint(p);
            Color c = img.pixel(static_cast<int>(s.x), static_cast<int>(s.y));
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
        }
        return sum;
    }
};

TEST_F(Dressed, TheSkyDeepensUpwardsInsteadOfTheFlatBackground) {
    // Haze, shadows and clouds are switched off so that the colours read below come from the sky's
    // gradient alone.
    env->haze = env->shadows = false;
    env->clouds = 0;
    render::Image img = frameAndShot("dressed_sky");
    const Color background{0.53f, 0.81f, 0.98f, 1};
    // The camera looks 12 degrees down: the top of the screen is some 18
    // degrees above the horizon, the horizon a third of the way down.
    // Just under the horizon (beyond the ground's far edge): the horizon's colour.
    const Vector3 low3 = Camera::main()->worldToScreenPoint({12, 2.5f, 110});
    // The low point is 120 units ahead of the camera and 0.5 below it, about a quarter of a degree
    // under the horizon. It is projected and not written as a pixel, so it follows the camera.
    const Color top = img.pixel(640, 2), low = img.pixel(static_cast<int>(low3.x), static_cast<int>(low3.y));
    EXPECT_FALSE(near(top, background, 0.03f)) << show(top);
    // A deeper blue shows as less red, while the blue channel stays high. Checking both tells a
    // deepening sky from one that merely gets darker.
    EXPECT_LT(top.r, low.r - 0.1f) << "top " << show(top) << ", low " << show(low);
    EXPECT_GT(top.b, 0.85f) << show(top);
    EXPECT_TRUE(near(low, env->horizonColor, 0.02f)) << "at the horizon: " << show(low);
}

TEST_F(Dressed, HazeTurnsTheDistanceIntoTheHorizonColour) {
    // With the sky off, the camera's plain background is what remains behind the scene, which the
    // last check of this test relies on.
    env->sky = env->shadows = false;
    env->hazeStart = 0;
    env->hazeEnd = 6;  // the red box and the blue ball are some 11 m away
    render::Image img = frameAndShot("dressed_haze");
    struct Case {
        const char* what;
        Vector2 where;
    } cases[] = {{"the lit red box", onScreen("/RedBox")}, {"the flat blue ball", onScreen("/BlueBall")}};
    for (const Case& c : cases) EXPECT_TRUE(near(at(img, c.where), env->horizonColor, 0.03f)) << c.what << ": " << show(at(img, c.where));
    // The camera's own background stays where nothing is drawn.
    EXPECT_TRUE(near(img.pixel(640, 2), {0.53f, 0.81f, 0.98f, 1}, 0.02f)) << show(img.pixel(640, 2));
}

TEST_F(Dressed, AThingStandingOnTheGroundCastsASoftShadowThere) {
    env->sky = env->haze = false;
    // The same scene is drawn once without the Environment and once with it. As sky and haze are
    // off in both pictures, what differs on the grass is the shadow.
    env->setEnabled(false);
    render::Image plain = frameAndShot("dressed_plain");
    env->setEnabled(true);
    render::Image dressed = frameAndShot("dressed_shadow");
    // Grass round the red box's foot (its shadow), and grass far from
    // anything that stands (none).
    const auto foot = {Vector3{-3.9f, 0, -0.85f}, Vector3{-2.1f, 0, -0.85f}, Vector3{-3, 0, -0.95f}, Vector3{-4.1f, 0, 0}};
    const auto open = {Vector3{0.5f, 0, -1.5f}, Vector3{-1, 0, 3.5f}};
    const Color footPlain = brightness(plain, foot), footDressed = brightness(dressed, foot);
    const Color openPlain = brightness(plain, open), openDressed = brightness(dressed, open);
    // These limits apply to sums over four points: a drop of 0.12 is 0.03 a point on average, and
    // the floor of 0.3 is 0.075 a point. The open grass has two points and may differ by 0.03 in
    // total.
    EXPECT_LT(footDressed.g, footPlain.g - 0.12f) << "by the box's foot: " << footDressed.g << " against " << footPlain.g;
    EXPECT_GT(footDressed.g, 0.3f) << "a shadow, not a black hole";
    EXPECT_NEAR(openDressed.g, openPlain.g, 0.03f) << "open grass";
}

TEST(RenderWindow, ParticlesAreSimulatedAndDrawn) {
    // Thirty frames are half a second. At 60 particles a second with a life of one second, that is
    // about 30 alive even if this test is run by itself, well over the 10 asked for.
    for (int i = 0; i < 30; ++i) world().frame(kFrame);
    Entity* e = world().find("/Sparks");
    auto* ps = e->getComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_GT(ps->particleCount(), 10);
    render::Image img = frameAndShot("particles");
    Vector2 p = onScreen("/Sparks");
    // The rectangle reaches 120 pixels above the emitter but only 20 below it, as the particles
    // leave it in a hemisphere.
    EXPECT_GT(countNear(img, {p.x - 80, p.y - 120, 160, 140}, Color::white(), 0.25f), 20);
}

TEST(RenderWindow, ResizingMovesScreenSizeAndTheProjection) {
    SDL_Window* w = render::sdlWindow();
    ASSERT_NE(w, nullptr);
    SDL_SetWindowSize(w, 800, 600);
    // The new size comes back as an event some time after the request, so it is polled for, at
    // most 20 times 20 ms; the checks that follow then report a window that never changed.
    for (int i = 0; i < 20 && screen::size().x != 800; ++i) {
        SDL_Delay(20);
        render::pumpEvents();
    }
    EXPECT_EQ(screen::size().x, 800);
    EXPECT_EQ(screen::size().y, 600);
    render::Image img = frameAndShot("resized");
    EXPECT_EQ(img.width, 800);
    EXPECT_EQ(img.height, 600);
    // The box is looked up again through the camera, so this passes only if the projection follows
    // the new shape of the window as the picture does.
    Color got = at(img, onScreen("/RedBox"));
    EXPECT_TRUE(got.r > 0.6f && got.g < 0.35f) << show(got);
    // Later tests count on 1280 by 720: a finger at 0.25 of the width, for one, is expected at
    // pixel 320. The size has to be put back and waited for in the same way.
    SDL_SetWindowSize(w, 1280, 720);
    for (int i = 0; i < 20 && screen::size().x != 1280; ++i) {
        SDL_Delay(20);
        render::pumpEvents();
    }
    EXPECT_EQ(screen::size().x, 1280);
}

// ---- events into input -------------------------------------------------------------

void push(SDL_Event e) {
    // The event is a copy, and SDL copies it again into its queue, so a test can go on changing
    // its own event and push it a second time.
    e.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&e);
}
void key(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(render::sdlWindow());
    push(e);
}
void step() {
    // One step moves the queued events into the input and then runs one game frame. Presses and
    // releases are reported for a single step, so tests check them before taking the next.
    render::pumpEvents();
    world().frame(kFrame);
}

TEST(RenderWindowInput, MouseButtonsAndMotionReachThePointer) {
    struct Case {
        Uint8 sdlButton;
        // The game's numbers are not SDL's in another guise: SDL counts left, middle, right as 1,
        // 2, 3, while the game has left 0, right 1 and middle 2. A plain subtraction would swap
        // the last two.
        int game;
    } cases[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.sdlButton;
        e.button.state = SDL_PRESSED;
        e.button.x = 200;
        e.button.y = 150;
        push(e);
        step();
        EXPECT_TRUE(input::getMouseButtonDown(c.game)) << "button " << c.game;
        EXPECT_EQ(input::pointerPosition(), Vector2(200, 150));
        // The same event is turned into the release, so it keeps the button and position of the
        // press.
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        push(e);
        step();
        EXPECT_TRUE(input::getMouseButtonUp(c.game));
    }
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 640;
    m.motion.y = 360;
    push(m);
    step();
    EXPECT_EQ(input::pointerPosition(), Vector2(640, 360));
}

TEST(RenderWindowInput, KeysArriveAsTheGamesCodes) {
    struct Case {
        SDL_Keycode sdl;
        // Escape, space and the letters have the same values in SDL and in the game. SDL's arrow
        // keys are large numbers with a high bit set, so they have to be translated to 273 to 276.
        int game;
    } cases[] = {{SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {SDLK_a, 'a'}, {SDLK_z, 'z'},
                 {SDLK_UP, 273},    {SDLK_DOWN, 274}, {SDLK_RIGHT, 275}, {SDLK_LEFT, 276}};
    for (const Case& c : cases) {
        key(c.sdl, true);
        step();
        EXPECT_TRUE(input::getKeyDown(c.game)) << c.game;
        key(c.sdl, false);
        step();
        EXPECT_TRUE(input::getKeyUp(c.game)) << c.game;
    }
}

TEST(RenderWindowInput, FingersArriveInPixels) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    // SDL's finger ids can be any number; the game is expected to number fingers from 0, which the
    // check of fingerId below confirms.
    e.tfinger.fingerId = 123456789;
    // SDL gives finger positions as fractions of the window: 0.25 * 1280 = 320 and 0.5 * 720 =
    // 360.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    push(e);
    step();
    ASSERT_EQ(input::touchCount(), 1);
    EXPECT_EQ(input::getTouch(0).position, Vector2(320, 360));
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input::getTouch(0).fingerId, 0);
    e.type = SDL_FINGERMOTION;
    e.tfinger.x = 0.5f;
    push(e);
    step();
    EXPECT_EQ(input::getTouch(0).position, Vector2(640, 360));
    EXPECT_EQ(input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input::pointerPosition(), Vector2(640, 360)) << "the first finger is the pointer";
    EXPECT_EQ(input::deviceType(), DeviceType::Handheld);
    e.type = SDL_FINGERUP;
    push(e);
    step();
    // Lifted: a release in this frame, no longer a finger on the screen.
    EXPECT_EQ(input::touchCount(), 0);
    EXPECT_TRUE(input::primaryReleased());
    Touch t;
    // The lifted finger no longer counts as a touch, but it can still be found for this one step,
    // so game code can see it end. After the next step it is gone.
    ASSERT_TRUE(input::findTouch(0, t));
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    step();
    EXPECT_FALSE(input::findTouch(0, t));
}

// A phone's system sends mouse events made from the finger beside the
// finger's own: they press and move the pointer but leave the device a
// handheld one, and the lift is one release.
TEST(RenderWindowInput, MouseEventsMadeFromAFingerKeepItHandheld) {
    // Starts from Desktop, so that Handheld further down must come from these events and not from
    // the finger test before.
    input::setDeviceType(DeviceType::Desktop);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 42;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks mouse events that it makes from a finger with this id, and that mark is what tells
    // them from a real mouse.
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.x = 640;
    m.button.y = 360;
    // The mouse event is queued ahead of the finger's own, and both arrive in the same step, so
    // the result must not depend on the finger coming first.
    push(m);
    push(f);
    step();
    EXPECT_EQ(input::deviceType(), DeviceType::Handheld);
    EXPECT_TRUE(input::primaryPressed());
    EXPECT_TRUE(input::getMouseButton(0));
    m.type = SDL_MOUSEMOTION;
    m.motion.which = SDL_TOUCH_MOUSEID;
    m.motion.x = 700;
    m.motion.y = 360;
    push(m);
    step();
    EXPECT_EQ(input::deviceType(), DeviceType::Handheld) << "a made-up motion is not a mouse";
    // SDL_Event is a union in which motion and button events lay out their fields differently, so
    // it is cleared before a button event is written over the motion.
    m = SDL_Event{};
    m.type = SDL_MOUSEBUTTONUP;
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    m.button.x = 700;
    m.button.y = 360;
    f.type = SDL_FINGERUP;
    push(m);
    push(f);
    step();
    EXPECT_TRUE(input::primaryReleased());
    EXPECT_FALSE(input::primaryHeld());
    // A second step shows that the two lifts, the mouse's and the finger's, did not turn into
    // releases in two frames.
    step();
    EXPECT_FALSE(input::primaryReleased());
    // a real mouse moved: a desk again
    m = SDL_Event{};
    // The field which is left at zero here, not SDL_TOUCH_MOUSEID, so this motion counts as a real
    // mouse.
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 10;
    m.motion.y = 10;
    push(m);
    step();
    EXPECT_EQ(input::deviceType(), DeviceType::Desktop);
}

TEST(RenderWindowInput, WheelScrollsAndF3TogglesTheOverlay) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The wheel's turn is given both as whole notches and as the precise value, so the event is
    // consistent whichever of the two is read.
    e.wheel.y = 1;
    e.wheel.preciseY = 1;
    push(e);
    step();
    EXPECT_GT(input::getAxis("Mouse ScrollWheel"), 0);

    bool before = render::overlayVisible();
    // Press and release arrive in one step and the overlay must have changed once. If the release
    // toggled it too, it would be back where it started.
    key(SDLK_F3, true);
    key(SDLK_F3, false);
    step();
    EXPECT_NE(render::overlayVisible(), before);
    render::Image img = frameAndShot("overlay");
    // Switched off again because its panel would cover the top left of screenshots taken
    // afterwards.
    render::setOverlay(false);
    // The overlay's dark panel sits at the top left.
    Color c = img.pixel(20, 20);
    // The three channels are added up: the sky behind would give 0.53 + 0.81 + 0.98 = 2.32, so a
    // sum under 1.2 means something dark is drawn there. The pixel lies outside the yellow board,
    // which starts at 40.
    EXPECT_LT(c.r + c.g + c.b, 1.2f) << show(c);
}

TEST(RenderWindowPacing, TheCapSleepsOutTheFrame) {
    // 10 frames at a 30 fps cap cannot take less than about a third of a second.
    render::setPacing(true);
    // Real time is measured here, not the kFrame passed to the world. Ten frames at 30 a second
    // take some 333 ms; the limit of 250 leaves room for a first frame that does not wait in full.
    Uint64 start = SDL_GetTicks64();
    for (int i = 0; i < 10; ++i) world().frame(kFrame);
    Uint64 spent = SDL_GetTicks64() - start;
    // Pacing goes off again so that tests run after this one are not slowed to the cap.
    render::setPacing(false);
    EXPECT_GE(spent, 250u);
}

// --es: the run is on OpenGL ES (TRUCKYARD_GL=es); its screenshots get their
// own names and the renderer must say it is ES.
bool esRun = false;
// Runs with different options write to the same folder, so each option adds its mark and the
// pictures do not overwrite each other. With --es and --msaa 4, "scene" becomes "scene-es-msaa";
// with --api GLX alone it becomes "scene-GLX". The number of samples is not part of the name.
std::string shotName(const std::string& name) {
    return name + (esRun ? "-es" : "") + (msaaSamples > 0 ? "-msaa" : "") + (wantApi != "EGL" ? "-" + wantApi : "");
}

TEST(RenderWindow, TheContextIsTheOneAskedFor) {
    std::string name = render::rendererName();
    EXPECT_FALSE(name.empty());
    // Checked both ways: a run with --es must get OpenGL ES, and a run without it must not.
    EXPECT_EQ(name.find("OpenGL ES") != std::string::npos, esRun) << name;
    EXPECT_TRUE(name.ends_with(", " + wantApi)) << name;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Runs after InitGoogleTest, which takes its own flags out of argv. An option that needs a
    // value is skipped when it comes last, and ++i steps over the value. --es and --api do not
    // choose the context here; they set what the tests expect and how screenshots are named, while
    // --msaa is passed on to the window.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--es") esRun = true;
        else if (std::string(argv[i]) == "--msaa" && i + 1 < argc) msaaSamples = std::atoi(argv[++i]);
        else if (std::string(argv[i]) == "--api" && i + 1 < argc) wantApi = argv[++i];
    render::WindowOptions o;
    o.title = "Truckyard render check";
    // The pacing test relies on this cap; its limit of 250 ms for ten frames has to change along
    // with it.
    o.maxFps = 30;
    o.msaa = msaaSamples;
    return windowcheck::runInWindow("render_window_check", new windowcheck::SceneWindow(o, "RenderCheck", kScene));
}
