// The store as the shipped game scene wires it: the store lives on the services object kept
// across reloads, so a device that was offline at launch gets its store back at the next build of
// the game scene (coin packs, the revive video, the default items); and in the shipped shop an
// item bought and chosen moves to the middle of its carousel at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/services/ads_fake.h"
#include "engine/services/purchasing_fake.h"
#include "game/economy/ItemInfo.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/LoaderService.h"
#include "game/flow/UI.h"
#include "game/screens/UIPurchase.h"
#include "game/services/AdService.h"
#include "platform/engine.h"
#include "platform/engine/scene.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;
const std::string kPack1000 = "com.morvanta.stavel.drelk.coin_pack_1000";

class ShippedStoreTest : public ::testing::Test {
protected:
    ShippedStoreTest() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(5);
        StoreManager::ResetForNewRun();
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (loaded) session.StartScene();
    }
    ~ShippedStoreTest() override {
        StoreManager::ResetForNewRun();
        LogRing::SetEchoToStderr(true);
    }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
    }
    SettingsStore& settings() { return session.world().settings(); }
    static bool OverlayUp() { return LoaderService::Instance() && LoaderService::Instance()->IsShowing(); }

    // Declared before the session so that the game's ads and purchases are gone before them.
    FakePurchasing store;
    FakeAds ads;
    Session session;
    bool loaded = false;
};

TEST_F(ShippedStoreTest, AStoreOfflineAtLaunchIsAskedAgainAtTheNextSceneBuildAndThenWorks) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    ASSERT_EQ(store.initializeCalls, 1);
    store.FailInit(InitializationFailureReason::PurchasingUnavailable);
    EXPECT_EQ(settings().GetInt("stick0"), 1) << "the default items do not wait for the store";
    EXPECT_EQ(settings().GetInt("char0"), 1);

    StoreManager::Buy(kPack1000);
    EXPECT_FALSE(OverlayUp()) << "nothing to wait for: the purchase fails at once";
    EXPECT_TRUE(store.purchases.empty());

    // Home: the game scene is built again, with the same store (kept across the reload).
    SceneManager::LoadScene(0);
    Seconds(0.2f);
    EXPECT_EQ(store.initializeCalls, 2) << "the scene build asks the store again";
    Seconds(0.2f);
    EXPECT_EQ(store.initializeCalls, 2) << "and only once per build";

    store.CompleteInit();
    EXPECT_TRUE(StoreManager::storeController());
    // The ads start once the store is up, so the revive video becomes available.
    ads.CompleteInit();
    ASSERT_NE(ads.rewarded(), nullptr);
    ads.rewarded()->Loaded();
    EXPECT_TRUE(AdService::IsVideoAvailable());

    store.purchaseAnswer = FakePurchasing::PurchaseAnswer::Complete;
    StoreManager::Buy(kPack1000);
    EXPECT_EQ(store.purchases, std::vector<std::string>{kPack1000});
    EXPECT_EQ(settings().GetInt("VIRTUAL_CURRENCY"), 1000);
    EXPECT_FALSE(OverlayUp());

    // Once up, later builds leave the service alone.
    SceneManager::LoadScene(0);
    Seconds(0.2f);
    EXPECT_EQ(store.initializeCalls, 2);
}

TEST_F(ShippedStoreTest, ASwordBoughtInTheShopIsShownInTheMiddleOfItsCarouselAtOnce) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    store.CompleteInit();
    settings().SetInt("VIRTUAL_CURRENCY", 250);
    UI::Instance()->Show(UI::Instance()->purchasePrefab.get(), true, true);
    Seconds(1.0f);
    UIPurchase* shop = UIPurchase::Instance();
    ASSERT_NE(shop, nullptr);
    ScrollSnapLayoutGroup& swords = *shop->stickGroup;
    ASSERT_TRUE(swords.selectedObject);
    EXPECT_EQ(swords.selectedObject->name(), "stick0");

    // The sword two places along, bought with its own button.
    GameObject* stick2 = nullptr;
    for (const Ref<GameObject>& item : swords.items)
        if (item && item->name() == "stick2") stick2 = item.get();
    ASSERT_NE(stick2, nullptr);
    stick2->GetComponent<ItemInfo>()->Select();
    EXPECT_EQ(settings().GetInt("stick2"), 1);
    EXPECT_EQ(settings().GetString("STICK_PREFAB_KEY"), "stick2");

    Seconds(0.6f);
    ASSERT_TRUE(swords.selectedObject);
    EXPECT_EQ(swords.selectedObject->name(), "stick2") << "the shop shows the sword just chosen";
    EXPECT_EQ(settings().GetString("STICK_PREFAB_KEY"), "stick2");
    EXPECT_EQ(shop->playerGroup->selectedObject->name(), "char0") << "the other carousel stays";
}

}  // namespace
}  // namespace drelk
