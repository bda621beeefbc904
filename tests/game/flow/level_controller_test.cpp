// Levels: the fresh install, which template a level number builds (boss levels, the random
// fallback past the authored ones), the progress target, what a won or lost level stores and
// reports, the progress count ending a level, the kill combo on the wall clock, the pick-up
// draw and the environment's colours and texture.
#include <filesystem>
#include <set>

#include "engine/render/png.h"
#include "flow_fixture.h"
#include "game/foundation/ObjectPool.h"
#include "game/screens/UIGamePlay.h"
#include "game/world/ComboMessageView.h"
#include "support/temp_path.h"

namespace drelk::flowtest {
namespace {

class LevelControllerTest : public FlowTest {
protected:
    // Rebuilds the scene with these stored values (absent when negative), runs one frame.
    void Reload(int level, int boss, int env = -1) {
        SettingsStore& s = world.settings();
        s.DeleteKey("LEVEL_KEY");
        s.DeleteKey("NEXT_BOSS_KEY");
        s.DeleteKey("Env");
        if (level >= 0) s.SetInt("LEVEL_KEY", level);
        if (boss >= 0) s.SetInt("NEXT_BOSS_KEY", boss);
        if (env >= 0) s.SetInt("Env", env);
        world.LoadNow(0);
        Frames(1);
    }
    std::string BuiltLevel() const {
        GameObject* g = Controller::self()->levelController->currentLevel();
        return g ? g->name() : "";
    }
};

TEST_F(LevelControllerTest, AFreshInstallStoresLevelOneBossOneAndMovesOneEnvironmentOn) {
    struct Case {
        int environments;
        int env;  // stored after the first creation
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.environments) + " environments");
        World fresh;  // a new install: empty store, new scene
        fresh.MakeCurrent();
        Content own;
        SceneOptions o;
        o.environments = c.environments;
        ASSERT_TRUE(own.LoadFiles(fresh, SceneFiles(o)));
        own.InstallSceneBuilder(fresh);
        fresh.LoadNow(0);
        fresh.Frame(kFrame);
        EXPECT_EQ(fresh.settings().GetInt("LEVEL_KEY"), 1);
        EXPECT_EQ(fresh.settings().GetInt("NEXT_BOSS_KEY"), 1);
        EXPECT_EQ(fresh.settings().GetInt("Env"), c.env);
        EXPECT_EQ(Level().totalLevelProgression, 1);
        EXPECT_EQ(Level().currentLevel()->name(), "L1");
        // The first environment shown is the stored one.
        if (c.environments > 0) { EXPECT_EQ(RenderSettings::fogColor(), SkyOf(c.env)); }
        world.MakeCurrent();
    }
}

TEST_F(LevelControllerTest, AnExistingInstallKeepsItsStoredProgress) {
    LoadScene();
    Reload(7, 2, 3);
    EXPECT_EQ(Setting("LEVEL_KEY"), 7);
    EXPECT_EQ(Setting("NEXT_BOSS_KEY"), 2);
    EXPECT_EQ(Setting("Env"), 3);
    EXPECT_EQ(RenderSettings::fogColor(), SkyOf(3));
}

TEST_F(LevelControllerTest, EachLevelNumberBuildsItsTemplateAndBossLevelsTheirOwn) {
    LoadScene();  // three ordinary and three boss templates
    struct Case {
        int level, boss;
        const char* built;
        bool bossBanner;
    } cases[] = {
        {1, 1, "L1", false}, {2, 1, "L2", false}, {3, 1, "L3", false},
        {4, 1, "B1", true},  // boss number 1 uses bosslevels[1]
        {8, 2, "B2", true},  {9, 3, nullptr, false},  // past the authored ordinary levels: random
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Reload(c.level, c.boss);
        GameObject* built = Level().currentLevel();
        ASSERT_NE(built, nullptr);
        if (c.built) EXPECT_EQ(built->name(), c.built);
        else EXPECT_EQ(built->name()[0], 'L');
        EXPECT_TRUE(built->activeInHierarchy());
        EXPECT_EQ(built->transform()->position(), Vector3(0, 0, 0));
        EXPECT_EQ(FindGameObject("BossBanner") != nullptr, c.bossBanner);
    }
}

TEST_F(LevelControllerTest, PastTheAuthoredTemplatesEveryOneOfTheListCanBeDrawn) {
    LoadScene();
    struct Case {
        int level, boss;
        std::set<std::string> all;
    } cases[] = {
        {21, 5, {"L1", "L2", "L3"}},
        {16, 4, {"B0", "B1", "B2"}},  // boss number 4 with three templates
        {12, 3, {"B0", "B1", "B2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        std::set<std::string> seen;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            Random::InitState(seed);
            Reload(c.level, c.boss);
            seen.insert(BuiltLevel());
        }
        EXPECT_EQ(seen, c.all);
        EXPECT_EQ(Setting("LEVEL_KEY"), c.level);  // the number keeps counting
    }
}

TEST_F(LevelControllerTest, TheTargetGrowsWithTheLevelAndStopsAtTwenty) {
    LoadScene();
    struct Case {
        int level, base, increment, target;
    } cases[] = {
        {1, 0, 3, 1}, {1, 7, 3, 1}, {2, 0, 3, 5}, {3, 0, 3, 6}, {16, 0, 3, 19},
        {17, 0, 3, 20}, {30, 0, 3, 20}, {2, 4, 3, 9}, {5, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " base " + std::to_string(c.base));
        world.settings().SetInt("LEVEL_KEY", c.level);
        Level().totalLevelProgression = c.base;
        Level().levelIncrement = c.increment;
        Level().SetLevelProgression(3);
        EXPECT_EQ(Level().totalLevelProgression, c.target);
        EXPECT_EQ(LevelController::currentLevelProgression, 3);
    }
    // The reset computes it from the scene's value once per load.
    Reload(2, 1);
    EXPECT_EQ(Level().totalLevelProgression, 5);
    EXPECT_EQ(LevelController::currentLevelProgression, 0);
}

TEST_F(LevelControllerTest, AWinStoresTheNextLevelAndAfterABossTheNextBossAndEnvironment) {
    LoadScene();
    struct Case {
        const char* label;
        int level, boss, env;
        bool success;
        int levelAfter, bossAfter, envAfter;
    } cases[] = {
        {"ordinary win", 2, 1, 1, true, 3, 1, 1},
        {"boss win", 4, 1, 1, true, 5, 2, 2},
        {"boss win in the last environment wraps", 8, 2, 3, true, 9, 3, 0},
        {"a lost boss level stores nothing", 4, 1, 1, false, 4, 1, 1},
        {"a lost level stores nothing", 3, 1, 2, false, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reload(c.level, c.boss, c.env);
        fake.calls.clear();
        Game().DoPlay();
        fake.calls.clear();
        Level().OnLevelFinish(c.success);
        EXPECT_EQ(Setting("LEVEL_KEY"), c.levelAfter);
        EXPECT_EQ(Setting("NEXT_BOSS_KEY"), c.bossAfter);
        EXPECT_EQ(Setting("Env"), c.envAfter);
        EXPECT_TRUE(GlobalData::isGameOver);
        std::vector<std::string> expected{"social:game_over_scene"};
        if (c.success) {
            expected.push_back("analytics:level_finish");
            expected.push_back("social:fb_mobile_level_achieved");
        }
        EXPECT_EQ(Reports(), expected);
        if (c.success) {
            for (const FakeAnalyticsCall& call : fake.calls) {
                if (call.name == "level_finish") { EXPECT_TRUE(call.params == AnalyticsParams({{"level", c.level}})); }
                if (call.name == "fb_mobile_level_achieved") {
                    EXPECT_TRUE(call.params ==
                                AnalyticsParams({{"fb_level", "level " + std::to_string(c.level)}}));
                }
            }
        }
    }
}

TEST_F(LevelControllerTest, ReachingTheTargetWinsOnceAndUnitsAfterTheGameHasEndedCountForNothing) {
    LoadScene();
    struct Case {
        const char* label;
        int carried;     // the count the game starts with (a revive carries one in)
        bool failFirst;  // the player fell before the units came in
        int units;
        int counted;
        bool won;
    } cases[] = {
        {"one short of the target", 0, false, 4, 4, false},
        {"exactly the target", 0, false, 5, 5, true},
        {"units past the winning one count for nothing", 0, false, 7, 5, true},
        {"units after a fall count for nothing", 0, true, 5, 0, false},
        {"a count carried in at the target wins with the next unit", 5, false, 1, 6, true},
        {"a count carried in past the target wins with the next unit", 7, false, 1, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reload(2, 1);  // target 5
        Game().DoPlay();
        Frames(1);
        LevelController::currentLevelProgression = c.carried;
        if (c.failFirst) Level().OnLevelFinish(false);
        for (int i = 0; i < c.units; ++i) Level().UpdateProgress();
        EXPECT_EQ(LevelController::currentLevelProgression, c.counted);
        EXPECT_EQ(Level().isSuccess, c.won);
        EXPECT_EQ(Setting("LEVEL_KEY"), c.won ? 3 : 2);  // unlocked once at most
        EXPECT_EQ(GlobalData::isGameOver, c.won || c.failFirst);
    }
}

TEST_F(LevelControllerTest, KillsLessThanASecondApartFormACombo) {
    LoadScene();
    Reload(1, 1);
    GameObject* combo = world.NewObject("Combo");
    auto* view = combo->AddComponent<ComboMessageView>();
    auto* text = combo->AddComponent<Text>();
    view->message = text;
    world.Activate(*combo);
    Level().comboMessage = view;
    GameObject* hud = world.NewObject("Hud");  // points count only while a HUD exists
    hud->AddComponent<UIGamePlay>();
    world.Activate(*hud);

    struct Kill {
        std::int64_t afterMs;  // since the previous kill
        const char* shown;     // nullptr: no message this time
        double points;         // bonus plus the usual 10
    } kills[] = {
        {5000, nullptr, 0},            // the first kill ever: no chain yet
        {500, "DOUBLE KILL!! x2", 30},
        {900, "COMBO x3", 40},         // the window runs from the previous kill
        {999, "COMBO x4", 50},
        {1200, nullptr, 0},            // too late: a new chain starts
        {300, "DOUBLE KILL!! x2", 30},
    };
    for (const Kill& k : kills) {
        SCOPED_TRACE(std::to_string(k.afterMs) + " ms");
        nowMs += k.afterMs;
        text->SetText("");
        const double before = ScoreManager::score;
        Level().CheckToShowCombo();
        EXPECT_EQ(text->text, k.shown ? k.shown : "");
        EXPECT_EQ(ScoreManager::score - before, k.points);
    }
    // The window is measured in either direction: a clock set back still chains.
    nowMs -= 400;
    Level().CheckToShowCombo();
    EXPECT_EQ(text->text, "COMBO x3");
}

TEST_F(LevelControllerTest, APickUpIsTheSecondTemplateAboutOnceInEight) {
    LoadScene();
    Reload(1, 1);
    GameObject* coin = world.NewTemplateObject("Coin");
    GameObject* life = world.NewTemplateObject("Life");
    GameObject* poolObject = world.NewObject("Pickups");
    auto* pool = poolObject->AddComponent<ObjectPool>();
    pool->prefabs = {coin, life};
    world.Activate(*poolObject);
    Level().coinOrLifePrefabs = pool;

    int lives = 0;
    constexpr int kDraws = 1600;
    for (int i = 0; i < kDraws; ++i) {
        GameObject* g = Level().GetCoinOrLife();
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->activeSelf());  // the caller places and activates it
        lives += g->name() == "Life";
    }
    EXPECT_GT(lives, kDraws / 8 - 60);
    EXPECT_LT(lives, kDraws / 8 + 60);
}

TEST_F(LevelControllerTest, TheEnvironmentColoursTheSkyFogAndWorldMaterial) {
    LoadScene();
    struct Case {
        int debugEnv, stored, shown;
    } cases[] = {{-1, 2, 2}, {-1, 0, 0}, {1, 3, 1}, {0, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("debugEnv " + std::to_string(c.debugEnv) + " stored " + std::to_string(c.stored));
        world.settings().SetInt("Env", c.stored);
        Level().debugEnv = c.debugEnv;
        Level().SetEnvironment();
        EXPECT_EQ(RenderSettings::fogColor(), SkyOf(c.shown));
        EXPECT_EQ(Material::Shared("FlowWorld")->color, Color(0, SkyOf(c.shown).r, 0, 1));
    }
}

TEST_F(LevelControllerTest, TheEnvironmentTextureDressesBothTexturedMaterials) {
    LoadScene();
    // Two textured materials as content sets them up, and a 2 × 2 image on disk.
    GameObject* mats = world.NewObject("TexturedMaterials");
    auto* walls = mats->AddComponent<MaterialAsset>();
    walls->name = "FlowWalls";
    auto* pillars = mats->AddComponent<MaterialAsset>();
    pillars->name = "FlowPillars";
    world.Activate(*mats);
    Level().worldMat2 = walls;
    Level().worldMat3 = pillars;
    const std::string image = test::TestTempPath("flow_env_tiles").string() + ".png";
    ASSERT_TRUE(WritePng(image, 2, 2, std::vector<std::uint8_t>(16, 180)));
    Level().environments[1]->texture = image;
    Level().environments[2]->texture = "";
    Level().environments[3]->texture = image + ".missing";

    struct Case {
        int env;
        bool textured;
    } cases[] = {{1, true}, {2, false}, {1, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("environment " + std::to_string(c.env));
        Level().debugEnv = c.env;
        Level().SetEnvironment();
        const std::shared_ptr<Texture> onWalls = Material::Shared("FlowWalls")->mainTexture;
        // One image for both: an untextured environment after a textured one leaves neither
        // material with the old image.
        EXPECT_EQ(onWalls, Material::Shared("FlowPillars")->mainTexture);
        EXPECT_EQ(onWalls != nullptr, c.textured);
        if (onWalls) {
            EXPECT_EQ(onWalls->width, 2);
        }
        // The environment's sky still reaches the fog with or without a texture.
        EXPECT_EQ(RenderSettings::fogColor(), SkyOf(c.env));
    }
    std::filesystem::remove(image);
}

}  // namespace
}  // namespace drelk::flowtest
