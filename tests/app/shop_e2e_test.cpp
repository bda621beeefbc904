// The shop end to end, through the real app binary: a player earns coins by watching two coin
// videos from the shop's coin offer, then on the next run scrolls the character carousel to a
// locked character, buys it, goes back and plays as it. And what was chosen in the shop is what
// the level's picture shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/settings_sqlite.h"
#include "tests/app/trace_run.h"
#include "support/png_file.h"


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
    // The level that follows may already have run through a coin on its path.
    EXPECT_EQ(s.value("VIRTUAL_CURRENCY", -1), coins - 100 + buy.CoinsTakenInPlay()) << "charged the catalogue price";
    EXPECT_EQ(s.value("SKIN_PREFAB_KEY", ""), "char2");
    EXPECT_EQ(s.value("char1", 0), 0) << "only the centred character was bought";
    EXPECT_EQ(s.value("STICK_PREFAB_KEY", ""), "stick0");
    const long start = buy.IndexOf("analytics", "level_start");
    EXPECT_GT(start, buy.IndexOf("page", "PurchasePage")) << "a level started after the shop";
    EXPECT_TRUE(fs::exists(shot));
}


// A level started with a held finger, pictured 1.6 s in, with the settings store of the data dir
// seeded as the shop leaves it: the chosen items owned and stored under their category keys.
// The same choice twice gives the same picture, so every difference between two choices is the
// choice showing on the hero.
const char* kRunScript = R"({"t":0.5,"pointer":"down","x":500,"y":625}
{"t":0.6,"pointer":"move","x":500,"y":660}
{"t":0.7,"pointer":"move","x":500,"y":690}
)";

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool Decode(const fs::path& file, Shot& s) { return test::ReadPngRgba(file, s.width, s.height, s.rgba); }

// Share of pixels whose colour differs by more than a faint shade.
double DifferingShare(const Shot& a, const Shot& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1;
    std::size_t differ = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += std::abs(a.rgba[i + k] - b.rgba[i + k]);
        if (d > 40) ++differ;
    }
    return static_cast<double>(differ) / static_cast<double>(a.rgba.size() / 4);
}

TEST(ShopEndToEnd, TheChosenCharacterAndSwordAreWhatTheLevelShows) {
    struct Case {
        const char* character;
        const char* sword;
    } cases[] = {{"char0", "stick0"}, {"char4", "stick0"}, {"char0", "stick3"}, {"char4", "stick0"}};
    const fs::path dir = Scratch("shop-look");
    const fs::path script = WriteScript(dir, "run.jsonl", kRunScript);
    std::vector<Shot> shots;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.character) + " + " + c.sword);
        const fs::path data = dir / ("data" + std::to_string(i));
        fs::create_directories(data);
        {
            std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open((data / "settings.db").string());
            for (const char* id : {c.character, c.sword}) store->SetInt(id, 1);
            store->SetString("SKIN_PREFAB_KEY", c.character);
            store->SetString("STICK_PREFAB_KEY", c.sword);
        }
        const fs::path shot = dir / ("shot" + std::to_string(i) + ".png");
        const TraceRun run = RunDrelk("--headless --trace --seed 11 --size 540x960 --seconds 1.6 --script " +
                                          script.string() + " --data-dir " + data.string() + " --screenshot " + shot.string(),
                                      dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_GE(run.IndexOf("analytics", "level_start"), 0) << "the held finger started the level";
        if (!fs::exists(shot) && run.err.find("--screenshot") != std::string::npos) GTEST_SKIP() << "no off-screen GL";
        Shot s;
        ASSERT_TRUE(Decode(shot, s)) << shot;
        shots.push_back(std::move(s));
    }
    EXPECT_EQ(DifferingShare(shots[1], shots[3]), 0) << "the same choice, the same picture";
    // The hero is a few percent of the picture; a swapped body or pair of swords changes a good
    // part of it.
    EXPECT_GT(DifferingShare(shots[0], shots[1]), 0.002) << "another character";
    EXPECT_GT(DifferingShare(shots[0], shots[2]), 0.002) << "another sword";
    EXPECT_GT(DifferingShare(shots[1], shots[2]), 0.002);
}

}  // namespace
}  // namespace drelk
