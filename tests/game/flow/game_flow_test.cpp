// The flow of one game: start-up on a fresh install, play start, the two ways a game ends
// (the banner first on a win, the game-over page at once on a loss), the revive that reloads
// straight into play, and the environment moving on after a boss win.
#include "flow_fixture.h"
#include "game/flow/LevelFailFinishAnimation.h"
#include "platform/physics.h"

namespace drelk::flowtest {
namespace {

class GameFlowTest : public FlowTest {
protected:
    static LevelFailFinishAnimation& Banner() { return *Controller::self()->gameController->levelFailFinishAnimation; }
    // Plays until the HUD page is current.
    void StartPlaying() {
        Game().DoPlay();
        Frames(1);
        ASSERT_EQ(CurrentPage(), "THud");
    }
};

TEST_F(GameFlowTest, AFreshStartStoresTheFirstLevelAndReportsTheMenuThenTheHeartbeat) {
    LoadScene();
    Frames(1);
    EXPECT_EQ(Setting("LEVEL_KEY"), 1);
    EXPECT_EQ(Setting("NEXT_BOSS_KEY"), 1);
    EXPECT_EQ(Setting("Env"), 1);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"social:menu_scene", "analytics:technical"}));
    EXPECT_EQ(CurrentPage(), "TMenu");
    EXPECT_FALSE(GlobalData::isToMove || GlobalData::isInGamePlay || GlobalData::isGameOver);
    // Start-up also makes the nine layer pairs ignore each other, and only those.
    for (const auto& [a, b] : GameController::kIgnoredLayerPairs) EXPECT_TRUE(Physics::GetIgnoreLayerCollision(a, b));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 15));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(11, 10));
}

TEST_F(GameFlowTest, PlayLetsThePlayerMoveSwapsToTheHudAndReportsTheLevel) {
    LoadScene({}, [](SettingsStore& s) {
        s.SetInt("LEVEL_KEY", 6);
        s.SetInt("NEXT_BOSS_KEY", 2);
    });
    Frames(1);
    fake.calls.clear();
    GlobalData::isGameOver = true;
    Game().DoPlay();
    EXPECT_TRUE(GlobalData::isToMove);
    EXPECT_FALSE(GlobalData::isGameOver);
    EXPECT_FALSE(GlobalData::isInGamePlay);  // the HUD page sets it on its first frame
    EXPECT_EQ(CurrentPage(), "THud");       // the menu here leaves at once
    EXPECT_EQ(Reports(), (std::vector<std::string>{"social:game_play_scene", "analytics:level_start"}));
    EXPECT_TRUE(fake.calls[1].params == AnalyticsParams({{"level", 6}}));
}

TEST_F(GameFlowTest, AWinShowsTheBannerFirstAndTheGameOverPageOnlyWhenItsAnimationEnds) {
    LoadScene();
    Frames(1);
    StartPlaying();
    Level().OnLevelFinish(true);
    EXPECT_TRUE(GlobalData::isGameOver);
    EXPECT_FALSE(GlobalData::isToMove);
    ASSERT_TRUE(Banner().gameObject()->activeInHierarchy());
    const std::string caption = Banner().text->text;
    EXPECT_TRUE(caption == "GOOD\nJOB!" || caption == "ZONE\nCLEAR" || caption == "PERFECT!") << caption;

    Seconds(3);
    EXPECT_EQ(CurrentPage(), "THud");  // however long the banner takes
    // The banner animation's last event.
    Banner().gameObject()->SendMessage("ShowGameOverUi");
    EXPECT_EQ(CurrentPage(), "TOver");
    EXPECT_EQ(Setting("LEVEL_KEY"), 2);
}

TEST_F(GameFlowTest, ALossShowsTheGameOverPageInTheSameFrameWithoutTheBanner) {
    LoadScene();
    Frames(1);
    StartPlaying();
    fake.calls.clear();
    Level().OnLevelFinish(false);
    EXPECT_EQ(CurrentPage(), "TOver");
    EXPECT_FALSE(Banner().gameObject()->activeSelf());
    EXPECT_TRUE(GlobalData::isGameOver);
    EXPECT_FALSE(GlobalData::isToMove || GlobalData::isInGamePlay);
    EXPECT_EQ(Reports(), std::vector<std::string>{"social:game_over_scene"});
    EXPECT_EQ(Setting("LEVEL_KEY"), 1);
}

TEST_F(GameFlowTest, ARevivedGameReloadsStraightIntoPlayWithTheOldProgressAndScore) {
    LoadScene({}, [](SettingsStore& s) {
        s.SetInt("LEVEL_KEY", 3);  // target 6
        s.SetInt("NEXT_BOSS_KEY", 1);
        s.SetInt("Env", 2);
    });
    Frames(1);
    ASSERT_EQ(RenderSettings::fogColor(), SkyOf(2));
    StartPlaying();
    for (int i = 0; i < 4; ++i) Level().UpdateProgress();
    ScoreManager::score = 120;
    Level().OnLevelFinish(false);
    ASSERT_EQ(CurrentPage(), "TOver");

    const Ref<GameObject> oldHub = FindGameObject("Hub");
    Time::SetTimeScale(0);  // a paused game (an advert) must not hold the reload
    fake.calls.clear();
    std::vector<std::string> announced;
    const EventConnection heard = UI::pageChanged().Subscribe([&](const std::string& n) { announced.push_back(n); });
    Game().DoRevive();
    EXPECT_TRUE(GlobalData::isReviveTaken);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(0.7f);
    ASSERT_FALSE(oldHub);  // the scene was reloaded

    EXPECT_TRUE(GlobalData::isToMove);
    EXPECT_EQ(CurrentPage(), "THud");  // no menu on the way
    // The reset of the reloaded scene runs before the page manager's first frame: the HUD is
    // announced once, and the scene's menu page is gone rather than left under the HUD.
    EXPECT_EQ(announced, std::vector<std::string>{"THud"});
    std::vector<std::string> pagesLeft;
    Transform* canvas = FindGameObject("Canvas")->transform();
    for (int i = 0; i < canvas->childCount(); ++i)
        if (GameObject* child = canvas->GetChild(i)->gameObject(); child->GetComponent<FlowTestPage>())
            pagesLeft.push_back(child->name());
    EXPECT_EQ(pagesLeft, std::vector<std::string>{"THud"});
    EXPECT_EQ(LevelController::currentLevelProgression, 4);
    EXPECT_EQ(Level().totalLevelProgression, 6);
    EXPECT_EQ(ScoreManager::score, 120);
    EXPECT_EQ(RenderSettings::fogColor(), SceneFog());  // the environment is not applied again
    EXPECT_EQ(Reports(), (std::vector<std::string>{"social:revival_scene", "social:menu_scene", "social:game_play_scene",
                                                   "analytics:level_start", "analytics:technical"}));
    EXPECT_TRUE(GlobalData::isReviveTaken);  // still a revived game

    Level().UpdateProgress();
    EXPECT_FALSE(Level().isSuccess);
    Level().UpdateProgress();  // two more units finish it
    EXPECT_TRUE(Level().isSuccess);
    EXPECT_EQ(Setting("LEVEL_KEY"), 4);
}

// A level can end while the HUD is still coming in behind the menu's exit clip (the player
// falls off at once, or reaches the finish). The game-over page must still follow: the flow
// waits for the swap in progress instead of losing its request to the page manager.
TEST_F(GameFlowTest, AGameEndedWhileTheHudIsComingInStillReachesTheGameOverPage) {
    bool first = true;
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        GlobalData::ResetAll();
        if (first) LoadScene({.menuHoldsExit = true});
        else world.LoadNow(0);  // a fresh scene from the same content
        first = false;
        Frames(1);
        std::vector<std::string> announced;
        const EventConnection heard = UI::pageChanged().Subscribe([&](const std::string& n) { announced.push_back(n); });
        FlowTestPage* menu = Pages().currentActivePage->GetComponent<FlowTestPage>();
        ASSERT_NE(menu, nullptr);
        Game().DoPlay();
        Frames(3);
        ASSERT_TRUE(Pages().isLoading);  // the menu is still leaving

        Level().OnLevelFinish(won);
        if (won) Banner().ShowGameOverUi();  // the banner's clip ends before the menu's does
        Frames(5);
        EXPECT_EQ(CurrentPage(), "TMenu");

        menu->FinishExit();
        Frames(3);
        EXPECT_EQ(CurrentPage(), "TOver");
        EXPECT_FALSE(Pages().isLoading);
        EXPECT_EQ(announced, (std::vector<std::string>{"THud", "TOver"}));
    }
}

TEST_F(GameFlowTest, AfterABossWinTheNextGameShowsTheNextEnvironment) {
    LoadScene({}, [](SettingsStore& s) {
        s.SetInt("LEVEL_KEY", 4);
        s.SetInt("NEXT_BOSS_KEY", 1);
        s.SetInt("Env", 3);  // the last of four
    });
    Frames(1);
    ASSERT_EQ(RenderSettings::fogColor(), SkyOf(3));
    StartPlaying();
    Level().OnLevelFinish(true);
    Game().DoReplay();
    Seconds(1.5f);
    EXPECT_EQ(Setting("Env"), 0);
    EXPECT_EQ(RenderSettings::fogColor(), SkyOf(0));
    EXPECT_EQ(Material::Shared("FlowWorld")->color, Color(0, SkyOf(0).r, 0, 1));
    EXPECT_EQ(Setting("LEVEL_KEY"), 5);
    EXPECT_EQ(Level().currentLevel()->name()[0], 'L');  // an ordinary level again
    EXPECT_EQ(CurrentPage(), "TMenu");
    EXPECT_EQ(ScoreManager::score, 0);
}

}  // namespace
}  // namespace drelk::flowtest
