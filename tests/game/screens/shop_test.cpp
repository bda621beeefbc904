// The shop page: it opens each carousel on the category's stored item, scrolling to an owned
// item selects it (a locked one is left alone), and a pick without enough coins shakes the coin
// display, restarting from wherever the previous shake was, with the not-enough-coins cue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "game/audio/SoundManager.h"
#include "game/economy/ItemInfo.h"
#include "game/screens/UIPurchase.h"
#include "game/screens/UIPurchasePageCurrency.h"
#include "shop_fixture.h"

namespace drelk::shoptest {
namespace {

class ShopTest : public ShopWorld {
protected:
    ShopTest() {
        AudioClip blip;
        blip.samples.assign(AudioSystem::kSampleRate / 10, 0.1f);
        world.System<AudioSystem>().bank().Add("blip", blip);
        GameObject* s = world.NewObject("Sounds");
        sounds = s->AddComponent<SoundManager>();
        for (auto [field, name] : {std::pair{&SoundManager::celebrate, "Celebrate"},
                                   std::pair{&SoundManager::notEnoughVC, "NotEnough"}}) {
            auto* source = world.NewObject(name, s->transform())->AddComponent<AudioSource>();
            source->clip = "blip";
            sounds->*field = source;
        }
        Settings().SetInt("isSound", 0);
        world.Activate(*s);
        MakeStore();
        MakePurchaseManager();
    }

    // The page with its two carousels (switched off until the page's first frame) and the coin
    // display; the items carry their category key and a lock.
    UIPurchase& Page() {
        GameObject* g = world.NewObject("PurchasePage", canvas->transform());
        auto* page = g->AddComponent<UIPurchase>();
        auto category = [&](ScrollSnapLayoutGroup& c, const char* key) {
            for (const Ref<GameObject>& item : c.items) {
                auto* info = item->AddComponent<ItemInfo>();
                info->key = key;
                info->locker = world.NewObject("Lock", item->transform());
            }
            c.gameObject()->transform()->SetParent(g->transform(), false);
        };
        ScrollSnapLayoutGroup& players =
            Carousel({.names = {"char0", "char1", "char2", "char3"}, .active = false}, "PlayerGroup");
        ScrollSnapLayoutGroup& sticks = Carousel({.names = {"stick0", "stick1", "stick2"}, .active = false}, "StickGroup");
        category(players, "SKIN_PREFAB_KEY");
        category(sticks, "STICK_PREFAB_KEY");
        // One carousel per half of the screen, so a drag lands on the one under the finger.
        players.GetComponent<RectTransform>()->anchorMin = {0, 0.5f};
        sticks.GetComponent<RectTransform>()->anchorMax = {1, 0.5f};
        page->playerGroup = &players;
        page->stickGroup = &sticks;

        GameObject* coins = world.NewObject("CoinRoot", g->transform());
        page->coinRoot = coins->AddComponent<RectTransform>();
        GameObject* label = world.NewObject("Coins", coins->transform());
        label->AddComponent<RectTransform>();
        auto* currency = label->AddComponent<UIPurchasePageCurrency>();
        currency->currencyText = label->AddComponent<Text>();
        world.Activate(*g);
        return *page;
    }

    float CoinX(UIPurchase& page) const { return page.coinRoot->anchoredPosition.x; }

    SoundManager* sounds = nullptr;
};

TEST_F(ShopTest, OpensEachCarouselOnTheStoredItemAndShowsTheBalance) {
    analytics.social.initialized = true;
    Settings().SetInt(kCoins, 320);
    Settings().SetInt("char2", 1);
    Settings().SetString("SKIN_PREFAB_KEY", "char2");
    Settings().SetString("STICK_PREFAB_KEY", "no-such-sword");  // matches nothing: stays at the start
    UIPurchase& page = Page();
    Frames(30);
    EXPECT_NEAR(ContentX(*page.playerGroup), -300, 0.01f);
    EXPECT_NEAR(ContentX(*page.stickGroup), 0, 0.01f);
    EXPECT_TRUE(page.playerGroup->gameObject()->activeSelf());
    EXPECT_EQ(UIPurchasePageCurrency::Instance()->currencyText->text, "320");
    EXPECT_EQ(UIPurchase::Instance(), &page);
    EXPECT_EQ(analytics.Names(), std::vector<std::string>{"social:purchase_scene"});
}

TEST_F(ShopTest, ScrollingSelectsOwnedItemsOnlyAndNeverBuys) {
    struct Case {
        const char* label;
        float contentX;  // where the finger leaves the character carousel
        std::string selectedAfter;
    } cases[] = {
        {"to an owned item", -150, "char1"},
        {"to a locked item", -450, "char1"},  // char3 is locked: the selection stays
    };
    Settings().SetInt(kCoins, 500);
    Settings().SetInt("char1", 1);
    UIPurchase& page = Page();
    Frames(2);
    ASSERT_EQ(Settings().GetString("SKIN_PREFAB_KEY"), "char0") << "the first item is owned and came to the centre";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sounds->celebrate->Stop();
        const float from = ContentX(*page.playerGroup);
        const float y = 1400;  // over the character carousel
        Down({540, y});
        Move({540 + (c.contentX - from) / 2, y});
        Move({540 + c.contentX - from, y});
        Up({540 + c.contentX - from, y});
        Frames(20);
        EXPECT_EQ(Settings().GetString("SKIN_PREFAB_KEY"), c.selectedAfter);
        EXPECT_EQ(Balance(), 500);
        EXPECT_FALSE(StoreManager::IsPurchased("char3"));
        EXPECT_FALSE(sounds->celebrate->isPlaying());
        EXPECT_FALSE(sounds->notEnoughVC->isPlaying());
    }
}

TEST_F(ShopTest, ASecondShakeStartsWhereTheFirstWasAndEndsAtZero) {
    Settings().SetInt(kCoins, 40);
    UIPurchase& page = Page();
    Frames(2);
    ItemInfo* locked = FindGameObject("char2")->GetComponent<ItemInfo>();
    ASSERT_NE(locked, nullptr);

    locked->Select();  // 40 coins: not enough
    EXPECT_TRUE(sounds->notEnoughVC->isPlaying());
    Frames(9);  // 0.15 s: half way through the shake's second step
    const float mid = CoinX(page);
    ASSERT_GT(mid, -9.0f);
    ASSERT_LT(mid, 9.0f);
    ASSERT_NE(mid, 0.0f);

    locked->Select();
    EXPECT_EQ(CoinX(page), mid) << "stopped where it was, not jumped to its end";
    world.Frame(kFrame);
    EXPECT_LT(CoinX(page), mid) << "the new shake heads for -9 from there";
    EXPECT_GT(CoinX(page), -9.0f);
    Frames(18);  // the new shake's full 0.3 s
    EXPECT_EQ(CoinX(page), 0.0f);
    EXPECT_EQ(Balance(), 40);
    EXPECT_FALSE(StoreManager::IsPurchased("char2"));
}

TEST_F(ShopTest, APickThatBuysOrSelectsDoesNotShake) {
    Settings().SetInt(kCoins, 100);
    UIPurchase& page = Page();
    Frames(2);
    service.CompleteInit();  // the store's results now reach the coin labels
    FindGameObject("char2")->GetComponent<ItemInfo>()->Select();
    Frames(5);
    EXPECT_EQ(CoinX(page), 0.0f);
    EXPECT_TRUE(StoreManager::IsPurchased("char2"));
    EXPECT_EQ(Balance(), 0);
    EXPECT_EQ(UIPurchasePageCurrency::Instance()->currencyText->text, "0");
    EXPECT_FALSE(sounds->notEnoughVC->isPlaying());
    EXPECT_TRUE(sounds->celebrate->isPlaying());
}

}  // namespace
}  // namespace drelk::shoptest
