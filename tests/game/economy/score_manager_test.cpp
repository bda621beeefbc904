// The score and the best score: points only while the HUD lives, always 10 a time; a best
// score stored and reported only when beaten, and the celebration callback only above 5.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"
#include "engine/services/games_fake.h"
#include "game/economy/ScoreManager.h"
#include "game/screens/UIGamePlay.h"
#include "game/screens/UIGamePlayScore.h"
#include "game/services/SocialService.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Fixture whose world and fake games platform are new for each test, while ScoreManager::score is
// static and would carry over, so it is zeroed on both sides of a test.
class ScoreManagerTest : public ::testing::Test {
protected:
    ScoreManagerTest() {
        world.MakeCurrent();
        ScoreManager::score = 0;
        games.authenticated = true;
        GameObject* social = world.NewObject("Social");
        social->AddComponent<SocialService>()->isEnabled = true;
        world.Activate(*social);
    }
    ~ScoreManagerTest() override { ScoreManager::score = 0; }

    // A HUD page with its score label.
    Text* Hud() {
        // The page is activated before its label exists, so currentScoreText is set on a widget
        // that is already active. The returned pointer is not owned by the caller, and the test
        // does not read it after destroying the page.
        GameObject* page = world.NewObject("GamePlayPage");
        page->AddComponent<UIGamePlay>()->SetEnabled(true);
        auto* widget = page->AddComponent<UIGamePlayScore>();
        world.Activate(*page);
        GameObject* label = world.NewObject("Score", page->transform());
        label->AddComponent<RectTransform>();
        widget->currentScoreText = label->AddComponent<Text>();
        world.Activate(*label);
        hud = page;
        return widget->currentScoreText.get();
    }

    World world;
    FakeGamesPlatform games;
    GameObject* hud = nullptr;
};

TEST_F(ScoreManagerTest, PointsComeTenAtATimeAndOnlyWhileTheHudLives) {
    ScoreManager::IncreaseScore(25);
    EXPECT_EQ(ScoreManager::score, 0);  // no HUD yet: dropped

    Text* label = Hud();
    // The argument is not the amount: 25 and 0 each add 10, which gives 20.
    ScoreManager::IncreaseScore(25);
    ScoreManager::IncreaseScore(0);
    EXPECT_EQ(ScoreManager::score, 20);
    EXPECT_EQ(label->text, "20");

    // Losing the HUD keeps the 20 already earned and only stops new points. ResetScore below still
    // works without a page.
    DestroyImmediate(hud);
    ScoreManager::IncreaseScore(10);
    EXPECT_EQ(ScoreManager::score, 20);

    ScoreManager::ResetScore();
    EXPECT_EQ(ScoreManager::score, 0);
}

TEST_F(ScoreManagerTest, TheBestScoreIsStoredAndReportedOnlyWhenBeaten) {
    struct Case {
        const char* label;
        // A negative value skips the SetInt below, so the key stays absent, and a score of 0 does
        // not beat a missing best.
        int storedBest;  // -1: a fresh install
        double score;
        int bestAfter;
        std::vector<long long> reported;
        // One entry per callback run, so {true} means exactly one call and {} means none.
        std::vector<bool> celebrated;
    } cases[] = {
        {"fresh install, score 0", -1, 0, 0, {}, {}},
        {"first game at 10", -1, 10, 10, {10}, {true}},
        {"equal to the best", 40, 40, 40, {}, {}},
        {"below the best", 40, 30, 40, {}, {}},
        {"beaten", 40, 1230, 1230, {1230}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one world and one fake, so the best and the reports left by the previous
        // case are cleared first.
        world.settings().DeleteKey(ScoreManager::kBestScoreKey);
        if (c.storedBest >= 0) Settings().SetInt(ScoreManager::kBestScoreKey, c.storedBest);
        games.scores.clear();
        ScoreManager::score = c.score;
        std::vector<bool> celebrated;

        // The results are checked straight after this call with no frame run, so storing,
        // reporting and celebrating must all finish inside it.
        ScoreManager::SetBestScore([&](bool on) { celebrated.push_back(on); });

        EXPECT_EQ(ScoreManager::GetBestScore(), c.bestAfter);
        EXPECT_EQ(games.scores, c.reported);
        EXPECT_EQ(celebrated, c.celebrated);
    }
    // The last case left a best of 1230, which 5000 beats.
    ScoreManager::score = 5000;
    ScoreManager::SetBestScore(nullptr);  // no callback: still stored
    EXPECT_EQ(ScoreManager::GetBestScore(), 5000);
}

TEST_F(ScoreManagerTest, TheFirstManagerKeepsTheSlot) {
    GameObject* a = world.NewObject("A");
    auto* first = a->AddComponent<ScoreManager>();
    world.Activate(*a);
    GameObject* b = world.NewObject("B");
    b->AddComponent<ScoreManager>();
    world.Activate(*b);
    EXPECT_EQ(ScoreManager::Instance(), first);
    // Emptying the slot does not promote the second manager: Instance() becomes null.
    DestroyImmediate(a);
    EXPECT_EQ(ScoreManager::Instance(), nullptr);
}

}  // namespace
}  // namespace drelk
