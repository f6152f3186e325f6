// The number runner's level: how long its scene takes to load, and how long
// a headless minute of driving through it takes to simulate.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/runner/runner.h"
#include "games/runner/runner_truck.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/draw2d.h"
#include "platform/render/particles.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/feel.h"
#include "shell/shell.h"

namespace {

const char* kLevel = "Game1_Level_NumberZnak";

// The game, headless, with the runner's behaviours; addition at level 3.
ty::data::SceneCatalogue& game() {
    static ty::data::SceneCatalogue& catalogue = [] () -> ty::data::SceneCatalogue& {
        auto& c = bench::headlessGame([](ty::Registry& r) { truckyard::registerRunnerTypes(r); });
        // Addition, level 3.
        ty::preferences().setInt("Game1NumberZnak", 0);
        ty::preferences().setInt("Game1NumberPlus", 3);
        return c;
    }();
    return catalogue;
}

bool loadLevel(benchmark::State& state) {
    game();
    std::string error;
    if (!ty::world().loadSceneNow(kLevel, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return false;
    }
    return true;
}

void BM_RunnerLevelLoad(benchmark::State& state) {
    for (auto _ : state)
        if (!loadLevel(state)) return;
}
BENCHMARK(BM_RunnerLevelLoad)->Unit(benchmark::kMillisecond);

// A minute at 60 frames a second with the screen held: the truck drives down
// the road through boards, physics steps and all.
void BM_RunnerMinuteOfDriving(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!loadLevel(state)) return;
        ty::world().frame(1.0f / 60);
        ty::Entity* manager = nullptr;
        ty::world().visit([&](ty::Entity& e) {
            if (!e.findComponentByClass("GameManagerGame7")) return true;
            manager = &e;
            return false;
        });
        std::string error;
        if (!manager || !ty::invokeMethod(*manager->findComponentByClass("GameManagerGame7"), "StartTruckMove", error)) {
            state.SkipWithError("the level has no GameManagerGame7 to start the truck");
            return;
        }
        ty::Entity* truck = ty::world().findWithTag("Player");
        if (!truck) {
            state.SkipWithError("the level has no truck tagged Player");
            return;
        }
        float startZ = truck->transform().position().z;
        ty::input::queuePointerDown(0, {640, 360});
        state.ResumeTiming();
        for (int i = 0; i < 3600; ++i) ty::world().frame(1.0f / 60);
        state.PauseTiming();
        truck = ty::world().findWithTag("Player");
        if (!truck || truck->transform().position().z < startZ + 10) {
            state.SkipWithError("the truck did not drive down the road");
            return;
        }
        ty::input::queuePointerUp(0, {640, 360});
        ty::world().frame(1.0f / 60);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunnerMinuteOfDriving)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of the level menu (nine buttons in a grid, the title and badges
// placed for a narrow screen when upright): the UI lays out and fills the
// draw list every frame, so this is the price of the layout for the screen's
// shape. Arguments: the screen's width and height.
void BM_LevelMenuFrame(benchmark::State& state) {
    game();
    std::string error;
    if (!ty::world().loadSceneNow("Game1_Menu_Number", &error)) {
        state.SkipWithError(("the level menu did not load: " + error).c_str());
        return;
    }
    ty::input::setScreenSize({static_cast<float>(state.range(0)), static_cast<float>(state.range(1))});
    ty::world().frame(1.0f / 60);
    for (auto _ : state) ty::world().frame(1.0f / 60);
    if (!ty::ui::layoutFaults().empty()) state.SkipWithError("the level menu does not fit this screen");
    ty::input::setScreenSize({1280, 720});
    ty::world().clear();  // nothing of the scene outlives the program's statics
}
BENCHMARK(BM_LevelMenuFrame)->Args({1280, 720})->Args({720, 1280})->Unit(benchmark::kMicrosecond);

// A second (60 frames) of the level at its start, with the draw list shown
// as in a window, so that the UI is laid out and drawn as a renderer needs.
// Argument 1: the feel of a crash plays each second (the puff's particles,
// the camera's shake) while the Go button breathes, so the UI's list is
// built again every frame; 0: the same second with neither.
void BM_RunnerSecondOfEffects(benchmark::State& state) {
    if (!loadLevel(state)) return;
    const bool effects = state.range(0) != 0;
    ty::draw2d::setShown(true);
    ty::world().frame(1.0f / 60);
    ty::Entity* truck = ty::world().findWithTag("Player");
    auto* player = truck ? ty::registeredCast<truckyard::PlayerControllerG7>(
                               *truck->findComponentByClass("PlayerControllerG7"))
                         : nullptr;
    ty::Entity* go = nullptr;
    ty::world().visit([&](ty::Entity& e) {
        if (e.name() != "Go" || !e.getComponent<ty::Button>()) return true;
        go = &e;
        return false;
    });
    if (!player || !player->crashPuff || !go) {
        state.SkipWithError("the level has no truck with a crash puff, or no Go button");
        return;
    }
    if (!effects) go->getComponent<ty::Button>()->breathe = 0;
    int particles = 0;
    for (auto _ : state) {
        if (effects) {
            ty::instantiate(player->crashPuff, truck->transform().position(), ty::Quaternion::identity());
            truckyard::CameraShake::shakeMain();
        }
        for (int i = 0; i < 60; ++i) {
            ty::world().frame(1.0f / 60);
            if (i == 10)
                for (ty::ParticleSystem* p : ty::ParticleSystem::live()) particles += p->particleCount();
        }
    }
    ty::draw2d::setShown(false);
    if (effects && particles == 0) state.SkipWithError("no puff was seen");
    ty::world().clear();
}
BENCHMARK(BM_RunnerSecondOfEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(argc, argv,
                                 {{"BM_RunnerLevelLoad", "load the runner's level scene", 10.0},
                                  {"BM_RunnerMinuteOfDriving/iterations:3", "a headless minute of driving through it", 100.0},
                                  {"BM_LevelMenuFrame/720/1280", "a frame of the level menu laid out upright", 1.0}});
}
