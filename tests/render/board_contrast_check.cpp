// The number runner's board labels on a real display (run under Xvfb by
// ctest): the game gives each label a random colour, and every label must
// still stand out from its board by at least 3:1 (WCAG's contrast ratio).
// Both board templates are drawn as the runner's camera sees them, over many
// seeds; each screenshot is measured where the camera projects the panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "games/runner/runner.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/audio/audio.h"
#include "platform/data/loader.h"
#include "platform/physics/physics.h"
#include "platform/render/draw2d.h"
#include "platform/render/renderers.h"
#include "platform/render/text.h"
#include "platform/render/window.h"
#include "shell/shell.h"
#include "window_check.h"

using namespace ty;

namespace {

const std::string kOut = TRUCKYARD_RENDER_OUT;
constexpr int kSeeds = 24;

// The boards as a level places them, a little nearer than the first pair.
const char* kScene = R"(
entity "Main Camera" {
  tag: MainCamera
  position: (0, 11, -7)
  rotation: (26, 0, 0)
  Camera { fieldOfView: 60, backgroundColor: (0.53, 0.81, 0.98) }
}
entity Sun { rotation: (50, 30, 0)  Light { intensity: 1 } }
entity Wrong { position: (-6, 0, 12)  template: template("RunnerBoardNo") }
entity "3" { position: (6, 0, 12)  template: template("RunnerBoardYes") }
)";

class Window : public ::testing::Environment {
public:
    data::SceneCatalogue catalogue{TRUCKYARD_ASSET_DIR};
    void SetUp() override {
        log::setEcho(true);
        registerEngineTypes(Registry::instance());
        render::registerTypes(Registry::instance());
        physics::registerTypes(Registry::instance());
        audio::registerTypes(Registry::instance());
        truckyard::registerShellTypes(Registry::instance());
        truckyard::registerRunnerTypes(Registry::instance());
        std::string error;
        render::WindowOptions o;
        o.title = "Truckyard board contrast";
        ASSERT_TRUE(render::openWindow(o, error)) << error;
        render::setPacing(false);
        world().setSceneSource(&catalogue);
        data::useTemplateLibrary(&catalogue.templates());
        world().addSubsystem(&render::subsystem());
        catalogue.addScene("BoardContrast", kScene);
    }
    void TearDown() override {
        world().clear();
        world().setSceneSource(nullptr);
        render::closeWindow();
    }
};

// The largest upright rectangle inside the panel's front face on screen
// (the camera looks along +z at it, from above and to one side).
Rect panelOnScreen(const Entity& panel) {
    Vector3 c = panel.transform().position();
    Vector3 s = panel.transform().lossyScale();
    auto at = [&](float x, float y) { return Camera::main()->worldToScreenPoint(c + Vector3{x * s.x / 2, y * s.y / 2, -s.z / 2}); };
    Vector3 tl = at(-1, 1), tr = at(1, 1), bl = at(-1, -1), br = at(1, -1);
    float left = std::max(tl.x, bl.x), right = std::min(tr.x, br.x);
    float top = std::max(tl.y, tr.y), bottom = std::min(bl.y, br.y);
    return {left, top, right - left, bottom - top};
}

struct Measure {
    Color board;
    float contrast = 0;     // reached by the label's most contrasting pixels
    int ofLabelColour = 0;  // pixels in the label's own colour
};

// The board's colour is the panel's commonest; the label's contrast is the
// ratio that its strongest 3 % of the panel's pixels reach against it (the
// letters, or the ring around them; anti-aliased edges fall below that).
Measure measure(const render::Image& img, Rect r, Color label) {
    Measure m;
    const int inset = 3;
    const int x0 = static_cast<int>(r.x) + inset, x1 = static_cast<int>(r.x + r.width) - inset;
    const int y0 = static_cast<int>(r.y) + inset, y1 = static_cast<int>(r.y + r.height) - inset;
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color p = img.pixel(x, y);
            auto q = [](float v) { return static_cast<uint32_t>(v * 255 + 0.5f); };
            ++counts[q(p.r) << 16 | q(p.g) << 8 | q(p.b)];
        }
    if (counts.empty()) return m;
    auto common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    m.board = {static_cast<float>(common->first >> 16) / 255, static_cast<float>(common->first >> 8 & 255) / 255,
               static_cast<float>(common->first & 255) / 255, 1};
    std::vector<float> ratios;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color p = img.pixel(x, y);
            ratios.push_back(contrastRatio(p, m.board));
            if (std::abs(p.r - label.r) < 0.05f && std::abs(p.g - label.g) < 0.05f && std::abs(p.b - label.b) < 0.05f)
                ++m.ofLabelColour;
        }
    size_t k = ratios.size() * 3 / 100;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(k), ratios.end(), std::greater<float>());
    m.contrast = ratios[k];
    return m;
}

TEST(BoardContrast, EveryLabelStandsOutFromItsBoardOverManySeeds) {
    float lowest = 1e9f;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        random::seed(static_cast<uint64_t>(seed));
        std::string error;
        ASSERT_TRUE(world().loadSceneNow("BoardContrast", &error)) << error;
        render::pumpEvents();
        world().frame(1.0f / 60);
        world().frame(1.0f / 60);
        std::string path = kOut + "/board-contrast-" + std::to_string(seed) + ".png";
        render::Image img;
        ASSERT_TRUE(render::screenshot(path, error)) << error;
        ASSERT_TRUE(render::readPng(path, img, error)) << error;
        for (const char* board : {"/Wrong", "/3"}) {
            Entity* panel = world().find(std::string(board) + "/Panel");
            Entity* labelEntity = world().find(std::string(board) + "/Label");
            ASSERT_TRUE(panel && labelEntity) << board;
            const TextMesh* label = labelEntity->getComponent<TextMesh>();
            ASSERT_TRUE(label);
            ASSERT_NE(label->text, "?") << board << ": the game did not write the label";
            Rect r = panelOnScreen(*panel);
            ASSERT_GT(r.width, 100) << board << " is too small on screen to measure";
            Measure m = measure(img, r, label->color);
            lowest = std::min(lowest, m.contrast);
            EXPECT_GE(m.contrast, 3.0f) << "seed " << seed << ", " << board << ": label " << label->text << " in "
                                        << label->color.toHex() << " on " << m.board.toHex() << " reaches only "
                                        << m.contrast << ":1 (" << path << ")";
            EXPECT_GT(m.ofLabelColour, 200) << "seed " << seed << ", " << board << ": the letters lost their colour "
                                            << label->color.toHex() << " (" << path << ")";
        }
    }
    std::printf("lowest label contrast over %d seeds: %.2f:1\n", kSeeds, static_cast<double>(lowest));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return windowcheck::runInWindow("board_contrast_check", new Window());
}
