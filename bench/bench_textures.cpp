// Making the ground's surface textures on the CPU (no display needed). A
// level makes the ones it shows in its first frame, so they count against
// that frame.
//
//   BM_SurfaceTexture/NAME   one texture (budget: 5 ms each)
//   BM_RunnerTextures        the runner level's two, grass and road (budget: 10 ms)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "platform/render/texture_gen.h"

namespace {

void make(benchmark::State& state, const std::vector<std::string>& names) {
    for (auto _ : state)
        for (const std::string& n : names) {
            ty::render::Image img = ty::render::makeSurfaceTexture(n);
            if (img.empty()) {
                state.SkipWithError(("no texture " + n).c_str());
                return;
            }
            benchmark::DoNotOptimize(img.rgba.data());
        }
}

void BM_SurfaceTexture(benchmark::State& state) {
    const std::string& name = ty::render::surfaceTextureNames()[static_cast<size_t>(state.range(0))];
    state.SetLabel(name);
    make(state, {name});
}
BENCHMARK(BM_SurfaceTexture)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_RunnerTextures(benchmark::State& state) { make(state, {"grass", "road"}); }
BENCHMARK(BM_RunnerTextures)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(argc, argv, {{"BM_RunnerTextures", "the runner level's textures, grass and road", 10}});
}
