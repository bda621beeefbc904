// Audio benchmarks: mixing a device block with many voices, and synthesizing the shipped sounds.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/audio_system.h"

namespace drelk {
namespace {

// One 256-frame device block (5.3 ms of sound) with N looping voices at odd pitches.
void BM_AudioMix(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    AudioSystem& mixer = world.System<AudioSystem>();
    AudioClip clip;
    clip.samples.assign(48000, 0.01f);
    for (int i = 0; i < state.range(0); ++i) mixer.Start(clip, {0.5f, 0.7f + 0.05f * i, true});
    std::vector<float> out(2 * 256);
    for (auto _ : state) {
        mixer.Mix(out.data(), 256);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_AudioMix)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Loading content/sounds: parse and synthesize every shipped sound (start-up cost).
void BM_AudioLoadShippedSounds(benchmark::State& state) {
    for (auto _ : state) {
        SoundBank bank;
        if (!bank.LoadDir(DRELK_SOURCE_DIR "/content/sounds")) state.SkipWithError("sounds refused");
        benchmark::DoNotOptimize(bank.Find("music_game"));
    }
}
BENCHMARK(BM_AudioLoadShippedSounds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drelk
