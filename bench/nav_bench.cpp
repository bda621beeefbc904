// Navigation benchmarks: building the walkable mesh of a level, and cutting an obstacle into it
// and out again (what a cut prop costs mid-game).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/core/world.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace drelk {
namespace {

GameObject* StaticBox(std::string_view name, Vector3 center, Vector3 size) {
    GameObject* g = CreateGameObject(name);
    g->transform()->SetPosition(center);
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

// A flat 60 × 200 m level (floor top at y = 0) with 40 crates of 2 m standing on it, placed
// the same way every run.
void MakeLevel() {
    StaticBox("floor", {0, -0.5f, 0}, {60, 1, 200});
    std::uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 40; ++i) StaticBox("crate", {next(-28, 28), 1, next(-98, 98)}, {2, 2, 2});
}

void BM_NavBuild(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    MakeLevel();
    NavMeshBuildSettings settings;  // cell 0.3 m
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::Build(1, settings));
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond);

// One frame that carves a 2 m box into the built level, then one that opens it again.
void BM_NavCarve(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    MakeLevel();
    NavMesh::Build(1);
    GameObject* prop = CreateGameObject("prop");
    prop->transform()->SetPosition({3, 1, 5});
    auto* obstacle = prop->AddComponent<NavMeshObstacle>();
    obstacle->size = {2, 2, 2};
    world.Frame(1.0f / 60);
    for (auto _ : state) {
        obstacle->SetEnabled(false);
        world.Frame(1.0f / 60);
        obstacle->SetEnabled(true);
        world.Frame(1.0f / 60);
    }
}
BENCHMARK(BM_NavCarve)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drelk
