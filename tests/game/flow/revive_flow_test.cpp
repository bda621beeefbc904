// A lost game revived in the shipped scene: the revived game carries on with the score and
// the progress the failed game ended with (nothing counted after the game over), it can still
// be won through progress, and none of the introductions (boss camera, "BOSS LEVEL" banner,
// hints) runs again. Also: a game ended with the finger down stops the run and its looping cue.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "flow_fixture.h"
#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyView.h"
#include "game/flow/TutorialView.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIGamePlay.h"

namespace drelk::flowtest {
namespace {

class ShippedReviveTest : public ::testing::Test {
protected:
    ShippedReviveTest() {
        LogRing::SetEchoToStderr(false);
        Clock::SetSource([this] { return nowMs; });
    }
    ~ShippedReviveTest() override {
        Clock::SetSource(nullptr);
        LogRing::SetEchoToStderr(true);
    }

    // The shipped scene on level `n`, as --level would start it.
    // Each start is a fresh run of the app.
    bool Start(int n) {
        session.reset();
        session = std::make_unique<Session>();
        ResetGameProcess(5);
        session->world().settings().SetInt("LEVEL_KEY", n);
        session->world().settings().SetInt("NEXT_BOSS_KEY", (n - 1) / 4 + 1);
        std::vector<std::string> errors;
        if (!session->LoadContent(DRELK_SOURCE_DIR "/content", errors)) {
            for (const std::string& e : errors) ADD_FAILURE() << e;
            return false;
        }
        session->StartScene();
        Seconds(0.1f);
        return true;
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session->Frame(kFrame);
    }
    static std::string CurrentPage() {
        GameObject* p = UI::Instance() ? UI::Instance()->currentActivePage.get() : nullptr;
        return p ? p->name() : "";
    }
    void PlayUntilTheHud() {
        Controller::self()->gameController->DoPlay();
        Seconds(1);
        ASSERT_EQ(CurrentPage(), "GamePlayPage");
    }
    // Kills `n` of the level's live enemies through their own death notice (the content binds
    // it to the score, the combo check and the level's progress), 0.3 s apart on the wall clock.
    int Kill(int n) {
        int killed = 0;
        for (GameObject* root : SceneRoots())
            for (EnemyView* e : root->GetComponentsInChildren<EnemyView>()) {
                if (killed == n) return killed;
                if (e->isDead) continue;
                nowMs += 300;
                e->Die(true);
                ++killed;
            }
        return killed;
    }
    static std::string Text(const Ref<drelk::Text>& t) { return t ? t->text : "(none)"; }
    static PlayerController& Player() { return *Controller::self()->playerController; }
    static LevelController& Level() { return *Controller::self()->levelController; }
    // The revive button's video watched: the scene reloads into play.
    void Revive() {
        Controller::self()->gameController->DoRevive();
        Seconds(1.5f);  // the covered reload
        ASSERT_TRUE(GlobalData::isReviveTaken);
        ASSERT_EQ(CurrentPage(), "GamePlayPage");
    }

    std::unique_ptr<Session> session;
    std::int64_t nowMs = 1'700'000'000'000LL;
};

TEST_F(ShippedReviveTest, ARevivedGameGoesOnWithTheScoreAndProgressItEndedWithAndCanBeWon) {
    ASSERT_TRUE(Start(2));
    PlayUntilTheHud();
    const int target = Level().totalLevelProgression;
    ASSERT_EQ(target, 5);
    ASSERT_EQ(Kill(2), 2);  // the second within a second of the first: a combo
    const double score = ScoreManager::score;
    ASSERT_GT(score, 20.0);
    ASSERT_EQ(LevelController::currentLevelProgression, 2);

    Level().OnLevelFinish(false);
    Seconds(0.1f);
    ASSERT_EQ(CurrentPage(), "GameOverPage");
    const std::string shown = Text(UIGameOver::Instance()->score);
    EXPECT_EQ(shown, std::to_string(std::lround(score)));
    // Enemies still die after the game over (a blade comes back, one walks into the hero):
    // a chain of them scores nothing and counts nothing.
    ASSERT_EQ(Kill(2), 2);
    Seconds(0.5f);
    EXPECT_EQ(ScoreManager::score, score);
    EXPECT_EQ(LevelController::currentLevelProgression, 2);

    Revive();
    UIGamePlay* hud = UIGamePlay::Instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Text(hud->score), shown) << "the revived HUD shows the failed game's score";
    EXPECT_EQ(LevelController::currentLevelProgression, 2);
    EXPECT_EQ(Level().totalLevelProgression, target);
    ASSERT_TRUE(hud->progressImage);
    EXPECT_FLOAT_EQ(hud->progressImage->fillAmount, 2.0f / target);

    // The rest of the target wins the revived level.
    ASSERT_EQ(Kill(target - 2), target - 2);
    EXPECT_TRUE(Level().isSuccess);
    EXPECT_TRUE(GlobalData::isGameOver);
    EXPECT_EQ(session->world().settings().GetInt("LEVEL_KEY"), 3);
}

TEST_F(ShippedReviveTest, ARevivedBossLevelPlaysNoIntroductionAgain) {
    struct Case {
        const char* label;
        bool revived;
    } cases[] = {{"a fresh boss level introduces itself", false}, {"the revived one goes straight on", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Start(4));
        if (c.revived) {
            Seconds(3.5f);  // the introduction of the first game has run
            PlayUntilTheHud();
            Level().OnLevelFinish(false);
            Seconds(0.5f);  // the game-over page is up
            Revive();       // 1.5 s into the revived scene
        } else {
            Seconds(1.4f);
        }
        const bool intro = !c.revived;
        EXPECT_EQ(Player().isBossFocusing, intro);
        CameraController& cam = *Controller::self()->cameraController;
        EXPECT_EQ(cam.target.get() == Player().playerTransform.get(), !intro) << "the camera stays on the hero";
        ASSERT_TRUE(Level().bossLevelAnim);
        EXPECT_EQ(Level().bossLevelAnim->activeSelf(), intro) << "the BOSS LEVEL banner";

        Seconds(1.0f);  // past the hints' 2 s delay
        const TutorialView* hints = FindObjectOfType<TutorialView>();
        ASSERT_NE(hints, nullptr);
        bool anyHint = false;
        for (const Ref<Image>& image : hints->images) anyHint = anyHint || (image && image->gameObject()->activeSelf());
        EXPECT_EQ(anyHint, intro) << "the hints";
        if (c.revived) {
            EXPECT_TRUE(GlobalData::isToMove) << "play goes on meanwhile";
            EXPECT_EQ(CurrentPage(), "GamePlayPage");
        }
    }
}

TEST_F(ShippedReviveTest, AGameEndedWithTheFingerDownStopsTheRunAndItsCue) {
    struct Case {
        const char* label;
        bool won;
    } cases[] = {{"won at the finish", true}, {"lost", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Start(2));
        // The finger lands on the menu and stays: the game starts and the hero runs.
        InputState& in = session->input();
        in.pointer = {540, 700};
        in.pointerDown = in.pointerHeld = true;
        Seconds(1.0f);
        PlayerView& hero = *Player().playerView;
        AudioSource* run = SoundManager::Instance()->run.get();
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(hero.IsRunning);
        ASSERT_TRUE(run->isPlaying());

        Level().OnLevelFinish(c.won);
        EXPECT_FALSE(hero.IsRunning);
        EXPECT_FALSE(run->isPlaying());
        Seconds(3.0f);  // still held, through the banner to the game-over page
        EXPECT_EQ(CurrentPage(), "GameOverPage");
        EXPECT_FALSE(run->isPlaying());

        in.pointerHeld = false;
        in.pointerUp = true;
        Controller::self()->gameController->DoReplay();
        Seconds(1.5f);
        EXPECT_EQ(CurrentPage(), "MenuPage");
        EXPECT_FALSE(SoundManager::Instance()->run->isPlaying()) << "the run cue followed into the menu";
    }
}

}  // namespace
}  // namespace drelk::flowtest
