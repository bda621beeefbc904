// Cutting scene objects: the pieces and what they carry, the receivers' callback, masses, the
// original going away, cutting a piece again, and blades cutting through trigger contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/mesh/mesh_checks.h"
#include "engine/slicer/register_slicer.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/slicer.h"

namespace drelk::test {
namespace {

// Travels with pieces, and hears of the cut.
class Loot : public Component, public SliceReceiver {
    DRELK_COMPONENT(Loot, Component)
public:
    int coins = 0;
    Ref<GameObject> owner;
    Ref<Transform> pivot;
    Ref<BoxCollider> box;  // a part the pieces do not get
    Ref<GameObject> elsewhere;
    std::function<void(GameObject*, GameObject*, GameObject*)> onSliced;

    void ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) override {
        Note(name() + ".Loot.ObjectSliced");
        if (onSliced) onSliced(original, resutlNeg, resultPos);
    }
    static void Describe(TypeBuilder<Loot>& t) {
        t.Field("coins", &Loot::coins)
            .Field("owner", &Loot::owner)
            .Field("pivot", &Loot::pivot)
            .Field("box", &Loot::box)
            .Field("elsewhere", &Loot::elsewhere)
            .TravelsWithPieces();
    }
};

// Stays behind, and hears of the cut too.
class Score : public Component, public SliceReceiver {
    DRELK_COMPONENT(Score, Component)
public:
    void ObjectSliced(GameObject*, GameObject*, GameObject*) override { Note(name() + ".Score.ObjectSliced"); }
};

// Turns a blade crosswise the moment its object is cut, so the pieces it then touches would be
// cut again if the blade did not remember them.
class TurnBladeOnCut : public Component, public SliceReceiver {
    DRELK_COMPONENT(TurnBladeOnCut, Component)
public:
    Ref<Transform> blade;
    void ObjectSliced(GameObject*, GameObject*, GameObject*) override {
        blade->SetRotation(Quaternion::Euler(0, 0, 90));
    }
};

class SlicerTest : public EngineTest {
protected:
    /// An active unit-cube prop with a box collider and, when mass > 0, a body.
    GameObject* Crate(std::string_view name, Vector3 position, float mass = 1, bool kinematic = true,
                      Transform* parent = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        g->transform()->SetLocalPosition(position);
        g->AddComponent<MeshFilter>()->mesh = Meshes::Box({1, 1, 1});
        g->AddComponent<BoxCollider>();
        if (mass > 0) {
            auto* rb = g->AddComponent<Rigidbody>();
            rb->mass = mass;
            rb->isKinematic = kinematic;
        }
        g->AddComponent<Sliceable>();
        world.Activate(*g);
        return g;
    }
    static int CountNamed(std::string_view prefix) {
        int n = 0;
        for (GameObject* g : SceneRoots())
            if (g->activeInHierarchy() && g->name().rfind(prefix, 0) == 0 && !g->IsDestroyRequested()) ++n;
        return n;
    }
};

TEST_F(SlicerTest, PiecesTakeTheOriginalsPlaceAndWhatTravelsWithIt) {
    GameObject* holder = world.NewObject("Shelf");
    world.Activate(*holder);
    GameObject* outsider = CreateGameObject("Outsider");
    GameObject* crate = Crate("Crate", {0, 1, 0}, 10, true, holder->transform());
    crate->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    crate->transform()->SetLocalScale({2, 1, 1});  // two metres along world Z once turned
    crate->SetLayer(5);
    crate->SetTag("Prop");
    crate->GetComponent<Sliceable>()->capColor = Color::red();
    auto* loot = crate->AddComponent<Loot>();
    loot->coins = 7;
    loot->owner = crate;
    loot->pivot = crate->transform();
    loot->box = crate->GetComponent<BoxCollider>();
    loot->elsewhere = outsider;
    crate->AddComponent<Score>();

    // Inside the callback both pieces are complete and the original is still there.
    bool complete = false;
    loot->onSliced = [&](GameObject* original, GameObject* neg, GameObject* pos) {
        complete = original == crate && original->activeInHierarchy() && neg && pos;
        for (GameObject* p : {neg, pos}) {
            complete = complete && p->activeInHierarchy() && p->GetComponent<MeshFilter>() &&
                       p->GetComponent<MeshFilter>()->mesh && p->GetComponent<MeshCollider>() &&
                       p->GetComponent<Rigidbody>() && p->GetComponent<Loot>() && p->GetComponent<Sliceable>();
        }
    };
    const Vector3 center = crate->transform()->position();
    const SliceResult r = MeshSlicer::Slice(crate, center + Vector3{0, 0, 0.4f}, {0, 0, 3});
    ASSERT_TRUE(r);
    ASSERT_TRUE(r.neg && r.pos);
    EXPECT_TRUE(complete);
    // One call per receiving component of the original; the copies on the pieces hear nothing.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Crate.Loot.ObjectSliced", "Crate.Score.ObjectSliced"}));

    EXPECT_EQ(r.neg->name(), "Crate_neg");
    EXPECT_EQ(r.pos->name(), "Crate_pos");
    for (GameObject* p : {r.neg.get(), r.pos.get()}) {
        EXPECT_EQ(p->transform()->parent(), holder->transform());
        EXPECT_TRUE(Vector3::Near(p->transform()->localPosition(), {0, 1, 0}));
        EXPECT_TRUE(Quaternion::Near(p->transform()->localRotation(), Quaternion::Euler(0, 90, 0)));
        EXPECT_TRUE(Vector3::Near(p->transform()->localScale(), {2, 1, 1}));
        EXPECT_EQ(p->layer(), 5);
        EXPECT_EQ(p->tag(), "Prop");
        EXPECT_EQ(p->GetComponent<Score>(), nullptr);
        EXPECT_EQ(p->GetComponent<BoxCollider>(), nullptr);

        const Mesh& mesh = *p->GetComponent<MeshFilter>()->mesh;
        EXPECT_EQ(ClosedProblem(mesh), "");
        ASSERT_EQ(mesh.submeshes.size(), 2u);  // the box's own, then the cap
        for (std::uint32_t i : mesh.submeshes[1]) EXPECT_EQ(mesh.colors[i], Color::red());
        const Sliceable* s = p->GetComponent<Sliceable>();
        EXPECT_EQ(s->capColor, Color::red());
        EXPECT_EQ(s->capSubmesh, 1);

        const auto* hull = p->GetComponent<MeshCollider>();
        EXPECT_TRUE(hull->convex);
        EXPECT_FALSE(hull->points.empty());
        EXPECT_LE(hull->points.size(), static_cast<std::size_t>(MeshSlicer::kMaxHullPoints));
        for (const Vector3& q : hull->points)
            EXPECT_NE(std::find(mesh.vertices.begin(), mesh.vertices.end(), q), mesh.vertices.end());

        const Rigidbody* rb = p->GetComponent<Rigidbody>();
        EXPECT_TRUE(rb->isKinematic);

        const Loot* copy = p->GetComponent<Loot>();
        EXPECT_EQ(copy->coins, 7);
        EXPECT_EQ(copy->owner.get(), p);
        EXPECT_EQ(copy->pivot.get(), p->transform());
        EXPECT_EQ(copy->box.get(), nullptr);
        EXPECT_EQ(copy->elsewhere.get(), outsider);
    }
    // World Z from -1 to 1, cut at 0.4: 70% behind the plane, 30% in front; the mass follows.
    const float negMass = r.neg->GetComponent<Rigidbody>()->mass, posMass = r.pos->GetComponent<Rigidbody>()->mass;
    EXPECT_NEAR(negMass, 7, 1e-3f);
    EXPECT_NEAR(posMass, 3, 1e-3f);
    for (const Vector3& v : r.neg->GetComponent<MeshFilter>()->mesh->vertices)
        EXPECT_LE(r.neg->transform()->TransformPoint(v).z, center.z + 0.4f + 1e-4f);

    // The original is out of the scene at once and gone after the frame.
    EXPECT_FALSE(crate->activeInHierarchy());
    EXPECT_TRUE(crate->IsDestroyRequested());
    const Ref<GameObject> was = crate;
    Frames(1);
    EXPECT_EQ(was.get(), nullptr);
    EXPECT_TRUE(r.neg && r.pos);
}

struct MassCase {
    std::string name;
    float mass;  // 0: no body
    bool kinematic;
    float density;
    float cutX;  // local plane x (normal +X), on a unit cube
    float negMass, posMass;
    friend void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }
};

class SlicerMassTest : public SlicerTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(SlicerMassTest, MassIsSharedByVolume) {
    const MassCase& c = GetParam();
    GameObject* crate = Crate("Crate", {3, 0, 0}, c.mass, c.kinematic);
    crate->GetComponent<Sliceable>()->density = c.density;
    const SliceResult r = MeshSlicer::Slice(crate, {3 + c.cutX, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(r);
    const Rigidbody* neg = r.neg->GetComponent<Rigidbody>();
    const Rigidbody* pos = r.pos->GetComponent<Rigidbody>();
    EXPECT_NEAR(neg->mass, c.negMass, 1e-4f);
    EXPECT_NEAR(pos->mass, c.posMass, 1e-4f);
    EXPECT_EQ(neg->isKinematic, c.kinematic);
    EXPECT_EQ(pos->isKinematic, c.kinematic);
}

INSTANTIATE_TEST_SUITE_P(Slicer, SlicerMassTest,
                         ::testing::Values(MassCase{"Dynamic", 4, false, 1, 0.25f, 3, 1},
                                           MassCase{"Kinematic", 4, true, 1, -0.25f, 1, 3},
                                           // No body: density times the pieces' volumes.
                                           MassCase{"NoBody", 0, false, 2, 0, 1, 1},
                                           // A sliver keeps a share a physics step can live with.
                                           MassCase{"Sliver", 10, false, 1, 0.499f, 9.9f, 0.1f}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SlicerTest, NothingHappensWhenThereIsNothingToCut) {
    GameObject* crate = Crate("Crate", {0, 0, 0});
    crate->AddComponent<Score>();
    GameObject* bare = CreateGameObject("Bare");  // no mesh
    GameObject* hidden = Crate("Hidden", {5, 0, 0});
    hidden->SetActive(false);
    GameObject* leaving = Crate("Leaving", {9, 0, 0});
    Destroy(leaving);
    const std::size_t objects = world.objectCount();

    EXPECT_FALSE(MeshSlicer::Slice(crate, {3, 0, 0}, {1, 0, 0}));        // misses
    EXPECT_FALSE(MeshSlicer::Slice(crate, {0.5f, 0, 0}, {1, 0, 0}));     // along a face
    EXPECT_FALSE(MeshSlicer::Slice(crate, {0, 0, 0}, {0, 0, 0}));        // no normal
    EXPECT_FALSE(MeshSlicer::Slice(bare, {0, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(MeshSlicer::Slice(hidden, {5, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(MeshSlicer::Slice(leaving, {9, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(MeshSlicer::Slice(nullptr, {0, 0, 0}, {1, 0, 0}));

    EXPECT_EQ(world.objectCount(), objects);
    EXPECT_TRUE(crate->activeInHierarchy());
    EXPECT_FALSE(crate->IsDestroyRequested());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(SlicerTest, APieceCanBeCutAgain) {
    GameObject* ball = world.NewObject("Ball");
    ball->AddComponent<MeshFilter>()->mesh = Meshes::Sphere(0.5f, 16, 8);
    auto* body = ball->AddComponent<Rigidbody>();
    body->mass = 2;
    body->isKinematic = true;
    ball->AddComponent<Sliceable>();
    world.Activate(*ball);

    const SliceResult first = MeshSlicer::Slice(ball, {0, 0.1f, 0}, {0, 1, 0});
    ASSERT_TRUE(first);
    GameObject* top = first.pos.get();
    const float topMass = top->GetComponent<Rigidbody>()->mass;
    const float topVolume = top->GetComponent<MeshFilter>()->mesh->volume();

    const SliceResult second = MeshSlicer::Slice(top, {0.1f, 0.2f, 0}, {1, 0.2f, 0.3f});
    ASSERT_TRUE(second);
    EXPECT_EQ(second.neg->name(), "Ball_pos_neg");
    EXPECT_EQ(second.pos->name(), "Ball_pos_pos");
    float mass = 0, volume = 0;
    for (GameObject* p : {second.neg.get(), second.pos.get()}) {
        const Mesh& m = *p->GetComponent<MeshFilter>()->mesh;
        EXPECT_EQ(ClosedProblem(m), "");
        EXPECT_EQ(m.submeshes.size(), 2u);  // the first cut's cap slot is reused
        EXPECT_EQ(p->GetComponent<Sliceable>()->capSubmesh, 1);
        mass += p->GetComponent<Rigidbody>()->mass;
        volume += m.volume();
    }
    EXPECT_NEAR(mass, topMass, 1e-4f);
    EXPECT_NEAR(volume, topVolume, 1e-4f);
    EXPECT_TRUE(top->IsDestroyRequested());
}

TEST_F(SlicerTest, DynamicPiecesKeepTheOriginalsMotion) {
    GameObject* crate = Crate("Crate", {0, 5, 0}, 1, false);
    auto* rb = crate->GetComponent<Rigidbody>();
    rb->useGravity = false;
    Frames(1);  // the body joins the physics world
    rb->SetVelocity({1, 2, 3});
    rb->SetAngularVelocity({0, 0.5f, 0});
    const SliceResult r = MeshSlicer::Slice(crate, crate->transform()->position(), {0, 1, 0});
    ASSERT_TRUE(r);
    for (GameObject* p : {r.neg.get(), r.pos.get()}) {
        const Rigidbody* body = p->GetComponent<Rigidbody>();
        EXPECT_FALSE(body->isKinematic);
        EXPECT_FALSE(body->useGravity);
        EXPECT_TRUE(Vector3::Near(body->velocity(), {1, 2, 3}, 1e-4f));
        EXPECT_TRUE(Vector3::Near(body->angularVelocity(), {0, 0.5f, 0}, 1e-4f));
    }
    // Stepping moves both pieces along (and the original no longer takes part).
    Frames(5, 0.02f);
    for (GameObject* p : {r.neg.get(), r.pos.get()}) EXPECT_GT(p->transform()->position().x, 0.05f);
}

class BladeTest : public SlicerTest {
protected:
    // A kinematic trigger whose cutting plane is the world's Y-Z plane through `at`, turned by `roll`
    // degrees about Z (90: a horizontal cut).
    Blade* MakeBlade(Vector3 at, float roll = 0) {
        GameObject* g = world.NewObject("Sword");
        g->transform()->SetPosition(at);
        g->transform()->SetRotation(Quaternion::Euler(0, 0, roll));
        auto* box = g->AddComponent<BoxCollider>();
        box->size = {0.05f, 2, 2};
        box->isTrigger = true;
        g->AddComponent<Rigidbody>()->isKinematic = true;
        auto* blade = g->AddComponent<Blade>();
        world.Activate(*g);
        return blade;
    }
};

TEST_F(BladeTest, CutsWhatItTouchesOncePerSwing) {
    GameObject* crate = Crate("Crate", {0, 0, 0});
    Blade* blade = MakeBlade({0, 0, 0});
    crate->AddComponent<TurnBladeOnCut>()->blade = blade->transform();
    Frames(3, 0.02f);
    // The pieces touch the turned blade as soon as they exist: they are not cut this swing.
    EXPECT_EQ(CountNamed("Crate"), 2);
    EXPECT_EQ(CountNamed("Crate_neg"), 1);
    EXPECT_EQ(CountNamed("Crate_pos"), 1);
    EXPECT_EQ(blade->cutsThisSwing(), 1);

    // A new swing through them: each piece is cut.
    blade->transform()->SetPosition({0, 5, 0});
    Frames(2, 0.02f);
    blade->BeginSwing();
    blade->transform()->SetPosition({0, 0.1f, 0});
    Frames(3, 0.02f);
    EXPECT_EQ(CountNamed("Crate"), 4);
    EXPECT_EQ(blade->cutsThisSwing(), 2);
}

TEST_F(BladeTest, RemembersWhatItCutAndMadeUntilTheNextSwing) {
    GameObject* crate = Crate("Crate", {0, 0, 0});
    Blade* blade = MakeBlade({0, 0, 0});  // no step runs here: only direct cuts
    const SliceResult first = blade->Cut(crate);
    ASSERT_TRUE(first);
    EXPECT_FALSE(blade->Cut(first.neg.get()));
    EXPECT_FALSE(blade->Cut(first.pos.get()));
    // Another blade knows nothing of that swing.
    Blade* other = MakeBlade({0, 0, 0}, 90);
    EXPECT_TRUE(other->Cut(first.neg.get()));
    blade->BeginSwing();
    EXPECT_EQ(blade->cutsThisSwing(), 0);
    blade->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    EXPECT_TRUE(blade->Cut(first.pos.get()));
    // Only Sliceable objects are cut.
    GameObject* plain = Crate("Plain", {0, 0, 0});
    DestroyImmediate(plain->GetComponent<Sliceable>());
    EXPECT_FALSE(blade->Cut(plain));
}

TEST_F(BladeTest, ADisabledBladeCutsNothing) {
    Crate("Crate", {0, 0, 0});
    Blade* blade = MakeBlade({0, 0, 0});
    blade->SetEnabled(false);
    Frames(3, 0.02f);
    EXPECT_EQ(CountNamed("Crate"), 1);
    EXPECT_EQ(blade->cutsThisSwing(), 0);
}

TEST(SlicerTypes, ContentCanNameThem) {
    Registry r;
    RegisterSlicerTypes(r);
    ASSERT_NE(r.Find("Sliceable"), nullptr);
    ASSERT_NE(r.Find("Blade"), nullptr);
    EXPECT_TRUE(r.Find("Sliceable")->travelsWithPieces);
    EXPECT_FALSE(r.Find("Blade")->travelsWithPieces);
    EXPECT_NE(r.Find("Blade")->FindOperation("BeginSwing"), nullptr);
}

}  // namespace
}  // namespace drelk::test
