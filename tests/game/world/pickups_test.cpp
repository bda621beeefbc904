// Pick-ups and the feedback content draws at a place: the player running through a coin takes
// it (its value lands in the stored coins and the HUD's counter), an extra life runs its
// handlers instead, nothing else takes them and nothing is taken outside a game; a drop, an
// effect and a spot along the path each appear where content says.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "game/economy/StoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/screens/UIGamePlayCurrency.h"
#include "game/world/CoinView.h"
#include "game/world/OnEnableEvent.h"
#include "game/world/WorldEvents.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr std::string_view kCoins = StoreManager::DEFAULT_VIRTUAL_CURENCY;

// Counts its calls: what content binds to a pick-up's `onTaken`.
class TakenProbe : public Component {
    DRELK_COMPONENT(TakenProbe, Component)
public:
    int calls = 0;
    void Note() { ++calls; }
    static void Describe(TypeBuilder<TakenProbe>& t) { t.Op("Note", &TakenProbe::Note); }
};

class PickUpsTest : public ::testing::Test {
protected:
    PickUpsTest() {
        world.MakeCurrent();
        LogRing::Clear();
        Random::InitState(5);
        GlobalData::ResetAll();
        GameObject* h = world.NewObject("Hub");
        hub = h->AddComponent<Controller>();
        world.Activate(*h);
    }
    ~PickUpsTest() override { GlobalData::ResetAll(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    /// A body with a capsule, as the player's (with a PlayerView) or anything else's.
    GameObject* Runner(bool isPlayer, Vector3 at) {
        GameObject* g = world.NewObject(isPlayer ? "Player" : "Enemy");
        g->transform()->SetPosition(at);
        auto* body = g->AddComponent<Rigidbody>();
        body->isKinematic = true;
        g->AddComponent<CapsuleCollider>();
        if (isPlayer) {
            g->AddComponent<PlayerView>();
            auto* pc = g->AddComponent<PlayerController>();
            pc->playerTransform = g->transform();
            hub->playerController = pc;
        }
        world.Activate(*g);
        return g;
    }

    /// A pick-up with its trigger, worth `value`, its `onTaken` bound to a probe.
    CoinView* PickUp(std::string_view name, int value, Vector3 at) {
        GameObject* g = world.NewObject(name);
        g->transform()->SetPosition(at);
        g->AddComponent<SphereCollider>()->isTrigger = true;
        auto* coin = g->AddComponent<CoinView>();
        coin->value = value;
        coin->meshTransform = world.NewObject("Mesh", g->transform())->transform();
        probe = g->AddComponent<TakenProbe>();
        coin->onTaken.bindings.push_back({Ref<Component>(probe), probe->Type().FindOperation("Note"), Arg::None(), {}});
        world.Activate(*g);
        return coin;
    }

    World world;
    Controller* hub = nullptr;
    TakenProbe* probe = nullptr;
};

TEST_F(PickUpsTest, ThePlayerRunningThroughAPickUpTakesItOnceWhileAGameRuns) {
    Registry::Global().AddTypes<TakenProbe>();
    GameObject* counter = world.NewObject("CoinCounter");
    auto* label = counter->AddComponent<Text>();
    counter->AddComponent<UIGamePlayCurrency>()->currencyText = label;
    world.Activate(*counter);

    struct Case {
        const char* what;
        bool isPlayer;
        bool inPlay;
        int value;
        bool taken;
        int coinsAfter;  // from 40
    } cases[] = {
        {"a coin taken by the player", true, true, 5, true, 45},
        {"an extra life: no coins, its handlers run", true, true, 0, true, 40},
        {"outside a game", true, false, 5, false, 40},
        {"someone else runs through it", false, true, 5, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().SetInt(kCoins, 40);
        label->text = "40";
        GlobalData::isInGamePlay = c.inPlay;
        CoinView* coin = PickUp("Coin", c.value, {0, 0.5f, 6});
        GameObject* runner = Runner(c.isPlayer, {0, 0, 0});
        Frames(2);
        EXPECT_FALSE(coin->taken) << "not yet reached";
        runner->transform()->SetPosition({0, 0, 5.8f});
        Frames(3);
        EXPECT_EQ(coin->taken, c.taken);
        EXPECT_EQ(probe->calls, c.taken ? 1 : 0);
        EXPECT_EQ(Settings().GetInt(kCoins), c.coinsAfter);
        EXPECT_EQ(label->text, std::to_string(c.coinsAfter)) << "the counter shows the stored coins";
        // Running out and in again while it flies away takes nothing more.
        runner->transform()->SetPosition({0, 0, 0});
        Frames(2);
        runner->transform()->SetPosition({0, 0, 5.8f});
        Frames(2);
        EXPECT_EQ(probe->calls, c.taken ? 1 : 0);
        EXPECT_EQ(Settings().GetInt(kCoins), c.coinsAfter);
        DestroyImmediate(coin->gameObject());
        DestroyImmediate(runner);
    }
}

TEST_F(PickUpsTest, DropsEffectsAndSpotsAppearWhereContentSays) {
    // The level's pick-up pool: a coin and an extra life.
    GameObject* coinTemplate = world.NewTemplateObject("Coin");
    GameObject* lifeTemplate = world.NewTemplateObject("ExtraLife");
    GameObject* pools = world.NewObject("PickUps");
    auto* pickUps = pools->AddComponent<ObjectPool>();
    pickUps->prefabs = {coinTemplate, lifeTemplate};
    pickUps->noOfPreloadObjects = 0;
    world.Activate(*pools);
    // Not active: only its draw is wanted, not its level.
    auto* level = world.NewObject("Level")->AddComponent<LevelController>();
    level->coinOrLifePrefabs = pickUps;
    hub->levelController = level;

    // A killed enemy's OnDead, bound as a template binds it: the drop lands where it fell.
    GameObject* enemy = world.NewObject("Enemy");
    auto* relay = enemy->AddComponent<WorldEvents>();
    world.Activate(*enemy);
    EventList onDead;
    onDead.bindings.push_back(
        {Ref<Component>(relay), relay->Type().FindOperation("GetCoinOrLife"), Arg::PositionOf(enemy), {}});
    int coins = 0, lives = 0;
    for (int i = 0; i < 80; ++i) {
        enemy->transform()->SetPosition({static_cast<float>(i), 0, 3});
        onDead.Invoke();
        for (const Ref<GameObject>& g : pickUps->list)
            if (g && g->activeSelf() && Vector3::Near(g->transform()->position(), {static_cast<float>(i), 0, 3})) {
                (g->name() == "Coin" ? coins : lives) += 1;
                g->SetActive(false);  // taken: idle again
            }
    }
    EXPECT_EQ(coins + lives, 80) << "every drop appears where the enemy fell";
    EXPECT_GT(lives, 0) << "an extra life now and then";
    EXPECT_GT(coins, 4 * lives) << "mostly coins";

    // An effect from the scene's effect pool; none without one.
    GameObject* ring = world.NewTemplateObject("Ring");
    EXPECT_EQ(WorldEvents::SpawnEffect(ring, {1, 0, 1}), nullptr);
    GameObject* fx = world.NewObject("Effects");
    auto* effects = fx->AddComponent<EffectPool>();
    effects->prefabs = {ring};
    world.Activate(*fx);
    ASSERT_EQ(EffectPool::Instance(), effects);
    EventList onSliced;
    onSliced.bindings.push_back({Ref<Component>(relay), relay->Type().FindOperation("ShowEffect"), Arg::Object(ring),
                                 {Arg::Vector({2, 0, 9})}});
    onSliced.Invoke();
    GameObject* shown = nullptr;
    for (const Ref<GameObject>& g : effects->list)
        if (g && g->activeSelf()) shown = g.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), "Ring");
    EXPECT_TRUE(Vector3::Near(shown->transform()->position(), {2, 0, 9}));

    // A spot along the path draws one when the level starts.
    GameObject* spot = world.NewObject("PickUp0");
    spot->transform()->SetPosition({0, 0, 40});
    spot->AddComponent<PickUpSpot>();
    world.Activate(*spot);
    Frames(1);
    int atSpot = 0;
    for (const Ref<GameObject>& g : pickUps->list)
        if (g && g->activeSelf() && Vector3::Near(g->transform()->position(), {0, 0, 40})) ++atSpot;
    EXPECT_EQ(atSpot, 1);
}

TEST_F(PickUpsTest, AShownPartRunsItsHandlersEachTimeItIsShown) {
    Registry::Global().AddTypes<TakenProbe>();
    GameObject* banner = world.NewObject("Finished");
    auto* shown = banner->AddComponent<OnEnableEvent>();
    auto* p = banner->AddComponent<TakenProbe>();
    shown->onEnable.bindings.push_back({Ref<Component>(p), p->Type().FindOperation("Note"), Arg::None(), {}});
    banner->SetActive(false);
    world.Activate(*banner);
    EXPECT_EQ(p->calls, 0) << "hidden parts run nothing";
    banner->SetActive(true);
    EXPECT_EQ(p->calls, 1);
    banner->SetActive(false);
    banner->SetActive(true);
    EXPECT_EQ(p->calls, 2);
}

}  // namespace
}  // namespace drelk
