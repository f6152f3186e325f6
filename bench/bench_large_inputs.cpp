// Large inputs that once took quadratic time, and so could look like a hang:
// each must cost in proportion to its size (the Complexity line says O(N)).
//
//   BM_BuildOrderOpen/N     SceneCatalogue::open over a build order of N
//                           names (its check for names listed twice)
//   BM_UiRichTextOpens/N    ui::parseRichText of a label text of N '<' and
//                           no '>' (budget: 20 ms for 640,000)
//   BM_RenderRichTextOpens/N  the same for render::parseRichText (world text)
//   BM_RichTextLongTags/N   both over N/8 '<' each followed by 8 letters and
//                           one '>' at the end: every '<' opens a long tag
//
// Unloading a scene of many roots is BM_SceneUnloadRoots in bench_scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "platform/data/loader.h"
#include "platform/render/rich_text.h"
#include "platform/ui/rich_text.h"

namespace {

bench::ScratchAssets* assets = nullptr;

void BM_BuildOrderOpen(benchmark::State& state) {
    const int64_t n = state.range(0);
    {
        std::ofstream out(assets->dir() + "/build_order.txt");
        for (int64_t i = 0; i < n; ++i) out << "Scene" << i << "\n";
    }
    for (auto _ : state) {
        ty::data::SceneCatalogue catalogue(assets->dir());
        std::string error;
        if (!catalogue.open(error) || static_cast<int64_t>(catalogue.buildOrder().size()) != n) {
            state.SkipWithError(("the build order did not open: " + error).c_str());
            return;
        }
        benchmark::DoNotOptimize(catalogue.buildOrder().data());
    }
    state.SetComplexityN(n);
}

void BM_UiRichTextOpens(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), '<');
    for (auto _ : state) {
        auto runs = ty::ui::parseRichText(text, ty::Color::white(), 40);
        if (runs.size() != 1 || runs[0].text.size() != text.size()) {
            state.SkipWithError("the '<'s did not stay as text");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_RenderRichTextOpens(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), '<');
    for (auto _ : state) {
        auto runs = ty::render::parseRichText(text, 32, false, true);
        if (runs.size() != 1 || runs[0].text.size() != text.size()) {
            state.SkipWithError("the '<'s did not stay as text");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_RichTextLongTags(benchmark::State& state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0) / 9; ++i) text += "<abcdefgh";
    text += ">";
    for (auto _ : state) {
        auto ui = ty::ui::parseRichText(text, ty::Color::white(), 40);
        auto render = ty::render::parseRichText(text, 32, false, true);
        if (ui.empty() || render.empty() || ty::ui::plainText(text) != text) {
            state.SkipWithError("unknown tags did not stay as text");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_BuildOrderOpen)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_UiRichTextOpens)->RangeMultiplier(4)->Range(10000, 640000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RenderRichTextOpens)->RangeMultiplier(4)->Range(10000, 640000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RichTextLongTags)->RangeMultiplier(4)->Range(10000, 640000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
    bench::ScratchAssets scratch;
    assets = &scratch;
    return bench::runWithBudgets(argc, argv,
                                 {
                                     {"BM_BuildOrderOpen/100000", "a build order of 100,000 names", 200},
                                     {"BM_UiRichTextOpens/640000", "a label of 640,000 '<'", 20},
                                 });
}
