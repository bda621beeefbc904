// The shipped game scene: it starts on the menu with the first level built, play swaps to the
// HUD once the menu's exit animation has run, a win shows the level-end banner whose animation
// brings up the game-over page, and a loss brings that page up at once.
#include <filesystem>
#include <fstream>

#include "app/session.h"
#include "flow_fixture.h"
#include "game/flow/LevelFailFinishAnimation.h"
#include "game/player/PlayerController.h"
#include "platform/navigation.h"

namespace drelk::flowtest {
namespace {

class ShippedSceneTest : public ::testing::Test {
protected:
    ShippedSceneTest() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(3);
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (loaded) session.StartScene();
    }
    ~ShippedSceneTest() override { LogRing::SetEchoToStderr(true); }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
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

    Session session;
    bool loaded = false;
};

TEST_F(ShippedSceneTest, StartsOnTheMenuWithTheFirstLevelBuilt) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    EXPECT_EQ(CurrentPage(), "MenuPage");
    ASSERT_NE(Controller::self(), nullptr);
    LevelController& level = *Controller::self()->levelController;
    ASSERT_NE(level.currentLevel(), nullptr);
    EXPECT_EQ(level.currentLevel()->name(), "Level1");
    EXPECT_EQ(session.world().settings().GetInt("LEVEL_KEY"), 1);
    EXPECT_EQ(session.world().settings().GetInt("Env"), 1);
    EXPECT_GE(level.environments.size(), 4u);
    // The stored environment colours the world.
    EXPECT_EQ(Material::Shared("World")->color, level.environments[1]->worldColor);
    EXPECT_EQ(RenderSettings::fogColor(), level.environments[1]->skyColor);
}

TEST_F(ShippedSceneTest, PlayWaitsForTheMenusExitThenTheHudMarksTheGameRunning) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    Controller::self()->gameController->DoPlay();
    EXPECT_TRUE(GlobalData::isToMove);
    EXPECT_FALSE(GlobalData::isInGamePlay);
    Seconds(0.2f);
    EXPECT_EQ(CurrentPage(), "MenuPage");  // still leaving
    Seconds(0.5f);
    EXPECT_EQ(CurrentPage(), "GamePlayPage");
    EXPECT_TRUE(GlobalData::isInGamePlay);
}

TEST_F(ShippedSceneTest, AWinPlaysTheBannerBeforeTheGameOverPage) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    PlayUntilTheHud();
    Controller::self()->levelController->OnLevelFinish(true);
    GameObject* banner = Controller::self()->gameController->levelFailFinishAnimation->gameObject();
    EXPECT_TRUE(banner->activeInHierarchy());
    Seconds(1.2f);
    EXPECT_EQ(CurrentPage(), "GamePlayPage");
    Seconds(1.0f);  // the banner's animation has ended
    EXPECT_EQ(CurrentPage(), "GameOverPage");
    EXPECT_EQ(session.world().settings().GetInt("LEVEL_KEY"), 2);
}

TEST_F(ShippedSceneTest, ALossBringsTheGameOverPageAtOnce) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    PlayUntilTheHud();
    Controller::self()->levelController->OnLevelFinish(false);
    EXPECT_EQ(CurrentPage(), "GameOverPage");
    EXPECT_FALSE(Controller::self()->gameController->levelFailFinishAnimation->gameObject()->activeSelf());
}

// The people walk the level's mesh right up to a hero who waits at the start: the hero's body,
// kinematic until play, stood there when the mesh was made and must not be taken for a wall.
TEST_F(ShippedSceneTest, TheWalkableMeshRunsUnderTheHeroWaitingAtTheStart) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    ASSERT_TRUE(NavMesh::HasMesh());
    const Vector3 hero = Controller::self()->playerController->playerTransform->position();
    for (const Vector3 off : {Vector3{0, 0, 0}, Vector3{0.5f, 0, 0}, Vector3{-0.5f, 0, 0.4f}, Vector3{0, 0, -0.8f}}) {
        const Vector3 at{hero.x + off.x, 0, hero.z + off.z};
        Vector3 on;
        ASSERT_TRUE(NavMesh::SamplePosition(at, 1.0f, on)) << "off the mesh at " << at.x << ", " << at.z;
        EXPECT_LT(std::hypot(on.x - at.x, on.z - at.z), 0.05f) << "a hole in the mesh at " << at.x << ", " << at.z;
    }
    // A person behind the hero walks straight up to it.
    std::vector<Vector3> corners;
    ASSERT_TRUE(NavMesh::CalculatePath({hero.x + 1, 0, hero.z - 3}, {hero.x, 0, hero.z}, corners));
    EXPECT_EQ(corners.size(), 2u) << "a way round the spot where the hero stands";
}


// The browser's start-up loads the shipped content a piece at a time and ends as the desktop's
// load does; a level's objects are built when it is first played, and a refused folder says
// which file is at fault.
TEST(ShippedContentInSteps, LoadsPieceByPieceAndBuildsALevelWhenItIsFirstPlayed) {
    LogRing::SetEchoToStderr(false);
    ResetGameProcess(3);
    {
        Session session;
        session.BeginGameContent(DRELK_SOURCE_DIR "/content");
        std::vector<std::string> errors;
        int steps = 0;
        Content::Loader::Progress p = Content::Loader::More;
        while (p == Content::Loader::More && steps < 100000) {
            p = session.StepGameContent(errors);
            ++steps;
        }
        ASSERT_EQ(p, Content::Loader::Done) << (errors.empty() ? "" : errors[0]);
        EXPECT_GT(steps, static_cast<int>(session.content().files().size())) << "a step per file at least";
        session.StartScene();
        for (int i = 0; i < 6; ++i) session.Frame(kFrame);
        const LevelController& level = *Controller::self()->levelController;
        ASSERT_NE(level.currentLevel(), nullptr);
        EXPECT_EQ(level.currentLevel()->name(), "Level1");
        EXPECT_NE(level.currentLevel()->transform()->Find("Props"), nullptr) << "the copy has the level's objects";
        // Level1 is built; the other levels still wait for their first play.
        EXPECT_EQ(level.levels.front()->transform()->childCount(), level.currentLevel()->transform()->childCount());
        EXPECT_EQ(level.levels.back()->transform()->childCount(), 0);
        EXPECT_GE(session.content().pendingTemplates(), level.levels.size() - 1 + level.bosslevels.size());
    }
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drelk_steps_bad_content";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "game.json") << "{";
        ResetGameProcess(3);
        Session session;
        session.BeginGameContent(dir.string());
        std::vector<std::string> errors;
        Content::Loader::Progress p = Content::Loader::More;
        for (int i = 0; i < 100 && p == Content::Loader::More; ++i) p = session.StepGameContent(errors);
        EXPECT_EQ(p, Content::Loader::Failed);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find("scenes/game.json"), std::string::npos) << errors[0];
        std::filesystem::remove_all(dir);
    }
    LogRing::SetEchoToStderr(true);
}

}  // namespace
}  // namespace drelk::flowtest
