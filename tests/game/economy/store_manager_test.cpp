// The store: coin purchases at and below the price, grants, what counts as owned, real-money
// purchases that wait for the purchasing service, unrecognised products, failures, restore, and
// the catalogue the service is given.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace drelk::storetest {
namespace {

// The three balances pin the price of "char1" at 100: 100 leaves 0, 99 is refused and stays 99,
// and 250 leaves 150, which shows that the price is subtracted and the balance not just emptied.
TEST_F(StoreTest, ACoinPurchaseGoesThroughAtExactlyThePriceAndChangesNothingOneCoinShort) {
    struct Case {
        int balance;
        bool bought;
        int balanceAfter;
    } cases[] = {{100, true, 0}, {99, false, 99}, {250, true, 150}};
    MakeLoader();
    MakeStore();
    Record();
    Frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE("balance " + std::to_string(c.balance));
        // An item left owned by the 100 row would not be charged again, so the 250 row would keep
        // its 250 coins. Removing the key makes every row a first purchase.
        Settings().DeleteKey("char1");
        Settings().SetInt(kCoins, c.balance);
        completed.clear();

        StoreManager::Buy("char1");

        EXPECT_EQ(Balance(), c.balanceAfter);
        EXPECT_EQ(Settings().GetInt("char1"), c.bought ? 1 : 0);
        // GetInt gives 0 for an absent key as well as for a stored 0. HasKey tells them apart and
        // shows that a refused purchase writes nothing for the item.
        EXPECT_EQ(Settings().HasKey("char1"), c.bought);
        // The whole vector is compared, so a purchase must raise one result and no more, and a
        // refused one must still be reported, as false.
        EXPECT_EQ(completed, std::vector<std::string>{std::string("char1:") + (c.bought ? "true" : "false")});
        EXPECT_FALSE(overlayUp());
        EXPECT_TRUE(service.purchases.empty()) << "coin items never reach the purchasing service";
    }
}

TEST_F(StoreTest, GrantsAddToTheStoredIntAndNeverLeaveABalanceBelowZero) {
    struct Case {
        const char* label;
        // Empty means the key is absent, which is a different starting point from a stored 0.
        std::optional<int> stored;
        int amount;
        // The sum is held at both ends: 30 - 100 would be -70 and becomes 0, and INT_MAX - 10 + 50
        // would overflow an int and stops at INT_MAX.
        int after;
    } cases[] = {
        {"fresh install", std::nullopt, 50, 50},
        {"adds", 70, 50, 120},
        {"a take larger than the balance", 30, -100, 0},
        {"saturates", INT_MAX - 10, 50, INT_MAX},
    };
    MakeStore();
    Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Settings().DeleteKey(kCoins);
        if (c.stored) Settings().SetInt(kCoins, *c.stored);
        completed.clear();
        StoreManager::GiveProduct(kCoins, c.amount);
        EXPECT_EQ(StoreManager::GetBalance(kCoins), c.after);
        // A take that was cut short at zero also counts as a success, so the listener hears true
        // and cannot tell from the result that fewer coins were taken.
        EXPECT_EQ(completed, std::vector<std::string>{kCoins + ":true"});
    }
}

TEST_F(StoreTest, OwnedMeansExactlyOneOrAReceiptOnceTheServiceIsUp) {
    struct Case {
        std::optional<int> stored;
        bool owned;
    } cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {2, false}, {-1, false}};
    // This loop runs before the test makes its store, so the stored int decides alone. Values such
    // as 2 and -1 guard against a check for "not zero" or "above zero".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Settings().DeleteKey("char2");
        if (c.stored) Settings().SetInt("char2", *c.stored);
        EXPECT_EQ(StoreManager::IsPurchased("char2"), c.owned);
    }

    // A real-money product bought on another device: only its receipt says so.
    MakeStore(CatalogueOptions{.isRemoveAd = true});
    Frames(1);
    service.CompleteInit();
    // Asked first without a receipt, while the service is already up, so the change to true below
    // can come from nothing but the receipt.
    EXPECT_FALSE(StoreManager::IsPurchasedRemoveAd());
    service.SetReceipt(kRemoveAd);
    EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd());
    // Ownership through a receipt is worked out when asked and is not copied into the settings.
    EXPECT_EQ(Settings().GetInt(kRemoveAd), 0);
}

TEST_F(StoreTest, ACoinPackBoughtBeforeInitialisationIsBoughtOnceItSucceeds) {
    MakeLoader();
    MakeStore();
    Record();
    Frames(1);
    // One frame is enough for the store to send its request. The fake leaves it unanswered until
    // CompleteInit or FailInit is called, and that gap is where the purchase below has to wait.
    ASSERT_EQ(service.initializeCalls, 1);

    StoreManager::Buy(kPack1000);
    // Despite the FAIL in the log, the purchase is not dropped: its id is kept as the waiting
    // product and no result is raised yet.
    EXPECT_TRUE(Logged("BuyProductID FAIL. Not initialized."));
    EXPECT_EQ(StoreManager::waitingProductId(), kPack1000);
    Frames(3);
    EXPECT_TRUE(overlayUp()) << "the overlay stays up while the purchase waits";
    EXPECT_TRUE(completed.empty());

    service.CompleteInit();
    EXPECT_TRUE(Logged("OnInitialized: PASS"));
    // No second Buy and no frame comes between: the successful initialisation itself starts the
    // waiting purchase.
    EXPECT_EQ(service.purchases, std::vector<std::string>{kPack1000});
    EXPECT_TRUE(Logged("Purchasing product asychronously: '" + kPack1000 + "'"));
    // The id is cleared as the purchase starts, so it is no longer waiting to be started a second
    // time.
    EXPECT_EQ(StoreManager::waitingProductId(), "");
    EXPECT_TRUE(overlayUp()) << "still buying";

    service.CompletePurchase();
    EXPECT_EQ(Balance(), 1000);
    EXPECT_TRUE(Logged("Currency ID : VIRTUAL_CURRENCY Balance : 1000"));
    // The list has not been cleared since Record, so this single entry also shows that neither the
    // wait nor the start raised a result.
    EXPECT_EQ(completed, std::vector<std::string>{kPack1000 + ":true"});
    EXPECT_FALSE(overlayUp());
    EXPECT_EQ(service.results, std::vector<PurchaseProcessingResult>{PurchaseProcessingResult::Complete});
}

TEST_F(StoreTest, AFailedInitialisationHidesTheOverlayAndKeepsTheWaitingPurchaseForTheNextStart) {
    MakeLoader();
    MakeStore();
    Frames(1);
    StoreManager::Buy(kPack5000);
    service.FailInit(InitializationFailureReason::PurchasingUnavailable);
    EXPECT_TRUE(Logged("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
    EXPECT_FALSE(overlayUp());
    // The waiting id belongs to the class and not to the store object, which is why it outlives
    // the DestroyImmediate below.
    EXPECT_EQ(StoreManager::waitingProductId(), kPack5000);

    // The next start of the game scene asks again, and the kept purchase then goes on.
    DestroyImmediate(StoreManager::instance()->gameObject());
    MakeStore();
    Frames(1);
    // The count goes from 1 to 2 because the first attempt failed; a failure does not stop the
    // next store from asking.
    EXPECT_EQ(service.initializeCalls, 2);
    // With this answer the purchase completes as soon as it is started, so CompleteInit alone
    // leads to the 5000 coins and no CompletePurchase is needed.
    service.purchaseAnswer = FakePurchasing::PurchaseAnswer::Complete;
    service.CompleteInit();
    EXPECT_EQ(Balance(), 5000);

    // Once initialised, later scene starts leave the service alone.
    DestroyImmediate(StoreManager::instance()->gameObject());
    MakeStore();
    Frames(1);
    EXPECT_EQ(service.initializeCalls, 2);
}

TEST_F(StoreTest, AnUnrecognisedProductIsCompletedReportedFalseAndLogged) {
    MakeLoader();
    MakeStore();  // the remove-ads product is in none of the lists
    Record();
    Frames(1);
    service.CompleteInit();
    // Added by hand after the initialisation, because the store's catalogue lacks it. The service
    // can then deliver a product that the store cannot match to any of its lists.
    service.collection.all.push_back({{kRemoveAd, ProductType::NonConsumable, {}}, true, "", "", ""});

    // A delivery without a Buy raises no overlay, so it is put up by hand; otherwise the check
    // that it goes down would prove nothing.
    loaderOverlay->SetActive(true);
    // Complete settles the purchase although nothing was granted. Pending would make the service
    // deliver the same unknown product again.
    EXPECT_EQ(service.Deliver(kRemoveAd, "receipt-1"), PurchaseProcessingResult::Complete);
    EXPECT_EQ(completed, std::vector<std::string>{kRemoveAd + ":false"});
    EXPECT_TRUE(Logged("ProcessPurchase: FAIL. Unrecognized product: '" + kRemoveAd + "'"));
    EXPECT_FALSE(overlayUp());
    EXPECT_EQ(Settings().GetInt(kRemoveAd), 0);

    service.SetReceipt(kRemoveAd, "receipt-1");
    EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd()) << "the receipt still counts";
}

TEST_F(StoreTest, RealMoneyPurchasesGrantByKindAndFailuresOnlyLog) {
    MakeLoader();
    MakeStore(CatalogueOptions{.isRemoveAd = true, .subscription = true});
    Record();
    Frames(1);
    service.CompleteInit();

    // Both products are delivered without a Buy before them, so granting cannot depend on a
    // purchase that this run started.
    service.Deliver("premium");
    service.Deliver("vip");
    EXPECT_EQ(Settings().GetInt("premium"), 1);
    // A stored 1 would count as owned even without a receipt, so the subscription must leave no
    // key behind.
    EXPECT_FALSE(Settings().HasKey("vip")) << "a subscription is owned through its receipt only";
    EXPECT_TRUE(Logged("Purchased ID : premium"));
    EXPECT_TRUE(Logged("Purchased ID : vip"));
    EXPECT_EQ(completed, (std::vector<std::string>{"premium:true", "vip:true"}));

    // Not in the service's collection, or withdrawn: nothing is started.
    completed.clear();
    service.collection.all.back().availableToPurchase = false;  // the subscription
    StoreManager::Buy("vip");
    StoreManager::Buy("unknown.product");
    EXPECT_TRUE(service.purchases.empty());
    EXPECT_TRUE(Logged(
        "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase"));
    EXPECT_FALSE(overlayUp());

    // A failed purchase logs the id on this platform's store and raises no result.
    StoreManager::BuyRemoveAd();
    ASSERT_EQ(service.purchases, std::vector<std::string>{kRemoveAd});
    service.FailPurchase(PurchaseFailureReason::UserCancelled);
    EXPECT_TRUE(
        Logged("OnPurchaseFailed: FAIL. Product: '" + kRemoveAd + "', PurchaseFailureReason: UserCancelled"));
    EXPECT_FALSE(overlayUp());
    // The list was last cleared before the two refused taps, so this covers them as well as the
    // cancelled purchase.
    EXPECT_TRUE(completed.empty());
}

TEST_F(StoreTest, RestoreRunsOnlyWhereThePlatformSupportsIt) {
    struct Case {
        const char* platform;
        std::vector<std::string> lines;
        int restoreCalls;
    } cases[] = {
        {"LinuxPlayer", {"RestorePurchases FAIL. Not supported on this platform. Current = LinuxPlayer"}, 0},
        {"Android", {"RestorePurchases FAIL. Not supported on this platform. Current = Android"}, 0},
        {"IPhonePlayer",
         {"RestorePurchases started ...",
          "RestorePurchases continuing: True. If no further messages, no purchases available to restore."},
         1},
    };
    MakeStore();
    Frames(1);
    // Called before the service has answered, so the missing initialisation is what gets logged,
    // whatever the platform.
    StoreManager::Restore();
    EXPECT_TRUE(Logged("RestorePurchases FAIL. Not initialized."));
    service.CompleteInit();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        // The platform changes with no new store or initialisation in between, so Restore has to
        // look it up at the time of the call.
        Application::SetPlatformName(c.platform);
        // The log is compared as a whole below, so lines from the set-up or an earlier row would
        // break the match.
        LogRing::Clear();
        service.restoreCalls = 0;
        const std::vector<SettingsStore::Entry> before = Settings().All();
        StoreManager::Restore();
        std::vector<std::string> lines;
        for (const LogLine& l : LogRing::Lines()) lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(service.restoreCalls, c.restoreCalls);
        EXPECT_EQ(Settings().All().size(), before.size());
    }
}

TEST_F(StoreTest, TheServiceHearsOfRealMoneyProductsOnlyWithTheirKindsAndStoreIds) {
    struct Case {
        const char* label;
        CatalogueOptions options;
        std::vector<std::string> ids;
    } cases[] = {
        {"packs and the real-money item", {}, {kPack1000, kPack5000, "premium"}},
        {"with ad removal and a subscription", {true, true}, {kPack1000, kPack5000, "premium", kRemoveAd, "vip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A store that starts after a successful initialisation leaves the service alone. Without
        // the reset, a later row could be checked against the catalogue of the row before.
        StoreManager::ResetForNewRun();
        if (StoreManager* old = StoreManager::instance()) DestroyImmediate(old->gameObject());
        StoreManager& store = MakeStore(c.options);
        Frames(1);
        std::vector<std::string> ids;
        for (const ProductDefinition& d : service.catalogue) ids.push_back(d.id);
        // Order counts here: the packs come first and the subscription last, which the back()
        // calls below rely on.
        EXPECT_EQ(ids, c.ids);
        for (const ProductDefinition& d : service.catalogue) {
            const ProductType expected = d.id == kPack1000 || d.id == kPack5000 ? ProductType::Consumable
                                         : d.id == "vip"                        ? ProductType::Subscription
                                                                                : ProductType::NonConsumable;
            EXPECT_EQ(d.type, expected) << d.id;
        }
        if (c.options.subscription) {
            EXPECT_EQ(service.catalogue.back().StoreSpecificId(kAppleAppStore), "vip.apple");
            EXPECT_EQ(service.catalogue.back().StoreSpecificId(kGooglePlay), "vip.google");
        }
        for (const Ref<NonConsumableProduct>& p : store.nonConsumableProducts)
            EXPECT_EQ(p->virtualCurrencyID, kCoins) << "an empty currency means the coins";
    }
}

// The overlay swallows every touch, so no purchase may leave it up: one that cannot start is
// reported failed at once with the failure message, and one that waits on a service that never
// answers gives up after the overlay's time limit.
TEST_F(StoreTest, APurchaseThatCannotStartTakesTheOverlayDownWithTheFailureMessage) {
    enum class Service { Failed, DoesNotSellIt, NeverAnswers };
    struct Case {
        const char* label;
        Service service;
        // Only a failed initialisation reports false at the tap. A product the service does not
        // sell shows the message but raises no result, and a silent service leaves the purchase
        // waiting.
        std::vector<std::string> results;  ///< right after the tap
        bool upAfterTap;
    } cases[] = {
        {"the service failed to initialise", Service::Failed, {kPack1000 + ":false"}, false},
        {"the service does not sell the product", Service::DoesNotSellIt, {}, false},
        {"the initialisation never answers", Service::NeverAnswers, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoreManager::ResetForNewRun();
        if (StoreManager* old = StoreManager::instance()) DestroyImmediate(old->gameObject());
        if (!loaderOverlay) MakeLoader();
        MakeStore();
        Record();
        completed.clear();
        Frames(1);
        // The failure comes before the tap here. A purchase tapped before the failure is kept for
        // the next start, but one tapped after it is reported false at once.
        if (c.service == Service::Failed) service.FailInit(InitializationFailureReason::PurchasingUnavailable);
        if (c.service == Service::DoesNotSellIt) {
            service.CompleteInit();
            // Emptied after the initialisation, so the service is up and the product is simply not
            // found.
            service.collection.all.clear();
        }
        // The service is shared by all the rows, so its purchases are compared with the count
        // before the tap.
        const std::size_t startedBefore = service.purchases.size();

        StoreManager::Buy(kPack1000);
        EXPECT_EQ(completed, c.results);
        EXPECT_EQ(overlayUp(), c.upAfterTap);
        // The overlay and the message take turns: after the tap exactly one of them shows.
        EXPECT_EQ(failureShown(), !c.upAfterTap);
        EXPECT_EQ(service.purchases.size(), startedBefore) << "nothing was bought";

        // Whatever happened, the overlay is gone within its time limit, with the message shown.
        const LoaderService& loader = *LoaderService::Instance();
        // The cast drops any part of a frame, and the two extra frames make sure that the limit
        // has really passed.
        Frames(static_cast<int>(loader.timeout / kFrame) + 2);
        EXPECT_FALSE(overlayUp());
        // In the waiting row the message has only just replaced the overlay. In the other two it
        // came up at the tap and has run out by now.
        EXPECT_TRUE(c.upAfterTap ? failureShown() : !failureShown()) << "the message only stays its own time";
        Frames(static_cast<int>(loader.messageTime / kFrame) + 2);
        EXPECT_FALSE(failureShown());
        EXPECT_EQ(Balance(), 0);
    }
}

TEST_F(StoreTest, AGrantTheDiskRefusedIsReportedFailed) {
    world.SetSettings(&fullDisk);
    MakeLoader();
    MakeStore();
    Record();
    Frames(1);
    service.CompleteInit();

    // This first grant succeeds through the same settings, so the failures that follow are due to
    // the full disk alone.
    EXPECT_TRUE(StoreManager::GiveProduct(kCoins, 50)) << "a write that landed";
    fullDisk.full = true;
    EXPECT_FALSE(StoreManager::GiveProduct(kCoins, 50));
    EXPECT_FALSE(StoreManager::GiveProduct("char1", 1));
    // A coin pack the disk refused: left pending with the service, which delivers it again.
    EXPECT_EQ(service.Deliver(kPack1000), PurchaseProcessingResult::Pending);
    // Each of the four grants raises one result, in call order. The pack that stays pending is
    // also reported as false, so its listener is not left without an answer.
    EXPECT_EQ(completed, (std::vector<std::string>{kCoins + ":true", kCoins + ":false", "char1:false",
                                                   kPack1000 + ":false"}));
}

TEST_F(StoreTest, AdRemovalIsTheCataloguesOwnProductAndIsBoughtOnce) {
    MakeLoader();
    MakeStore(CatalogueOptions{.isRemoveAd = true});
    Record();
    Frames(1);
    service.CompleteInit();

    StoreManager::BuyRemoveAd();
    ASSERT_EQ(service.purchases, std::vector<std::string>{kRemoveAd});
    service.CompletePurchase();
    EXPECT_EQ(completed, std::vector<std::string>{kRemoveAd + ":true"});
    EXPECT_TRUE(Logged("Purchased ID : " + kRemoveAd));
    EXPECT_EQ(Settings().GetInt(kRemoveAd), 1);
    EXPECT_EQ(service.results, std::vector<PurchaseProcessingResult>{PurchaseProcessingResult::Complete});
    EXPECT_FALSE(overlayUp());

    // A second tap, in this run or a later one without the service: owned, nothing is bought.
    for (const bool serviceUp : {true, false}) {
        SCOPED_TRACE(serviceUp ? "service up" : "a later run, offline");
        // After the reset no receipt can be asked for, so ownership rests on the 1 that the first
        // purchase stored.
        if (!serviceUp) StoreManager::ResetForNewRun();
        completed.clear();
        StoreManager::BuyRemoveAd();
        EXPECT_EQ(service.purchases.size(), 1u);
        // A tap on something already owned is answered with true, as if it had just been bought,
        // and not with a failure.
        EXPECT_EQ(completed, std::vector<std::string>{kRemoveAd + ":true"});
        EXPECT_FALSE(overlayUp());
        EXPECT_TRUE(StoreManager::IsPurchasedRemoveAd());
    }

    // Coins are not charged twice for an item owned either.
    Settings().SetInt("char1", 1);
    Settings().SetInt(kCoins, 300);
    StoreManager::Buy("char1");
    // A second charge at the price of 100 would leave 200.
    EXPECT_EQ(Balance(), 300);
}

}  // namespace
}  // namespace drelk::storetest
