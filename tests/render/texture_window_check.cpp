// Surface textures on a real display (run under Xvfb by ctest): planes seen
// from above, one in plain green, one in the same green with grass, a road
// and one whose texture name is not one, screenshot and measured. The grass
// must vary from pixel to pixel around the plain plane's colour, the road's
// centre line must be painted along it, and the unknown name must draw as
// the plain colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/text.h"
#include "platform/render/window.h"
#include "window_check.h"

using namespace ty;

namespace {

constexpr float kFrame = 1.0f / 60;
const std::string kOut = TRUCKYARD_RENDER_OUT;
bool esRun = false;

// Each plane is 4 x 4 units; the camera looks straight down on them.
const char* kScene = R"(
entity "Main Camera" {
  tag: MainCamera
  position: (0, 12, 0)
  rotation: (90, 0, 0)
  Camera { backgroundColor: (0.1, 0.1, 0.1) }
}
entity Sun { rotation: (50, -30, 0)  Light { } }
entity Plain { position: (-4.5, 0, 2.5)  scale: 0.4  MeshFilter { primitive: plane }  MeshRenderer { material: { color: "#7BD389" } } }
entity Grass { position: (0, 0, 2.5)  scale: 0.4  MeshFilter { primitive: plane }
  MeshRenderer { material: { color: "#7BD389", texture: "grass", textureScale: (0.5, 0.5), textureSpace: World } } }
entity Misnamed { position: (4.5, 0, 2.5)  scale: 0.4  MeshFilter { primitive: plane }  MeshRenderer { material: { color: "#7BD389" } } }
entity Road { position: (0, 0, -2.5)  scale: 0.4  MeshFilter { primitive: plane }
  MeshRenderer { material: { color: "#5C6470", texture: "road", textureScale: (1, 1) } } }
)";

struct Stats {
    double mean[3] = {0, 0, 0};
    double spread = 0;  // the standard deviation of the pixels' brightness, 0 to 255
};

// The pixels within `half` of where an entity's centre shows.
Stats measure(const render::Image& img, const char* path, int half) {
    Entity* e = world().find(path);
    EXPECT_NE(e, nullptr) << path;
    Vector3 p = Camera::main()->worldToScreenPoint(e->transform().position());
    double sum = 0, sq = 0;
    Stats s;
    int n = 0;
    for (int y = static_cast<int>(p.y) - half; y < static_cast<int>(p.y) + half; ++y)
        for (int x = static_cast<int>(p.x) - half; x < static_cast<int>(p.x) + half; ++x) {
            Color c = img.pixel(x, y);
            s.mean[0] += c.r;
            s.mean[1] += c.g;
            s.mean[2] += c.b;
            double l = (c.r + c.g + c.b) / 3 * 255;
            sum += l;
            sq += l * l;
            ++n;
        }
    for (double& m : s.mean) m /= n;
    double mean = sum / n;
    s.spread = std::sqrt(std::max(0.0, sq / n - mean * mean));
    return s;
}

render::Image frameAndShot() {
    render::pumpEvents();
    world().frame(kFrame);
    world().frame(kFrame);
    return windowcheck::shoot(kOut + "/textures" + (esRun ? "-es" : "") + ".png");
}

TEST(RenderTextures, GrassVariesAroundThePlainColourAndAnUnknownNameIsPlain) {
    // A material made in code is not checked at load: the renderer tells it
    // and draws the colour.
    world().find("/Misnamed")->getComponent<MeshRenderer>()->material.texture = "gras";
    log::take();
    render::Image img = frameAndShot();
    Stats plain = measure(img, "/Plain", 60);
    Stats grass = measure(img, "/Grass", 60);
    Stats misnamed = measure(img, "/Misnamed", 60);
    EXPECT_LT(plain.spread, 1.0) << "a plain colour is flat";
    EXPECT_GT(grass.spread, 6.0) << "grass should show blades and patches, not a flat colour";
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(grass.mean[c], plain.mean[c], 0.1) << "grass keeps the material's colour as its tint (channel " << c << ")";
        EXPECT_NEAR(misnamed.mean[c], plain.mean[c], 0.01) << "an unknown texture draws the plain colour (channel " << c << ")";
    }
    EXPECT_LT(misnamed.spread, 1.0);
    bool told = false;
    for (const LogLine& l : log::take())
        told = told || (l.level == LogLevel::Error && l.text.find("unknown texture 'gras'") != std::string::npos);
    EXPECT_TRUE(told) << "the unknown name is logged";
}

TEST(RenderTextures, TheRoadsCentreLineIsPaintedAlongIt) {
    render::Image img = frameAndShot();
    // The plane's v runs along z: the centre line crosses the screen's middle
    // column of the road from top to bottom, dashed; the lanes are tarmac.
    Entity* road = world().find("/Road");
    Vector3 centre = Camera::main()->worldToScreenPoint(road->transform().position());
    Vector3 lane = Camera::main()->worldToScreenPoint(road->transform().position() + Vector3{1, 0, 0});
    auto brightest = [&](Vector3 p) {
        double best = 0;
        for (int dy = -80; dy <= 80; dy += 2) {
            Color c = img.pixel(static_cast<int>(p.x), static_cast<int>(p.y) + dy);
            best = std::max(best, static_cast<double>(c.r + c.g + c.b) / 3);
        }
        return best;
    };
    EXPECT_GT(brightest(centre), 0.8) << "white paint on the centre line";
    EXPECT_LT(brightest(lane), 0.6) << "grey tarmac in the lane";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--es") esRun = true;
    render::WindowOptions o;
    o.title = "Truckyard texture check";
    o.programCache = "-";
    return windowcheck::runInWindow("texture_window_check", new windowcheck::SceneWindow(o, "TextureCheck", kScene));
}
