// Through the real binary: a level full of kills, blasts and a tank (each kill stops the world
// for a few frames, the winning kill slows it) is won, and the game after it starts on time as
// if nothing had slowed the world: no hit-stop or slow motion outlives its moment, across the
// game over and the reload. And a boss level, whose boss going down slows the world, goes on
// to the next game the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

std::vector<int> Levels(const TraceRun& r, const std::string& name) {
    std::vector<int> levels;
    for (const json& j : r.Events("analytics", name)) levels.push_back(j["params"].value("level", -1));
    return levels;
}

TEST(FeelEndToEnd, AfterAGameOfHitStopsAndSlowMotionsTheNextGameRunsAtFullSpeed) {
    const struct {
        int level;
        double seconds;  // game time to win it, its game-over page and the start of the next
    } cases[] = {{10, 26}, {4, 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const fs::path dir = Scratch("feel-" + std::to_string(c.level));
        const TraceRun run = RunDrelk("--headless --trace --seed 11 --autoplay --ads none --level " +
                                          std::to_string(c.level) + " --seconds " + std::to_string(c.seconds) +
                                          " --data-dir " + (dir / "data").string(),
                                      dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<int> won = Levels(run, "level_finish");
        ASSERT_FALSE(won.empty());
        EXPECT_EQ(won.front(), c.level);
        // A time scale left below 1 would hold the game-over page and the reload's fade many
        // times longer than this run lasts.
        const std::vector<int> started = Levels(run, "level_start");
        ASSERT_GE(started.size(), 2u) << "the next game started";
        EXPECT_EQ(started[1], c.level + 1);
        EXPECT_FALSE(run.Logged("rror")) << "no error on the way";
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace drelk
