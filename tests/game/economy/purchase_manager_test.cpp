// The item catalogue: the default items granted at their two moments, picking owned and locked
// items, the selection event the shop answers, and the stored selection that play reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "game/audio/SoundManager.h"
#include "game/screens/UIPurchasePageCurrency.h"
#include "store_fixture.h"

namespace drelk::storetest {
namespace {

// Drives PurchaseManager together with StoreManager against a fake purchasing service. A test
// writes coins and ownership into the settings, runs a frame so the managers start, then picks an
// item; the pick checks ownership and price, records the purchase in the settings, and shows its
// outcome through the OnSelectItem event, the item's lock and the celebration sound. This fixture
// adds the sound manager, the shop items and a record of the events to what the store fixture
// provides. Managers come first and the first frame before any pick, because the default items and
// the locks are settled in that frame.
class PurchaseManagerTest : public StoreTest {
protected:
    PurchaseManagerTest() {
        AudioClip blip;
        // A tenth of a second of sound, long enough to be still playing when a test checks it
        // straight after the pick.
        blip.samples.assign(AudioSystem::kSampleRate / 10, 0.1f);
        world.System<AudioSystem>().bank().Add("blip", blip);
        GameObject* g = world.NewObject("Sounds");
        sounds = g->AddComponent<SoundManager>();
        GameObject* cue = world.NewObject("Celebrate", g->transform());
        auto* source = cue->AddComponent<AudioSource>();
        source->clip = "blip";
        sounds->celebrate = source;
        // A stored 0 means sound on. It has to be written before the activation below, which is
        // when the sound manager loads its switch.
        Settings().SetInt("isSound", 0);
        world.Activate(*g);
    }

    /// A shop item of the character category with its lock overlay (shown).
    ItemInfo& Item(const char* id) {
        // The object's name serves as the item's id: nothing else here receives it, yet the events
        // report it through itemId(). The key holds the category, under which the selected id is
        // stored.
        GameObject* g = world.NewObject(id);
        auto* info = g->AddComponent<ItemInfo>();
        info->key = std::string(PurchaseManager::kCharacterKey);
        GameObject* locker = world.NewObject("Lock", g->transform());
        info->locker = locker;
        world.Activate(*g);
        return *info;
    }

    // The event is static while the callback writes into this fixture, so the connection is kept
    // in a member beside the list it fills.
    void ListenForSelections() {
        selections = PurchaseManager::OnSelectItem.Subscribe([this](ItemInfo* info, bool notEnough) {
            // Each event becomes one string, such as "char1:short" when the coins did not suffice,
            // so a test can compare order, count and outcome in one check.
            selected.push_back(info->itemId() + (notEnough ? ":short" : ":ok"));
        });
    }

    SoundManager* sounds = nullptr;
    EventConnection selections;
    std::vector<std::string> selected;
};

// The three answers differ only after the first frame, and by then both default items must already
// be granted. The loop shows that no later answer from the service takes a grant away or adds one.
TEST(PurchaseManagerDefaults, DefaultItemsAreOwnedFromTheFirstFrameWhateverTheServiceDoes) {
    enum class Service { NeverAnswers, Fails, Initialises };
    for (const Service answer : {Service::NeverAnswers, Service::Fails, Service::Initialises}) {
        SCOPED_TRACE(static_cast<int>(answer));
        FakePurchasing store;
        StoreWorld run;  // a fresh install each time
        run.MakeStore();
        run.MakePurchaseManager();
        // Recording starts before the first frame, because both completions are reported during
        // it.
        run.Record();
        // Creating the managers grants nothing yet; ownership appears with the frame that follows.
        EXPECT_FALSE(StoreManager::IsPurchased("char0"));
        run.Frames(1);
        EXPECT_EQ(Settings().GetInt("char0"), 1);
        EXPECT_EQ(Settings().GetInt("stick0"), 1) << "the sword never waits for the purchasing service";
        EXPECT_EQ(run.completed, (std::vector<std::string>{"char0:true", "stick0:true"}));

        if (answer == Service::Fails) store.FailInit(InitializationFailureReason::PurchasingUnavailable);
        if (answer == Service::Initialises) {
            store.CompleteInit();
            EXPECT_TRUE(Logged("OnStoreInitialized"));
            store.CompleteInit();  // a second report grants nothing more either
        }
        run.Frames(1);
        // Ownership means a stored value of exactly 1, so a second grant that counted up to 2
        // would make the item read as not owned.
        EXPECT_EQ(Settings().GetInt("char0"), 1) << "never granted past owned";
        EXPECT_EQ(Settings().GetInt("stick0"), 1);
        EXPECT_EQ(run.completed.size(), 2u);
    }
}

TEST_F(PurchaseManagerTest, AReloadedScenesManagerStillPassesPurchaseResultsToTheCoinLabel) {
    MakeStore();
    MakePurchaseManager();
    Frames(1);
    service.CompleteInit();
    GameObject* label = world.NewObject("ShopCoins");
    auto* currency = label->AddComponent<UIPurchasePageCurrency>();
    currency->currencyText = label->AddComponent<Text>();
    // The label is made before the reload and is kept through it, so it has to hear from a manager
    // that did not exist when it was set up.
    world.Activate(*label);

    // The scene reloads: a new store and manager; the service stays initialised.
    DestroyImmediate(StoreManager::instance()->gameObject());
    DestroyImmediate(PurchaseManager::Instance()->gameObject());
    MakeStore();
    MakePurchaseManager();
    Frames(1);
    // The count is still 1, so the new store took over the initialised service without asking it
    // to start again.
    EXPECT_EQ(service.initializeCalls, 1);
    // The balance starts at nothing, so a gift of 75 must show as exactly "75" on the label.
    StoreManager::GiveProduct(kCoins, 75);
    EXPECT_EQ(currency->currencyText->text, "75");
}

// An owned item is selected for free, even with 0 coins. A locked one costs 100: 99 coins give
// only the "short" event, 100 leave 0. With ignoreBuying a locked item is passed over without an
// event or a charge, even at 500 coins.
TEST_F(PurchaseManagerTest, PickingAnItemDependsOnOwnershipCoinsAndIgnoreBuying) {
    struct Case {
        const char* label;
        bool owned;
        int coins;
        bool ignoreBuying;
        std::vector<std::string> events;
        bool ownedAfter;
        int coinsAfter;
        bool selectedAfter;
        bool celebrate;
    } cases[] = {
        {"owned", true, 0, false, {"char1:ok"}, true, 0, true, false},
        {"owned, scrolled to", true, 0, true, {"char1:ok"}, true, 0, true, false},
        {"locked, 99 coins", false, 99, false, {"char1:short"}, false, 99, false, false},
        {"locked, 100 coins", false, 100, false, {"char1:ok"}, true, 0, true, true},
        {"locked, scrolled to with coins", false, 500, true, {}, false, 500, false, false},
    };
    MakeStore();
    PurchaseManager& manager = MakePurchaseManager();
    ListenForSelections();
    ItemInfo& item = Item("char1");
    // The default grants and the first lock check happen in this frame. Run later, they could
    // disturb the state that each case sets up.
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A pick stores its item under this key, so without the delete a case that must select
        // nothing would find the selection of the one before.
        Settings().DeleteKey(PurchaseManager::kCharacterKey);
        Settings().SetInt("char1", c.owned ? 1 : 0);
        Settings().SetInt(kCoins, c.coins);
        // The lock starts out matching the ownership, so a change after the pick comes from the
        // pick itself.
        item.locker->SetActive(!c.owned);
        // The case before the last one starts this sound and the last one expects silence, so a
        // sound still running would fail it.
        sounds->celebrate->Stop();
        selected.clear();

        manager.Select(&item, c.ignoreBuying);

        EXPECT_EQ(selected, c.events);
        EXPECT_EQ(StoreManager::IsPurchased("char1"), c.ownedAfter);
        EXPECT_EQ(Balance(), c.coinsAfter);
        EXPECT_EQ(Settings().GetString(PurchaseManager::kCharacterKey), c.selectedAfter ? "char1" : "");
        EXPECT_EQ(item.locker->activeSelf(), !c.ownedAfter);
        EXPECT_EQ(sounds->celebrate->isPlaying(), c.celebrate);
    }
    // This is checked once after the loop, so it asks only that a pick has logged the line, not
    // that each case did.
    EXPECT_TRUE(Logged("SKIN_PREFAB_KEY item name char1"));
}

// The coins a pick asks for are the item's catalogue price, not a fixed figure, and only a
// purchase that went through (charged and recorded) unlocks, selects and celebrates.
TEST_F(PurchaseManagerTest, PickingALockedItemPaysItsCataloguePriceAndActsOnlyOnAPurchaseThatWentThrough) {
    struct Case {
        const char* label;
        int price;
        int coins;
        bool diskFull;
        std::vector<std::string> events;
        bool ownedAfter;
        int coinsAfter;
    } cases[] = {
        {"priced 250, one coin short", 250, 249, false, {"char1:short"}, false, 249},
        {"priced 250, exactly enough", 250, 250, false, {"char1:ok"}, true, 0},
        {"priced 40, 40 coins", 40, 40, false, {"char1:ok"}, true, 0},
        {"affordable, but the disk refuses the purchase", 100, 100, true, {}, false, 100},
    };
    FullDiskStore& disk = fullDisk;
    // The store that can refuse writes is put in before the managers are made, so they work on it
    // from their start.
    world.SetSettings(&disk);
    StoreManager& store = MakeStore();
    PurchaseManager& manager = MakePurchaseManager();
    ListenForSelections();
    ItemInfo& item = Item("char1");
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const Ref<NonConsumableProduct>& p : store.nonConsumableProducts)
            if (p->id == "char1") p->price = c.price;
        // The disk must take writes while the case is prepared; otherwise the coins and ownership
        // set below would be refused after the full-disk case.
        disk.full = false;
        Settings().DeleteKey(PurchaseManager::kCharacterKey);
        Settings().SetInt("char1", 0);
        Settings().SetInt(kCoins, c.coins);
        item.locker->SetActive(true);
        sounds->celebrate->Stop();
        selected.clear();
        // The disk fills up only now, so the pick is the first thing to meet it. With 100 coins
        // for a price of 100 the purchase is refused as a whole: the coins stay, the lock stays,
        // and no event is raised, not even the "short" one.
        disk.full = c.diskFull;

        manager.Select(&item, false);

        EXPECT_EQ(selected, c.events);
        EXPECT_EQ(StoreManager::IsPurchased("char1"), c.ownedAfter);
        EXPECT_EQ(Balance(), c.coinsAfter);
        EXPECT_EQ(Settings().GetString(PurchaseManager::kCharacterKey), c.ownedAfter ? "char1" : "");
        EXPECT_EQ(item.locker->activeSelf(), !c.ownedAfter);
        EXPECT_EQ(sounds->celebrate->isPlaying(), c.ownedAfter) << "the celebration is for a purchase made";
    }

    // An item the catalogue does not sell for coins is left alone, however many coins there are.
    disk.full = false;
    // This id has no product in the catalogue, so there is no price to pay. The pick ends without
    // an event, and the 1000 coins remain.
    ItemInfo& unsold = Item("char9");
    Settings().SetInt(kCoins, 1000);
    selected.clear();
    manager.Select(&unsold, false);
    EXPECT_TRUE(selected.empty());
    EXPECT_FALSE(StoreManager::IsPurchased("char9"));
    EXPECT_EQ(Balance(), 1000);
    EXPECT_TRUE(service.purchases.empty()) << "no real-money purchase either";
}

TEST_F(PurchaseManagerTest, LocksFollowOwnershipOnTheFirstFrameAndOnCheck) {
    MakeStore();
    PurchaseManager& manager = MakePurchaseManager();
    Settings().SetInt("char2", 1);
    ItemInfo& owned = Item("char2");
    ItemInfo& locked = Item("char1");
    // Both locks are set the wrong way round, so the first frame has to correct each of them.
    owned.locker->SetActive(true);
    locked.locker->SetActive(false);
    Frames(1);
    EXPECT_FALSE(owned.locker->activeSelf());
    EXPECT_TRUE(locked.locker->activeSelf());

    Settings().SetInt("char1", 1);
    Settings().SetInt("char2", 2);  // not exactly 1: not owned
    // The check acts within the call, with no frame after it. The two items have swapped places:
    // char1 is now 1 and loses its lock, char2 is now 2 and gets it back.
    manager.CheckLockUnlock({owned.gameObject(), locked.gameObject()});
    EXPECT_TRUE(owned.locker->activeSelf());
    EXPECT_FALSE(locked.locker->activeSelf());
}

// These lookups are static and no manager is made here, so they work from the settings and the
// arguments alone.
TEST_F(PurchaseManagerTest, TheStoredSelectionFallsBackToTheDefault) {
    struct Case {
        std::optional<std::string> stored;
        std::string lastSelected;
        std::string current;
        std::string storedAfterCurrent;
    } cases[] = {
        {std::nullopt, "stick0", "stick0", "stick0"},
        {std::string(""), "stick0", "stick0", "stick0"},
        {std::string("stick1"), "stick1", "stick1", "stick1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? "\"" + *c.stored + "\"" : "absent");
        Settings().DeleteKey(PurchaseManager::kSwordKey);
        if (c.stored) Settings().SetString(PurchaseManager::kSwordKey, *c.stored);
        EXPECT_EQ(PurchaseManager::GetLastSelectedItem(PurchaseManager::kSwordKey, PurchaseManager::kDefaultSword),
                  c.lastSelected);
        EXPECT_EQ(PurchaseManager::GetCurrentItemId(PurchaseManager::kSwordKey, PurchaseManager::kDefaultSword), c.current);
        // Asking for the current item also writes the fallback: with the key absent, "stick0" is
        // returned and is then found stored.
        EXPECT_EQ(Settings().GetString(PurchaseManager::kSwordKey), c.storedAfterCurrent);
    }

    ItemInfo& first = Item("char0");
    ItemInfo& second = Item("char1");
    Settings().DeleteKey(PurchaseManager::kCharacterKey);
    // This overload answers with one of the items it is given. With nothing stored it returns the
    // first, and a stored "char1" picks the second.
    EXPECT_EQ(PurchaseManager::GetLastSelectedItem({&first, &second}, PurchaseManager::kCharacterKey), &first);
    Settings().SetString(PurchaseManager::kCharacterKey, "char1");
    EXPECT_EQ(PurchaseManager::GetLastSelectedItem({&first, &second}, PurchaseManager::kCharacterKey), &second);
}

TEST_F(PurchaseManagerTest, ARandomUnlockBuysOneOfTheItemsNotOwned) {
    MakeStore();
    MakePurchaseManager();
    Frames(1);
    service.CompleteInit();  // char0 and stick0 granted
    Settings().SetInt("char1", 1);
    // The two balances sit on either side of the 100 coins that an unlock needs, and exactly 100
    // is enough.
    Settings().SetInt(kCoins, 50);
    EXPECT_FALSE(PurchaseManager::IsCharacterAvailable()) << "below 100 coins";
    Settings().SetInt(kCoins, 100);
    EXPECT_TRUE(PurchaseManager::IsCharacterAvailable());

    PurchaseManager::Instance()->UnlockRandomCharacter("", "");
    const std::vector<std::string>& candidates = PurchaseManager::Instance()->notPurchasedItemList;
    // The owned char0, char1 and stick0 are left out. Swords and the real-money item stay in, so
    // the draw is not limited to characters.
    EXPECT_EQ(candidates, (std::vector<std::string>{"char2", "stick1", "premium"}));
    int bought = 0;
    // The draw is random, so the test counts results instead of expecting one item. "premium" is
    // not counted, because it is not bought with coins.
    for (const char* id : {"char2", "stick1"}) bought += StoreManager::IsPurchased(id) ? 1 : 0;
    // Either a coin item was bought for 100, or the real-money item went to the service.
    EXPECT_TRUE((bought == 1 && Balance() == 0) || (bought == 0 && service.purchases.size() == 1u));
}

}  // namespace
}  // namespace drelk::storetest
