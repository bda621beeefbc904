// The shipped levels as a player meets them: each authored level (the three ordinary ones and
// the first boss) has a walkable way from the start to its finish and its enemies stand on the
// walkable mesh, so chasers can walk; a kill from any enemy kind counts toward the level,
// scores and chains into the combo banner; cutting a level's props scores, and a cut barrel
// blows up with the player's explosion effects.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "flow_fixture.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/ObjectSliceEvent.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/AutoTransparent.h"
#include "game/player/PlayerController.h"
#include "game/world/ComboMessageView.h"
#include "game/world/FinishSpotView.h"
#include "platform/navigation.h"

namespace drelk::flowtest {
namespace {

// The shipped game scene started on level `n` (as `--level n` starts it), with the wall clock
// in the test's hands.
class ShippedGame {
public:
    explicit ShippedGame(int n) {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(5);
        Clock::SetSource([this] { return nowMs; });
        std::vector<std::string> errors;
        if (!session.LoadContent(DRELK_SOURCE_DIR "/content", errors)) {
            for (const std::string& e : errors) ADD_FAILURE() << e;
            return;
        }
        session.world().settings().SetInt("LEVEL_KEY", n);
        session.world().settings().SetInt("NEXT_BOSS_KEY", (n - 1) / 4 + 1);
        session.StartScene();
        Seconds(0.1f);
        started = Controller::self() && Controller::self()->levelController->currentLevel();
    }
    ~ShippedGame() {
        Clock::SetSource(nullptr);
        LogRing::SetEchoToStderr(true);
    }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
    }
    // Play starts; a second later the HUD is up (points count only while it is).
    void Play() {
        Controller::self()->gameController->DoPlay();
        Seconds(1);
    }
    LevelController& level() const { return *Controller::self()->levelController; }
    GameObject* levelObject() const { return level().currentLevel(); }
    Vector3 playerPosition() const { return Controller::self()->playerController->playerTransform->position(); }
    // Every enemy in the scene: the level's own and the ones its spawners made.
    std::vector<EnemyView*> enemies() const {
        std::vector<EnemyView*> out;
        for (GameObject* root : SceneRoots())
            for (EnemyView* e : root->GetComponentsInChildren<EnemyView>()) out.push_back(e);
        return out;
    }

    Session session;
    std::int64_t nowMs = 1'000'000;
    bool started = false;
};

struct AuthoredLevel {
    int number;
    const char* templateName;
};
// Every level met in order before the draws begin: the ordinary ones and the five authored
// bosses (level 4k is boss number k).
constexpr AuthoredLevel kAuthored[] = {
    {1, "Level1"},   {2, "Level2"}, {3, "Level3"},   {4, "Boss1"},    {5, "Level5"},   {6, "Level6"},   {7, "Level7"},
    {8, "Boss2"},    {9, "Level9"}, {10, "Level10"}, {11, "Level11"}, {12, "Boss3"},   {13, "Level13"}, {14, "Level14"},
    {15, "Level15"}, {16, "Boss4"}, {17, "Level17"}, {18, "Level18"}, {19, "Level19"}, {20, "Boss5"},
};

TEST(LevelContent, EveryAuthoredLevelLeadsToItsFinishAndItsEnemiesStandOnTheWalkableMesh) {
    for (const AuthoredLevel& c : kAuthored) {
        SCOPED_TRACE(c.templateName);
        ShippedGame game(c.number);
        ASSERT_TRUE(game.started);
        GameObject* level = game.levelObject();
        EXPECT_EQ(level->name(), c.templateName);

        ASSERT_TRUE(NavMesh::HasMesh()) << "the walkable mesh is made when the level is placed";
        const FinishSpotView* finish = level->GetComponentInChildren<FinishSpotView>();
        ASSERT_NE(finish, nullptr);
        std::vector<Vector3> way;
        EXPECT_TRUE(NavMesh::CalculatePath(game.playerPosition(), finish->transform()->position(), way))
            << "nothing walls the finish off";

        const std::vector<EnemyView*> enemies = game.enemies();
        EXPECT_FALSE(enemies.empty());
        for (const EnemyView* e : enemies) {
            SCOPED_TRACE(e->gameObject()->name());
            EXPECT_FALSE(e->isDead) << "standing on something, not fallen off";
            // Riders stand on their vehicle; the ones that chase need the walkable floor.
            if (!e->isToMove) continue;
            ASSERT_TRUE(e->agent);
            EXPECT_TRUE(e->agent->isOnNavMesh()) << "a chaser placed where the floor is walkable";
        }
    }
}

// The boss banner announces the boss while the camera looks at it, then gets out of the way:
// left standing it covered the level's progress bar and the game-over page.
TEST(LevelContent, TheBossBannerShowsDuringTheIntroductionAndIsGoneWhenPlayBegins) {
    ShippedGame game(4);
    ASSERT_TRUE(game.started);
    GameObject* banner = FindGameObject("BossBanner");
    ASSERT_NE(banner, nullptr);
    game.Seconds(1.4f);
    EXPECT_TRUE(banner->activeInHierarchy());
    EXPECT_GT(banner->transform()->localScale().x, 0.9f) << "up while the camera shows the boss";
    game.Seconds(2.2f);  // past the three-second introduction
    EXPECT_LT(banner->transform()->localScale().x, 0.01f) << "gone before the player runs";
}

// The close camera of the boss introduction looks down at the floor from nearer than the
// see-through distance: the floor must not fade to the sky colour under it, in any boss level.
// (What stands between that camera and the hero far behind it may fade: it is out of sight.)
constexpr int kGroundLayer = 9;  // the level's floor, bridges and ramps

TEST(LevelContent, TheFloorStaysSolidUnderTheBossIntroductionsCloseCamera) {
    for (const int number : {4, 8, 12, 16, 20}) {
        SCOPED_TRACE(number);
        ShippedGame game(number);
        ASSERT_TRUE(game.started);
        game.Seconds(2.0f);
        ASSERT_TRUE(Controller::self()->playerController->isBossFocusing) << "still looking at the boss";
        std::vector<std::string> faded;
        for (AutoTransparent* at : game.levelObject()->GetComponentsInChildren<AutoTransparent>())
            if (at->gameObject()->layer() == kGroundLayer) faded.push_back(at->gameObject()->name());
        EXPECT_TRUE(faded.empty()) << "see-through: " << ::testing::PrintToString(faded);
    }
}

TEST(LevelContent, CuttingALevelsPropsScoresAndAnExplosiveBarrelBlowsUp) {
    for (const AuthoredLevel& c : kAuthored) {
        SCOPED_TRACE(c.templateName);
        ShippedGame game(c.number);
        ASSERT_TRUE(game.started);
        game.Play();
        ASSERT_TRUE(GlobalData::isInGamePlay);
        Transform* props = game.levelObject()->transform()->Find("Props");
        ASSERT_NE(props, nullptr);

        int cuttable = 0;
        bool barrel = false;
        for (int i = 0; i < props->childCount(); ++i) {
            GameObject* prop = props->GetChild(i)->gameObject();
            const std::string name = prop->name();
            const bool isBarrel = name.rfind("Explosive", 0) == 0;
            const bool scores = isBarrel || name.rfind("Crate", 0) == 0 || name.rfind("Grass", 0) == 0 ||
                                name.rfind("Barrel", 0) == 0 || name.rfind("Post", 0) == 0;
            if (!scores) continue;
            SCOPED_TRACE(name);
            ObjectSliceEvent* cut = prop->GetComponent<ObjectSliceEvent>();
            ASSERT_NE(cut, nullptr);
            const double before = ScoreManager::score;
            cut->onSliced.Invoke();
            EXPECT_EQ(ScoreManager::score, before + 10);
            ++cuttable;
            if (isBarrel) {
                barrel = true;
                // The fireball and the smoke come from the player's explosion effects.
                std::vector<std::string> shown;
                for (const Ref<GameObject>& fx : Controller::self()->playerController->explosivePool->list)
                    if (fx && fx->activeSelf()) shown.push_back(fx->name());
                EXPECT_NE(std::find(shown.begin(), shown.end(), "FxExplosion"), shown.end());
                EXPECT_NE(std::find(shown.begin(), shown.end(), "FxSmoke"), shown.end());
            }
        }
        EXPECT_GE(cuttable, 3);
        if (c.number == 4 || c.number == 6) { EXPECT_TRUE(barrel) << "levels 4 and 6 have an explosive barrel"; }
    }
}

}  // namespace
}  // namespace drelk::flowtest
