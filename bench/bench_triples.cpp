// Number triples: how long the biggest level (template 20, thirty spinning
// pieces) takes to load with its first frame, how long a frame of it takes
// while the pieces spin and while the child taps them (each tap re-sorts and
// re-lays the row, and every third one removes a triple with its effects),
// and how long the numerals' meshes take to build (once per run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/triples/triples.h"
#include "games/triples/triples_numeral.h"
#include "games/triples/triples_piece.h"
#include "games/triples/triples_row.h"
#include "platform/data/loader.h"
#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace {

const int kBiggestLevel = 20;
const float kFrame = 1.0f / 60;
using Clock = std::chrono::steady_clock;

ty::data::SceneCatalogue& game() {
    return bench::headlessGame([](ty::Registry& r) { truckyard::registerTriplesTypes(r); });
}

bool loadLevel(benchmark::State& state) {
    game();
    ty::preferences().setInt(truckyard::keys::Game4MatchTriple, kBiggestLevel);
    std::string error;
    if (!ty::world().loadSceneNow(truckyard::scenes::Game4_MatchTriple, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    return true;
}

size_t pieceCount() { return ty::world().findObjectsOfType<truckyard::NumberClick>().size(); }

// The scene load and its first frame (the pieces' spin, the manager's count).
void BM_TriplesLevelLoad(benchmark::State& state) {
    for (auto _ : state)
        if (!loadLevel(state)) return;
    if (pieceCount() != 30) state.SkipWithError("template 20 does not hold thirty pieces");
}
BENCHMARK(BM_TriplesLevelLoad)->Unit(benchmark::kMillisecond);

// The same with nothing read before: a fresh catalogue parses the scene and
// every template it uses (the numerals' meshes, built once per run, are
// timed on their own below).
void BM_TriplesLevelLoadCold(benchmark::State& state) {
    ty::data::SceneCatalogue& warm = game();
    for (auto _ : state) {
        state.PauseTiming();
        ty::world().clear();
        auto cold = std::make_unique<ty::data::SceneCatalogue>(TRUCKYARD_ASSET_DIR);
        std::string error;
        if (!cold->open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ty::world().setSceneSource(cold.get());
        ty::data::useTemplateLibrary(&cold->templates());
        state.ResumeTiming();
        bool loaded = loadLevel(state);
        state.PauseTiming();
        ty::world().clear();
        ty::world().setSceneSource(&warm);
        ty::data::useTemplateLibrary(&warm.templates());
        state.ResumeTiming();
        if (!loaded) return;
    }
}
BENCHMARK(BM_TriplesLevelLoadCold)->Unit(benchmark::kMillisecond);

// A frame of the biggest level while the thirty pieces spin.
void BM_TriplesSpinFrame(benchmark::State& state) {
    if (!loadLevel(state)) return;
    for (auto _ : state) ty::world().frame(kFrame);
    if (pieceCount() != 30) state.SkipWithError("pieces went missing while they spun");
}
BENCHMARK(BM_TriplesSpinFrame)->Unit(benchmark::kMicrosecond);

// The frames of tapping every piece of the biggest level, three of a kind
// at a time, through the pointer: the mean of the press and release frames.
void BM_TriplesTapFrame(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!loadLevel(state)) return;
        std::map<int, std::vector<ty::EntityRef>> byNumber;
        for (truckyard::NumberClick* p : ty::world().findObjectsOfType<truckyard::NumberClick>())
            byNumber[p->numberClick].push_back(&p->entity());
        double seconds = 0;
        for (auto& [n, group] : byNumber)
            for (ty::EntityRef& piece : group) {
                ty::Vector3 s = ty::Camera::main()->worldToScreenPoint(piece->transform().position());
                ty::input::queuePointerDown(0, {s.x, s.y});
                auto t0 = Clock::now();
                ty::world().frame(kFrame);
                ty::input::queuePointerUp(0, {s.x, s.y});
                ty::world().frame(kFrame);
                seconds += std::chrono::duration<double>(Clock::now() - t0).count();
                frames += 2;
                if (piece) {
                    state.SkipWithError("a tap did not take its piece");
                    return;
                }
            }
        state.SetIterationTime(seconds / 60);  // 30 taps, two frames each
        state.ResumeTiming();
    }
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriplesTapFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

// The numerals' meshes a run builds once: each digit for the row, and
// two-faced for the pieces (the gap is the pieces' own).
void BM_TriplesNumeralMeshes(benchmark::State& state) {
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (int d = 1; d <= 9; ++d)
            vertices += truckyard::buildNumeralMesh(d)->vertices().size() +
                        truckyard::buildNumeralMesh(d, 0.357f)->vertices().size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_TriplesNumeralMeshes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    int status = bench::runWithBudgets(
        argc, argv,
        {{"BM_TriplesLevelLoad", "load the biggest triples level with its first frame", 10.0},
         {"BM_TriplesLevelLoadCold", "the same, its scene and templates read for the first time", 10.0},
         {"BM_TriplesSpinFrame", "a frame of it while thirty pieces spin", 1.0},
         {"BM_TriplesTapFrame/iterations:20/manual_time", "a frame of it while the child taps the pieces", 1.0}});
    // The level goes before the statics do: the object table is made after
    // the world, so it is gone first at exit, and entities left in the world
    // then would be freed into it.
    ty::world().clear();
    return status;
}
