// Engine core benchmarks: one frame over many updating components, and instantiating a
// template tree.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace drelk
