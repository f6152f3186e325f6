// The games' 3D levels drawn in a window (run it under Xvfb for Mesa's
// software OpenGL: xvfb-run -a -s "-screen 0 1280x720x24" bench_render_levels):
//
//   BM_RenderLevel/runner   one world().frame() of the number runner's level at
//                           its start (meadow, road, boards, trees, the HUD),
//                           1280 x 720, drawn and presented, waiting for the
//                           GPU (budget: 16 ms)
//   BM_RenderLevel/parking  the same for the parking game's first level
//   BM_RenderLevel/course   the same for the driving course (seed 7)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/course/course.h"
#include "games/parking/parking.h"
#include "games/runner/runner.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "shell/catalogue.h"

namespace {

constexpr float kFrame = 1.0f / 60;

struct Scene {
    const char* name;
    const char* scene;
};
const Scene kScenes[] = {{"runner", "Game1_Level_NumberZnak"}, {"parking", "Game11_Routelay"}, {"course", "Game3Level"}};

bool windowOk = false;
std::string why;

void BM_RenderLevel(benchmark::State& state) {
    const Scene& s = kScenes[state.range(0)];
    state.SetLabel(s.name);
    if (!windowOk) {
        state.SkipWithError(why.c_str());
        return;
    }
    ty::preferences().setInt("Game1NumberZnak", 0);
    ty::preferences().setInt("Game1NumberPlus", 3);
    ty::preferences().setInt(truckyard::keys::Game11Routelay, 0);
    ty::random::seed(7);
    std::string error;
    if (!ty::world().loadSceneNow(s.scene, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return;
    }
    // The camera settles and every text image and texture is made first.
    for (int i = 0; i < 90; ++i) ty::world().frame(kFrame);
    ty::render::waitIdle();
    double meshes = 0, draws = 0;
    for (auto _ : state) {
        ty::world().frame(kFrame);
        ty::render::waitIdle();
        meshes += ty::render::lastFrameStats().meshes;
        draws += ty::render::lastFrameStats().drawCalls;
    }
    state.counters["meshes"] = meshes / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["drawCalls"] = draws / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (state.iterations() > 0 && meshes < 1) state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_RenderLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ty::log::setEcho(false);
    ty::render::WindowOptions options;
    options.vsync = false;
    options.programCache = "-";
    windowOk = ty::render::openWindow(options, why);
    if (!windowOk) why = "no window: " + why;
    bench::headlessGame([](ty::Registry& r) {
        truckyard::registerRunnerTypes(r);
        truckyard::registerParkingTypes(r);
        truckyard::registerCourseTypes(r);
    });
    if (windowOk) {
        ty::render::setPacing(false);
        ty::world().addSubsystem(&ty::render::subsystem());
        std::fprintf(stderr, "renderer: %s\n", ty::render::rendererName().c_str());
    }
    int status = bench::runWithBudgets(argc, argv, {{"BM_RenderLevel/0/real_time", "runner level frame, 1280x720", 16.0}});
    ty::world().clear();
    ty::world().setSceneSource(nullptr);
    if (windowOk) ty::render::closeWindow();
    return status;
}
