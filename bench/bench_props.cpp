// The garage's play areas: how long each scene takes to load and run its
// first frame, a frame of the obstacle course while the truck runs past the
// swinging balls (physics with the character, two kinematic pendulums, the
// spinning bar, eight gem triggers), and a frame of the yard while a toy
// robot watches the child and lobs its balls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "props/props.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void game() {
    static bool ready = [] {
        bench::headlessGame([](ty::Registry& r) { truckyard::registerPropsTypes(r); });
        return true;
    }();
    (void)ready;
}

bool open(benchmark::State& state, const char* scene) {
    game();
    std::string error;
    if (!ty::world().loadSceneNow(scene, &error)) {
        state.SkipWithError((std::string(scene) + " did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    return true;
}

// A field of a component, as a number (the benchmarks check that what they
// time really happened).
float number(const char* path, const char* component, const char* field) {
    ty::Entity* e = ty::world().find(path);
    ty::Component* c = e ? e->findComponentByClass(component) : nullptr;
    ty::Value v;
    std::string error;
    if (!c || !ty::getField(*c, field, v, error)) return -1;
    return static_cast<float>(v.number);
}

void BM_PropsLoad(benchmark::State& state, const char* scene) {
    for (auto _ : state)
        if (!open(state, scene)) return;
}
BENCHMARK_CAPTURE(BM_PropsLoad, Obstacles, "Game2_Obstacles")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropsLoad, Yard, "Game2_Shooter")->Unit(benchmark::kMillisecond);

// The truck runs right from the start; each run of 120 frames (2 s) starts
// the course again, so every measured frame has the truck on the move. (The
// course's joystick lets go of the axis when it is made: the push comes
// after each load.)
void BM_ObstaclesRunningFrame(benchmark::State& state) {
    int frames = 0;
    float farthest = 0;
    for (auto _ : state) {
        if (frames++ % 120 == 0) {
            state.PauseTiming();
            if (!open(state, "Game2_Obstacles")) return;
            ty::input::setVirtualAxis("Horizontal", 1);
            state.ResumeTiming();
        }
        ty::world().frame(kFrame);
        if (frames % 120 == 119) {
            state.PauseTiming();
            if (ty::Entity* truck = ty::world().find("/Truck")) farthest = std::max(farthest, truck->transform().position().x);
            state.ResumeTiming();
        }
    }
    ty::input::setVirtualAxis("Horizontal", 0);
    if (frames >= 120 && farthest < 5) state.SkipWithError("the truck did not run");
}
BENCHMARK(BM_ObstaclesRunningFrame)->Unit(benchmark::kMicrosecond);

// The child stands in front of the west robot, which throws at it whenever
// its last ball has popped.
void BM_YardRobotFrame(benchmark::State& state) {
    if (!open(state, "Game2_Shooter")) return;
    ty::Entity* kid = ty::world().find("/Man2");
    if (!kid) {
        state.SkipWithError("the yard has no child");
        return;
    }
    kid->transform().setPosition({-7.5f, 1, 1});
    for (int i = 0; i < 10; ++i) ty::world().frame(kFrame);  // noticed, and the first ball thrown
    for (auto _ : state) ty::world().frame(kFrame);
    if (number("/RobotWest", "Mob", "shots") < 1) state.SkipWithError("the robot never threw");
}
BENCHMARK(BM_YardRobotFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::runWithBudgets(
        argc, argv,
        {{"BM_PropsLoad/Obstacles", "load the obstacle course and run its first frame", 10.0},
         {"BM_PropsLoad/Yard", "load the play yard and run its first frame", 10.0},
         {"BM_ObstaclesRunningFrame", "a headless frame of the course with the truck running", 1.0},
         {"BM_YardRobotFrame", "a headless frame of the yard with a robot throwing", 1.0}});
    // The scene goes while the engine's object table is still there.
    ty::world().clear();
    return status;
}
