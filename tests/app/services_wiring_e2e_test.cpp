// The services a player reaches through the shipped menus, through the real app binary: the
// free gift and the character gift from the game-over menu (and what analytics hears of them),
// the achievements screen from the settings drop-down, and the score achievements a game earns.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/settings_sqlite.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string Click(double t, const std::string& name) { return R"({"t":)" + Num(t) + R"(,"click":")" + name + "\"}\n"; }

// The first level lost early: run straight for 0.7 s, then hard right off the path; the finger
// trembles by a pixel, as a held one does, and is off the screen before the game-over page.
std::string LoseTheFirstGame() {
    std::string s = R"({"t":1.00,"pointer":"down","x":540,"y":900})"
                    "\n";
    for (int i = 1; i < 50; ++i) {
        const int x = (i * 0.05 < 0.7 ? 540 : 1000) + i % 2;
        s += R"({"t":)" + Num(1.0 + i * 0.05) + R"(,"pointer":"move","x":)" + std::to_string(x) +
             R"(,"y":920})"
             "\n";
    }
    return s + R"({"t":3.50,"pointer":"up","x":1000,"y":920})"
               "\n";
}

constexpr int kHeroesForCoins = 5;  // char1..char5

int OwnedCharacters(const json& settings) {
    int n = 0;
    for (int i = 1; i <= kHeroesForCoins; ++i) n += settings.value("char" + std::to_string(i), 0) == 1;
    return n;
}

TEST(ServicesWiringEndToEnd, TheGameOverOffersAndTheSettingsButtonsReachTheirServices) {
    struct Case {
        const char* name;
        int coins;         // seeded before the run
        bool heroesOwned;  // every hero for coins seeded as owned (the swords are not)
        std::string script;
        const char* mustBeAbsent;  // a UI object the script clicks that must not be offered ("" for none)
        const char* reported;      // the social event the run must send once ("" for none)
        int coinsAfter;
        int charactersAfter;
    } cases[] = {
        // The game-over menu's free gift opens its screen; the tap on the box is the gift taken.
        {"free-gift", 0, false, LoseTheFirstGame() + Click(4.0, "FreeGiftButton") + Click(5.0, "UIGiftBox"), "",
         "free_gift_taken", 20, 0},
        // With coins for a new hero the menu offers the character gift: the box buys one at
        // its price, and leaving the screen puts it on the hero.
        {"character-gift", 150, false,
         LoseTheFirstGame() + Click(4.0, "UnlockItemButton") + Click(5.0, "UIGiftBox") + Click(7.5, "UIBackButton"), "",
         "character_unlocked", 50, 1},
        // Without the coins for one it is not offered at all; nor once every hero is owned,
        // though swords are left to buy (the gift is a hero, never a sword).
        {"no-character-gift", 90, false, LoseTheFirstGame() + Click(4.0, "UnlockItemButton"), "UnlockItemButton", "",
         90, 0},
        {"every-hero-owned", 150, true, LoseTheFirstGame() + Click(4.0, "UnlockItemButton"), "UnlockItemButton", "",
         150, kHeroesForCoins},
        // The settings drop-down's achievements button opens the games-services screen, which
        // closes by its own button.
        {"achievements", 0, false,
         Click(1.0, "SettingsButton") + Click(1.5, "AchievementsButton") + Click(2.5, "GamesClose"), "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = Scratch(std::string("wiring-") + c.name);
        const fs::path data = dir / "data";
        fs::create_directories(data);
        {
            std::unique_ptr<SqliteSettingsStore> store = SqliteSettingsStore::Open((data / "settings.db").string());
            if (c.coins > 0) store->SetInt("VIRTUAL_CURRENCY", c.coins);
            for (int i = 1; c.heroesOwned && i <= kHeroesForCoins; ++i) store->SetInt("char" + std::to_string(i), 1);
        }
        const fs::path script = WriteScript(dir, "script.jsonl", c.script);
        const TraceRun r = RunDrelk("--headless --trace --seed 11 --ads none --seconds 9 --data-dir " + data.string() +
                                        " --script " + script.string(),
                                    dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // Every click but the one on the absent button found what it clicks.
        int misses = 0;
        for (const json& j : r.lines)
            misses +=
                j.value("ev", "") == "log" && j.value("text", "").find("no active UI object") != std::string::npos;
        const bool absentMissed =
            *c.mustBeAbsent && r.Logged(std::string("no active UI object named '") + c.mustBeAbsent);
        EXPECT_EQ(misses, absentMissed ? 1 : 0) << "the script's buttons must be on screen";
        if (*c.mustBeAbsent) {
            EXPECT_TRUE(absentMissed) << c.mustBeAbsent << " must not be offered";
        }
        for (const char* ev : {"free_gift_taken", "character_unlocked"})
            EXPECT_EQ(r.Events("social", ev).size(), std::string(ev) == c.reported ? 1u : 0u) << ev;
        const json s = r.Settings();
        EXPECT_EQ(s.value("VIRTUAL_CURRENCY", 0), c.coinsAfter);
        EXPECT_EQ(OwnedCharacters(s), c.charactersAfter);
        if (c.charactersAfter > 0 && !c.heroesOwned) {
            const std::string chosen = s.value("SKIN_PREFAB_KEY", "");
            EXPECT_EQ(s.value(chosen, 0), 1) << "the hero wears the gift: " << chosen;
        }
    }
}

// A game's score reaches the games services when its game-over menu shows: every achievement the
// score has passed, the small ones too, and none beyond it.
TEST(ServicesWiringEndToEnd, AWonLevelUnlocksTheScoreAchievementsItReached) {
    const fs::path dir = Scratch("wiring-score-achievements");
    const TraceRun r = RunDrelk(
        "--headless --trace --seed 11 --ads none --autoplay --seconds 14 --data-dir " + (dir / "data").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(r.IndexOf("analytics", "level_finish"), 0) << "the built-in player wins level 1";
    const json games = json::parse(ReadFile(dir / "data" / "games.json"), nullptr, false);
    ASSERT_TRUE(games.is_object()) << "the score achievements were reported";
    const json best = games["leaderboards"];
    ASSERT_FALSE(best.empty());
    const long long score = best.begin()->get<long long>();
    ASSERT_GE(score, 50) << "level 1 scores past the first two achievements";
    const json unlocked = games["achievements"];
    EXPECT_EQ(unlocked.value("drelk_ach_score005", 0.0), 100.0);
    EXPECT_EQ(unlocked.value("drelk_ach_score050", 0.0), 100.0);
    EXPECT_EQ(unlocked.contains("drelk_ach_score1k0"), score >= 1000);
}

}  // namespace
}  // namespace drelk
