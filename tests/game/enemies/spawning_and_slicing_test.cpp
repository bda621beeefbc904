// Putting enemies into a level and cutting what carries them: the spawn signal and its
// spawners, held objects created in the hand, and the reactions of props, guns, grass,
// explosives and pre-split blocks to the sword's cut.
#include <gtest/gtest.h>

#include "game/enemies/BigCubeView.h"
#include "game/enemies/EnemySpawner.h"
#include "game/enemies/EnemyWeaponView.h"
#include "game/enemies/ExplodeEvent.h"
#include "game/enemies/ObjectSliceEvent.h"
#include "game/enemies/ObjectSpawner.h"
#include "game/enemies/WeaponSliceEvent.h"
#include "game/enemies/enemies_fixture.h"
#include "platform/mesh.h"
#include "platform/navigation.h"
#include "platform/slicer.h"

namespace drelk::test {
namespace {

// Sets up an enemy template with spawners and sliceable props, then sends the spawn signal or
// makes a real mesh cut and checks what the riders and pieces do. Results are found by searching
// the scene roots, because spawned enemies and cut pieces have no parent.
class SpawningAndSlicingTest : public EnemiesTest {
protected:
    SpawningAndSlicingTest() {
        // The enemy template: a plain EnemyView, so what the spawner does is all there is.
        enemyTemplate = world.NewTemplateObject("Rider");
        enemyTemplate->AddComponent<EnemyView>()->isToApplyMat = false;
        // A scale other than 1 makes it visible whether a spawned enemy keeps the template's size.
        enemyTemplate->transform()->SetLocalScale({2, 2, 2});
    }

    EnemySpawner* Spawner(Vector3 at, bool active = true) {
        GameObject* g = world.NewObject("Spawner");
        g->transform()->SetPosition(at);
        auto* s = g->AddComponent<EnemySpawner>();
        s->enemyPrefab = enemyTemplate;
        // The inactive state is set before the object joins the world, so a late spawner is never
        // enabled until a test switches it on.
        g->SetActive(active);
        world.Activate(*g);
        return s;
    }

    // Searches the scene afresh on each call and sees root objects only. An enemy attached to a
    // parent would be missed, so the counts also depend on spawning without one.
    std::vector<EnemyView*> Enemies() const {
        std::vector<EnemyView*> out;
        for (GameObject* root : SceneRoots())
            if (root->name() == "Rider") out.push_back(root->GetComponent<EnemyView>());
        return out;
    }

    /// A sliceable 2 m box at `at`, kinematic on its own body, with the reaction under test.
    ObjectSliceEvent* Prop(Vector3 at, Transform* parent = nullptr) {
        GameObject* g = world.NewObject("Prop", parent);
        // Layer 12 is the starting layer that the piece tests compare against. Grass moves one of
        // its pieces to 19.
        g->SetLayer(12);
        g->transform()->SetPosition(at);
        g->AddComponent<MeshFilter>()->mesh = Meshes::Box({2, 2, 2});
        g->AddComponent<BoxCollider>()->size = {2, 2, 2};
        // The body is left as it comes. Holding it still is the work of the slice event, which the
        // prop test confirms before cutting.
        g->AddComponent<Rigidbody>();
        g->AddComponent<Sliceable>();
        // Returned before activation, so a test can still set isWeapon, isGrass or a parent's
        // parts before the component starts.
        return g->AddComponent<ObjectSliceEvent>();
    }

    /// Cuts `g` in two with a vertical plane through its centre facing +x.
    static SliceResult CutAcross(GameObject* g) {
        // The normal points along x through the centre, so a 2 m box becomes two halves, each 1 m
        // wide, lying side by side as seen from the player.
        return MeshSlicer::Slice(g, g->transform()->position(), {1, 0, 0});
    }

    GameObject* enemyTemplate = nullptr;
};

TEST_F(SpawningAndSlicingTest, TheSignalCreatesOneEnemyPerEnabledSpawnerAwayFromThePlayer) {
    Spawner({0, 0, 10});
    Spawner({0, 0, 4});  // too near the player
    Spawner({8, 0, 0});
    EnemySpawner* late = Spawner({0, 0, 30}, false);
    Spawner({0, 0, 5});  // 5 counts as too near

    enemyController->SpawnEnemy();
    const std::vector<EnemyView*> first = Enemies();
    // Of the four enabled spawners, those at distance 10 and 8 qualify, while 4 and 5 are too
    // near. Distance must therefore be greater than 5.
    ASSERT_EQ(first.size(), 2u);
    for (EnemyView* e : first) {
        EXPECT_TRUE(e->gameObject()->activeInHierarchy());
        EXPECT_EQ(e->transform()->parent(), nullptr);
        EXPECT_EQ(e->transform()->localScale(), (Vector3{2, 2, 2}));
        EXPECT_EQ(e->transform()->rotation(), Quaternion::identity());
    }
    EXPECT_TRUE(Vector3::Near(first[0]->transform()->position(), {0, 0, 10}));

    late->gameObject()->SetActive(true);
    // The second signal adds the same two enemies again and one from the late spawner at 30: 2 + 3
    // = 5.
    enemyController->SpawnEnemy();
    EXPECT_EQ(Enemies().size(), 5u) << "earlier enemies stay; the late spawner joins the second signal";

    late->gameObject()->SetActive(false);
    first[0]->transform()->root();
    // Counted afresh, so the last signal is judged by its gain alone. With the late spawner
    // disabled again, that gain is back to 2.
    const std::size_t before = Enemies().size();
    enemyController->SpawnEnemy();
    EXPECT_EQ(Enemies().size(), before + 2);
}

// One spawner answers two signals, so the prop is told of two riders in turn and remembers the
// later one. The earlier rider must survive the cut.
TEST_F(SpawningAndSlicingTest, CuttingAPropKillsOnlyItsLatestRiderAndPushesThePiecesAwayFlat) {
    ObjectSliceEvent* prop = Prop({0, 3, 10});
    world.Activate(*prop->gameObject());
    // The prop's centre is at height 3 and its half height is 1, so the rider appears on its top
    // face at 4.
    EnemySpawner* spawner = Spawner({0, 4, 10});
    spawner->objectSliceEvent = prop;
    enemyController->SpawnEnemy();
    enemyController->SpawnEnemy();
    const std::vector<EnemyView*> riders = Enemies();
    ASSERT_EQ(riders.size(), 2u);
    EXPECT_TRUE(prop->GetComponent<Rigidbody>()->isKinematic) << "a prop stays put until cut";

    const SliceResult r = CutAcross(prop->gameObject());
    ASSERT_TRUE(r.neg && r.pos);
    EXPECT_FALSE(riders[0]->isDead);
    EXPECT_TRUE(riders[1]->isDead);
    EXPECT_EQ(Played("Slice"), 0) << "a rider killed by a cut dies without the sword's sound";
    // The total of 1 comes from cutting the prop. If the rider's death counted as well, it would
    // be 2.
    EXPECT_EQ(playerController->currentEnemyKilledBySwordCount, 1) << "the cut itself feeds the gauge";

    Frames(2);  // a frame is shorter than a physics step
    for (GameObject* piece : {r.neg.get(), r.pos.get()}) {
        SCOPED_TRACE(piece->name());
        auto* rb = piece->GetComponent<Rigidbody>();
        EXPECT_FALSE(rb->isKinematic);
        EXPECT_EQ(piece->transform()->parent(), nullptr);
        const Vector3 v = rb->velocity();
        EXPECT_GT(v.z, 0.5f) << "away from the player";
        // The prop hangs at height 3 with nothing beneath it, so after a purely horizontal push
        // gravity can only make the vertical speed negative.
        EXPECT_LE(v.y, 0.0f) << "no lift";
    }
}

TEST_F(SpawningAndSlicingTest, EachKindOfPieceMovesItsOwnWay) {
    struct Case {
        const char* label;
        bool isWeapon, isGrass;
        float playerX;
        bool pushedForward;  // +z
        bool lifted;
        // Expected side for grass, away from the player: with the player at x 3 the grass at 0
        // lies on the -x side and is pushed to -x, and with the player at -3 to +x.
        float sideSign;      // sign of x velocity, 0: none
        int posLayer;
    } cases[] = {
        {"prop", false, false, 0, true, false, 0, 12},
        {"weapon piece only falls", true, false, 0, false, false, 0, 12},
        {"grass left of the player", false, true, 3, true, true, -1, 19},
        {"grass right of the player", false, true, -3, true, true, 1, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        player->transform()->SetPosition({c.playerX, 0, 0});
        ObjectSliceEvent* prop = Prop({0, 3, 10});
        // The kind is chosen before activation and the cut, so the event knows it when the pieces
        // are made.
        prop->isWeapon = c.isWeapon;
        prop->isGrass = c.isGrass;
        world.Activate(*prop->gameObject());
        const SliceResult r = CutAcross(prop->gameObject());
        ASSERT_TRUE(r.neg && r.pos);
        Frames(2);  // a frame is shorter than a physics step
        // For grass the two pieces end on different layers: the pos piece moves to 19 and the neg
        // piece stays on 12.
        EXPECT_EQ(r.pos->layer(), c.posLayer);
        EXPECT_EQ(r.neg->layer(), 12);
        for (GameObject* piece : {r.neg.get(), r.pos.get()}) {
            SCOPED_TRACE(piece->name());
            const Vector3 v = piece->GetComponent<Rigidbody>()->velocity();
            // Comparing the bool with the expected one tests both ways, so a weapon piece that was
            // pushed fails just as a prop piece that was not.
            EXPECT_EQ(v.z > 0.5f, c.pushedForward);
            EXPECT_EQ(v.y > 0.5f, c.lifted);
            // Multiplying by the sign turns a push to either side into a positive number, so one
            // limit serves both grass rows.
            if (c.sideSign != 0) { EXPECT_GT(v.x * c.sideSign, 0.5f); }
            if (c.isWeapon) { EXPECT_NEAR(v.x, 0, 0.1f); }
        }
        DestroyImmediate(r.neg.get());
        DestroyImmediate(r.pos.get());
    }
}

// One object carries the weapon link, an explosive and an obstacle, so a single cut shows how each
// of them behaves on the pieces.
TEST_F(SpawningAndSlicingTest, CuttingAGunKillsItAndCutPiecesOpenTheWayAndNeverExplode) {
    GameObject* hand = world.NewObject("Hand");
    world.Activate(*hand);
    ObjectSliceEvent* gun = Prop({0, 3, 10}, hand->transform());
    gun->isWeapon = true;
    auto* weapon = gun->gameObject()->AddComponent<EnemyWeaponView>();
    gun->gameObject()->AddComponent<WeaponSliceEvent>()->enemyWeapon = weapon;
    gun->gameObject()->AddComponent<ExplodeEvent>();
    gun->gameObject()->AddComponent<NavMeshObstacle>();
    world.Activate(*gun->gameObject());

    const SliceResult r = CutAcross(gun->gameObject());
    ASSERT_TRUE(r.neg && r.pos);
    EXPECT_TRUE(weapon->IsDead);
    for (GameObject* piece : {r.neg.get(), r.pos.get()}) {
        SCOPED_TRACE(piece->name());
        auto* obstacle = piece->GetComponent<NavMeshObstacle>();
        // A piece that has no obstacle and one whose obstacle is disabled both leave the way open,
        // so either is accepted.
        EXPECT_TRUE(obstacle == nullptr || !obstacle->enabled());
        auto* explosive = piece->GetComponent<ExplodeEvent>();
        // The explosive must still be present on the piece. Otherwise the silence checked below
        // would prove nothing about its refusal to explode.
        ASSERT_NE(explosive, nullptr);
        explosive->Explode();
    }
    EXPECT_EQ(Played("Explode"), 0);
    EXPECT_TRUE(explosivePool->list.empty());
}

TEST_F(SpawningAndSlicingTest, APreSplitBlockBreaksOnceKillingItsRider) {
    GameObject* block = world.NewObject("Block");
    block->transform()->SetPosition({0, 1, 8});
    auto* cube = block->AddComponent<BigCubeView>();
    for (int i = 0; i < 3; ++i) {
        GameObject* part = world.NewObject("Part", block->transform());
        // The offsets come out as -1.1, 0 and 1.1, which sets the parts in a row side by side.
        part->transform()->SetLocalPosition({static_cast<float>(i) * 1.1f - 1.1f, 0, 0});
        part->AddComponent<BoxCollider>();
        auto* rb = part->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        cube->rbs.push_back(rb);
    }
    world.Activate(*block);
    EnemySpawner* spawner = Spawner({0, 2, 8});
    spawner->BigCubeView = cube;
    enemyController->SpawnEnemy();
    ASSERT_EQ(Enemies().size(), 1u);

    // The block is already in parts, so no mesh is cut and the break is triggered by calling the
    // handler directly.
    cube->OnSliced();
    EXPECT_TRUE(Enemies()[0]->isDead);
    Frames(2);  // a frame is shorter than a physics step
    std::vector<Vector3> velocities;
    for (const Ref<Rigidbody>& rb : cube->rbs) {
        EXPECT_FALSE(rb->isKinematic);
        EXPECT_EQ(rb->transform()->parent(), nullptr);
        EXPECT_GT(rb->velocity().z, 0.5f);
        EXPECT_GT(rb->velocity().y, 0.5f);
        // Kept for comparison after the second call.
        velocities.push_back(rb->velocity());
    }
    cube->OnSliced();  // already broken: no second push
    Frames(2);  // a frame is shorter than a physics step
    // Between the two readings gravity alone acts on the parts, so each upward speed must have
    // dropped. A second push would have raised it again.
    for (std::size_t i = 0; i < velocities.size(); ++i) EXPECT_LT(cube->rbs[i]->velocity().y, velocities[i].y);
}

// Two bones share the name Hand, one under the arm and one added later directly under the
// skeleton. The later one must win, so the search cannot stop at its first match.
TEST_F(SpawningAndSlicingTest, HeldObjectsGoToTheLastHandBoneFoundAndOnlyTheLatestIsKnown) {
    GameObject* gunTemplate = world.NewTemplateObject("Gun");
    GameObject* body = world.NewObject("Body");
    GameObject* skeleton = world.NewObject("Skeleton", body->transform());
    GameObject* arm = world.NewObject("Arm", skeleton->transform());
    world.NewObject("Hand", arm->transform());
    GameObject* lastHand = world.NewObject("Hand", skeleton->transform());
    lastHand->transform()->SetLocalPosition({1, 2, 3});
    auto* relay = body->AddComponent<EnemyAnimEvent>();
    auto* spawner = body->AddComponent<ObjectSpawner>();
    spawner->root = skeleton->transform();
    spawner->jointName = "Hand";
    spawner->prefabs.push_back(gunTemplate);
    relay->objectSpawner = spawner;
    world.Activate(*body);

    // Activating the body is enough to look up the bone and create the first object. The test has
    // called neither step itself.
    ASSERT_EQ(spawner->parent.get(), lastHand->transform());
    GameObject* first = relay->spawnedObject.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform()->parent(), lastHand->transform());
    EXPECT_TRUE(Vector3::Near(first->transform()->position(), {1, 2, 3}));

    relay->PickBigObject();  // the hand is full: nothing
    EXPECT_EQ(relay->spawnedObject.get(), first);
    // Switching the body off and on spawns again. The relay then points to the new object and the
    // old one stays attached, which makes two children in the hand.
    body->SetActive(false);
    body->SetActive(true);
    EXPECT_NE(relay->spawnedObject.get(), first);
    EXPECT_EQ(lastHand->transform()->childCount(), 2) << "the earlier object stays in the hand";

    // The parent found earlier is cleared so it cannot be used again. With no bone of the new
    // name, the object is still created, at the origin and without a parent.
    spawner->parent = nullptr;
    spawner->jointName = "Claw";  // no such bone
    spawner->Spawn();
    EXPECT_EQ(relay->spawnedObject->transform()->parent(), nullptr);
    EXPECT_TRUE(Vector3::Near(relay->spawnedObject->transform()->position(), {0, 0, 0}));
}

}  // namespace
}  // namespace drelk::test
