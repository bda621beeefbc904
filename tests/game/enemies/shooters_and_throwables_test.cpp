// What fires at the player: shooters that fire only in range, on the ground and in play;
// projectiles that keep to the player's height, time out into the pool or are cut out of it;
// pre-split projectiles that break once; guns; big throwables on their arc; explosions.
#include <gtest/gtest.h>

#include "game/enemies/BigThrowableObjEvent.h"
#include "game/enemies/BigThrowableObjView.h"
#include "game/enemies/EnemyWeaponView.h"
#include "game/enemies/ExplodeEvent.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ProjectileView1.h"
#include "game/enemies/RbThrowable.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/enemies_fixture.h"

namespace drelk::test {
namespace {

// Fills the projectile, spark and explosive pools with small templates and offers helpers that
// count what the pools have made. Tests then drive shooters, guns and projectiles through real
// frames and read the results from the pool lists.
class ShootersAndThrowablesTest : public EnemiesTest {
protected:
    // The order of push_back is the template index: Pool(0) hands out a Bullet and Pool(1) a
    // Shell, so new templates belong at the end.
    ShootersAndThrowablesTest() {
        // Template 0: a sliceable projectile with its dangerous collider; 1: a pre-split one.
        bullet = world.NewTemplateObject("Bullet");
        bullet->AddComponent<Rigidbody>();
        auto* view = bullet->AddComponent<ProjectileView>();
        GameObject* danger = world.NewTemplateObject("Danger", bullet->transform());
        // The collider starts switched off, so finding it active later proves that the projectile
        // turned it on when enabled.
        danger->SetActive(false);
        view->deadCollider = danger;
        projectilePool->prefabs.push_back(bullet);

        GameObject* shell = world.NewTemplateObject("Shell");
        auto* v1 = shell->AddComponent<ProjectileView1>();
        v1->rb = shell->AddComponent<Rigidbody>();
        // As a trigger, the shell reports what it touches without being stopped by it, so its
        // reaction to a wall depends on the layer and not on a bounce.
        shell->AddComponent<SphereCollider>()->isTrigger = true;
        for (int i = 0; i < 2; ++i) {
            GameObject* half = world.NewTemplateObject(i == 0 ? "HalfA" : "HalfB", shell->transform());
            // The halves are 0.3 wide and centred at -0.3 and 0.3, so they span -0.45 to -0.15 and
            // 0.15 to 0.45 and do not overlap when they break free.
            half->transform()->SetLocalPosition({i == 0 ? -0.3f : 0.3f, 0, 0});
            half->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
            (i == 0 ? v1->rb1 : v1->rb2) = half->AddComponent<Rigidbody>();
        }
        projectilePool->prefabs.push_back(shell);

        GameObject* spark = world.NewTemplateObject("Spark");
        swordParticlePool->prefabs.push_back(spark);
        // Blast is a third template that the explosion test expects to stay unused, since its list
        // must hold just Fireball and Smoke.
        for (const char* name : {"Fireball", "Smoke", "Blast"}) explosivePool->prefabs.push_back(world.NewTemplateObject(name));
    }

    // The head serves both as the part that turns and as the muzzle. Both fields are set before
    // activation, because the shooter may fire on its first frame.
    ShooterObj* Turret(Vector3 at) {
        GameObject* g = world.NewObject("Turret");
        g->transform()->SetPosition(at);
        auto* s = g->AddComponent<ShooterObj>();
        GameObject* head = world.NewObject("Head", g->transform());
        s->rotateTransform = head->transform();
        s->spawner = head->transform();
        world.Activate(*g);
        return s;
    }

    /// Instances of the template `name` that are out flying (busy in the pool).
    int Flying(std::string_view name) const {
        int n = 0;
        // An entry can be null once its object is destroyed, hence the test of g first. The &&
        // chain binds tighter than ?:, so the whole condition picks the 1 or 0 that is added.
        for (const Ref<GameObject>& g : projectilePool->list) n += g && g->name() == name && g->activeSelf() ? 1 : 0;
        return n;
    }
    // Idle instances count too. Within a window shorter than a bullet's life none is reused, so
    // the growth of this number equals the number of shots.
    int Instances(std::string_view name) const {
        int n = 0;
        for (const Ref<GameObject>& g : projectilePool->list) n += g && g->name() == name ? 1 : 0;
        return n;
    }
    // Returns the first active bullet in list order, or null when none is flying, so callers check
    // before they use it. With several in the air it does not say which one is meant.
    ProjectileView* FlyingBullet() const {
        for (const Ref<GameObject>& g : projectilePool->list)
            if (g && g->activeSelf() && g->name() == "Bullet") return g->GetComponent<ProjectileView>();
        return nullptr;
    }

    GameObject* bullet = nullptr;
};

// With the first shot at once, three shots in 6.5 s mean an interval above 2.1 s and no longer
// than 3.25 s. The range limit excludes its end: 19 fires and 20 does not.
TEST_F(ShootersAndThrowablesTest, AShooterFiresAtOnceThenEveryIntervalOnlyInRangeOnTheGroundAndInPlay) {
    struct Case {
        const char* label;
        float distance;
        bool onGround, playing;
        int shots;  // in 6.5 s
    } cases[] = {
        {"in range at 19", 19, true, true, 3},
        {"at 20: out of range", 20, true, true, 0},
        {"player in the air", 19, false, true, 0},
        {"not in play", 19, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::isInGamePlay = c.playing;
        playerView->isInGround = c.onGround;
        ShooterObj* s = Turret({c.distance, 0, 0});
        // Taken before any frame runs, so a shooter that may not fire can be shown not to have
        // turned at all.
        const Quaternion before = s->rotateTransform->rotation();
        const int fired = Instances("Bullet");
        Seconds(6.5f);
        EXPECT_EQ(Instances("Bullet") - fired, c.shots);
        if (c.shots == 0) {
            // A held timer stays at its full value of 1, so the first shot comes at once when the
            // conditions are met again.
            EXPECT_EQ(s->dt, 1.0f) << "the timer holds";
            EXPECT_EQ(s->rotateTransform->rotation(), before) << "no turning either";
        } else {
            // The turret stands on the +x side of the player, so aiming at the player means a
            // forward vector of -1 along x.
            EXPECT_NEAR(s->rotateTransform->forward().x, -1, 1e-3f) << "aimed at the player";
        }
        DestroyImmediate(s->gameObject());
        // Destroying the turret does not remove its bullets. Emptying the pool keeps them from
        // flying on into the next row.
        projectilePool->DestroyObjects();
    }
}

TEST_F(ShootersAndThrowablesTest, ADeadShooterStopsAndDropsItsPartsOnce) {
    ShooterObj* s = Turret({10, 0, 0});
    GameObject* barrel = world.NewObject("Barrel", s->transform());
    auto* rb = barrel->AddComponent<Rigidbody>();
    // A kinematic part is held in place, so the switch to false after Dead shows that the part was
    // released to physics.
    rb->isKinematic = true;
    s->rbs.push_back(rb);
    world.Activate(*barrel);
    Frames(1);
    ASSERT_EQ(Instances("Bullet"), 1);
    s->Dead();
    s->Dead();
    EXPECT_FALSE(rb->isKinematic);
    // Longer than the firing interval, so a shooter that was still alive would have added a second
    // bullet by now.
    Seconds(4);
    EXPECT_EQ(Instances("Bullet"), 1);
}

TEST_F(ShootersAndThrowablesTest, AProjectileKeepsToThePlayersChestHeightOnEveryFrame) {
    // The player is placed well below the muzzle at height 0, so a projectile that kept its
    // starting height would fail on the first frame. The expected heights are -4.5 until frame 45
    // and -2.5 from then on.
    player->transform()->SetPosition({0, -5, 0});
    ShooterObj* s = Turret({0, 0, 10});
    Frames(1);
    ProjectileView* p = FlyingBullet();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 90; ++i) {
        if (i == 45) player->transform()->SetPosition({0, -3, 0});  // the player jumps
        // The player moves before the frame runs and the check follows straight after, so the
        // projectile must take over the new height within that same frame, without easing toward
        // it.
        Frames(1);
        ASSERT_NEAR(p->transform()->position().y, player->transform()->position().y + 0.5f, 1e-4f) << "frame " << i;
    }
    EXPECT_LT(p->transform()->position().z, 10 - 1.5f) << "it flies toward the player";
    DestroyImmediate(s->gameObject());
}

TEST_F(ShootersAndThrowablesTest, ATimedOutProjectileReturnsToThePoolAndIsDangerousAgainWhenFired) {
    // The caller places a pooled object and then activates it. Activation is what starts its life
    // and arms its collider.
    GameObject* shot = projectilePool->Pool(0);
    shot->transform()->SetPosition({0, 0, 10});
    shot->SetActive(true);
    auto* p = shot->GetComponent<ProjectileView>();
    EXPECT_TRUE(p->deadCollider->activeSelf());
    // The two waits bracket the end of the projectile's life: still out at 24.5 s, idle by 25.5 s.
    Seconds(24.5f);
    EXPECT_TRUE(shot->activeSelf());
    Seconds(1);
    EXPECT_FALSE(shot->activeSelf()) << "its life ran out: idle in the pool";
    EXPECT_TRUE(p->Dead);
    EXPECT_FALSE(p->deadCollider->activeSelf());

    GameObject* again = projectilePool->Pool(0);
    EXPECT_EQ(again, shot) << "the pool hands the same one out";
    again->SetActive(true);
    // Reuse must undo all that the timeout left behind. A bullet that kept its old state would be
    // harmless, and one that kept its old dt would time out again at once.
    EXPECT_TRUE(p->deadCollider->activeSelf());
    EXPECT_FALSE(p->Dead);
    EXPECT_EQ(p->dt, 0.0f);

    // A cut differs from a timeout: the object stays active and leaves circulation, whereas a
    // timed-out one goes idle and is handed out again.
    p->Disable(true);  // the sword cut it
    EXPECT_TRUE(again->activeSelf()) << "left for the slicer's pieces";
    EXPECT_FALSE(p->deadCollider->activeSelf());
    EXPECT_NE(projectilePool->Pool(0), shot) << "a cut projectile is never handed out again";
}

// All three rows fire the same shell and differ in what it meets. A break is recognised by its
// sound, haptic, spark and freed halves together, each counted once.
TEST_F(ShootersAndThrowablesTest, APreSplitProjectileBreaksOnceOnLayer13OrWhenItsLifeEnds) {
    struct Case {
        const char* label;
        int wallLayer;  // -1: no wall
        float seconds;
        bool breaks;
    } cases[] = {
        {"hits a layer-13 wall", 13, 3, true},
        {"other layers let it through", 0, 3, false},
        {"times out after 25 s", -1, 25.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        haptics.played.clear();
        const int slicesBefore = Played("ObjectSlice");
        GameObject* wall = nullptr;
        if (c.wallLayer >= 0) {
            wall = world.NewObject("Wall");
            wall->SetLayer(c.wallLayer);
            wall->transform()->SetPosition({0, 0.5f, 8});
            // The wall spans z 7.75 to 8.25 and y -1.5 to 2.5, across the path of a shell that
            // starts at z 10 and height 0.5 and flies toward the player.
            wall->AddComponent<BoxCollider>()->size = {4, 4, 0.5f};
            world.Activate(*wall);
        }
        GameObject* shot = projectilePool->Pool(1);
        shot->transform()->SetPosition({0, 0.5f, 10});
        shot->SetActive(true);
        auto* p = shot->GetComponent<ProjectileView1>();
        Seconds(c.seconds);

        EXPECT_EQ(p->Dead, c.breaks);
        EXPECT_EQ(Played("ObjectSlice") - slicesBefore, c.breaks ? 1 : 0);
        EXPECT_EQ(Haptic(HapticPattern::LightImpact), c.breaks ? 1 : 0);
        EXPECT_EQ(Instances("Shell"), c.breaks ? 0 : 1) << "a broken one leaves the pool";
        if (c.breaks) {
            EXPECT_EQ(swordParticlePool->list.size(), 1u);
            EXPECT_TRUE(swordParticlePool->list[0]->activeSelf());
            // The freed halves must outlive the shell as bodies of their own: no parent, moved by
            // physics and still visible.
            for (Rigidbody* half : {p->rb1.get(), p->rb2.get()}) {
                EXPECT_EQ(half->transform()->parent(), nullptr);
                EXPECT_FALSE(half->isKinematic);
                EXPECT_TRUE(half->gameObject()->activeInHierarchy());
            }
            EXPECT_NE(projectilePool->Pool(1), shot);
        }
        // The next row counts shells and sparks from zero, so both pools are emptied here.
        projectilePool->DestroyObjects();
        swordParticlePool->DestroyObjects();
        if (wall) DestroyImmediate(wall);
    }
}

TEST_F(ShootersAndThrowablesTest, AGunFiresFromItsMuzzleOnlyInPlayAndWhileAlive) {
    GameObject* gun = world.NewObject("Gun");
    auto* weapon = gun->AddComponent<EnemyWeaponView>();
    GameObject* muzzle = world.NewObject("Muzzle", gun->transform());
    muzzle->transform()->SetPosition({1, 1.5f, 9});
    weapon->spawner = muzzle->transform();
    weapon->rb = gun->AddComponent<Rigidbody>();
    weapon->rb->isKinematic = true;
    world.Activate(*gun);

    // A message is delivered by name whether or not play is on, so the gun itself has to refuse
    // the shot.
    GlobalData::isInGamePlay = false;
    gun->SendMessage("Shoot");
    EXPECT_EQ(Instances("Bullet"), 0);

    GlobalData::isInGamePlay = true;
    gun->SendMessage("Shoot");
    // Stops here if no bullet is out, since FlyingBullet() would then return null and the next
    // line uses its result.
    ASSERT_EQ(Flying("Bullet"), 1);
    // No frame has run since the shot, so the bullet is still exactly at the muzzle.
    EXPECT_TRUE(Vector3::Near(FlyingBullet()->transform()->position(), {1, 1.5f, 9}));

    gun->SendMessage("Dead");
    EXPECT_FALSE(weapon->rb->isKinematic);
    gun->SendMessage("Shoot");
    EXPECT_EQ(Instances("Bullet"), 1);
}

// Adds a rock held by an enemy to the pools and helpers above, for tests that follow it from the
// hand through flight to the ground.
class ThrowableTest : public ShootersAndThrowablesTest {
protected:
    /// An enemy holding a big throwable in its hand (the animated body's object).
    BigThrowableObjView* Held(Enemy& e) {
        GameObject* rock = world.NewObject("Rock", e.mesh->transform());
        rock->transform()->SetLocalPosition({0, 1.5f, 0});
        auto* view = rock->AddComponent<BigThrowableObjView>();
        view->rb = rock->AddComponent<Rigidbody>();
        view->rb->isKinematic = true;
        // Unlike the bullet's collider, this one is not switched off here, so a held rock is
        // harmless only if its view sees to that.
        GameObject* danger = world.NewObject("Danger", rock->transform());
        view->deadCollider = danger;
        rock->AddComponent<BigThrowableObjEvent>()->view = view;
        world.Activate(*rock);
        // This link is how both a throw and the holder's death reach the rock.
        e.mesh->enemyAnimEvent->spawnedObject = rock;
        return view;
    }
};

TEST_F(ThrowableTest, AThrownObjectLandsWhereThePlayerStoodAndIsDangerousOnlyInFlight) {
    Enemy e = MakeEnemy({0, 0, 12});
    BigThrowableObjView* rock = Held(e);
    Frames(1);
    EXPECT_FALSE(rock->deadCollider->activeSelf()) << "a held object is harmless";

    const Vector3 stood = {0.5f, 0, 0};
    // The target is fixed at the moment of the throw. The player stands at x 0.5 then and moves to
    // x 6 afterwards, so a rock that kept homing would land more than 5 units off.
    player->transform()->SetPosition(stood);
    e.mesh->enemyAnimEvent->ThrowBigObject();
    EXPECT_EQ(e.mesh->enemyAnimEvent->spawnedObject.get(), nullptr) << "let go";
    EXPECT_EQ(rock->transform()->parent(), nullptr);
    player->transform()->SetPosition({6, 0, 0});  // the player runs on

    Seconds(1);
    EXPECT_TRUE(rock->deadCollider->activeSelf());
    // During the flight the arc sets the position and the body stays kinematic, otherwise gravity
    // would pull the rock off its path.
    EXPECT_TRUE(rock->rb->isKinematic);
    EXPECT_GT(rock->transform()->position().y, 1.5f) << "up on the arc";
    // This makes 2.05 s in all, so the landing falls between the 1 s check and this one.
    Seconds(1.05f);
    EXPECT_FALSE(rock->deadCollider->activeSelf());
    EXPECT_FALSE(rock->rb->isKinematic) << "it now rolls under physics";
    EXPECT_LT(Vector3::Distance(rock->transform()->position(), stood), 0.2f);
}

// Both ways of losing the rock must end in the same state: marked dead, physical, harmless and
// without a parent. One starts in mid-flight, the other still in the hand.
TEST_F(ThrowableTest, CuttingMidFlightOrKillingTheHolderDropsTheObjectAtOnce) {
    struct Case {
        const char* label;
        bool throwFirst;
    } cases[] = {{"cut mid-flight", true}, {"holder killed before the release", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Enemy e = MakeEnemy({0, 0, 12});
        BigThrowableObjView* rock = Held(e);
        Frames(1);
        if (c.throwFirst) {
            e.mesh->enemyAnimEvent->ThrowBigObject();
            Seconds(0.5f);
            // The event is called directly with null for the pieces, so the drop must not depend
            // on a real mesh cut.
            rock->GetComponent<BigThrowableObjEvent>()->ObjectSliced(rock->gameObject(), nullptr, nullptr);
        } else {
            e.view->Die(true);
        }
        const Vector3 at = rock->transform()->position();
        EXPECT_TRUE(rock->IsDead);
        EXPECT_FALSE(rock->rb->isKinematic);
        EXPECT_FALSE(rock->deadCollider->activeSelf());
        EXPECT_EQ(rock->transform()->parent(), nullptr);
        rock->rb->SetKinematic(true);  // hold it still: only the arc could move it now
        Seconds(1);
        EXPECT_TRUE(Vector3::Near(rock->transform()->position(), at, 1e-4f)) << "the arc has stopped";
        // The rock has left the enemy's body, so it has to be destroyed separately.
        DestroyImmediate(rock->gameObject());
        Remove(e);
    }
}

TEST_F(ThrowableTest, APhysicalThrowableIsFlungAwayFromThePlayerAndUp) {
    GameObject* crate = world.NewObject("Crate");
    crate->transform()->SetPosition({0, 3, 10});
    crate->AddComponent<BoxCollider>();
    crate->AddComponent<Rigidbody>()->isKinematic = true;
    // The test never assigns the rb field, yet reads it at the end, so the component has to find
    // the body on its own object.
    auto* t = crate->AddComponent<RbThrowable>();
    world.Activate(*crate);
    Frames(1);
    crate->SendMessage("Throw");
    Frames(2);
    const Vector3 v = crate->GetComponent<Rigidbody>()->velocity();
    // The crate is at z 10 with the player behind it at the origin, so away from the player means
    // +z.
    EXPECT_GE(v.z, 1.5f);
    EXPECT_GT(v.y, 0.5f);
    EXPECT_EQ(t->rb->maxAngularVelocity, 10000.0f);
}

TEST_F(ShootersAndThrowablesTest, AnExplosionHappensOnceWithTwoEffectsTheSoundAndAFailHaptic) {
    GameObject* barrel = world.NewObject("Barrel");
    barrel->transform()->SetPosition({2, 0, 7});
    auto* boom = barrel->AddComponent<ExplodeEvent>();
    world.Activate(*barrel);
    boom->Explode();
    // The second call must leave the sound, haptic and effect counts below at what one explosion
    // gives.
    boom->Explode();
    EXPECT_EQ(Played("Explode"), 1);
    EXPECT_EQ(Haptic(HapticPattern::Failure), 1);
    ASSERT_EQ(explosivePool->list.size(), 2u);
    EXPECT_EQ(explosivePool->list[0]->name(), "Fireball");
    EXPECT_TRUE(Vector3::Near(explosivePool->list[0]->transform()->position(), {2, 0, 7}));
    EXPECT_EQ(explosivePool->list[1]->name(), "Smoke");
    EXPECT_TRUE(Vector3::Near(explosivePool->list[1]->transform()->position(), {2, 0.5f, 7}));
    for (const Ref<GameObject>& g : explosivePool->list) EXPECT_TRUE(g->activeSelf());
}

}  // namespace
}  // namespace drelk::test
