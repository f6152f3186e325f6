// Rendering benchmark, on a display (run it under Xvfb for Mesa's software
// OpenGL: xvfb-run -a -s "-screen 0 1280x720x24" bench_render):
//
//   BM_RenderFrame   one world().frame() of a 1280 x 720 scene of 300 lit
//                    meshes (boxes, spheres, cylinders in many colours), 50
//                    world-text labels, a running particle burst and a small
//                    2D overlay of labels, drawn and presented, waiting for
//                    the GPU (budget: 16 ms)
//   BM_RenderLabelsChanging  the same with every label's text new each frame
//                    (text images made afresh: the worst case of a score read-out)
//   BM_LabelImages/R  that frame's 50 new label images alone, drawn on the CPU
//                    at the size the renderer draws the scene's labels (20 px):
//                    R 0 without their ring, 1 with it (the ring's own cost)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/render/draw2d.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "platform/render/text.h"
#include "platform/render/window.h"

namespace {

// Builds a scene from generated text, then times whole frames of it in a real window, or text
// images alone on the CPU. The main function opens the window, joins the scene source, input and
// renderer to the world, and leaves the result in a shared Setup that the frame benchmarks read
// through a pointer. Each frame benchmark reloads the scene and checks its contents before its
// loop, then refills the 2D list, steps the world and waits for the GPU on every pass. The label
// image benchmark touches neither the world nor the Setup, so it still runs when no window could
// be opened.
constexpr float kFrame = 1.0f / 60;

// Returns the scene as loader text. The ground and the 299 pieces give the 300 meshes that
// prepare() insists on, so a change to either count must be made there too.
std::string benchScene() {
    std::string s =
        "entity \"Main Camera\" { tag: MainCamera  position: (0, 14, -34)  rotation: (22, 0, 0)  Camera { farClipPlane: 200 } }\n"
        "entity Sun { rotation: (50, -30, 0)  Light { } }\n"
        "entity Ground { scale: (6, 1, 6)  MeshFilter { primitive: plane }  MeshRenderer { material: asset(\"Grass\") } }\n";
    const char* shapes[] = {"box", "sphere", "cylinder"};
    const char* colours[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Pink", "Teal", "White", "SkyBlue"};
    for (int i = 0; i < 299; ++i) {
        // Twenty pieces to a row, 3 units apart. Piece 45 has x 5 and z 2, so it stands at (-14,
        // 0.6, -9) as a box in Purple: 45 % 3 is 0 and 45 * 7 % 10 is 5. As 7 and 10 share no
        // factor, ten pieces in a row take ten different colours.
        int x = i % 20, z = i / 20;
        char line[320];
        std::snprintf(line, sizeof line,
                      "entity Piece%d { position: (%d, 0.6, %d)  scale: 1.2  MeshFilter { primitive: %s }  "
                      "MeshRenderer { material: asset(\"%s\") } }\n",
                      i, x * 3 - 29, z * 3 - 15, shapes[i % 3], colours[(i * 7) % 10]);
        s += line;
    }
    // Ten labels to a row. The two numbers come from the remainder and quotient of i by 9, so no
    // two labels share a text: label 0 reads 1+1 and label 49 reads 5+6.
    for (int i = 0; i < 50; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "entity Label%d { position: (%d, 2.6, %d)  TextMesh { text: \"<b>%d+%d</b>\", fontSize: 64, "
                      "characterSize: 0.12, color: \"#FFFFFF\" } }\n",
                      i, (i % 10) * 6 - 27, (i / 10) * 9 - 14, i % 9 + 1, i / 9 + 1);
        s += line;
    }
    // One burst of 300 whose particles live at least a second, so nearly all should still be there
    // when prepare() counts them three frames later. The fixed seed is part of the scene, the same
    // for each load.
    s += "entity Sparks { position: (0, 2, -10)  ParticleSystem { looping: true, duration: 2, startLifetime: (1, 2), "
         "startSpeed: (2, 5), startSize: (0.2, 0.5), startColor: \"#FFD700\", gravityModifier: 0.5, "
         "bursts: [{ time: 0, minCount: 300, maxCount: 300 }], seed: 3 } }\n";
    return s;
}

// Empties the draw list and fills it again with a bar, a text in the bar's rectangle and a ring
// filled to 0.7. Without the clear, the list could grow by three commands a call. The text stays
// "Coins 12" unless changing is set.
void pushHud(int frame, bool changing) {
    auto& list = ty::draw2d::commands();
    list.clear();
    ty::DrawCommand bar;
    bar.kind = ty::DrawCommand::Kind::Rect;
    bar.rect = {20, 20, 400, 90};
    bar.color = {1, 0.8f, 0, 1};
    bar.cornerRadius = 24;
    bar.outline = {0.1f, 0.1f, 0.1f, 1};
    bar.outlineWidth = 4;
    list.push_back(bar);
    ty::DrawCommand coins;
    coins.kind = ty::DrawCommand::Kind::Text;
    coins.rect = bar.rect;
    coins.text = "Coins " + std::to_string(changing ? frame : 12);
    coins.fontSize = 48;
    coins.color = {0.1f, 0.1f, 0.1f, 1};
    list.push_back(coins);
    ty::DrawCommand ring;
    ring.kind = ty::DrawCommand::Kind::Image;
    ring.rect = {1140, 20, 120, 120};
    ring.sprite = "circle";
    ring.fillMethod = ty::FillMethod::Radial360;
    ring.fillAmount = 0.7f;
    ring.color = {0.2f, 0.8f, 0.35f, 1};
    list.push_back(ring);
}

struct Setup {
    ty::data::SceneCatalogue catalogue{"/nonexistent"};
    bool ok = false;
    std::string why;
};
// Points at a local of main, so it is valid only while main runs the benchmarks.
Setup* setup = nullptr;

// Reloads the scene for each run, so label texts rewritten by an earlier benchmark do not carry
// over. Returns false with the benchmark skipped when there is no window or the scene is not as
// expected.
bool prepare(benchmark::State& state) {
    if (!setup->ok) {
        state.SkipWithError(setup->why.c_str());
        return false;
    }
    std::string error;
    ty::world().clear();
    if (!ty::world().loadSceneNow("RenderBench", &error)) {
        state.SkipWithError(("the scene did not load: " + error).c_str());
        return false;
    }
    // Three frames outside the timing take the first-use work, and give the burst time to start
    // before it is counted.
    for (int i = 0; i < 3; ++i) {
        pushHud(i, false);
        ty::world().frame(kFrame);
    }
    auto* sparks = ty::world().find("/Sparks")->getComponent<ty::ParticleSystem>();
    if (ty::MeshRenderer::live().size() != 300 || ty::TextMesh::live().size() != 50 || !sparks || sparks->particleCount() < 250) {
        state.SkipWithError("the scene does not hold 300 meshes, 50 labels and a running burst");
        return false;
    }
    return true;
}

void runFrames(benchmark::State& state, bool changing) {
    if (!prepare(state)) return;
    int frame = 0;
    auto labels = ty::TextMesh::live();
    double meshes = 0, draws = 0;
    for (auto _ : state) {
        ++frame;
        // Label 7 in frame 3 reads 307. With 50 labels and steps of 100, no number comes back in a
        // later frame.
        if (changing)
            for (size_t i = 0; i < labels.size(); ++i) labels[i]->text = std::to_string(frame * 100 + static_cast<int>(i));
        pushHud(frame, changing);
        ty::world().frame(kFrame);
        // Inside the timed loop on purpose: without the wait, the GPU's share of the frame could
        // fall outside the measurement.
        ty::render::waitIdle();
        meshes += ty::render::lastFrameStats().meshes;
        draws += ty::render::lastFrameStats().drawCalls;
    }
    // Up to 50 of the 300 meshes may go undrawn on average, which leaves room for those out of
    // view; fewer drawn would make the time meaningless.
    if (state.iterations() > 0 && meshes / static_cast<double>(state.iterations()) < 250)
        state.SkipWithError("most meshes were not drawn");
    state.counters["meshes"] = meshes / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["drawCalls"] = draws / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_RenderFrame(benchmark::State& state) { runFrames(state, false); }
void BM_RenderLabelsChanging(benchmark::State& state) { runFrames(state, true); }
// Wall-clock time counts the wait for the GPU, which CPU time could miss. It also adds
// "/real_time" to the reported name, which the budgets in main must spell out.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLabelsChanging)->Unit(benchmark::kMillisecond)->UseRealTime();

// No window needed: the text images as the renderer asks for them.
void BM_LabelImages(benchmark::State& state) {
    std::string why;
    if (!ty::render::fontsAvailable(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    ty::render::TextStyle style;
    style.fontSize = 64;
    // 64 * 20 / 64 gives the 20 px size.
    style.scale = 20.0f / 64;
    style.richText = true;
    style.outlineWidth = state.range(0) ? 0.06f * 64 : 0;
    int frame = 0;
    size_t pixels = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 50; ++i) {
            // The number differs for each image, as in runFrames, so no text is asked for twice
            // within a run.
            ty::render::Image img = ty::render::rasterizeText("<b>" + std::to_string(frame * 100 + i) + "</b>", style);
            pixels += img.rgba.size() / 4;
            benchmark::DoNotOptimize(img.rgba.data());
        }
    }
    state.counters["pixels"] = static_cast<double>(pixels) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_LabelImages)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ty::log::setEcho(false);
    Setup s;
    setup = &s;
    ty::registerEngineTypes(ty::Registry::instance());
    ty::render::registerTypes(ty::Registry::instance());
    ty::render::WindowOptions options;
    // Vsync and pacing are both turned off, or a frame's time would include waiting for the
    // display.
    options.vsync = false;
    s.ok = ty::render::openWindow(options, s.why);
    if (s.ok) {
        ty::render::setPacing(false);
        ty::world().setSceneSource(&s.catalogue);
        ty::world().addSubsystem(&ty::input::subsystem());
        ty::world().addSubsystem(&ty::render::subsystem());
        s.catalogue.addScene("RenderBench", benchScene());
        std::fprintf(stderr, "renderer: %s\n", ty::render::rendererName().c_str());
    } else {
        // The run goes on without a window: prepare() skips the frame benchmarks with this reason.
        s.why = "no window: " + s.why;
    }
    int status = bench::runWithBudgets(argc, argv,
                                       {{"BM_RenderFrame/real_time", "render frame: 300 meshes, 50 labels, particles", 16.0},
                                        {"BM_RenderLabelsChanging/real_time", "render frame, every label new", 16.0}});
    // The world lets go of the scene first, then of the catalogue, which is a local of main and
    // dies on return. The window closes last, after the scene's objects are gone.
    ty::world().clear();
    ty::world().setSceneSource(nullptr);
    ty::render::closeWindow();
    return status;
}
