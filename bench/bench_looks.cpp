// The dressed scenes' price in a window (run it under Xvfb for Mesa's
// software OpenGL; bench/windowed_looks.sh does):
//
//   BM_RunnerDressed  one frame of the number runner's level at 1280 x 720
//                     while the truck drives: sky, haze and shadows as the
//                     scene sets them, drawn, presented and waited for
//                     (budget: 16 ms)
//   BM_RunnerPlain    the same with the scene's Environment switched off (the
//                     flat background of before): what the dressing costs
//
// Each benchmark loads the level afresh, starts the truck with the screen
// held and lets it settle for a second before it measures.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/runner/runner.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderers.h"
#include "platform/render/window.h"

namespace {

constexpr float kFrame = 1.0f / 60;
const char* kLevel = "Game1_Level_NumberZnak";

struct Setup {
    bool ok = false;
    std::string why;
};
Setup* setup = nullptr;

// The level loaded and the truck on its way; its Environment on or off.
bool startDriving(benchmark::State& state, bool dressed) {
    if (!setup->ok) {
        state.SkipWithError(setup->why.c_str());
        return false;
    }
    std::string error;
    if (!ty::world().loadSceneNow(kLevel, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    if (ty::Environment::live().empty()) {
        state.SkipWithError("the runner's level has no Environment");
        return false;
    }
    for (ty::Environment* e : std::vector<ty::Environment*>(ty::Environment::live())) e->setEnabled(dressed);
    ty::Entity* manager = nullptr;
    ty::world().visit([&](ty::Entity& e) {
        if (!e.findComponentByClass("GameManagerGame7")) return true;
        manager = &e;
        return false;
    });
    if (!manager || !ty::invokeMethod(*manager->findComponentByClass("GameManagerGame7"), "StartTruckMove", error)) {
        state.SkipWithError("the level has no GameManagerGame7 to start the truck");
        return false;
    }
    ty::input::queuePointerDown(0, {640, 400});
    for (int i = 0; i < 60; ++i) ty::world().frame(kFrame);
    ty::render::waitIdle();
    return true;
}

// CPU time of the whole process (the rasteriser's threads too), ms.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void runFrames(benchmark::State& state, bool dressed) {
    if (!startDriving(state, dressed)) return;
    double draws = 0;
    const double cpu0 = processCpuMs();
    for (auto _ : state) {
        ty::world().frame(kFrame);
        ty::render::waitIdle();
        draws += ty::render::lastFrameStats().drawCalls;
    }
    ty::input::queuePointerUp(0, {640, 400});
    ty::world().frame(kFrame);
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["drawCalls"] = draws / frames;
    // Steadier than the wall clock on a busy machine: the work a frame is.
    state.counters["allThreadsCpuMs"] = (processCpuMs() - cpu0) / frames;
}

void BM_RunnerDressed(benchmark::State& state) { runFrames(state, true); }
void BM_RunnerPlain(benchmark::State& state) { runFrames(state, false); }
// A few hundred frames: the truck is still on the road at the end.
BENCHMARK(BM_RunnerDressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunnerPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Setup s;
    setup = &s;
    bench::headlessGame([](ty::Registry& r) { truckyard::registerRunnerTypes(r); });
    // Addition, level 3, as the screenshots show it.
    ty::preferences().setInt("Game1NumberZnak", 0);
    ty::preferences().setInt("Game1NumberPlus", 3);
    ty::render::WindowOptions options;
    options.vsync = false;
    options.programCache = "-";
    s.ok = ty::render::openWindow(options, s.why);
    if (s.ok) {
        ty::render::setPacing(false);
        ty::world().addSubsystem(&ty::render::subsystem());
        std::fprintf(stderr, "renderer: %s\n", ty::render::rendererName().c_str());
    } else {
        s.why = "no window: " + s.why;
    }
    int status = bench::runWithBudgets(argc, argv,
                                       {{"BM_RunnerDressed/real_time", "runner frame at 1280x720, sky, haze, shadows", 16.0},
                                        {"BM_RunnerPlain/real_time", "the same undressed", 16.0}});
    ty::world().clear();
    ty::render::closeWindow();
    return status;
}
