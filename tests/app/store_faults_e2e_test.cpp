// The store as a player meets it, through the real app binary on the shipped content: a tap on a
// purchase when the store is away or says no never leaves the loading overlay up (a drag then
// starts a game); the default sword is owned on a fresh install without a store; and ad removal
// is bought once, after which the NO ADS buttons are gone, in that run and the next.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

TraceRun Drelk(const std::string& args, const fs::path& data, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 --ads none --data-dir " + data.string() + " " + args, scratch);
}

// A short drag on the menu: starts a game when nothing covers the screen.
std::string DragAt(double t) {
    const auto at = [](double s) { return std::to_string(s); };
    return R"({"t":)" + at(t) + R"(,"pointer":"down","x":540,"y":900})" "\n" R"({"t":)" + at(t + 0.1) +
           R"(,"pointer":"move","x":541,"y":960})" "\n" R"({"t":)" + at(t + 0.2) +
           R"(,"pointer":"move","x":540,"y":980})" "\n";
}

TEST(StoreFaultsEndToEnd, APurchaseTheStoreCannotMakeNeverLocksTheScreen) {
    struct Case {
        const char* label;
        const char* store;
        const char* taps;        ///< script lines before the drag
        const char* storeLine;   ///< what the store logged for the tap
    } cases[] = {
        {"NO ADS, no store", "offline", R"({"t":1.0,"click":"NoAdsButton"})" "\n", "BuyProductID FAIL. Not initialized."},
        {"NO ADS, declined", "decline", R"({"t":1.0,"click":"NoAdsButton"})" "\n", "PurchaseFailureReason: UserCancelled"},
        {"coin pack, no store", "offline",
         R"({"t":1.0,"click":"ShopButton"})" "\n" R"({"t":2.0,"click":"Pack1000"})" "\n" R"({"t":3.0,"click":"BackButton"})" "\n",
         "BuyProductID FAIL. Not initialized."},
        {"coin pack, declined", "decline",
         R"({"t":1.0,"click":"ShopButton"})" "\n" R"({"t":2.0,"click":"Pack1000"})" "\n" R"({"t":3.0,"click":"BackButton"})" "\n",
         "PurchaseFailureReason: UserCancelled"},
    };
    const fs::path dir = Scratch("store-softlock");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path data = dir / ("data" + std::to_string(n++));
        const fs::path script = WriteScript(dir, "softlock.jsonl", std::string(c.taps) + DragAt(5.0));
        const TraceRun run = Drelk(std::string("--seconds 6 --store ") + c.store + " --script " + script.string(), data, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.Logged(c.storeLine));
        EXPECT_FALSE(run.Logged("no active UI object")) << "every tap found its button";
        EXPECT_GE(run.IndexOf("social", "game_play_scene"), 0) << "the drag after the tap started a game";
        EXPECT_EQ(run.Settings().value("VIRTUAL_CURRENCY", 0), run.CoinsTakenInPlay()) << "nothing was bought";
    }
}

TEST(StoreFaultsEndToEnd, AFreshInstallOwnsTheDefaultSwordWithoutAStore) {
    const fs::path dir = Scratch("store-defaults");
    const fs::path script = WriteScript(dir, "shop.jsonl", R"({"t":1.0,"click":"ShopButton"})" "\n");
    const TraceRun run = Drelk("--seconds 2 --store offline --script " + script.string(), dir / "data", dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.Logged("OnInitializeFailed")) << "the store never came";
    EXPECT_EQ(run.Settings().value("stick0", 0), 1);
    EXPECT_EQ(run.Settings().value("char0", 0), 1);
    // The shop opens on the owned default sword, which the carousel then takes as chosen (an item
    // not owned would be left alone).
    EXPECT_TRUE(run.Logged("STICK_PREFAB_KEY item name stick0"));
}

TEST(StoreFaultsEndToEnd, AdRemovalIsBoughtOnceAndItsButtonsAreGoneInThisRunAndTheNext) {
    const fs::path dir = Scratch("store-removead");
    const fs::path data = dir / "data";
    const std::string removeAd = "com.morvanta.stavel.drelk.removead";

    // Bought, then the second tap finds no button; nor does the shop show its own.
    const fs::path buy = WriteScript(dir, "buy.jsonl",
                                     R"({"t":1.0,"click":"NoAdsButton"})" "\n" R"({"t":2.0,"click":"NoAdsButton"})" "\n"
                                     R"({"t":3.0,"click":"ShopButton"})" "\n" R"({"t":4.5,"click":"RemoveAdButton"})" "\n");
    const TraceRun first = Drelk("--seconds 5 --store accept --script " + buy.string(), data, dir);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(first.Logged("Purchased ID : " + removeAd)) << "the catalogue knows its product";
    EXPECT_FALSE(first.Logged("Unrecognized product"));
    EXPECT_TRUE(first.Logged("script line 2: click: no active UI object named 'NoAdsButton'"));
    EXPECT_TRUE(first.Logged("script line 4: click: no active UI object named 'RemoveAdButton'"));
    EXPECT_EQ(first.Settings().value(removeAd, 0), 1);
    EXPECT_EQ(first.Settings().value("sandbox_store.transactions", 0), 1) << "bought once";

    // The next run, even without the store: still gone, and play starts as usual.
    const fs::path again = WriteScript(dir, "again.jsonl", R"({"t":1.0,"click":"NoAdsButton"})" "\n" + DragAt(2.0));
    const TraceRun second = Drelk("--seconds 3 --store offline --script " + again.string(), data, dir);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(second.Logged("script line 1: click: no active UI object named 'NoAdsButton'"));
    EXPECT_FALSE(second.Logged("BuyProductID"));
    EXPECT_GE(second.IndexOf("social", "game_play_scene"), 0);
    EXPECT_EQ(second.Settings().value("sandbox_store.transactions", 0), 1);
}

}  // namespace
}  // namespace drelk
