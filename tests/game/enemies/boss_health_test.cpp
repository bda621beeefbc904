// A boss takes several hits: each but the last wears it down and shrinks its bar, one sword pass
// counts once, the last hit kills it as any enemy dies; a cut under its feet kills it at once.
#include <gtest/gtest.h>

#include "game/enemies/EnemyView.h"
#include "game/enemies/enemies_fixture.h"

namespace drelk::test {
namespace {

using BossHealthTest = EnemiesTest;

TEST_F(BossHealthTest, ABossSurvivesHitsUntilItsLastAndItsBarShowsWhatIsLeft) {
    struct Case {
        const char* label;
        int health;
        std::vector<float> hitsAfterSeconds;  // the pause before each hit
        bool withSword;
        bool dead;
        float fill;  // the bar's share left
    } cases[] = {
        {"one hit kills the crowd", 1, {0}, true, true, 0},
        {"a boss of four: three hits leave a quarter", 4, {0, 0.5f, 0.5f}, true, false, 0.25f},
        {"the fourth hit kills it", 4, {0, 0.5f, 0.5f, 0.5f}, true, true, 0},
        {"one pass of the swords counts once", 4, {0, 0.1f, 0.1f, 0.1f}, true, false, 0.75f},
        {"a cut under its feet kills it at once", 4, {0}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Enemy e = MakeEnemy({0, 0, 6}, 4, false);
        e.view->health = c.health;
        GameObject* bar = world.NewObject("HealthBar", e.root()->transform());
        GameObject* fill = world.NewObject("Fill", bar->transform());
        e.view->healthBar = bar;
        e.view->healthFill = fill->transform();
        world.Activate(*e.root());
        Frames(1);
        EXPECT_TRUE(bar->activeInHierarchy()) << "the bar shows from the start";
        EXPECT_FLOAT_EQ(fill->transform()->localScale().x, 1.0f);

        const int slicesBefore = Played("Slice");
        for (const float pause : c.hitsAfterSeconds) {
            Seconds(pause);
            e.view->Die(c.withSword);
        }
        Frames(1);
        EXPECT_EQ(e.view->isDead, c.dead);
        EXPECT_EQ(e.deaths->deaths, c.dead ? 1 : 0) << "OnDead runs once, on the killing hit";
        EXPECT_FLOAT_EQ(fill->transform()->localScale().x, c.fill);
        EXPECT_EQ(bar->activeSelf(), !c.dead) << "the bar goes with the boss";
        if (c.withSword) {
            const int landed = c.health > 1 ? c.health - e.view->hitsLeft() : 1;
            EXPECT_EQ(Played("Slice") - slicesBefore, landed) << "every hit that lands is heard";
        }
        Remove(e);
    }
}

}  // namespace
}  // namespace drelk::test
