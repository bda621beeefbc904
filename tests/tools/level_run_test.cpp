// Playing one level template on its own: the level each template is played as, the game really
// building the forced template (whichever way its level choice reaches it), and each way a level
// can end being told apart. The runs use the shipped content and its own level lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/world/FallCheck.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "tools/level_run.h"

namespace drelk {
namespace {

constexpr const char* kContent = DRELK_SOURCE_DIR "/content";

std::vector<std::string> Names(const char* stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name = stem;
        name += std::to_string(i);
        names.push_back(name);
    }
    return names;
}

TEST(PlanLevels, PlaysEachTemplateWhereTheGamesChoiceCanReachIt) {
    struct Case {
        const char* what;
        int ordinary, bosses;
        std::string name;
        bool boss;
        int level, nextBoss;
    } const cases[] = {
        {"the first ordinary template is level 1", 20, 5, "L0", false, 1, 1},
        {"an ordinary template keeps its own level", 20, 5, "L4", false, 5, 2},
        {"the last ordinary before a boss", 20, 5, "L2", false, 3, 1},
        {"an ordinary template on a boss number goes past the list", 20, 5, "L3", false, 21, 6},
        {"the last ordinary template, on a boss number too", 20, 5, "L19", false, 21, 6},
        {"past the list skips a boss number: 7 templates -> 9", 7, 2, "L3", false, 9, 3},
        {"boss template 1 is the first boss level", 20, 5, "B1", true, 4, 1},
        {"boss template 3 is level 12", 20, 5, "B3", true, 12, 3},
        {"boss template 0 is drawn past the boss list", 20, 5, "B0", true, 20, 5},
        {"a single boss template is drawn at boss number 1", 3, 1, "B0", true, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LevelEntry> plan = PlanLevels(Names("L", c.ordinary), Names("B", c.bosses));
        ASSERT_EQ(plan.size(), static_cast<std::size_t>(c.ordinary + c.bosses));
        const LevelEntry* found = nullptr;
        for (const LevelEntry& e : plan)
            if (e.name == c.name) found = &e;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->boss, c.boss);
        EXPECT_EQ(found->level, c.level);
        EXPECT_EQ(found->nextBoss, c.nextBoss);
        // Ordinary templates come first, each list in its own order.
        EXPECT_EQ(&plan[(c.boss ? c.ordinary : 0) + found->index], found);
    }
}

class ShippedLevels : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ReadLevelLists(kContent, levels, bosses, error)) << error;
        ASSERT_FALSE(levels.empty());
        ASSERT_FALSE(bosses.empty());
        plan = PlanLevels(levels, bosses);
    }

    // The first entry the predicate accepts (the test is skipped when the content has none).
    template <class F>
    const LevelEntry* First(F accept) const {
        for (const LevelEntry& e : plan)
            if (accept(e)) return &e;
        return nullptr;
    }

    static LevelRun::Options Options() {
        LevelRun::Options o;
        o.contentDir = kContent;
        return o;
    }

    std::vector<std::string> levels, bosses;
    std::vector<LevelEntry> plan;
};

TEST_F(ShippedLevels, TheGameBuildsTheForcedTemplateWhicheverWayItChooses) {
    struct Case {
        const char* what;
        const LevelEntry* entry;
    } const cases[] = {
        // levels[0] read directly on level 1.
        {"the first ordinary template", First([](const LevelEntry& e) { return !e.boss && e.index == 0; })},
        // One entry left, its index past it: the random fallback over that entry.
        {"a later ordinary template", First([](const LevelEntry& e) { return !e.boss && e.index > 0 && e.level == e.index + 1; })},
        {"an ordinary template played past the list", First([](const LevelEntry& e) { return !e.boss && e.level != e.index + 1; })},
        {"a boss template", First([](const LevelEntry& e) { return e.boss && e.index > 0; })},
        {"boss template 0", First([](const LevelEntry& e) { return e.boss && e.index == 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.entry) continue;  // this content has no such template
        LevelRun run;
        std::string error;
        ASSERT_TRUE(run.Start(*c.entry, Options(), error)) << error;
        const LevelController* lc = FindObjectOfType<LevelController>();
        ASSERT_NE(lc, nullptr);
        ASSERT_NE(lc->currentLevel(), nullptr);
        EXPECT_EQ(lc->currentLevel()->name(), c.entry->name);
        EXPECT_EQ(LevelController::GetCurrentLevelIndex(), c.entry->level);
        EXPECT_EQ(LevelController::IsBossLevel(), c.entry->boss);
    }
}

TEST_F(ShippedLevels, RefusesATemplateTheContentLacks) {
    LevelEntry missing = plan.front();
    missing.name = "NoSuchLevelTemplate";
    LevelRun run;
    std::string error;
    EXPECT_FALSE(run.Start(missing, Options(), error));
    EXPECT_NE(error.find("NoSuchLevelTemplate"), std::string::npos) << error;
}

// Puts the hero at `at`: the transform at once (the running move steps on from there) and the
// body at the next physics step.
void Place(Vector3 at) {
    PlayerController* pc = Controller::self()->playerController.get();
    pc->playerTransform->SetPosition(at);
    if (Rigidbody* body = pc->playerView->rb.get()) {
        body->transform()->SetPosition(at);
        body->MovePosition(at);
    }
}

// The centre of a deadly trigger of the built level standing above every fall mark (so touching
// it cannot also count as a fall), or false when the level has none.
bool DeadlySpot(Vector3& at) {
    const GameObject* level = FindObjectOfType<LevelController>()->currentLevel();
    float highestMark = -1e9f;
    for (const FallCheck* mark : level->GetComponentsInChildren<FallCheck>())
        highestMark = std::max(highestMark, mark->transform()->position().y);
    for (const Collider* c : level->GetComponentsInChildren<Collider>()) {
        const int layer = c->gameObject()->layer();
        if (!c->isTrigger || (layer != PlayerView::kDeadlyLayer && layer != PlayerView::kDeadlyLayer2)) continue;
        const Vector3 centre = c->bounds().center;
        if (centre.y - 1 > highestMark) {
            at = centre;
            return true;
        }
    }
    return false;
}

TEST_F(ShippedLevels, TellsHowTheLevelEnded) {
    struct Case {
        const char* what;
        void (*cause)();  // done once the hero runs; none: the built-in player plays it out
        LevelEnd end;
    } const cases[] = {
        {"played out", nullptr, LevelEnd::Won},
        {"life gone", [] { Controller::self()->playerController->playerView->DecreaseLife(1000, false); }, LevelEnd::Life},
        {"dropped below the level", [] { Place({0, -60, 0}); }, LevelEnd::Fall},
        {"stepped on deadly ground",
         [] {
             Vector3 at;
             ASSERT_TRUE(DeadlySpot(at)) << "the first level has no deadly trigger to step on";
             Place(at);
         },
         LevelEnd::DeadlyGround},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelRun run;
        std::string error;
        ASSERT_TRUE(run.Start(plan.front(), Options(), error)) << error;
        ASSERT_TRUE(run.StepUntilRunning(15));
        // Into the run: the menu has gone and the HUD is up.
        for (int i = 0; i < 120 && !run.over() && !GlobalData::isInGamePlay; ++i) run.Step();
        ASSERT_FALSE(run.over());
        if (c.cause) c.cause();
        for (int i = 0; i < 60 * 60 && !run.over(); ++i) run.Step();
        ASSERT_TRUE(run.over());
        EXPECT_EQ(run.end(), c.end) << LevelEndText(run.end());
        EXPECT_GT(run.endedAt(), run.runningSince());
        EXPECT_TRUE(run.errors().empty()) << run.errors().front();
    }
}


// The weaker players of the level check, on the shipped third level (the first with people
// waiting at the start): the one who never touches starts the game and never runs, and the people
// catch it; the one who holds straight runs up the track without a turn. Names read back.
TEST_F(ShippedLevels, TheWeakerPlayersPlayAsTheySay) {
    const LevelEntry* third = First([](const LevelEntry& e) { return !e.boss && e.level == 3; });
    if (!third) GTEST_SKIP() << "this content has no third level";
    struct Case {
        PlayStyle player;
        const char* name;
    } const cases[] = {{PlayStyle::Still, "still"}, {PlayStyle::Straight, "straight"}, {PlayStyle::Builtin, "builtin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(PlayStyleName(c.player), c.name);
        PlayStyle parsed{};
        ASSERT_TRUE(ParsePlayStyle(c.name, parsed));
        EXPECT_EQ(parsed, c.player);
        if (c.player == PlayStyle::Builtin) continue;  // the level check's own runs play it

        LevelRun::Options options = Options();
        options.player = c.player;
        LevelRun run;
        std::string error;
        ASSERT_TRUE(run.Start(*third, options, error)) << error;
        ASSERT_TRUE(run.StepUntilRunning(15)) << "the game starts";
        const PlayerController* pc = Controller::self()->playerController.get();
        const Transform* hero = pc->playerTransform.get();
        bool ran = false;
        float widest = 0;
        for (int i = 0; i < 60 * 15 && !run.over(); ++i) {
            run.Step();
            ran = ran || pc->playerView->IsRunning;
            widest = std::max(widest, std::fabs(hero->position().x));
            if (c.player == PlayStyle::Straight && hero->position().z > 30) break;
        }
        if (c.player == PlayStyle::Still) {
            EXPECT_FALSE(ran) << "the still player never starts running";
            ASSERT_TRUE(run.over()) << "the people waiting at the start reach it";
            // Beaten down, or knocked by the blows into what kills: lost either way.
            EXPECT_NE(run.end(), LevelEnd::Won) << LevelEndText(run.end());
            EXPECT_LT(run.endedAt() - run.runningSince(), 15.0);
        } else {
            EXPECT_TRUE(ran);
            EXPECT_GT(hero->position().z, 30.0f) << "it runs up the track";
            EXPECT_LT(widest, 1.0f) << "and never turns";
        }
    }
    PlayStyle none{};
    EXPECT_FALSE(ParsePlayStyle("wild", none));
}

}  // namespace
}  // namespace drelk
