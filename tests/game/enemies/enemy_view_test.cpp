// An enemy's brain: the shared attack timer and its ranges, chasing only while in play, the
// ragdoll death with its hooks, falling away, and turning toward the player about the vertical.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/EnemyView.h"
#include "game/enemies/enemies_fixture.h"
#include "platform/navigation.h"

namespace drelk::test {
namespace {

using EnemyViewTest = EnemiesTest;

// A first attack at once and the next at 6 s put two attacks inside the 6.5 s window. With both
// flags on at distance 8, the throw step and the shoot step each run down the one timer, so
// attacks come about every 3 s, at roughly 0, 3 and 6 s, which gives the total of 3.
TEST_F(EnemyViewTest, TheAttackTimerFiresAtOnceThenEverySixSecondsSharedByThrowAndShoot) {
    struct Case {
        const char* label;
        float distance;
        bool throws, shoots, playing;
        int throwCount, shootCount;  // over 6.5 s
        int totalAttacks;            // -1: check the counts one by one
    } cases[] = {
        {"throw at 15", 15, true, false, true, 2, 0, -1},
        {"throw out of range at 25", 25, true, false, true, 0, 0, -1},
        {"shoot at 8", 8, false, true, true, 0, 2, -1},
        {"shoot out of range at 15", 15, false, true, true, 0, 0, -1},
        {"both at 15: only the throw step runs", 15, true, true, true, 2, 0, -1},
        {"both at 8: one timer, twice the pace", 8, true, true, true, -1, -1, 3},
        {"not in play", 8, true, true, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The flag is global and outlives a row, so each row sets it before its enemy exists.
        GlobalData::isInGamePlay = c.playing;
        // Passing false leaves activation to the test, so the attack flags are in place before the
        // first update. A flag set later could miss the attack that comes at once.
        Enemy e = MakeEnemy({0, 0, c.distance}, 4, false);
        e.view->isToThrowBigObj = c.throws;
        e.view->IsToShoot = c.shoots;
        world.Activate(*e.root());
        Seconds(6.5f);
        // When both steps share the timer, the split between throws and shots is left open. The
        // test fixes the total and that a throw comes first.
        if (c.totalAttacks >= 0) {
            EXPECT_EQ(static_cast<int>(e.attacks->heard.size()), c.totalAttacks);
            // Stops the test here if nothing was heard, because front() on an empty vector is
            // undefined.
            ASSERT_FALSE(e.attacks->heard.empty());
            EXPECT_EQ(e.attacks->heard.front(), "Throw");
        } else {
            EXPECT_EQ(e.attacks->Count("Throw"), c.throwCount);
            EXPECT_EQ(e.attacks->Count("Shoot"), c.shootCount);
        }
        Remove(e);
    }
}

TEST_F(EnemyViewTest, OutOfRangeTheTimerKeepsItsValueAndFiresWhenThePlayerComesBack) {
    Enemy e = MakeEnemy({0, 0, 25}, 4, false);
    e.view->isToThrowBigObj = true;
    // 0.5 stands for half of the six-second wait. The 3 s spent out of range below are just long
    // enough to use it up if the timer kept running, so an unchanged value shows that it stood
    // still.
    e.view->dtThrow = 0.5f;
    world.Activate(*e.root());
    Seconds(3);
    EXPECT_FLOAT_EQ(e.view->dtThrow, 0.5f);
    EXPECT_TRUE(e.attacks->heard.empty());

    e.root()->transform()->SetPosition({0, 0, 15});
    // The two waits bracket the due time: nothing at 2.9 s, one throw by 3.2 s.
    Seconds(2.9f);  // half the timer is left: 3 s to go
    EXPECT_TRUE(e.attacks->heard.empty());
    Seconds(0.3f);
    EXPECT_EQ(e.attacks->Count("Throw"), 1);
}

TEST_F(EnemyViewTest, ChasesThePlayerOnlyWhileToldToAndInPlayAndNotKnockedBack) {
    // Agents need a mesh before they can have a path. Without this check the rows that expect no
    // chase would pass for the wrong reason.
    ASSERT_TRUE(NavMesh::Build(kGroundMask));
    struct Case {
        const char* label;
        bool isToMove, playing, knockedBack;
        float distance;
        bool chases;    // destination at the player (else at its own spot, or none)
        bool running;   // the "Running" bool afterwards
    } cases[] = {
        {"near, told to move, in play", true, true, false, 12, true, true},
        {"beyond 20: stands still", true, true, false, 25, false, false},
        {"not told to move", false, true, false, 12, false, false},
        {"not in play", true, false, false, 12, false, false},
        {"knocked back", true, true, true, 12, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::isInGamePlay = c.playing;
        Enemy e = MakeEnemy({0, 0, c.distance}, 4, false);
        auto* agent = e.root()->AddComponent<NavMeshAgent>();
        e.view->agent = agent;
        e.view->isToMove = c.isToMove;
        e.view->isInThrowMode = c.knockedBack;
        world.Activate(*e.root());
        Frames(1);
        // The destination counts only when there is a path. An enemy left at its own spot is 12 or
        // 25 units from the player, far outside the 0.5 tolerance, so standing still cannot be
        // taken for chasing.
        const bool towardPlayer = agent->hasPath() &&
                                  Vector3::Distance(agent->destination(), player->transform()->position()) < 0.5f;
        EXPECT_EQ(towardPlayer, c.chases);
        EXPECT_EQ(e.view->anim->GetBool("Running"), c.running);
        Remove(e);
    }
}

// Each row calls Die twice and then compares exact counts, so a hook, sound or haptic that ran a
// second time would show as a 2.
TEST_F(EnemyViewTest, DyingSwapsToTheRagdollRunsOnDeadOnceAndCutsLimbsOnlyForTheSword) {
    struct Case {
        const char* label;
        bool withSword, tornado;
        int slices, lightHaptics, swordUnits;
        // Indexed in step with e.limbs, so a row needs an entry for each limb. A plain sword kill
        // cuts the first two, tornado mode cuts all four, and a carrier's death cuts none.
        std::vector<bool> limbCut;  // per removable limb
    } cases[] = {
        {"sword kill", true, false, 1, 1, 1, {true, true, false, false}},
        {"sword kill in tornado mode", true, true, 1, 1, 0, {true, true, true, true}},
        {"carrier cut", false, false, 0, 0, 0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        haptics.played.clear();
        playerController->currentEnemyKilledBySwordCount = 0;
        playerController->isInSwordTornadoMode = c.tornado;
        // Sounds add up across rows, so the row is judged by the difference. Haptics are cleared
        // instead and compared as they are.
        const int slicesBefore = Played("Slice");
        GameObject* vehicle = world.NewObject("Vehicle");
        world.Activate(*vehicle);
        Enemy e = MakeEnemy({0, 0, 6});
        // The enemy starts as a child of the vehicle, so that the null parent checked after death
        // proves that dying detached it.
        e.root()->transform()->SetParent(vehicle->transform());
        Frames(1);

        e.view->Die(c.withSword);
        e.view->Die(c.withSword);  // a second death changes nothing
        Frames(2);                 // a physics step for the flung limbs

        EXPECT_TRUE(e.view->isDead);
        EXPECT_EQ(e.deaths->deaths, 1);
        EXPECT_EQ(Played("Slice") - slicesBefore, c.slices);
        EXPECT_EQ(Haptic(HapticPattern::LightImpact), c.lightHaptics);
        EXPECT_EQ(playerController->currentEnemyKilledBySwordCount, c.swordUnits);
        EXPECT_EQ(e.root()->transform()->parent(), nullptr) << "the carrier no longer moves it";
        EXPECT_FALSE(e.mesh->gameObject()->activeSelf()) << "the animated body is gone";
        ASSERT_TRUE(e.mesh->staticParent);
        EXPECT_TRUE(e.mesh->staticParent->gameObject()->activeInHierarchy());
        EXPECT_EQ(e.mesh->staticParent->parent(), nullptr);
        EXPECT_FALSE(e.torso->isKinematic);
        for (std::size_t i = 0; i < e.limbs.size(); ++i) {
            SCOPED_TRACE("limb " + std::to_string(i));
            Rigidbody* limb = e.limbs[i];
            const bool cut = c.limbCut[i];
            // Parent and joint go together: a cut limb has lost both, while an uncut one keeps
            // both and stays part of the ragdoll.
            EXPECT_EQ(limb->transform()->parent() == nullptr, cut);
            EXPECT_EQ(limb->GetComponent<CharacterJoint>() == nullptr, cut);
            if (cut) {
                Vector3 away = limb->transform()->position() - player->transform()->position();
                // Height is dropped from both vectors, so neither gravity nor an upward push can
                // decide the sign of the dot product.
                away.y = 0;
                Vector3 v = limb->velocity();
                v.y = 0;
                EXPECT_GT(Vector3::Dot(v, away), 0.0f) << "a cut limb flies away from the player";
            }
        }
        Remove(e);
        // The dead enemy has left the vehicle, so removing one does not remove the other.
        DestroyImmediate(vehicle);
    }
}

TEST_F(EnemyViewTest, DyingSendsDeadToTheHeldObject) {
    class Held : public Component {
    public:
        DRELK_COMPONENT(Held, Component)
    public:
        int dead = 0;
        void Dead() { ++dead; }
        // Registers Dead under its name, which is how a message sent by name finds the method.
        static void Describe(TypeBuilder<Held>& t) { t.Op("Dead", &Held::Dead); }
    };
    Enemy e = MakeEnemy({0, 0, 6});
    GameObject* gun = world.NewObject("Gun", e.mesh->transform());
    auto* held = gun->AddComponent<Held>();
    world.Activate(*gun);
    // The animation relay's spawnedObject is the record of what the hand holds, and the test fills
    // it directly in place of a spawner.
    e.mesh->enemyAnimEvent->spawnedObject = gun;

    e.view->Die(false);
    EXPECT_EQ(held->dead, 1);
}

TEST_F(EnemyViewTest, OnNothingAFallableEnemyFallsAwaySilentlyAndCannotDieAfterwards) {
    struct Case {
        const char* label;
        bool fallable;
        bool falls;
    } cases[] = {{"fallable", true, true}, {"not fallable", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Enemy e = MakeEnemy({150, 0, 0}, 4, false);  // past the floor's edge
        e.view->fallablePlayer = c.fallable;
        world.Activate(*e.root());
        Frames(1);
        EXPECT_FALSE(e.view->isInGround);
        EXPECT_EQ(e.view->fallen, c.falls);
        // Falling away sets isDead without running the death hooks. That is why the Die call below
        // does nothing for the fallable enemy, while the other one still dies normally.
        EXPECT_EQ(e.view->isDead, c.falls);
        const float y = e.root()->transform()->position().y;
        Seconds(0.5f);
        // Five units in half a second is a speed of about 10 units per second, well beyond the 1.2
        // or so that free fall from rest would cover.
        if (c.falls) { EXPECT_NEAR(e.root()->transform()->position().y, y - 5, 0.3f); }

        e.view->Die(true);
        EXPECT_EQ(e.deaths->deaths, c.falls ? 0 : 1);
        // This count is absolute and relies on the row order: the silent fallable row comes first,
        // so the total is 0 after it and 1 after the second row.
        EXPECT_EQ(Played("Slice"), c.falls ? 0 : 1);
        Remove(e);
    }
}

TEST_F(EnemyViewTest, TurnsTowardThePlayerOnlyAboutTheVerticalAxis) {
    const float heights[] = {-4, 0, 6};
    for (float h : heights) {
        SCOPED_TRACE(h);
        // The offset (3, 4) on the ground has length 5, so the expected heading is (0.6, 0.8) at
        // each height. A turn that also pitched would shorten x and z and give y a value at -4 and
        // 6.
        player->transform()->SetPosition({3, h, 4});
        Enemy e = MakeEnemy({0, 0, 0});
        Seconds(1);  // ten time constants: the turn has settled
        const Vector3 f = e.root()->transform()->forward();
        EXPECT_NEAR(f.y, 0, 1e-4f);
        EXPECT_NEAR(f.x, 0.6f, 1e-3f);
        EXPECT_NEAR(f.z, 0.8f, 1e-3f);
        Remove(e);
    }
}

}  // namespace
}  // namespace drelk::test
