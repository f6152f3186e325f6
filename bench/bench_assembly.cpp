// Build a Truck: how long the level scene takes to load with its first frame
// (which builds the truck, its slots' outlines and the parts' shadows), and
// what one frame costs while a part is dragged through the real pointer path.
// The drag figure is the mean of the frames with a pointer move, timed frame
// by frame and reported as manual time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/assembly/assembly.h"
#include "games/assembly/assembly_part.h"
#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "shell/catalogue.h"

namespace {

const float kFrame = 1.0f / 60;
// The fire engine: the most pieces of art of the sixteen trucks.
const int kLevel = 3;
const int kDragFrames = 240;

using Clock = std::chrono::steady_clock;

ty::data::SceneCatalogue& game() {
    return bench::headlessGame([](ty::Registry& r) { truckyard::registerAssemblyTypes(r); });
}

// Loads the level scene and runs its first frame, which builds the truck.
bool loadLevel(benchmark::State& state) {
    game();
    ty::preferences().setInt(truckyard::keys::levelTruckGame1, kLevel);
    std::string error;
    if (!ty::world().loadSceneNow(truckyard::scenes::Game1Level, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return false;
    }
    ty::world().frame(kFrame);
    return true;
}

ty::Vector2 screenPoint(ty::Vector3 world) {
    ty::Vector3 s = ty::Camera::main()->worldToScreenPoint(world);
    return {s.x, s.y};
}

void BM_AssemblyLevelLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (!loadLevel(state)) return;
        if (ty::world().findObjectsOfType<truckyard::PartBottom>().size() != 5) {
            state.SkipWithError("the level was built without its five parts");
            return;
        }
    }
}
BENCHMARK(BM_AssemblyLevelLoad)->Unit(benchmark::kMillisecond);

// The body is taken and carried round a circle over the yard, one pointer
// move a frame, then let go away from its slot (it goes back).
void BM_AssemblyDragFrame(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        if (!loadLevel(state)) return;
        ty::Entity* body = ty::world().find("/BuildPoint/Level/Parts/Body");
        if (!body || !ty::Camera::main()) {
            state.SkipWithError("level 3 has no body part or no main camera");
            return;
        }
        const ty::Vector3 start = body->transform().position();
        ty::input::queuePointerDown(0, screenPoint(start));
        ty::world().frame(kFrame);
        double seconds = 0;
        ty::Vector3 at = start;
        for (int i = 1; i <= kDragFrames; ++i) {
            float a = 6.2831853f * static_cast<float>(i) / kDragFrames;
            at = {start.x + 4 - 4 * std::cos(a), start.y - 2 * std::sin(a), 0};
            ty::input::queuePointerMove(screenPoint(at));
            auto t0 = Clock::now();
            ty::world().frame(kFrame);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        ty::Vector3 held = body->transform().position();
        ty::input::queuePointerUp(0, screenPoint(at));
        ty::world().frame(kFrame);
        if (ty::distance(held, at) > 0.01f || ty::distance(body->transform().position(), start) > 0.01f) {
            state.SkipWithError("the body did not follow the pointer, or did not go back to its place");
            return;
        }
        state.SetIterationTime(seconds / kDragFrames);
        frames += kDragFrames;
    }
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AssemblyDragFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(argc, argv,
                                 {{"BM_AssemblyLevelLoad", "load the assembly level scene with its first frame", 10.0},
                                  {"BM_AssemblyDragFrame/iterations:5/manual_time", "a frame while a part is dragged", 1.0}});
}
