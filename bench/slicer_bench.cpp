// Slicer benchmarks: one cut through the middle of a closed mesh, the whole job — the geometry,
// both piece objects with their mesh, convex collider (built by the physics, as before a step),
// body and travelling components, and the receivers' callback. Setting up the target and
// clearing the pieces away are not timed. Arg: the mesh's triangle count (a cube, UV spheres of
// radius 1). BM_SliceCarrying: a box whose drawn children (boxes the plane crosses, as a car's
// cabin) are cut too and carried by the pieces; Arg: how many children.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/slicer/mesh_cut.h"
#include "platform/engine.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/slicer.h"

namespace drelk {
namespace {

// A component that goes with the pieces and hears of the cut, like a prop's loot.
class BenchLoot : public Component, public SliceReceiver {
    DRELK_COMPONENT(BenchLoot, Component)
public:
    int coins = 3;
    Ref<GameObject> owner;
    int heard = 0;
    void ObjectSliced(GameObject*, GameObject*, GameObject*) override { ++heard; }
    static void Describe(TypeBuilder<BenchLoot>& t) {
        t.Field("coins", &BenchLoot::coins).Field("owner", &BenchLoot::owner).TravelsWithPieces();
    }
};

std::shared_ptr<const Mesh> MeshOf(int triangles) {
    switch (triangles) {
        case 12: return Meshes::Box({1, 1, 1});
        case 1000: return Meshes::Sphere(1, 25, 21);    // 2·25·20
        case 10000: return Meshes::Sphere(1, 100, 51);  // 2·100·50
        default: return Meshes::Sphere(1, 16, 8);
    }
}

GameObject* Target(World& world, const std::shared_ptr<const Mesh>& mesh) {
    GameObject* g = world.NewObject("Prop");
    g->AddComponent<MeshFilter>()->mesh = mesh;
    g->AddComponent<MeshCollider>();
    g->AddComponent<Rigidbody>()->mass = 5;
    g->AddComponent<Sliceable>();
    g->AddComponent<BenchLoot>()->owner = g;
    world.Activate(*g);
    return g;
}

void BM_Slice(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    const std::shared_ptr<const Mesh> mesh = MeshOf(static_cast<int>(state.range(0)));
    const Vector3 normal = Vector3{0.3f, 1, 0.2f}.normalized();
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* target = Target(world, mesh);
        physics.Sync();
        state.ResumeTiming();

        const SliceResult r = MeshSlicer::Slice(target, {0, 0, 0}, normal);
        physics.Sync();  // the pieces' hulls and bodies are built here

        state.PauseTiming();
        if (!r) state.SkipWithError("no cut");
        DestroyImmediate(r.neg.get());
        DestroyImmediate(r.pos.get());
        DestroyImmediate(target);
        world.Frame(0);  // an empty frame: runs the queued Starts, as a game frame would
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * mesh->triangleCount());
}
BENCHMARK(BM_Slice)->Arg(12)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SliceCarrying(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    const std::shared_ptr<const Mesh> body = MeshOf(12);
    const std::shared_ptr<const Mesh> part = Meshes::Box({0.4f, 0.3f, 0.4f});
    const int children = static_cast<int>(state.range(0));
    const Vector3 normal = Vector3{0.3f, 1, 0.2f}.normalized();
    for (auto _ : state) {
        state.PauseTiming();
        GameObject* target = world.NewObject("Car");
        target->AddComponent<MeshFilter>()->mesh = body;
        target->AddComponent<MeshRenderer>();
        target->AddComponent<BoxCollider>();
        target->AddComponent<Rigidbody>()->mass = 5;
        target->AddComponent<Sliceable>();
        for (int i = 0; i < children; ++i) {
            GameObject* c = world.NewObject("Cabin", target->transform());
            c->transform()->SetLocalPosition({-0.3f + 0.2f * static_cast<float>(i % 4), 0.1f, 0});
            c->AddComponent<MeshFilter>()->mesh = part;
            c->AddComponent<MeshRenderer>();
        }
        world.Activate(*target);
        physics.Sync();
        state.ResumeTiming();

        const SliceResult r = MeshSlicer::Slice(target, {0, 0, 0}, normal);
        physics.Sync();

        state.PauseTiming();
        if (!r) state.SkipWithError("no cut");
        DestroyImmediate(r.neg.get());
        DestroyImmediate(r.pos.get());
        DestroyImmediate(target);
        world.Frame(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SliceCarrying)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The geometry alone, into reused meshes (the steady state of the cutter's buffers).
void BM_SliceGeometry(benchmark::State& state) {
    const std::shared_ptr<const Mesh> mesh = MeshOf(static_cast<int>(state.range(0)));
    MeshCutter cutter;
    Mesh neg, pos;
    const CutPlane plane{{0, 0, 0}, {0.3f, 1, 0.2f}};
    for (auto _ : state) {
        const bool cut = cutter.Cut(*mesh, plane, neg, pos);
        benchmark::DoNotOptimize(cut);
    }
    state.SetItemsProcessed(state.iterations() * mesh->triangleCount());
}
BENCHMARK(BM_SliceGeometry)->Arg(12)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace drelk
