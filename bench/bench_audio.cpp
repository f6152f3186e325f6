// Sound benchmarks: what audio costs at start-up and while mixing.
//
//   BM_SynthesizeClips   every clip of the bank made from nothing, as at
//                        start-up (budget: 30 ms for all of them)
//   BM_SynthesizeMusicLoop  one music loop (about 7 s), made when a scene
//                        first plays it (budget: 60 ms)
//   BM_MixOneSecond      one second of output through OpenAL Soft's mixer (a
//                        loopback device), with the engine loop and 16
//                        one-shots overlapping (budget: 20 ms, far faster
//                        than real time)
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/bench_support.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

void BM_SynthesizeClips(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        std::vector<ty::audio::Clip> clips = ty::audio::synthesizeClips();
        if (clips.size() != ty::audio::kEffectClipNames.size() + 1 + ty::audio::kTruckClipNames.size()) {
            state.SkipWithError("the bank is not the sixteen effects, the engine and the garage truck's two");
            return;
        }
        samples = 0;
        for (const auto& c : clips) samples += c.samples.size();
        benchmark::DoNotOptimize(clips.data());
    }
    state.counters["seconds_of_sound"] = static_cast<double>(samples) / ty::audio::kSampleRate;
}

// One music loop, made when a scene first plays it.
void BM_SynthesizeMusicLoop(benchmark::State& state) {
    for (auto _ : state) {
        ty::audio::Clip c = ty::audio::synthesizeMusic("MUSIC_RUNNER");
        if (c.samples.empty()) {
            state.SkipWithError("no loop MUSIC_RUNNER");
            return;
        }
        benchmark::DoNotOptimize(c.samples.data());
    }
}

void BM_MixOneSecond(benchmark::State& state) {
    std::string error;
    if (!ty::audio::start(ty::audio::AudioMode::Loopback, error)) {
        state.SkipWithError(("no loopback device: " + error).c_str());
        return;
    }
    ty::Entity* truck = ty::world().createEntity("Truck");
    auto* engine = truck->addComponent<ty::audio::AudioSource>();
    engine->setClip({"ENGINE"});
    engine->setLoop(true);
    engine->play();
    auto* fx = ty::world().createEntity("Sound")->addComponent<ty::audio::AudioSource>();
    const size_t second = static_cast<size_t>(ty::audio::kSampleRate);
    double energy = 0;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) fx->playOneShot(std::string(ty::audio::kEffectClipNames[static_cast<size_t>(i)]));
        const std::vector<float> out = ty::audio::renderLoopback(second);
        energy = 0;
        for (float v : out) energy += static_cast<double>(v) * v;
    }
    if (!engine->isPlaying() || !(energy > 0) || !std::isfinite(energy))
        state.SkipWithError("the mix was silent or broken");
    ty::world().clear();
    ty::audio::shutdown();
}

BENCHMARK(BM_SynthesizeClips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesizeMusicLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ty::log::setEcho(false);
    return bench::runWithBudgets(argc, argv,
                                 {{"BM_SynthesizeClips", "synthesising the whole clip bank at start-up", 30},
                                  {"BM_SynthesizeMusicLoop", "making one music loop when a scene first plays it", 60},
                                  {"BM_MixOneSecond", "mixing one second: engine loop and 16 one-shots", 20}});
}
