// Physics step benchmarks: 300 unit boxes piled in a 10 × 10 m pen (static floor and walls, a
// trigger zone over a quarter of the pile), every body kept awake, one 0.02 s step per
// iteration: once through the engine (scene objects, pose write-back, trigger and contact
// bookkeeping, the frame around it), once on Bullet alone with the same scene and settings.
// The query pair adds what a game frame asks between steps: ten kinematic paddles moved by
// their transforms, then 100 rays down through the pile. And a ray in a still world of many
// static colliders, which should cost the ray test alone.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace drelk {
namespace {

constexpr float kStep = 0.02f;
constexpr int kSettleSteps = 150;  // the pile falls and comes to rest before timing starts

struct Slab {
    Vector3 center, size;
};

// Floor (top at y = 0) and four walls around a 10 × 10 m pen.
std::vector<Slab> PenSlabs() {
    return {{{0, -0.5f, 0}, {12, 1, 12}},
            {{-5.5f, 2, 0}, {1, 4, 12}},
            {{5.5f, 2, 0}, {1, 4, 12}},
            {{0, 2, -5.5f}, {10, 4, 1}},
            {{0, 2, 5.5f}, {10, 4, 1}}};
}

// Boxes in layers of 9 × 9, a little apart, the first layer just above the floor.
std::vector<Vector3> PilePositions(int count) {
    std::vector<Vector3> out;
    for (int i = 0; i < count; ++i) {
        const int layer = i / 81, inLayer = i % 81;
        out.push_back({-4.4f + 1.1f * static_cast<float>(inLayer % 9), 0.55f + 1.1f * static_cast<float>(layer),
                       -4.4f + 1.1f * static_cast<float>(inLayer / 9)});
    }
    return out;
}

void BM_PhysicsStep(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    world.time.fixedDeltaTime = kStep;
    for (const Slab& s : PenSlabs()) {
        GameObject* g = CreateGameObject("wall");
        g->transform()->SetPosition(s.center);
        g->AddComponent<BoxCollider>()->size = s.size;
    }
    // A trigger zone over part of the pile, so trigger pairs are tracked too.
    GameObject* zone = CreateGameObject("zone");
    zone->transform()->SetPosition({-2.5f, 1, -2.5f});
    auto* zoneBox = zone->AddComponent<BoxCollider>();
    zoneBox->size = {5, 2, 5};
    zoneBox->isTrigger = true;
    for (const Vector3& p : PilePositions(static_cast<int>(state.range(0)))) {
        GameObject* g = world.NewObject("box");
        g->transform()->SetPosition(p);
        g->AddComponent<BoxCollider>();
        g->AddComponent<Rigidbody>()->sleepThreshold = 0;  // always awake
        world.Activate(*g);
    }
    for (int i = 0; i < kSettleSteps; ++i) world.Frame(kStep);
    for (auto _ : state) world.Frame(kStep);
    state.counters["manifolds"] = world.System<PhysicsWorld>().bullet().getDispatcher()->getNumManifolds();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PhysicsStep)->Arg(300)->Unit(benchmark::kMicrosecond);

// The same scene written directly against Bullet, with the settings the engine uses.
void BM_PhysicsStepBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &config);
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Slab& s : PenSlabs()) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->setFriction(0.6f);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.center.x, s.center.y, s.center.z)));
        dynamics.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    // The same trigger zone: an object Bullet finds contacts for but does not respond to.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(2.5f, 1, 2.5f)));
    auto zone = std::make_unique<btCollisionObject>();
    zone->setCollisionShape(shapes.back().get());
    zone->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    zone->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-2.5f, 1, -2.5f)));
    dynamics.addCollisionObject(zone.get());
    objects.push_back(std::move(zone));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btCollisionShape* box = shapes.back().get();
    btVector3 inertia;
    box->calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Vector3& p : PilePositions(static_cast<int>(state.range(0)))) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, box, inertia);
        info.m_friction = 0.6f;
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        auto b = std::make_unique<btRigidBody>(info);
        b->setDamping(0, 1 - std::exp(-0.05f));  // the engine's default angular drag
        b->setActivationState(DISABLE_DEACTIVATION);
        dynamics.addRigidBody(b.get());
        bodies.push_back(std::move(b));
    }
    for (int i = 0; i < kSettleSteps; ++i) dynamics.stepSimulation(kStep, 0);
    for (auto _ : state) dynamics.stepSimulation(kStep, 0);
    state.counters["manifolds"] = dispatcher.getNumManifolds();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (auto& b : bodies) dynamics.removeRigidBody(b.get());
    for (auto& o : objects) dynamics.removeCollisionObject(o.get());
}
BENCHMARK(BM_PhysicsStepBullet)->Arg(300)->Unit(benchmark::kMicrosecond);

// --- queries between steps ----------------------------------------------------------------------

constexpr int kPaddles = 10;
constexpr int kRays = 100;

// Where paddle i is on iteration `tick`: sliding back and forth above the pen's walls.
Vector3 PaddleAt(int i, std::uint32_t tick) {
    const float phase = static_cast<float>(tick % 100) * 0.0628f + static_cast<float>(i);
    return {-4.5f + static_cast<float>(i), 6.5f, 4.0f * std::sin(phase)};
}

// Ray k of a pass: straight down over a 10 × 10 grid covering the pen.
Vector3 RayOrigin(int k) {
    return {-4.5f + static_cast<float>(k % 10), 12, -4.5f + static_cast<float>(k / 10)};
}

void BM_PhysicsQueries(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    world.time.fixedDeltaTime = kStep;
    for (const Slab& s : PenSlabs()) {
        GameObject* g = CreateGameObject("wall");
        g->transform()->SetPosition(s.center);
        g->AddComponent<BoxCollider>()->size = s.size;
    }
    GameObject* zone = CreateGameObject("zone");
    zone->transform()->SetPosition({-2.5f, 1, -2.5f});
    auto* zoneBox = zone->AddComponent<BoxCollider>();
    zoneBox->size = {5, 2, 5};
    zoneBox->isTrigger = true;
    for (const Vector3& p : PilePositions(static_cast<int>(state.range(0)))) {
        GameObject* g = world.NewObject("box");
        g->transform()->SetPosition(p);
        g->AddComponent<BoxCollider>();
        g->AddComponent<Rigidbody>()->sleepThreshold = 0;
        world.Activate(*g);
    }
    std::vector<Transform*> paddles;
    for (int i = 0; i < kPaddles; ++i) {
        GameObject* g = world.NewObject("paddle");
        g->transform()->SetPosition(PaddleAt(i, 0));
        g->AddComponent<BoxCollider>()->size = {0.8f, 0.2f, 2};
        Rigidbody* rb = g->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        world.Activate(*g);
        paddles.push_back(g->transform());
    }
    for (int i = 0; i < kSettleSteps; ++i) world.Frame(kStep);
    std::uint32_t tick = 0;
    int hits = 0;
    for (auto _ : state) {
        world.Frame(kStep);
        ++tick;
        for (int i = 0; i < kPaddles; ++i) paddles[static_cast<std::size_t>(i)]->SetPosition(PaddleAt(i, tick));
        RaycastHit hit;
        for (int k = 0; k < kRays; ++k) hits += Physics::Raycast(RayOrigin(k), Vector3::down(), hit, 20) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsQueries)->Arg(300)->Unit(benchmark::kMicrosecond);

// The same on Bullet alone: the paddles are kinematic bodies placed by hand.
void BM_PhysicsQueriesBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &config);
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Slab& s : PenSlabs()) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->setFriction(0.6f);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.center.x, s.center.y, s.center.z)));
        dynamics.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(2.5f, 1, 2.5f)));
    auto zone = std::make_unique<btCollisionObject>();
    zone->setCollisionShape(shapes.back().get());
    zone->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    zone->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-2.5f, 1, -2.5f)));
    dynamics.addCollisionObject(zone.get());
    objects.push_back(std::move(zone));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    btCollisionShape* box = shapes.back().get();
    btVector3 inertia;
    box->calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const Vector3& p : PilePositions(static_cast<int>(state.range(0)))) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, box, inertia);
        info.m_friction = 0.6f;
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        auto b = std::make_unique<btRigidBody>(info);
        b->setDamping(0, 1 - std::exp(-0.05f));
        b->setActivationState(DISABLE_DEACTIVATION);
        dynamics.addRigidBody(b.get());
        bodies.push_back(std::move(b));
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.4f, 0.1f, 1)));
    btCollisionShape* paddleShape = shapes.back().get();
    std::vector<btRigidBody*> paddles;
    for (int i = 0; i < kPaddles; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, paddleShape);
        info.m_friction = 0.6f;
        const Vector3 p = PaddleAt(i, 0);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        auto b = std::make_unique<btRigidBody>(info);
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b->setActivationState(DISABLE_DEACTIVATION);
        dynamics.addRigidBody(b.get());
        paddles.push_back(b.get());
        bodies.push_back(std::move(b));
    }
    for (int i = 0; i < kSettleSteps; ++i) dynamics.stepSimulation(kStep, 0);
    std::uint32_t tick = 0;
    int hits = 0;
    for (auto _ : state) {
        dynamics.stepSimulation(kStep, 0);
        ++tick;
        for (int i = 0; i < kPaddles; ++i) {
            const Vector3 p = PaddleAt(i, tick);
            btRigidBody& b = *paddles[static_cast<std::size_t>(i)];
            const btTransform pose(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            b.setWorldTransform(pose);
            b.setInterpolationWorldTransform(pose);
            dynamics.updateSingleAabb(&b);
        }
        for (int k = 0; k < kRays; ++k) {
            const Vector3 o = RayOrigin(k);
            btCollisionWorld::ClosestRayResultCallback ray(btVector3(o.x, o.y, o.z), btVector3(o.x, o.y - 20, o.z));
            dynamics.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
            hits += ray.hasHit() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
    for (auto& b : bodies) dynamics.removeRigidBody(b.get());
    for (auto& o : objects) dynamics.removeCollisionObject(o.get());
}
BENCHMARK(BM_PhysicsQueriesBullet)->Arg(300)->Unit(benchmark::kMicrosecond);

// One ray in a world where nothing moved since the last one: N static boxes spread over a
// level-sized field, the ray straight down onto one of them.
void BM_RaycastStill(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        GameObject* g = CreateGameObject("block");
        g->transform()->SetPosition({static_cast<float>(i % 30) * 2.0f - 30, 0, static_cast<float>(i / 30) * 2.0f});
        g->AddComponent<BoxCollider>();
    }
    RaycastHit hit;
    Physics::Raycast({0, 5, 0}, Vector3::down(), hit, 10);  // the joins are resolved here
    int hits = 0;
    for (auto _ : state) hits += Physics::Raycast({0, 5, 0}, Vector3::down(), hit, 10) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastStill)->Arg(330)->Arg(1100)->Arg(3300)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace drelk
