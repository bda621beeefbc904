// Content benchmarks: loading the shipped content folder (read, parse, derive, build every
// template, check the scene), the larger part of start-up.
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "platform/engine/log.h"

namespace drelk {
namespace {

constexpr const char* kContent = DRELK_SOURCE_DIR "/content";

// One whole load of content/ into a fresh world, torn down with it (the app pays both).
void BM_ContentLoadShipped(benchmark::State& state) {
    RegisterAllTypes();
    LogRing::SetEchoToStderr(false);
    for (auto _ : state) {
        World world;
        world.MakeCurrent();
        Content content;
        if (!content.Load(world, kContent)) state.SkipWithError(content.errors().front().Format().c_str());
        benchmark::DoNotOptimize(content.Template("EnemyBoss"));
    }
    LogRing::SetEchoToStderr(true);
}
BENCHMARK(BM_ContentLoadShipped)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drelk
