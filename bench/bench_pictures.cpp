// Drawing the pictures on the CPU: the hub's seven, at the size a 1280x720
// window shows them, are drawn during its first frame (on the worker that
// draws the frame's text), so they count against the first frame's budget.
//
//   BM_HubPictures/H   the seven game pictures for a window H pixels high
//                      (budget: 10 ms at 720)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_support.h"
#include "platform/render/picture.h"

namespace {

void BM_HubPictures(benchmark::State& state) {
    const char* names[] = {"pictureBuild",   "pictureGarage", "pictureCourse", "pictureNumbers",
                           "pictureTimes",   "pictureRunner", "pictureParking"};
    // The hub's picture rectangle is about 370 x 208 reference pixels at 1080.
    const float scale = static_cast<float>(state.range(0)) / 1080;
    const int w = static_cast<int>(370 * scale), h = static_cast<int>(208 * scale);
    size_t pixels = 0;
    for (auto _ : state)
        for (const char* n : names) {
            ty::render::Image img = ty::render::drawPicture(n, w, h);
            if (img.empty()) {
                state.SkipWithError((std::string("no picture ") + n).c_str());
                return;
            }
            pixels += img.rgba.size() / 4;
            benchmark::DoNotOptimize(img.rgba.data());
        }
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HubPictures)->Arg(720)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithBudgets(argc, argv, {{"BM_HubPictures/720", "the hub's seven pictures for a 1280x720 window", 10}});
}
