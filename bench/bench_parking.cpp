// The parking game's drawing and driving: a long road (well over 200 nodes)
// is drawn from the truck through the real pointer path, one pointer move a
// frame, and then the truck drives it. Each figure is the mean cost of one
// frame of that part, timed frame by frame and reported as manual time.
// BM_ParkingRoad/N draws roads of N nodes and reports what drawing them
// costs over as many idle frames: it must grow as N, not as its square.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_game.h"
#include "bench/bench_support.h"
#include "games/parking/parking.h"
#include "games/parking/parking_car.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"

namespace {

const char* kScene = "Game11_Routelay";
// Template 0: one truck at (-8, 0, 0) on an open 30 x 19 ground, its frame at
// (8, 0, 0), no barriers and no coins.
const int kLevel = 0;
const int kMinNodes = 200;
const float kFrame = 1.0f / 60;

using Clock = std::chrono::steady_clock;

// The game, headless, with the parking game's behaviours.
ty::data::SceneCatalogue& game() {
    return bench::headlessGame([](ty::Registry& r) { truckyard::registerParkingTypes(r); });
}

// Ground points from the truck along a zig-zag that stays on the yard, clear
// of the truck's parking frame (x 6.8..9.2, z -1.9..1.9) and of the ground's
// edges (x -15..15, z -9.5..9.5), spaced `step` apart along the line; a road
// longer than the zig-zag goes back and forth along it.
std::vector<ty::Vector3> roadPoints(ty::Vector3 start, float step, int count) {
    std::vector<ty::Vector3> corners = {
        start, {3, 0, 0}, {3, 0, 4}, {-11, 0, 4}, {-11, 0, -4}, {3, 0, -4}, {3, 0, -7}, {-11, 0, -7}};
    const std::vector<ty::Vector3> zigzag(corners.begin() + 1, corners.end());
    std::vector<ty::Vector3> points{start};
    float carried = 0;  // distance walked since the last point
    for (size_t i = 1; i < corners.size() && static_cast<int>(points.size()) < count; ++i) {
        if (i + 1 == corners.size()) {
            // Back the other way along it.
            bool forward = corners[i] == zigzag.front();
            for (size_t k = 1; k < zigzag.size(); ++k) corners.push_back(forward ? zigzag[k] : zigzag[zigzag.size() - 1 - k]);
        }
        ty::Vector3 a = corners[i - 1], b = corners[i];
        float length = ty::distance(a, b);
        ty::Vector3 dir = (b - a).normalized();
        float at = step - carried;
        for (; at <= length && static_cast<int>(points.size()) < count; at += step) points.push_back(a + dir * at);
        carried = length - (at - step);
    }
    return points;
}

struct Level {
    truckyard::CarObject* truck = nullptr;
};

// Loads the level and lets the camera settle on its view.
bool loadLevel(benchmark::State& state, Level& level) {
    game();
    ty::preferences().setInt(truckyard::keys::Game11Routelay, kLevel);
    std::string error;
    if (!ty::world().loadSceneNow(kScene, &error)) {
        state.SkipWithError(("the level did not load: " + error).c_str());
        return false;
    }
    for (int i = 0; i < 120; ++i) ty::world().frame(kFrame);
    level.truck = ty::world().findObjectOfType<truckyard::CarObject>();
    if (!level.truck || !ty::Camera::main()) {
        state.SkipWithError("the parking level has no truck or no main camera");
        return false;
    }
    return true;
}

ty::Vector2 screenPoint(ty::Vector3 world) {
    ty::Vector3 s = ty::Camera::main()->worldToScreenPoint(world);
    return {s.x, s.y};
}

// Draws the road through the input queue: down on the truck, one move a
// frame, up. Returns the summed time of the frames with a pointer move (the
// press and release frames are not counted) and their number. With
// `idleSeconds` the pointer then stays where it is, still held, for as many
// frames as there were moves, and their summed time is returned there.
bool drawRoad(benchmark::State& state, Level& level, double& seconds, int& frames, int minNodes = kMinNodes,
              double* idleSeconds = nullptr) {
    truckyard::CarObject* truck = level.truck;
    const float step = truck->brushExplanationDistance * 1.6f;
    // A few spare points: a move that lands within the spacing of the last
    // node makes none.
    std::vector<ty::Vector3> road = roadPoints(truck->transform().position(), step, minNodes + minNodes / 8 + 30);
    seconds = 0;
    frames = 0;
    ty::input::queuePointerDown(0, screenPoint(road[0]));
    ty::world().frame(kFrame);
    if (truck->playerState() != truckyard::State::Draw) {
        state.SkipWithError("pressing on the truck did not start a road");
        return false;
    }
    for (size_t i = 1; i < road.size(); ++i) {
        if (idleSeconds && static_cast<int>(truck->nodes.size()) >= minNodes) break;  // exactly that many
        ty::input::queuePointerMove(screenPoint(road[i]));
        auto t0 = Clock::now();
        ty::world().frame(kFrame);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++frames;
    }
    if (idleSeconds) {
        *idleSeconds = 0;
        const size_t nodes = truck->nodes.size();
        for (int i = 0; i < frames; ++i) {
            auto t0 = Clock::now();
            ty::world().frame(kFrame);
            *idleSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        if (truck->nodes.size() != nodes) {
            state.SkipWithError("the road grew while the pointer stood still");
            return false;
        }
    }
    ty::input::queuePointerUp(0, screenPoint(road.back()));
    ty::world().frame(kFrame);
    if (static_cast<int>(truck->nodes.size()) < minNodes) {
        state.SkipWithError(("the road has " + std::to_string(truck->nodes.size()) + " nodes, fewer than " +
                             std::to_string(minNodes))
                                .c_str());
        return false;
    }
    return true;
}

// Mean cost of a frame while the road is drawn.
void BM_ParkingDrawFrame(benchmark::State& state) {
    int totalFrames = 0;
    for (auto _ : state) {
        Level level;
        if (!loadLevel(state, level)) return;
        double seconds = 0;
        int frames = 0;
        if (!drawRoad(state, level, seconds, frames)) return;
        state.SetIterationTime(seconds / frames);
        totalFrames += frames;
        state.counters["nodes"] = static_cast<double>(level.truck->nodes.size());
    }
    state.counters["frames"] = totalFrames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParkingDrawFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// What drawing a road of N nodes costs over as many idle frames (the pointer
// held still on the finished road): the manual time is that extra for the
// whole road; per_node is it over the nodes, the same for every N when the
// cost grows linearly.
void BM_ParkingRoad(benchmark::State& state) {
    const int minNodes = static_cast<int>(state.range(0));
    double extra = 0, drawn = 0, idle = 0, nodes = 0;
    for (auto _ : state) {
        Level level;
        if (!loadLevel(state, level)) return;
        double seconds = 0, idleSeconds = 0;
        int frames = 0;
        if (!drawRoad(state, level, seconds, frames, minNodes, &idleSeconds)) return;
        state.SetIterationTime(std::max(0.0, seconds - idleSeconds));
        extra += seconds - idleSeconds;
        drawn += seconds;
        idle += idleSeconds;
        nodes += static_cast<double>(level.truck->nodes.size());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["nodes"] = nodes / n;
    state.counters["drawing_ms"] = drawn / n * 1e3;
    state.counters["idle_ms"] = idle / n * 1e3;
    state.counters["extra_us_per_node"] = extra / nodes * 1e6;
}
BENCHMARK(BM_ParkingRoad)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Mean cost of a frame while the truck drives the drawn road to its end.
void BM_ParkingDriveFrame(benchmark::State& state) {
    int totalFrames = 0;
    for (auto _ : state) {
        Level level;
        if (!loadLevel(state, level)) return;
        double drawSeconds = 0;
        int drawFrames = 0;
        if (!drawRoad(state, level, drawSeconds, drawFrames)) return;
        truckyard::CarObject* truck = level.truck;
        const size_t nodes = truck->nodes.size();
        const ty::Vector3 start = truck->transform().position();
        double seconds = 0;
        int frames = 0;
        float farthest = 0;  // from where the truck stood, on the way
        // Ten minutes of frames at most; the road takes a few seconds.
        while (frames < 36000) {
            truckyard::State s = truck->playerState();
            if (s != truckyard::State::Movement && s != truckyard::State::Ready) break;
            auto t0 = Clock::now();
            ty::world().frame(kFrame);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            ++frames;
            farthest = std::max(farthest, ty::distance(start, truck->transform().position()));
        }
        if (truck->playerState() != truckyard::State::Finished || truck->nodes.size() != nodes) {
            state.SkipWithError("the truck did not drive its road to the end");
            return;
        }
        const ty::Vector3 end = truck->transform().position();
        if (farthest < 10 || ty::distance(end, truck->nodes.back().getPoint()) > 0.5f) {
            state.SkipWithError(("the truck did not drive along its road (at most " + std::to_string(farthest) +
                                 " m from its start, ended " +
                                 std::to_string(ty::distance(end, truck->nodes.back().getPoint())) +
                                 " m from the road's end)")
                                    .c_str());
            return;
        }
        state.SetIterationTime(seconds / frames);
        totalFrames += frames;
        state.counters["nodes"] = static_cast<double>(nodes);
    }
    state.counters["frames"] = totalFrames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParkingDriveFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(
        argc, argv,
        {{"BM_ParkingDrawFrame/iterations:5/manual_time", "a frame while a 200-node road is drawn", 1.0},
         {"BM_ParkingDriveFrame/iterations:5/manual_time", "a frame while the truck drives a 200-node road", 1.0}});
}
