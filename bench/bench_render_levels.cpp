// The game's own scenes drawn in a window (run it under Xvfb for Mesa's
// software OpenGL: xvfb-run -a -s "-screen 0 1280x720x24" bench_render_levels):
//
//   BM_RunnerLevelFrame   one world().frame() of the number runner's level at
//                         1280 x 720 with the truck driving down the road
//                         through its scenery, drawn, presented and waited for
//                         (budget: 16 ms)
//   BM_ParkingLevelFrame  one frame of a parking level, its trucks standing
//   BM_CourseLevelFrame   one frame of the driving course, its truck driving
//
// The counters give the meshes, draw calls and triangles of a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/course/course.h"
#include "games/parking/parking.h"
#include "games/runner/runner.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"

namespace {

constexpr float kFrame = 1.0f / 60;
bool windowOpen = false;
std::string windowWhy;

bool invokeOn(const char* cls, const char* method) {
    ty::Component* found = nullptr;
    ty::world().visit([&](ty::Entity& e) {
        found = e.findComponentByClass(cls);
        return found == nullptr;
    });
    std::string error;
    return found && ty::invokeMethod(*found, method, error);
}

bool load(benchmark::State& state, const char* scene) {
    if (!windowOpen) {
        state.SkipWithError(("no window: " + windowWhy).c_str());
        return false;
    }
    std::string error;
    if (!ty::world().loadSceneNow(scene, &error)) {
        state.SkipWithError((std::string(scene) + " did not load: " + error).c_str());
        return false;
    }
    for (int i = 0; i < 3; ++i) ty::world().frame(kFrame);
    return true;
}

void drawFrames(benchmark::State& state) {
    double meshes = 0, draws = 0, triangles = 0;
    for (auto _ : state) {
        ty::world().frame(kFrame);
        ty::render::waitIdle();
        const ty::render::FrameStats& s = ty::render::lastFrameStats();
        meshes += s.meshes;
        draws += s.drawCalls;
        triangles += s.triangles;
    }
    double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["meshes"] = meshes / n;
    state.counters["drawCalls"] = draws / n;
    state.counters["triangles"] = triangles / n;
    ty::input::queuePointerUp(0, {640, 360});
    ty::world().frame(kFrame);
}

// Addition, level 3, as bench_runner's; the truck drives while the benchmark runs.
void BM_RunnerLevelFrame(benchmark::State& state) {
    ty::preferences().setInt("Game1NumberZnak", 0);
    ty::preferences().setInt("Game1NumberPlus", 3);
    if (!load(state, "Game1_Level_NumberZnak")) return;
    if (!invokeOn("GameManagerGame7", "StartTruckMove")) {
        state.SkipWithError("the level has no GameManagerGame7 to start the truck");
        return;
    }
    ty::input::queuePointerDown(0, {640, 360});
    drawFrames(state);
}
BENCHMARK(BM_RunnerLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParkingLevelFrame(benchmark::State& state) {
    if (!load(state, "Game11_Routelay")) return;
    drawFrames(state);
}
BENCHMARK(BM_ParkingLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CourseLevelFrame(benchmark::State& state) {
    if (!load(state, "Game3Level")) return;
    ty::input::queuePointerDown(0, {640, 360});
    drawFrames(state);
}
BENCHMARK(BM_CourseLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::headlessGame([](ty::Registry& r) {
        truckyard::registerRunnerTypes(r);
        truckyard::registerParkingTypes(r);
        truckyard::registerCourseTypes(r);
    });
    ty::render::WindowOptions options;
    options.vsync = false;
    options.maxFps = 0;
    options.programCache = "-";
    windowOpen = ty::render::openWindow(options, windowWhy);
    if (windowOpen) {
        ty::render::setPacing(false);
        ty::world().addSubsystem(&ty::render::subsystem());
        std::fprintf(stderr, "renderer: %s\n", ty::render::rendererName().c_str());
    }
    int status = bench::runWithBudgets(argc, argv,
                                       {{"BM_RunnerLevelFrame/real_time",
                                         "a runner level's frame at 1280x720, driving", 16.0}});
    ty::world().clear();
    if (windowOpen) ty::render::closeWindow();
    return status;
}
