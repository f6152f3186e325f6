// The driving course: how long its level scene takes to load (the truck is
// built and, in the first frame, the course of seven to eleven tiles laid),
// and what one frame costs while the truck is held down the course, physics,
// wheels, traps and all. The frame figure is the mean cost of the driving
// frames, timed frame by frame and reported as manual time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/course/course.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace {

const float kFrame = 1.0f / 60;
using Clock = std::chrono::steady_clock;

ty::data::SceneCatalogue& game() {
    return bench::headlessGame([](ty::Registry& r) { truckyard::registerCourseTypes(r); });
}

// Loads the course for a seed and runs its first frame (the course is laid then).
bool loadCourse(benchmark::State& state, uint64_t seed) {
    game();
    ty::preferences().setInt(truckyard::keys::CurrentTruck, static_cast<int>(seed % 4));
    ty::random::seed(seed);
    std::string error;
    if (!ty::world().loadSceneNow(truckyard::scenes::Game3Level, &error)) {
        state.SkipWithError(("the course did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    if (!ty::world().findWithTag(truckyard::tags::Player) || !ty::world().find(truckyard::names::Finish)) {
        state.SkipWithError("the course has no truck tagged Player or no Finish");
        return false;
    }
    return true;
}

void BM_CourseLevelLoad(benchmark::State& state) {
    uint64_t seed = 1;
    for (auto _ : state)
        if (!loadCourse(state, seed++)) return;
}
BENCHMARK(BM_CourseLevelLoad)->Unit(benchmark::kMillisecond);

// The screen held from the start to the finish gate (or 40 s of game time).
void BM_CourseDrivingFrame(benchmark::State& state) {
    uint64_t seed = 1;
    int totalFrames = 0;
    for (auto _ : state) {
        if (!loadCourse(state, seed++)) return;
        ty::Entity* truck = ty::world().findWithTag(truckyard::tags::Player);
        const float startZ = truck->transform().position().z;
        ty::Entity* panel = ty::world().find("/Canvas");
        panel = panel ? panel->findChild("LevelComplete") : nullptr;
        ty::input::queuePointerDown(0, {640, 500});
        double seconds = 0;
        int frames = 0;
        while (frames < 60 * 40 && !(panel && panel->activeSelf())) {
            auto t0 = Clock::now();
            ty::world().frame(kFrame);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            ++frames;
        }
        ty::input::queuePointerUp(0, {640, 500});
        ty::world().frame(kFrame);
        truck = ty::world().findWithTag(truckyard::tags::Player);
        if (!truck || truck->transform().position().z < startZ + 100) {
            state.SkipWithError("the truck did not drive down the course");
            return;
        }
        state.SetIterationTime(seconds / frames);
        totalFrames += frames;
    }
    state.counters["frames"] = totalFrames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CourseDrivingFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(argc, argv,
                                 {{"BM_CourseLevelLoad", "load the course scene and lay its course", 10.0},
                                  {"BM_CourseDrivingFrame/iterations:5/manual_time",
                                   "a frame while the truck is held down the course", 1.0}});
}
