// The local games-services platform: sign-in answers a frame later, scores and achievements kept
// at their best across runs, and the two screens listing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/games_local.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/temp_path.h"

namespace drelk {
namespace {

class LocalGamesTest : public ::testing::Test {
protected:
    // A file left by an earlier run that broke off would count as kept scores, so it is removed
    // before the test as well as after it.
    LocalGamesTest() : file(test::TestTempPath("drelk_games").string() + ".json") {
        std::filesystem::remove(file);
        world.MakeCurrent();
    }
    ~LocalGamesTest() override { std::filesystem::remove(file); }

    bool SignIn(LocalGamesPlatform& p) {
        int answers = 0;
        bool result = false;
        // The lambda refers to this method's locals, so the answer must come before the return;
        // the one frame below brings it, and the count shows it comes exactly once.
        p.Authenticate([&](bool ok) {
            ++answers;
            result = ok;
        });
        EXPECT_EQ(answers, 0);  // never inside the call
        world.Frame(1.0f / 60);
        EXPECT_EQ(answers, 1);
        return result;
    }

    // Gives the texts under the named screen in the order the child search finds them, title first
    // and close button last, or an empty list when no such screen is up.
    static std::vector<std::string> Texts(const char* screen) {
        std::vector<std::string> out;
        GameObject* g = FindGameObject(screen);
        if (!g) return out;
        for (Text* t : g->GetComponentsInChildren<Text>()) out.push_back(t->text);
        return out;
    }

    std::string file;
    World world;
};

TEST_F(LocalGamesTest, ReportsNeedASignInAndKeepTheBestAcrossRuns) {
    {
        // The inner block ends the first platform before a second one opens the same file, which
        // stands for a restart.
        LocalGamesPlatform p(file);
        p.ReportScore(50, "board", nullptr);
        EXPECT_EQ(p.BestScore("board"), 0);  // signed out: dropped
        p.SetSignInAnswer(false);
        EXPECT_FALSE(SignIn(p));
        p.SetSignInAnswer(true);
        ASSERT_TRUE(SignIn(p));
        for (const long long s : {120LL, 80LL, 130LL}) p.ReportScore(s, "board", nullptr);
        p.ReportProgress("ach_5", 100, nullptr);
        p.ReportProgress("ach_50", 40, nullptr);
        // Lower than the 40 before it, so it changes nothing: Progress gives 40 in the next run.
        p.ReportProgress("ach_50", 20, nullptr);
        p.SignOut();
        EXPECT_FALSE(p.IsAuthenticated());
    }
    LocalGamesPlatform next(file);  // the next run reads the file
    // Nobody has signed in on this platform, and the kept scores and progress can still be read.
    EXPECT_FALSE(next.IsAuthenticated());
    EXPECT_EQ(next.BestScore("board"), 130);
    EXPECT_EQ(next.Progress("ach_5"), 100);
    EXPECT_EQ(next.Progress("ach_50"), 40);
}

TEST_F(LocalGamesTest, TheScreensListWhatIsKeptAndCloseByTheirButton) {
    LocalGamesPlatform p;
    p.SetPlayerName("ALEX");
    ASSERT_TRUE(SignIn(p));
    p.ShowLeaderboardUI();
    EXPECT_EQ(Texts("GamesLeaderboard"), (std::vector<std::string>{"LEADERBOARD", "NO SCORES YET", "CLOSE"}));

    p.ReportScore(130, "board", nullptr);
    p.ReportProgress("ach_5", 100, nullptr);
    p.ReportProgress("ach_50", 40, nullptr);
    p.ShowLeaderboardUI();
    world.Frame(1.0f / 60);  // the first screen goes at the end of the frame
    EXPECT_EQ(Texts("GamesLeaderboard"), (std::vector<std::string>{"LEADERBOARD", "1. ALEX", "130", "CLOSE"}));

    p.ShowAchievementsUI();  // replaces the leaderboard
    world.Frame(1.0f / 60);
    EXPECT_EQ(FindGameObject("GamesLeaderboard"), nullptr);
    // Achievements that were not listed show their id, with UNLOCKED at 100 and the percentage
    // below that.
    EXPECT_EQ(Texts("GamesAchievements"),
              (std::vector<std::string>{"ACHIEVEMENTS", "ach_5", "UNLOCKED", "ach_50", "40%", "CLOSE"}));

    Button* close = FindGameObject("GamesClose")->GetComponent<Button>();
    // Runs the button's handler directly, with no pointer input; the screen is gone once the next
    // frame has run.
    close->onClick.Invoke();
    world.Frame(1.0f / 60);
    EXPECT_EQ(FindGameObject("GamesAchievements"), nullptr);
}

TEST_F(LocalGamesTest, ListedAchievementsShowByTitleAlsoWhileLocked) {
    LocalGamesPlatform p;
    p.ListAchievement("ach_5", "SCORE 5");
    p.ListAchievement("ach_50", "SCORE 50");
    ASSERT_TRUE(SignIn(p));
    p.ReportProgress("ach_5", 100, nullptr);
    p.ReportProgress("ach_other", 100, nullptr);  // reported but not listed: shown by its id
    p.ShowAchievementsUI();
    // Listed achievements come before the one that was only reported. ach_50 has no progress, so
    // it reads LOCKED where a started one would show a percentage.
    EXPECT_EQ(Texts("GamesAchievements"), (std::vector<std::string>{"ACHIEVEMENTS", "SCORE 5", "UNLOCKED", "SCORE 50",
                                                                    "LOCKED", "ach_other", "UNLOCKED", "CLOSE"}));
}

TEST_F(LocalGamesTest, TheLeaderboardRanksTheTenBestReportsKeptAcrossRuns) {
    {
        LocalGamesPlatform p(file);
        p.SetPlayerName("ALEX");
        ASSERT_TRUE(SignIn(p));
        // Unsorted, with lower scores after higher ones, so the ranking can't just follow the
        // order of reports. Of the twelve, 2 and 1 miss the ten places and 3 takes the last.
        for (const long long s : {120LL, 80LL, 130LL, 5LL, 7LL, 300LL, 1LL, 2LL, 3LL, 4LL, 6LL, 250LL})
            p.ReportScore(s, "board", nullptr);
    }
    LocalGamesPlatform next(file);
    next.SetPlayerName("ALEX");
    EXPECT_EQ(next.BestScore("board"), 300);
    // This platform has not signed in: the leaderboard is shown from the kept file alone.
    next.ShowLeaderboardUI();
    // Best first, ten rows: the two lowest of the twelve reports fall off the end.
    const std::vector<std::string> want = {"LEADERBOARD", "1. ALEX", "300", "2. ALEX", "250", "3. ALEX", "130",
                                           "4. ALEX",     "120",     "5. ALEX", "80", "6. ALEX", "7",   "7. ALEX",
                                           "6",           "8. ALEX", "5",    "9. ALEX", "4", "10. ALEX", "3", "CLOSE"};
    EXPECT_EQ(Texts("GamesLeaderboard"), want);
}

}  // namespace
}  // namespace drelk
