// Physics benchmarks.
//
//   BM_RestingBodies/500          one 0.02 s frame (one physics step, contacts
//                                 and all) of 500 boxes resting on a floor,
//                                 asleep as bodies at rest are (budget 2 ms)
//   BM_RestingBodiesAwake/500     the same with sleeping off: every body and
//                                 contact solved every step (budget 2 ms)
//   BM_Raycasts/10000             10,000 ray casts among 1,000 static boxes,
//                                 spheres and capsules (budget 10 ms)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace {

using namespace ty;

// Used both as the frame time and as the fixed time step set in main, so that one frame makes one
// physics step.
constexpr float kStep = 0.02f;

// A floor and `count` boxes standing on it in a grid, settled.
bool buildYard(benchmark::State& state, int count, bool sleeping) {
    // The world and the sleeping switch are shared by all the benchmarks, so both are set afresh
    // here.
    world().clear();
    physics::setSleepingEnabled(sleeping);
    Entity* floor = world().createEntity("Floor");
    // The floor is 1 high and centred at -0.5, which puts its top at y = 0.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {200, 1, 200};
    // Finds the smallest square grid that holds every box: 500 boxes need a side of 23, since 22 *
    // 22 = 484 is too few and 23 * 23 = 529 is enough.
    int side = 1;
    while (side * side < count) ++side;
    for (int i = 0; i < count; ++i) {
        Entity* e = world().createEntity("Box" + std::to_string(i));
        // The integer halves centre the grid on the floor: with a side of 23 the columns run from
        // -16.5 to 16.5, far from the floor's edges at -100 and 100.
        e->transform().setPosition({1.5f * static_cast<float>(i % side - side / 2), 0.5f,
                                    1.5f * static_cast<float>(i / side - side / 2)});
        e->addComponent<Rigidbody>();
        e->addComponent<BoxCollider>();
    }
    for (int i = 0; i < 250; ++i) world().frame(kStep);  // settle (and fall asleep)
    physics::Stats s = physics::stats();
    // Each resting box makes at least one pair with the floor, so fewer pairs than boxes means
    // some are not on it. The floor has no Rigidbody and is not expected in the body count.
    if (s.bodies != count || s.touchingPairs < count) {
        state.SkipWithError("the boxes are not resting on the floor");
        return false;
    }
    if (!sleeping && s.awakeBodies != count) {
        state.SkipWithError("with sleeping off every body should be awake");
        return false;
    }
    return true;
}

void resting(benchmark::State& state, bool sleeping) {
    const int count = static_cast<int>(state.range(0));
    if (!buildYard(state, count, sleeping)) return;
    for (auto _ : state) world().frame(kStep);
    physics::Stats s = physics::stats();
    state.counters["awake"] = s.awakeBodies;
    state.counters["pairs"] = s.touchingPairs;
    // Checked again after timing, because boxes that drifted off would leave less contact work and
    // a figure that looks too good.
    if (s.touchingPairs < count) state.SkipWithError("the boxes left the floor while timed");
    world().clear();
    physics::setSleepingEnabled(true);
}

void BM_RestingBodies(benchmark::State& state) { resting(state, true); }
void BM_RestingBodiesAwake(benchmark::State& state) { resting(state, false); }

void BM_Raycasts(benchmark::State& state) {
    const int rays = static_cast<int>(state.range(0));
    world().clear();
    // The fixed seed gives the same turns and rays on each run, so timings and hit counts can be
    // compared between runs.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    // 1,000 colliders in a 10 x 10 x 10 lattice, 4 units apart.
    for (int i = 0; i < 1000; ++i) {
        Entity* e = world().createEntity("C" + std::to_string(i));
        // The digits of i pick the cell: i = 437 has x index 7, y index 3 and z index 4, so it
        // sits at (10, -6, -2). Centres run from -18 to 18 on each axis.
        e->transform().setPosition({4.0f * static_cast<float>(i % 10) - 18, 4.0f * static_cast<float>(i / 10 % 10) - 18,
                                    4.0f * static_cast<float>(i / 100) - 18});
        e->transform().setEulerAngles({u(rng) * 180, u(rng) * 180, 0});
        switch (i % 3) {
            case 0: e->addComponent<BoxCollider>()->size = {1.5f, 1, 2}; break;
            case 1: e->addComponent<SphereCollider>()->radius = 0.8f; break;
            default: e->addComponent<CapsuleCollider>(); break;
        }
    }
    // Rays from around the lattice through it, some bounded.
    std::vector<Ray> cast(static_cast<size_t>(rays));
    for (Ray& r : cast) {
        // Origins fall within 30 of the centre on each axis and aim at a point within 15 of it, so
        // each ray points at somewhere inside the lattice.
        r.origin = Vector3{u(rng), u(rng), u(rng)} * 30;
        r.direction = (Vector3{u(rng), u(rng), u(rng)} * 15 - r.origin).normalized();
    }
    // This frame runs before the timed loop, so work done for the new colliders in it is not
    // charged to the ray casts.
    world().frame(kStep);
    int hits = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the count stays that of one pass over the rays, which the
        // check against rays / 10 relies on.
        hits = 0;
        RaycastHit hit;
        // Every fourth ray stops after 40 units and the others have no limit, so both kinds of
        // query are in the figure.
        for (size_t i = 0; i < cast.size(); ++i)
            if (physics::raycast(cast[i], hit, i % 4 == 0 ? 40.0f : kInfinity)) ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * rays);
    if (hits < rays / 10) state.SkipWithError("too few rays hit anything: the lattice is not there");
    world().clear();
}

// The argument becomes part of the benchmark's name, as in BM_RestingBodies/500, so changing it
// means changing the budget entry in main too.
BENCHMARK(BM_RestingBodies)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestingBodiesAwake)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raycasts)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    log::setEcho(false);
    time::setFixedDeltaTime(kStep);
    world().addSubsystem(&input::subsystem());
    world().addSubsystem(&physics::subsystem());
    int status = bench::runWithBudgets(argc, argv,
                                       {
                                           {"BM_RestingBodies/500", "500 resting bodies, one 0.02 s step", 2.0},
                                           {"BM_RestingBodiesAwake/500", "500 resting bodies awake, one step", 2.0},
                                           {"BM_Raycasts/10000", "10,000 ray casts among 1,000 colliders", 10.0},
                                       });
    world().clear();
    return status;
}
