// Scene benchmarks: reading a scene file of 10,000 entities into the world,
// and one headless frame of it.
//
//   BM_SceneParse/N    the text to a FileDesc only (no entities)
//   BM_SceneLoad/N     world().loadSceneNow from the file on disk through a
//                      SceneCatalogue: read, parse, build, onCreate/onEnable,
//                      into an empty world (budget: 100 ms for 10,000)
//   BM_SceneReplace/N  the same over a running copy of the scene, which is
//                      destroyed on the way (what a reload costs)
//   BM_SceneFrame/N    one world().frame(1/60 s) of the loaded scene after its
//                      first frame (budget: 1 ms for 10,000); 1,000 to
//                      100,000 must cost in proportion
//   BM_MemoryStream/N  the floor under BM_SceneFrame/N: reading as many bytes
//                      as a frame of N spinners reads (the behaviour and its
//                      order entry), one load a cache line, so the two can
//                      be compared in the same run when memory is shared
//   BM_SceneUnloadRoots/N  loading an empty scene over one of N root entities
//                      (one behaviour each): the old scene's teardown, which
//                      must cost in proportion to N
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_spinner.h"
#include "bench/bench_support.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/data/scene_file.h"
#include "platform/input/input.h"

namespace {

constexpr float kFrame = 1.0f / 60;

struct Setup {
    bench::ScratchAssets assets;
    std::unique_ptr<ty::data::SceneCatalogue> catalogue;
};
Setup* setup = nullptr;

std::string sceneName(int64_t count) { return "Spinners" + std::to_string(count); }

// Loads the scene into an empty world; false (and the benchmark skipped) when
// it does not load or does not hold what it should.
bool loadFresh(benchmark::State& state, int64_t count) {
    ty::world().clear();
    std::string error;
    if (!ty::world().loadSceneNow(sceneName(count), &error)) {
        state.SkipWithError(("the scene did not load: " + error).c_str());
        return false;
    }
    if (static_cast<int64_t>(ty::world().entityCount()) != count) {
        state.SkipWithError("the scene holds the wrong number of entities");
        return false;
    }
    return true;
}

void BM_SceneParse(benchmark::State& state) {
    const int64_t count = state.range(0);
    std::string text, error;
    if (!ty::data::readTextFile(setup->catalogue->scenePath(sceneName(count)), text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        ty::data::FileDesc desc;
        if (!ty::data::parseFile(text, "bench.scene", desc, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(desc.roots.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_SceneLoad(benchmark::State& state) {
    const int64_t count = state.range(0);
    const std::string name = sceneName(count);
    long enabledBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ty::world().clear();
        enabledBefore = bench::BenchSpinner::enabled;
        std::string error;
        state.ResumeTiming();
        if (!ty::world().loadSceneNow(name, &error)) {
            state.SkipWithError(("the scene did not load: " + error).c_str());
            break;
        }
    }
    // Every spinner of the last load must have had its onEnable.
    if (bench::BenchSpinner::enabled - enabledBefore != count)
        state.SkipWithError("the load did not enable every behaviour");
    ty::world().clear();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["entities"] = static_cast<double>(count);
}

void BM_SceneReplace(benchmark::State& state) {
    const int64_t count = state.range(0);
    const std::string name = sceneName(count);
    if (!loadFresh(state, count)) return;
    for (auto _ : state) {
        std::string error;
        if (!ty::world().loadSceneNow(name, &error)) {
            state.SkipWithError(("the scene did not load: " + error).c_str());
            break;
        }
    }
    if (static_cast<int64_t>(ty::world().entityCount()) != count)
        state.SkipWithError("the old scene was not replaced");
    ty::world().clear();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["entities"] = static_cast<double>(count);
}

void BM_SceneFrame(benchmark::State& state) {
    const int64_t count = state.range(0);
    if (!loadFresh(state, count)) return;
    ty::world().frame(kFrame);  // the first frame runs every onStart
    const long updatesBefore = bench::BenchSpinner::updates;
    for (auto _ : state) ty::world().frame(kFrame);
    if (bench::BenchSpinner::updates - updatesBefore != count * static_cast<long>(state.iterations()))
        state.SkipWithError("not every behaviour was updated once a frame");
    ty::world().clear();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["behaviours"] = static_cast<double>(count);
}

void BM_MemoryStream(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * (sizeof(bench::BenchSpinner) + sizeof(void*));
    std::vector<uint64_t> data(bytes / sizeof(uint64_t), 1);
    constexpr size_t kLine = 64 / sizeof(uint64_t);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i < data.size(); i += kLine) sum += data[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_SceneUnloadRoots(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        ty::world().clear();
        for (int64_t i = 0; i < count; ++i)
            ty::world().createEntity("Root" + std::to_string(i))->addComponent<bench::BenchSpinner>();
        if (static_cast<int64_t>(ty::world().roots().size()) != count) {
            state.SkipWithError("the roots were not made");
            break;
        }
        state.ResumeTiming();
        std::string error;
        if (!ty::world().loadSceneNow("Empty", &error)) {
            state.SkipWithError(("the empty scene did not load: " + error).c_str());
            break;
        }
    }
    if (ty::world().entityCount() != 0 || !ty::world().roots().empty())
        state.SkipWithError("the roots were not all destroyed");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["roots"] = static_cast<double>(count);
}

BENCHMARK(BM_SceneParse)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneReplace)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryStream)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneUnloadRoots)->Arg(20000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::registerBenchTypes(ty::Registry::instance());
    Setup s;
    setup = &s;
    for (int n : {1000, 10000, 100000}) s.assets.writeScene(sceneName(n), bench::spinnerScene(n));
    s.assets.writeScene("Empty", "# nothing\n");
    s.catalogue = std::make_unique<ty::data::SceneCatalogue>(s.assets.dir());
    std::string error;
    if (!s.catalogue->open(error)) {
        std::fprintf(stderr, "bench_scene: %s\n", error.c_str());
        return 1;
    }
    ty::data::useTemplateLibrary(&s.catalogue->templates());
    ty::world().setSceneSource(s.catalogue.get());
    // The headless game's frame polls input too.
    ty::world().addSubsystem(&ty::input::subsystem());

    int status = bench::runWithBudgets(argc, argv,
                                       {
                                           {"BM_SceneLoad/10000", "load a 10,000-entity scene file", 100},
                                           {"BM_SceneFrame/10000", "one headless frame of 10,000 behaviours", 1},
                                       });
    ty::world().clear();
    ty::world().removeSubsystem(&ty::input::subsystem());
    ty::world().setSceneSource(nullptr);
    ty::data::useTemplateLibrary(nullptr);
    return status;
}
