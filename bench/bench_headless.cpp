// The cost of the frame loop itself: a headless minute (3,600 frames of
// 1/60 s, with their 3,000 physics steps) of a scene with nothing in it.
//
//   BM_HeadlessMinuteEmpty  3,600 world().frame(1/60 s) (budget: 20 ms)
//   BM_HeadlessFrameEmpty   one such frame
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerMinute = 3600;

// On false the benchmark is already marked as skipped with its reason, so the caller only has to
// return before its timing loop.
bool loadEmpty(benchmark::State& state) {
    std::string error;
    if (!ty::world().loadSceneNow("Empty", &error)) {
        state.SkipWithError(("the empty scene did not load: " + error).c_str());
        return false;
    }
    // A single entity would add its own cost to every frame, and the figures are meant to hold the
    // loop alone.
    if (ty::world().entityCount() != 0) {
        state.SkipWithError("the empty scene is not empty");
        return false;
    }
    return true;
}

void BM_HeadlessMinuteEmpty(benchmark::State& state) {
    if (!loadEmpty(state)) return;
    // The frame counter is not assumed to start at zero, so the check below compares the
    // difference: two iterations must add exactly 7,200 frames.
    const int64_t framesBefore = ty::time::frameCount();
    for (auto _ : state)
        for (int i = 0; i < kFramesPerMinute; ++i) ty::world().frame(kFrame);
    if (ty::time::frameCount() - framesBefore != kFramesPerMinute * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the world did not run every frame");
    state.counters["frames"] = kFramesPerMinute;
    // An item is one frame here as in the single-frame benchmark, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kFramesPerMinute);
}

void BM_HeadlessFrameEmpty(benchmark::State& state) {
    if (!loadEmpty(state)) return;
    for (auto _ : state) ty::world().frame(kFrame);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HeadlessMinuteEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessFrameEmpty)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchAssets assets;
    assets.writeScene("Empty", "# Nothing in it: what is left is the frame loop.\n");
    ty::data::SceneCatalogue catalogue(assets.dir());
    std::string error;
    if (!catalogue.open(error)) {
        std::fprintf(stderr, "bench_headless: %s\n", error.c_str());
        return 1;
    }
    // The world keeps a pointer to this local catalogue, which is why main takes it back with a
    // null source before returning.
    ty::world().setSceneSource(&catalogue);
    ty::world().addSubsystem(&ty::input::subsystem());

    int status = bench::runWithBudgets(
        argc, argv, {{"BM_HeadlessMinuteEmpty", "a headless minute (3,600 frames), empty scene", 20}});
    // The scene is emptied while the input subsystem and the catalogue are still in place; only
    // then are both detached.
    ty::world().clear();
    ty::world().removeSubsystem(&ty::input::subsystem());
    ty::world().setSceneSource(nullptr);
    return status;
}
