// The shipped game end to end, through the real app binary: a fresh start, starting a game
// with the play button and with a drag, the built-in player winning the first four levels,
// and a player who runs off the path losing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 " + args, scratch);
}

fs::path WriteScript(const fs::path& dir, const std::string& text) { return apptest::WriteScript(dir, "script.jsonl", text); }

std::vector<int> FinishedLevels(const TraceRun& r) {
    std::vector<int> levels;
    for (const json& j : r.Events("analytics", "level_finish")) levels.push_back(j["params"].value("level", -1));
    return levels;
}

TEST(GameEndToEnd, AFreshStartReportsTheMenuAndStoresTheFirstLevel) {
    const fs::path dir = Scratch("fresh");
    const TraceRun r = Drelk("--seconds 2 --data-dir " + (dir / "data").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const long menu = r.IndexOf("social", "menu_scene");
    const long technical = r.IndexOf("analytics", "technical");
    ASSERT_GE(menu, 0);
    ASSERT_GE(technical, 0);
    EXPECT_LT(menu, technical);
    ASSERT_FALSE(r.Events("page").empty());
    EXPECT_EQ(r.Events("page").front()["name"], "MenuPage");
    const json s = r.Settings();
    EXPECT_EQ(s.value("LEVEL_KEY", 0), 1);
    EXPECT_EQ(s.value("NEXT_BOSS_KEY", 0), 1);
    EXPECT_EQ(s.value("Env", 0), 1);
    EXPECT_TRUE(r.Events("social", "game_play_scene").empty()) << "nothing starts a game by itself";
}

TEST(GameEndToEnd, OneStartPerGameWhetherByTheButtonOrALongDrag) {
    struct Case {
        const char* label;
        std::string script;
    } cases[] = {
        {"play button", R"({"t":1.0,"click":"PlayButton"})"
                        "\n"},
        {"drag on the menu", [] {
             // A finger that keeps dragging through the whole start (the menu's exit included).
             std::string s = R"({"t":1.0,"pointer":"down","x":540,"y":600})"
                             "\n";
             for (int i = 1; i <= 60; ++i)
                 s += R"({"t":)" + std::to_string(1.0 + i * 0.025) + R"(,"pointer":"move","x":)" +
                      std::to_string(540 + (i % 2 ? 30 : -30)) + R"(,"y":)" + std::to_string(600 + i) + "}\n";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = Scratch(std::string("start-") + (c.label[0] == 'p' ? "button" : "drag"));
        const fs::path script = WriteScript(dir, c.script);
        const TraceRun r = Drelk("--seconds 4 --ads none --script " + script.string() + " --data-dir " + (dir / "data").string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.Events("social", "game_play_scene").size(), 1u);
        const std::vector<json> starts = r.Events("analytics", "level_start");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0]["params"], json::parse(R"({"level":1})"));
        EXPECT_LT(r.IndexOf("social", "game_play_scene"), r.IndexOf("analytics", "level_start"));
        EXPECT_GE(r.IndexOf("page", "GamePlayPage"), 0);
    }
}

TEST(GameEndToEnd, TheBuiltInPlayerWinsTheFirstFourLevelsAndTheNextRunGoesOn) {
    // A long run: the first four games are the first four levels, each won.
    const fs::path dir = Scratch("autoplay");
    const TraceRun run = Drelk("--autoplay --ads none --seconds 300 --data-dir " + (dir / "long").string(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> finishes = run.Events("analytics", "level_finish");
    ASSERT_GE(finishes.size(), 5u);
    const std::vector<int> won = FinishedLevels(run);
    EXPECT_EQ(std::vector<int>(won.begin(), won.begin() + 4), (std::vector<int>{1, 2, 3, 4}));
    const std::vector<json> overs = run.Events("social", "game_over_scene");
    ASSERT_GE(overs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("game " + std::to_string(i + 1));
        EXPECT_EQ(overs[i]["f"], finishes[i]["f"]) << "the game ended with a win";
    }
    EXPECT_GT(run.Settings().value("best_score_key", 0), 0);

    // The same run (same seed) stopped between the fourth win and the fifth: the boss win has
    // moved the boss count and the environment on.
    const double stop = (finishes[3]["t"].get<double>() + finishes[4]["t"].get<double>()) / 2;
    const std::string data = " --data-dir " + (dir / "four").string();
    const TraceRun four = Drelk("--autoplay --ads none --seconds " + std::to_string(stop) + data, dir);
    ASSERT_EQ(four.exitCode, 0) << four.err;
    ASSERT_EQ(FinishedLevels(four), (std::vector<int>{1, 2, 3, 4}));
    const json s = four.Settings();
    EXPECT_EQ(s.value("LEVEL_KEY", 0), 5);
    EXPECT_EQ(s.value("NEXT_BOSS_KEY", 0), 2);
    EXPECT_EQ(s.value("Env", 0), 2);
    EXPECT_GT(s.value("best_score_key", 0), 0);

    // The next run on that store goes on from level 5.
    const TraceRun next = Drelk("--autoplay --ads none --seconds 10" + data, dir);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const std::vector<json> starts = next.Events("analytics", "level_start");
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front()["params"].value("level", -1), 5);
}

// Headless frames run as fast as the machine allows; the wall clock the game reads (combo
// windows, time stamps) follows the game's time there, so a seed and a script play the same on a
// fast machine and a busy one. Seen in the analytics file's stamps: two events 8 s of game time
// apart are stamped about 8 s apart, though the run takes a second or two.
TEST(GameEndToEnd, AHeadlessRunsClockMovesWithTheGame) {
    const fs::path dir = Scratch("clock");
    const TraceRun run = Drelk("--autoplay --ads none --seconds 20 --data-dir " + (dir / "data").string(), dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<json> finishes = run.Events("analytics", "level_finish");
    ASSERT_GE(finishes.size(), 2u);
    const double gameSeconds = finishes[1]["t"].get<double>() - finishes[0]["t"].get<double>();
    ASSERT_GT(gameSeconds, 5.0) << "the test needs the second level to take a while";
    std::vector<std::string> stamps;
    std::ifstream in(dir / "data" / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line, nullptr, false);
        if (j.is_object() && j.value("name", "") == "level_finish") stamps.push_back(j.value("time", ""));
    }
    ASSERT_GE(stamps.size(), 2u);
    const auto seconds = [](const std::string& t) {  // "YYYY-MM-DDTHH:MM:SS", same day
        return std::stoi(t.substr(11, 2)) * 3600 + std::stoi(t.substr(14, 2)) * 60 + std::stoi(t.substr(17, 2));
    };
    int stamped = seconds(stamps[1]) - seconds(stamps[0]);
    if (stamped < 0) stamped += 24 * 3600;  // past midnight
    EXPECT_NEAR(stamped, gameSeconds, 1.5);
}

TEST(GameEndToEnd, RunningOffThePathLosesTheLevel) {
    const fs::path dir = Scratch("off-path");
    // Press on the menu (clear of its buttons), then lean hard right and keep running. The
    // finger trembles by a pixel, as a held finger does: the joystick measures its push from
    // the finger's moves.
    std::string s = R"({"t":1.0,"pointer":"down","x":540,"y":900})"
                    "\n";
    for (int i = 1; i <= 200; ++i)
        s += R"({"t":)" + std::to_string(1.0 + i * 0.05) + R"(,"pointer":"move","x":)" + std::to_string(1000 + i % 2) +
             R"(,"y":920})" + "\n";
    const fs::path script = WriteScript(dir, s);
    const TraceRun r = Drelk("--seconds 14 --ads none --script " + script.string() + " --data-dir " + (dir / "data").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(r.IndexOf("social", "game_over_scene"), 0);
    EXPECT_TRUE(FinishedLevels(r).empty());
    EXPECT_EQ(r.Settings().value("LEVEL_KEY", 0), 1);
}

}  // namespace
}  // namespace drelk
