#pragma once
// The game's random source: one seedable stream, so that a run with the same
// seed and input is the same run.
#include <cstdint>

namespace ty::random {

void seed(uint64_t s);
uint64_t currentSeed();
// Integer in [a, b): never b. Returns a when b <= a.
int range(int a, int b);
// Real in [a, b]: both ends possible.
float range(float a, float b);
// Real in [0, 1].
float value();
uint64_t next();

}  // namespace ty::random
