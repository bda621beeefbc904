// The shop end to end, through the real app binary: a player earns coins by watching two coin
// videos from the shop's coin offer, then on the next run scrolls the character carousel to a
// locked character, buys it, goes back and plays as it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 --ads ready " + args, scratch);
}

// Picking a locked character with too few coins opens the coin offer; its video pays 50 and
// ends on a "YOU GOT" box whose OK button is named "Button". Twice: 100 coins.
const char* kEarnScript = R"({"t":1.0,"click":"ShopButton"}
{"t":2.0,"click":"char1"}
{"t":3.0,"click":"WatchAd"}
{"t":12.0,"click":"Button"}
{"t":13.0,"click":"char1"}
{"t":14.0,"click":"WatchAd"}
{"t":23.0,"click":"Button"}
)";

// Into the shop, drag the character row two places left (to "char2", locked), tap it, back to
// the menu (a fresh scene) and start a level with a short drag.
const char* kBuyScript = R"({"t":1.0,"click":"ShopButton"}
{"t":2.0,"pointer":"down","x":820,"y":1440}
{"t":2.1,"pointer":"move","x":760,"y":1440}
{"t":2.2,"pointer":"move","x":640,"y":1440}
{"t":2.3,"pointer":"move","x":520,"y":1440}
{"t":2.4,"pointer":"move","x":400,"y":1440}
{"t":2.5,"pointer":"move","x":290,"y":1440}
{"t":2.6,"pointer":"move","x":260,"y":1440}
{"t":2.7,"pointer":"up","x":260,"y":1440}
{"t":3.5,"click":"char2"}
{"t":5.0,"click":"BackButton"}
{"t":7.0,"pointer":"down","x":540,"y":900}
{"t":7.1,"pointer":"move","x":541,"y":960}
{"t":7.2,"pointer":"move","x":540,"y":980}
)";

TEST(ShopEndToEnd, CoinsFromVideosBuyALockedCharacterWhoThenRunsTheLevel) {
    const fs::path dir = fs::temp_directory_path() / ("drelk-shop-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string data = " --data-dir " + (dir / "data").string();

    const TraceRun earn = Drelk("--seconds 25 --script " + WriteScript(dir, "earn.jsonl", kEarnScript).string() + data, dir);
    ASSERT_EQ(earn.exitCode, 0) << earn.err;
    EXPECT_GE(earn.IndexOf("social", "coin_video_offered_from_purchase_page"), 0);
    const int coins = earn.Settings().value("VIRTUAL_CURRENCY", 0);
    ASSERT_EQ(coins, 100) << "two coin videos";
    EXPECT_EQ(earn.Settings().value("char1", 0), 0) << "too few coins buy nothing";

    const fs::path shot = dir / "play.png";
    const TraceRun buy = Drelk("--seconds 7.8 --script " + WriteScript(dir, "buy.jsonl", kBuyScript).string() +
                                   " --screenshot " + shot.string() + data,
                               dir);
    ASSERT_EQ(buy.exitCode, 0) << buy.err;
    const json s = buy.Settings();
    EXPECT_TRUE(buy.Logged("SKIN_PREFAB_KEY item name char2")) << "the purchase selects the character";
    EXPECT_EQ(s.value("char2", 0), 1);
    EXPECT_EQ(s.value("VIRTUAL_CURRENCY", -1), coins - 100) << "charged the catalogue price";
    EXPECT_EQ(s.value("SKIN_PREFAB_KEY", ""), "char2");
    EXPECT_EQ(s.value("char1", 0), 0) << "only the centred character was bought";
    EXPECT_EQ(s.value("STICK_PREFAB_KEY", ""), "stick0");
    const long start = buy.IndexOf("analytics", "level_start");
    EXPECT_GT(start, buy.IndexOf("page", "PurchasePage")) << "a level started after the shop";
    EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
}  // namespace drelk
