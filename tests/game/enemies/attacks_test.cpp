// Enemies that reach the hero hurt it: a person next to the hero hits at its cooldown and stops
// once the hero is dead or the game is over; the guns lead a running hero, so a hero who holds
// its course is hit and one who steers aside after the shot has left is missed.
#include <gtest/gtest.h>

#include <cmath>

#include "game/enemies/ProjectileView.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/ShotAim.h"
#include "game/enemies/enemies_fixture.h"

namespace drelk::test {
namespace {

class AttacksTest : public EnemiesTest {
protected:
    AttacksTest() {
        // The hero as the game has it: a body and a collider the shots can touch.
        auto* body = player->AddComponent<Rigidbody>();
        body->isKinematic = true;
        auto* capsule = player->AddComponent<CapsuleCollider>();
        capsule->center = {0, 0.9f, 0};
        capsule->radius = 0.4f;
        capsule->height = 1.8f;
        playerView->life = 100;
    }

    // A bullet as the shipped one: its dangerous collider on a harmless layer, a direct hit
    // costing `damage`.
    void AddBullet(int damage, float speed) {
        GameObject* bullet = world.NewTemplateObject("Bullet");
        auto* rb = bullet->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* view = bullet->AddComponent<ProjectileView>();
        view->minProjectileSpeed = view->maxProjectileSpeed = speed;
        view->damage = damage;
        GameObject* danger = world.NewTemplateObject("Danger", bullet->transform());
        auto* sphere = danger->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.15f;
        view->deadCollider = danger;
        projectilePool->prefabs.push_back(bullet);
    }

    ShooterObj* Turret(Vector3 at, float interval) {
        GameObject* g = world.NewObject("Turret");
        g->transform()->SetPosition(at);
        auto* s = g->AddComponent<ShooterObj>();
        s->interval = interval;
        s->minDistance = 30;
        world.Activate(*g);
        return s;
    }

    // The hero runs at `velocity` for `seconds` (the enemy hub sees it move frame by frame).
    void Run(Vector3 velocity, float seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Transform* t = player->transform();
            t->SetPosition(t->position() + velocity * kFrame);
            world.Frame(kFrame);
        }
    }
};

TEST(ShotAim, LeadsARunningHeroAsFarAsTheShotTakesAndNoFurther) {
    // The gunner at the origin, the hero 10 m up the track; the shot flies 5 m/s.
    const Vector3 muzzle{0, 0, 0}, hero{0, 0, 10};
    struct Case {
        const char* label;
        Vector3 heroVelocity;
        float maxLead;
        Vector3 aim;  // where the shot goes
    } const cases[] = {
        {"a standing hero: where it stands", {0, 0, 0}, 1.5f, {0, 0, 10}},
        // Across at 3 m/s: met after 2.5 s (10² + (3t)² = (5t)²), but the lead stops at 1.5 s.
        {"running across: ahead of it, as far as the lead reaches", {3, 0, 0}, 1.5f, {4.5f, 0, 10}},
        {"running across with a long lead: where they meet", {3, 0, 0}, 3, {7.5f, 0, 10}},
        // Straight at the gunner at 5 m/s: they meet halfway, after 1 s.
        {"running straight at the gun: nearer, where they meet", {0, 0, -5}, 1.5f, {0, 0, 5}},
        // Running away faster than the shot: never met, so led by the whole lead.
        {"outrunning the shot: the whole lead", {0, 0, 8}, 1.5f, {0, 0, 22}},
        {"no lead: where it stands, however it runs", {3, 0, 0}, 0, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Vector3 aim = ShotAim::LeadPoint(muzzle, hero, c.heroVelocity, 5, c.maxLead);
        EXPECT_NEAR(aim.x, c.aim.x, 1e-3f);
        EXPECT_NEAR(aim.y, c.aim.y, 1e-3f);
        EXPECT_NEAR(aim.z, c.aim.z, 1e-3f);
    }
}

TEST(ShotAim, TheHandShakesWithinTheSpreadAboutTheVertical) {
    Random::InitState(3);
    float widest = 0;
    for (int i = 0; i < 200; ++i) {
        const Vector3 d = ShotAim::Shake({0, 0.2f, 1}, 2);
        EXPECT_FLOAT_EQ(d.y, 0.2f) << "only the heading changes";
        EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, 1e-4f);
        widest = std::fmax(widest, std::fabs(std::atan2(d.x, d.z)) * Mathf::Rad2Deg);
    }
    EXPECT_LE(widest, 2.0f + 1e-3f);
    EXPECT_GT(widest, 1.0f) << "it does shake";
    const Vector3 steady = ShotAim::Shake({0, 0, 1}, 0);
    EXPECT_EQ(steady.x, 0.0f);
}

TEST_F(AttacksTest, AShotHitsAHeroWhoHoldsItsCourseAndMissesOneWhoSteersAside) {
    struct Case {
        const char* label;
        Vector3 before;  // the hero's run as the shot leaves
        Vector3 after;   // and from 0.2 s later on
        int life;
    } const cases[] = {
        {"standing", {0, 0, 0}, {0, 0, 0}, 80},
        {"holding straight across the gun's line", {6, 0, 0}, {6, 0, 0}, 80},
        {"steering aside once the shot has left", {6, 0, 0}, {0, 0, 6}, 100},
        {"stopping once the shot has left", {6, 0, 0}, {0, 0, 0}, 100},
    };
    AddBullet(20, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Random::InitState(7);
        playerView->life = 100;
        player->transform()->SetPosition({-6, 0, 0});
        Run(c.before, 0.5f);  // the hub has seen the hero run
        ShooterObj* gun = Turret({0, 0.9f, 8}, 100);
        Run(c.before, 0.2f);
        Run(c.after, 3);
        EXPECT_EQ(playerView->life, c.life);
        EXPECT_EQ(projectilePool->list.size(), 1u) << "one shot";
        DestroyImmediate(gun->gameObject());
        projectilePool->DestroyObjects();
    }
}

TEST_F(AttacksTest, APersonNextToTheHeroHitsAtItsCooldownUntilTheHeroIsDeadOrTheGameIsOver) {
    struct Case {
        const char* label;
        float distance;
        float seconds;
        int life;
    } const cases[] = {
        {"out of reach: nothing", 2.5f, 3, 100},
        {"the swing before the first hit", 1.2f, 0.7f, 100},
        {"one hit per cooldown", 1.2f, 0.85f, 90},
        {"three cooldowns, three hits", 1.2f, 2.45f, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        playerView->life = 100;
        Enemy e = MakeEnemy({0, 0, c.distance}, 2, false);
        e.view->meleeCooldown = 0.8f;
        e.view->meleeDamage = 10;
        world.Activate(*e.root());
        Seconds(c.seconds);
        EXPECT_EQ(playerView->life, c.life);
        Remove(e);
    }

    // Hit down to nothing: the level is lost once, and the blows stop.
    playerView->life = 20;
    Enemy e = MakeEnemy({0, 0, 1.2f});
    Seconds(1.7f);
    EXPECT_EQ(playerView->life, 0);
    Seconds(3);
    EXPECT_EQ(playerView->life, 0) << "no blows on a dead hero";

    // The game is over: no more blows, even on a hero with health.
    playerView->life = 50;
    GlobalData::isInGamePlay = false;
    Seconds(3);
    EXPECT_EQ(playerView->life, 50);

    // A dead person does not hit.
    GlobalData::isInGamePlay = true;
    e.view->Die(false);
    Seconds(3);
    EXPECT_EQ(playerView->life, 50);
    Remove(e);
}

}  // namespace
}  // namespace drelk::test
