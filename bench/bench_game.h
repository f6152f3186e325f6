#pragma once
// The game's own set-up for benchmarks of its scenes: headless, with the
// real assets, every engine service a headless run has, and the game's
// behaviours that `registerGame` registers. Made once for the program.
// TRUCKYARD_BENCH_ASSETS=DIR in the environment reads the assets from DIR.
#include <functional>

#include "platform/data/loader.h"

namespace ty {
class Registry;
}

namespace bench {
ty::data::SceneCatalogue& headlessGame(const std::function<void(ty::Registry&)>& registerGame);
}
