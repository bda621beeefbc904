// The object pool: instances are reused by name and by their own active flag, grow one at a
// time when all are busy, and leave the pool for good when removed or destroyed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/foundation/ObjectPool.h"
#include "game/register.h"
#include "platform/engine.h"

namespace drelk {
namespace {

class ObjectPoolTest : public ::testing::Test {
protected:
    ObjectPoolTest() {
        world.MakeCurrent();
        coin = world.NewTemplateObject("Coin");
        life = world.NewTemplateObject("Life");
    }

    // A pool on a fresh scene object, set up before its Awake runs (as content would be).
    ObjectPool& MakePool(std::vector<GameObject*> templates, int preload, bool autoPreload = true) {
        GameObject* holder = world.NewObject("Pools");
        auto* pool = holder->AddComponent<ObjectPool>();
        for (GameObject* t : templates) pool->prefabs.push_back(t);
        pool->noOfPreloadObjects = preload;
        pool->autoPreload = autoPreload;
        world.Activate(*holder);
        return *pool;
    }

    static std::vector<std::string> Names(const ObjectPool& pool) {
        std::vector<std::string> names;
        for (const Ref<GameObject>& g : pool.list) names.push_back(g ? g->name() : "<gone>");
        return names;
    }

    World world;
    GameObject* coin = nullptr;
    GameObject* life = nullptr;
};

TEST_F(ObjectPoolTest, AwakePreloadsEveryTemplateInIndexOrderAsInactiveChildren) {
    const ObjectPool& pool = MakePool({coin, life}, 3);

    EXPECT_EQ(Names(pool), (std::vector<std::string>{"Coin", "Coin", "Coin", "Life", "Life", "Life"}));
    EXPECT_EQ(pool.count, 6);
    std::set<const GameObject*> distinct;
    for (const Ref<GameObject>& g : pool.list) {
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->activeSelf());
        EXPECT_FALSE(g->isTemplate());
        EXPECT_EQ(g->transform()->parent(), pool.transform());
        distinct.insert(g.get());
    }
    EXPECT_EQ(distinct.size(), 6u);
}

TEST_F(ObjectPoolTest, WithoutAutoPreloadTheListStaysEmptyUntilPreloadObjects) {
    ObjectPool& pool = MakePool({coin, life}, 2, /*autoPreload=*/false);
    EXPECT_TRUE(pool.list.empty());
    EXPECT_EQ(pool.count, 0);

    pool.PreloadObjects();
    EXPECT_EQ(Names(pool), (std::vector<std::string>{"Coin", "Coin", "Life", "Life"}));

    // A second preload starts a new list; the old instances stay in the scene, outside it.
    const GameObject* first = pool.list[0].get();
    pool.PreloadObjects();
    EXPECT_EQ(pool.count, 4);
    EXPECT_NE(pool.list[0].get(), first);
    EXPECT_EQ(pool.transform()->childCount(), 8);
}

TEST_F(ObjectPoolTest, AnUnactivatedInstanceIsHandedOutAgain) {
    ObjectPool& pool = MakePool({coin, life}, 3);

    GameObject* const a = pool.Pool(coin);
    GameObject* const b = pool.Pool(coin);
    EXPECT_EQ(a, pool.list[0].get());
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.Pool(life), pool.list[3].get());
    EXPECT_EQ(pool.count, 6);
}

TEST_F(ObjectPoolTest, GrowsByOneWhenEveryInstanceIsBusyAndReusesTheFirstIdleOne) {
    ObjectPool& pool = MakePool({coin, life}, 3);
    std::vector<GameObject*> taken;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(pool.Pool(coin));
        taken.back()->SetActive(true);
    }
    EXPECT_EQ(std::set<GameObject*>(taken.begin(), taken.end()).size(), 3u);

    GameObject* const extra = pool.Pool(coin);
    EXPECT_EQ(pool.count, 7);
    EXPECT_EQ(pool.list.size(), 7u);
    EXPECT_EQ(pool.list.back().get(), extra);
    EXPECT_EQ(extra->name(), "Coin");
    EXPECT_FALSE(extra->activeSelf());
    EXPECT_EQ(extra->transform()->parent(), pool.transform());

    // Idle instances win in creation order: the second one, freed, comes before the new one.
    taken[1]->SetActive(false);
    EXPECT_EQ(pool.Pool(coin), taken[1]);
    EXPECT_EQ(pool.count, 7);
}

TEST_F(ObjectPoolTest, BusyMeansTheInstancesOwnFlagWhateverItsParents) {
    ObjectPool& pool = MakePool({coin}, 2);
    GameObject* const busy = pool.Pool(coin);
    busy->SetActive(true);

    // The pool's object going inactive hides the instance, but its own flag still says busy.
    pool.gameObject()->SetActive(false);
    ASSERT_FALSE(busy->activeInHierarchy());
    ASSERT_TRUE(busy->activeSelf());
    GameObject* const next = pool.Pool(coin);
    EXPECT_NE(next, busy);
    EXPECT_EQ(next, pool.list[1].get());

    // And an instance moved under an inactive parent with its own flag off is idle.
    next->SetActive(true);
    GameObject* const shelf = CreateGameObject("Shelf");
    shelf->SetActive(false);
    busy->transform()->SetParent(shelf->transform());
    busy->SetActive(false);
    EXPECT_EQ(pool.Pool(coin), busy);
}

TEST_F(ObjectPoolTest, ARemovedInstanceIsNeverHandedOutAgain) {
    ObjectPool& pool = MakePool({coin}, 2);
    GameObject* const removed = pool.Pool(coin);
    pool.Remove(removed);

    EXPECT_EQ(pool.count, 1);
    ASSERT_FALSE(removed->activeSelf());
    for (int i = 0; i < 3; ++i) {
        GameObject* const g = pool.Pool(coin);
        EXPECT_NE(g, removed);
        g->SetActive(true);
    }
    EXPECT_EQ(pool.count, 3);
    // Left untouched: still in the scene, still under the pool's object.
    world.Frame(1.0f / 60);
    ASSERT_TRUE(Ref<GameObject>(removed));
    EXPECT_EQ(removed->transform()->parent(), pool.transform());
}

TEST_F(ObjectPoolTest, DestroyedInstancesLeaveThePoolAndFreshOnesAreCreated) {
    ObjectPool& pool = MakePool({coin, life}, 2);
    const Ref<GameObject> single = pool.list[2];
    pool.DestroyObject(single.get());
    EXPECT_EQ(Names(pool), (std::vector<std::string>{"Coin", "Coin", "Life"}));

    const std::vector<Ref<GameObject>> old = pool.list;
    pool.DestroyObjects();
    EXPECT_TRUE(pool.list.empty());
    EXPECT_EQ(pool.count, 0);
    world.Frame(1.0f / 60);
    EXPECT_FALSE(single);
    for (const Ref<GameObject>& g : old) EXPECT_FALSE(g);

    GameObject* const fresh = pool.Pool(coin);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(pool.count, 1);
    EXPECT_EQ(fresh->name(), "Coin");
}

TEST_F(ObjectPoolTest, InstancesAreMatchedByNameOnly) {
    GameObject* const twin = world.NewTemplateObject("Coin");  // another template, same name
    GameObject* const spark = world.NewTemplateObject("Spark");  // not among the pool's templates
    ObjectPool& pool = MakePool({coin, twin}, 1);

    // The twin gets the first idle "Coin", which was copied from the other template.
    EXPECT_EQ(pool.Pool(twin), pool.list[0].get());
    pool.list[0]->SetActive(true);
    EXPECT_EQ(pool.Pool(coin), pool.list[1].get());

    GameObject* const s = pool.Pool(spark);
    EXPECT_EQ(s->name(), "Spark");
    EXPECT_EQ(pool.count, 3);
    EXPECT_EQ(pool.Pool(spark), s);
}

TEST_F(ObjectPoolTest, IndexAndRandomFormsPickFromTheTemplates) {
    ObjectPool& pool = MakePool({coin, life}, 1);
    EXPECT_EQ(pool.firstPrefab(), coin);
    EXPECT_EQ(pool.PoolFirstPrefab()->name(), "Coin");
    EXPECT_EQ(pool.Pool(1)->name(), "Life");

    LogRing::Clear();
    EXPECT_EQ(pool.Pool(2), nullptr);  // a caller fault: logged, nothing created
    EXPECT_EQ(LogRing::Lines().size(), 1u);
    EXPECT_EQ(pool.count, 2);

    Random::InitState(7);
    std::set<std::string> picked;
    for (int i = 0; i < 40; ++i) {
        GameObject* const g = pool.PoolRandomly();
        picked.insert(g->name());
        g->SetActive(true);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"Coin", "Life"}));
    EXPECT_EQ(pool.count, 40);
}

TEST_F(ObjectPoolTest, ContentDescribesThePoolAndACopiedControllerPreloadsItsOwn) {
    RegisterGameTypes(Registry::Global());
    const TypeInfo* type = Registry::Global().Find("ObjectPool");
    ASSERT_EQ(type, &ObjectPool::StaticType());
    std::vector<std::string> fields;
    for (const FieldInfo& f : type->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, (std::vector<std::string>{"prefabs", "noOfPreloadObjects", "autoPreload"}));

    // Controllers carry their pools inside templates: a copy gets the content fields and
    // preloads on its own Awake.
    GameObject* const controller = world.NewTemplateObject("Controller");
    auto* pool = controller->AddComponent<ObjectPool>();
    pool->prefabs = {coin};
    pool->noOfPreloadObjects = 2;
    GameObject* const copy = Instantiate(controller);
    auto* copied = copy->GetComponent<ObjectPool>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->count, 2);
    EXPECT_EQ(copy->transform()->childCount(), 2);
    EXPECT_TRUE(pool->list.empty());  // the template itself never preloads

    // Named operations reach the same code as the calls above.
    const OperationInfo* destroyAll = type->FindOperation("DestroyObjects");
    ASSERT_NE(destroyAll, nullptr);
    EXPECT_TRUE(destroyAll->Invoke(*copied, Arg::None()));
    EXPECT_EQ(copied->count, 0);
    const OperationInfo* pooling = type->FindOperation("Pool");
    ASSERT_NE(pooling, nullptr);
    EXPECT_TRUE(pooling->Invoke(*copied, Arg::Object(coin)));
    EXPECT_EQ(copied->count, 1);
}

}  // namespace
}  // namespace drelk
