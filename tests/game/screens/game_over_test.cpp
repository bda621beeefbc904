// The game-over page's start: which banner, level and buttons show, when the revive or coin
// video is offered, and what its menu stage stores and writes (best score, labels, ad pacing).
#include <string>
#include <vector>

#include "game/screens/UIGameOver.h"
#include "game/economy/StoreManager.h"
#include "game/screens/UIGameOverScore.h"
#include "game/screens/screens_fixture.h"

namespace drelk::test {
namespace {

// Builds the page and its score component by hand; the rest of the scene comes from the fixture's
// Hub, Ads and Sound helpers, which a test calls before Page() because the page's start reads the
// outcome they set up.
class GameOverTest : public ScreensTest {
protected:
    // Parts and labels are wired after Activate, so the results of the page's start can be checked
    // only once the caller has run a frame; each test here follows Page() with Frames(1).
    UIGameOver& Page() {
        GameObject* page = world.NewObject("GameOverPage");
        auto* go = page->AddComponent<UIGameOver>();
        auto* scores = page->AddComponent<UIGameOverScore>();
        world.Activate(*page);
        for (Ref<GameObject>* g : {&go->winParticle, &go->reviveButton, &go->coinVideoButtonl, &go->nextButton,
                                   &go->retryButton, &go->finished, &go->failed})
            *g = Plain("Part", page);
        go->score = Label("Score", page);
        go->level = Label("Level", page);
        // The page and the score component share this one label, so a score written by either of
        // them shows up in both fields.
        scores->currentScoreText = go->score;
        scores->currentScoreText2 = Label("Score2", page);
        scores->bestScoreText = Label("Best", page);
        scores->bestScoreText2 = Label("Best2", page);
        return *go;
    }

    // Lists the active parts in the fixed order of the table below, not in the order they were
    // switched on. An expected list must keep that order: a win with a video ready reads
    // coinVideo, next, finished.
    static std::vector<std::string> Shown(const UIGameOver& go) {
        std::vector<std::string> out;
        const std::pair<const char*, const Ref<GameObject>*> parts[] = {
            {"winParticle", &go.winParticle}, {"revive", &go.reviveButton}, {"coinVideo", &go.coinVideoButtonl},
            {"next", &go.nextButton},         {"retry", &go.retryButton},   {"finished", &go.finished},
            {"failed", &go.failed}};
        for (const auto& [name, g] : parts)
            if ((*g)->activeSelf()) out.push_back(name);
        return out;
    }
};

TEST_F(GameOverTest, TheStartShowsTheOutcomeAndOffersAVideoOnlyWhenOneCanBeWatched) {
    struct Case {
        const char* label;
        bool success, videoReady, adsRemoved, reviveTaken;
        std::vector<std::string> shown;
        bool menuShown;  // best score stored, ad pacing counted, revive flag cleared
    } cases[] = {
        {"won, video ready", true, true, false, false, {"coinVideo", "next", "finished"}, false},
        {"won, no video", true, false, false, false, {"next", "finished"}, true},
        {"won, ads removed", true, true, true, false, {"next", "finished"}, true},
        {"lost, video ready", false, true, false, false, {"revive", "retry", "failed"}, false},
        {"lost after a revive", false, true, false, true, {"retry", "failed"}, true},
        {"lost, ads removed", false, true, true, false, {"retry", "failed"}, true},
        {"lost, no video", false, false, false, false, {"retry", "failed"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stored values outlive a case, so each row writes its own. Without this, the 40 saved by
        // the "won, no video" row would still be there for "lost, video ready", which expects 0.
        Settings().SetInt(ScoreManager::kBestScoreKey, 0);
        Settings().SetInt(StoreManager::RemoveAdProductId(), c.adsRemoved ? 1 : 0);
        LevelController& level = Hub(/*level=*/6);
        level.isSuccess = c.success;
        AdService& ads = Ads(c.videoReady);
        // Taken after the service is made and before the page starts, so the later check sees only
        // what the page's start changed.
        const int countBefore = ads.CURRENT_COUNT;
        GlobalData::isReviveTaken = c.reviveTaken;
        ScoreManager::score = 40;

        UIGameOver& go = Page();
        Frames(1);

        EXPECT_EQ(Shown(go), c.shown);
        EXPECT_EQ(go.level->text, c.success ? "LEVEL 5" : "LEVEL 6");  // a win has already moved the level on
        EXPECT_EQ(go.score->text, "40");
        EXPECT_EQ(Settings().GetInt(ScoreManager::kBestScoreKey), c.menuShown ? 40 : 0);
        EXPECT_EQ(ads.CURRENT_COUNT != countBefore, c.menuShown);  // the interstitial pacing counts only there
        // In the one row that begins with the flag set, the menu is shown at once, so the expected
        // value is true && !true = false: the menu stage has cleared it.
        EXPECT_EQ(GlobalData::isReviveTaken, c.reviveTaken && !c.menuShown);

        // The page, the ad service and the controller are rebuilt by the next row, so the old ones
        // go first, and the static game flags are reset with them.
        DestroyImmediate(go.gameObject());
        DestroyImmediate(ads.gameObject());
        DestroyImmediate(Controller::self()->gameObject());
        GlobalData::ResetAll();
    }
}

TEST_F(GameOverTest, TheMenuStageStoresANewBestAndWritesBothLabelsOfEachValue) {
    Hub();
    AdService& ads = Ads(/*ready=*/true);  // the revive offer holds the menu back
    Settings().SetInt(ScoreManager::kBestScoreKey, 900);
    ScoreManager::score = 1230;
    UIGameOver& go = Page();
    Frames(1);
    // Proves that the menu stage has not run yet; otherwise the values checked below could have
    // been written by the start and the explicit call would prove nothing.
    ASSERT_TRUE(go.reviveButton->activeSelf());
    const int countBefore = ads.CURRENT_COUNT;

    go.ShowGameOverMenu();

    auto* scores = go.GetComponent<UIGameOverScore>();
    EXPECT_EQ(scores->currentScoreText->text, "1230");
    EXPECT_EQ(scores->currentScoreText2->text, "1230");
    EXPECT_EQ(scores->bestScoreText->text, "BEST 1230");
    EXPECT_EQ(scores->bestScoreText2->text, "BEST 1230");
    // 1230 beats the stored 900, so the stored best is replaced and the best labels show the new
    // value, not the old one.
    EXPECT_EQ(Settings().GetInt(ScoreManager::kBestScoreKey), 1230);
    EXPECT_NE(ads.CURRENT_COUNT, countBefore);  // the interstitial pacing was asked now
}

TEST_F(GameOverTest, TheStartPlaysTheGameOverCueAndKeepsTheWinParticlesForTheSuccessClip) {
    SoundManager& sm = Sound();
    Hub().isSuccess = true;
    UIGameOver& go = Page();
    Frames(1);
    EXPECT_TRUE(sm.gameOver->isPlaying());
    EXPECT_FALSE(go.winParticle->activeSelf());
    // Called directly because the page built here has no animator to play a clip. The win sound
    // and the particles both start from this call.
    go.WinParticle();
    EXPECT_TRUE(sm.win->isPlaying());
    EXPECT_TRUE(go.winParticle->activeSelf());
}

}  // namespace
}  // namespace drelk::test
