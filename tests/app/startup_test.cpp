// The start-up steps: the order they run in, a step that waits for the browser, one that fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services.h"
#include "app/startup.h"
#include "engine/core/settings_memory.h"
#include "game/flow/LevelController.h"

namespace drelk {
namespace {

// Each scripted step answers from its list, one answer per call (the last one repeats).
struct Script {
    std::string name;
    std::vector<StartupSteps::Status> answers;
};

TEST(StartupSteps, RunInOrderAndAWaitingStepRunsAgainAndAStopEndsTheStartUp) {
    using S = StartupSteps;
    struct Case {
        const char* what;
        std::vector<Script> steps;
        std::vector<std::string> calls;  // the step names, once per call, by RunOne until finished
        bool stopped;
        std::string stoppedAt;
    };
    const std::vector<Case> cases = {
        {"all done", {{"a", {S::Next}}, {"b", {S::Next}}, {"c", {S::Next}}}, {"a", "b", "c"}, false, ""},
        {"a wait runs the same step again, the next one only after it",
         {{"a", {S::Next}}, {"storage", {S::Wait, S::Wait, S::Next}}, {"c", {S::Next}}},
         {"a", "storage", "storage", "storage", "c"}, false, ""},
        {"a stop runs nothing after it", {{"a", {S::Next}}, {"content", {S::Stop}}, {"c", {S::Next}}}, {"a", "content"}, true,
         "content"},
        {"a wait then a stop", {{"gl", {S::Wait, S::Stop}}, {"c", {S::Next}}}, {"gl", "gl"}, true, "gl"},
        {"no steps", {}, {}, false, ""},
    };
    for (const Case& c : cases) {
        for (const bool perFrame : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (perFrame ? " (one step a frame)" : " (back to back)"));
            StartupSteps steps;
            std::vector<std::string> calls;
            std::vector<std::size_t> at(c.steps.size(), 0);
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                steps.Add(c.steps[i].name, [&, i] {
                    calls.push_back(c.steps[i].name);
                    const auto& answers = c.steps[i].answers;
                    return answers[std::min(at[i]++, answers.size() - 1)];
                });
            }
            bool ok = true;
            if (perFrame) {
                int frames = 0;
                while (!steps.finished() && frames++ < 100) steps.RunOne();
                ok = !steps.stopped();
            } else {
                ok = steps.RunAll();
            }
            EXPECT_EQ(calls, c.calls);
            EXPECT_TRUE(steps.finished());
            EXPECT_EQ(ok, !c.stopped);
            EXPECT_EQ(steps.stopped(), c.stopped);
            EXPECT_EQ(steps.current(), c.stoppedAt);
            // Once finished, further calls run nothing.
            steps.RunOne();
            EXPECT_EQ(calls.size(), c.calls.size());
        }
    }
}

// --level n stores what a player who reached level n has: the level and the next boss's number
// (boss k is level 4k), so level 4 is boss 1 and level 5 waits for boss 2.
TEST(StartupSteps, TheStartLevelStoresTheLevelAndTheNextBoss) {
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {40, 10}};
    for (const auto& [level, boss] : cases) {
        SCOPED_TRACE("level " + std::to_string(level));
        MemorySettingsStore store;
        StoreStartLevel(store, level);
        EXPECT_EQ(store.GetInt(LevelController::LEVEL_KEY), level);
        EXPECT_EQ(store.GetInt(LevelController::NEXT_BOSS_KEY), boss);
        EXPECT_EQ(store.All().size(), 2u);
    }
}

}  // namespace
}  // namespace drelk
