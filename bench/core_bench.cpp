// Engine core benchmarks: one frame over many updating components, instantiating a template
// tree, destroying many objects in one frame, and tearing a big world down.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine.h"

namespace drelk {
namespace {

// A component that does a little real work every frame, like a spinner.
class BenchSpinner : public Component {
    DRELK_COMPONENT(BenchSpinner, Component)
public:
    float angle = 0;
    float speed = 90;
    void Update() override { angle += speed * Time::deltaTime(); }
    static void Describe(TypeBuilder<BenchSpinner>& t) { t.Field("speed", &BenchSpinner::speed); }
};

// A component with a reference inside its template, so instantiation remaps something.
class BenchLink : public Component {
    DRELK_COMPONENT(BenchLink, Component)
public:
    Ref<GameObject> target;
    int hits = 0;
    static void Describe(TypeBuilder<BenchLink>& t) { t.Field("target", &BenchLink::target).Field("hits", &BenchLink::hits); }
};

void BM_FrameUpdate(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    for (int i = 0; i < state.range(0); ++i) CreateGameObject("spinner")->AddComponent<BenchSpinner>();
    world.Frame(1.0f / 60);  // Start runs here
    for (auto _ : state) world.Frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Instantiate(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    GameObject* root = world.NewTemplateObject("enemy");
    root->AddComponent<BenchLink>();
    Transform* parent = root->transform();
    for (int i = 1; i < state.range(0); ++i) {
        GameObject* part = world.NewObject("part", parent);
        auto* link = part->AddComponent<BenchLink>();
        link->target = root;
        if (i % 5 == 0) parent = part->transform();  // some depth, like limbs
    }
    std::vector<GameObject*> made;
    made.reserve(256);
    for (auto _ : state) {
        made.push_back(Instantiate(root));
        if (made.size() == 256) {
            state.PauseTiming();
            for (GameObject* g : made) DestroyImmediate(g);
            made.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Instantiate)->Arg(50)->Unit(benchmark::kMicrosecond);

// One frame in which 1,000 of 10,000 live updating objects are destroyed (Destroy, served at
// the frame's destroy step). The time is the whole frame less a frame with nothing destroyed.
void BM_DestroyInOneFrame(benchmark::State& state) {
    const int live = static_cast<int>(state.range(0));
    const int doomed = live / 10;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->MakeCurrent();
        std::vector<GameObject*> all;
        all.reserve(static_cast<std::size_t>(live));
        for (int i = 0; i < live; ++i) {
            GameObject* g = CreateGameObject("spinner");
            g->AddComponent<BenchSpinner>();
            all.push_back(g);
        }
        world->Frame(1.0f / 60);  // Start runs here
        for (int i = 0; i < doomed; ++i) Destroy(all[static_cast<std::size_t>(i) * 10]);
        state.ResumeTiming();
        world->Frame(1.0f / 60);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * doomed);
}
BENCHMARK(BM_DestroyInOneFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// Tearing down a world of N root objects (each with a child and an updating component), as a
// scene load or the end of a run does.
void BM_Teardown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->MakeCurrent();
        for (int i = 0; i < state.range(0) / 2; ++i) {
            GameObject* g = CreateGameObject("root");
            g->AddComponent<BenchSpinner>();
            CreateGameObject("child")->transform()->SetParent(g->transform(), false);
        }
        world->Frame(1.0f / 60);
        state.ResumeTiming();
        world.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Teardown)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drelk
