// The sword's trigger collider: which contacts kill an enemy, which cutting sound a cut plays
// (and the explosion of a live tank gun), one sound per 0.2 s, and cut projectiles taken out of
// play whether or not a sound was started.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/GrassView.h"
#include "game/enemies/HelicopterView.h"
#include "game/enemies/ProjectileCollider.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/TankParts.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/SwordColliderView.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "sword_fixture.h"

namespace drelk::test {
namespace {

// Contacts are delivered by calling OnTriggerEnter on the blade directly, so each test picks the
// collider and the moment without moving anything through physics. The effects are then read back
// from two pools built here: one on the sound manager for the cues, one on the player controller
// for the explosions.
class SwordColliderTest : public HeroTest {
protected:
    SwordColliderTest() {
        // A static flag outlives a single test, so it is set afresh for each one.
        SoundManager::isSound = true;
        GameObject* sounds = world.NewObject("Sounds");
        sm = sounds->AddComponent<SoundManager>();
        soundPool = sounds->AddComponent<ObjectPool>();
        sm->pool = soundPool;
        sm->grassCut = Cue("GrassCut");
        sm->blastTank = Cue("BlastTank");
        sm->objectSlice = Cue("ObjectSlice");
        world.Activate(*sounds);

        GameObject* fx = world.NewObject("Explosions");
        ObjectPool* explosions = fx->AddComponent<ObjectPool>();
        // Distinct names let LiveExplosion tell which prefab was spawned: a live Smoke or Sparks
        // copy would still read as no explosion.
        for (const char* name : {"Smoke", "Sparks", "Explosion"}) explosions->prefabs.push_back(world.NewTemplateObject(name));
        explosions->autoPreload = false;
        world.Activate(*fx);
        pc->explosivePool = explosions;

        GameObject* edge = world.NewObject("Edge");
        blade = edge->AddComponent<SwordColliderView>();
        blade->swordView = left;
        world.Activate(*edge);
    }

    // The object's name matters: Played finds the pooled copies of a cue by comparing it.
    AudioSource* Cue(const char* name) {
        GameObject* g = world.NewObject(name);
        AudioSource* s = g->AddComponent<AudioSource>();
        world.Activate(*g);
        return s;
    }
    // A solid thing on `layer` with whatever `dress` adds; its collider.
    Collider* Thing(const char* name, int layer, const std::function<void(GameObject*)>& dress = nullptr,
                    Transform* parent = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        g->SetLayer(layer);
        Collider* c = g->AddComponent<BoxCollider>();
        // Runs before activation, so the object wakes with its components already in place, and
        // before returning, so pointers that `dress` fills in are valid for the caller.
        if (dress) dress(g);
        // A child is left inactive for its caller, which activates the whole tree from the root
        // once it is complete.
        if (!parent) world.Activate(*g);
        return c;
    }
    // A tank whose gun (the shooter on its root) is live or destroyed; the collider of its hull.
    Collider* Tank(bool gunDestroyed) {
        GameObject* tank = world.NewObject("Tank");
        tank->transform()->SetPosition({4, 1.5f, 6});
        tank->AddComponent<ShooterObj>()->isDead = gunDestroyed;
        Collider* hull = Thing("Hull", 12, [](GameObject* g) { g->AddComponent<TankParts>(); }, tank->transform());
        // Puts the hull at (4, 0.5, 6), one unit below the root at (4, 1.5, 6), so an explosion
        // placed at the collider that was hit would not pass for one at the gun.
        hull->transform()->SetLocalPosition({0, -1, 0});
        world.Activate(*tank);
        gunAt = tank->transform()->position();
        return hull;
    }
    // Copies of the cue `name` handed out and playing.
    int Played(const std::string& name) const {
        int n = 0;
        for (const Ref<GameObject>& g : soundPool->list)
            if (g && g->name() == name && g->activeSelf()) ++n;
        return n;
    }
    // Null when none is active; copies a pool has taken back stay in its list, hence the
    // activeSelf check.
    GameObject* LiveExplosion() const {
        for (const Ref<GameObject>& g : pc->explosivePool->list)
            if (g && g->name() == "Explosion" && g->activeSelf()) return g.get();
        return nullptr;
    }

    SoundManager* sm = nullptr;
    ObjectPool* soundPool = nullptr;
    SwordColliderView* blade = nullptr;
    Vector3 gunAt{};
};

// The table amounts to: layer 11, and at least one of explosive, running, or its own sword flying.
// The last row sets all three on layer 12 and the enemy still lives.
TEST_F(SwordColliderTest, EnemiesDieWhileTheSwordFliesThePlayerRunsOrTheSlicerIsExplosive) {
    struct Case {
        const char* label;
        int layer;
        bool explosive, running, flying, ownsSword;
        bool dies;
    } cases[] = {
        {"resting sword, standing player", 11, false, false, false, true, false},
        {"the sword is out", 11, false, false, true, true, true},
        {"the player runs", 11, false, true, false, true, true},
        {"an explosive slicer", 11, true, false, false, true, true},
        {"no sword of its own, standing player", 11, false, false, false, false, false},
        {"no sword of its own, running player", 11, false, true, false, false, true},
        {"explosive, but not on the enemy layer", 12, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EnemyView* enemy = nullptr;
        // Each case gets a new enemy, since isDead from an earlier row would hide a missed kill.
        Collider* body = Thing("Enemy", c.layer, [&](GameObject* g) { enemy = g->AddComponent<EnemyView>(); });
        blade->explosiveSlicer = c.explosive;
        blade->swordView = c.ownsSword ? left : nullptr;
        pv->IsRunning = c.running;
        // The flag is set by hand instead of throwing the sword, and cleared again before the
        // frames below run.
        left->isThrowing = c.flying;

        blade->OnTriggerEnter(body);

        // Read with no frame in between: the kill happens within the contact call, unlike the
        // sound.
        EXPECT_EQ(enemy->isDead, c.dies);
        left->isThrowing = false;
        Frames(20);  // let any cutting sound run out
    }
}

TEST_F(SwordColliderTest, TheCutSoundFollowsWhatWasCut) {
    struct Case {
        const char* label;
        // A factory rather than a ready collider, so each thing is built only when its own case
        // runs.
        std::function<Collider*()> make;
        const char* cue;
        bool explosion;
    } cases[] = {
        {"grass", [&] { return Thing("Grass", 12, [](GameObject* g) { g->AddComponent<GrassView>(); }); }, "GrassCut", false},
        {"a prop", [&] { return Thing("Crate", 12); }, "ObjectSlice", false},
        {"a helicopter", [&] { return Thing("Heli", 12, [](GameObject* g) { g->AddComponent<HelicopterView>(); }); },
         "BlastTank", false},
        {"a tank with a live gun", [&] { return Tank(false); }, "BlastTank", true},
        {"a tank whose gun is destroyed", [&] { return Tank(true); }, "ObjectSlice", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Played counts active copies, so those left from the previous case are switched off
        // first.
        for (const Ref<GameObject>& g : soundPool->list)
            if (g) g->SetActive(false);
        for (const Ref<GameObject>& g : pc->explosivePool->list)
            if (g) g->SetActive(false);

        blade->OnTriggerEnter(c.make());
        EXPECT_EQ(Played(c.cue), 0) << "the sound waits a frame";
        Frames(1);

        EXPECT_EQ(Played(c.cue), 1);
        // The sum rules out a second cue beside the expected one: a live tank must give 0 + 0 + 1.
        EXPECT_EQ(Played("GrassCut") + Played("ObjectSlice") + Played("BlastTank"), 1);
        GameObject* boom = LiveExplosion();
        EXPECT_EQ(boom != nullptr, c.explosion);
        if (boom) { EXPECT_TRUE(Vector3::Near(boom->transform()->position(), gunAt)); }
        // Six frames are 0.1 s, so twenty are about 0.33 s: past the 0.2 s quiet time, which would
        // otherwise silence the next case.
        Frames(20);
    }
}

TEST_F(SwordColliderTest, OneCuttingSoundPerFifthOfASecondButEveryContactStillCounts) {
    left->isThrowing = true;  // the blade is out: only then does it cut projectiles
    Collider* crate = Thing("Crate", 12);
    ProjectileView* shot = nullptr;
    Collider* projectile = Thing("Shot", 12, [&](GameObject* g) {
        shot = g->AddComponent<ProjectileView>();
        g->AddComponent<ProjectileCollider>()->projectileView = shot;
    });

    blade->OnTriggerEnter(crate);
    // A second contact in the same frame, before the first sound has started, must not queue
    // another.
    blade->OnTriggerEnter(crate);
    Frames(6);  // 0.1 s later: still in the quiet time
    blade->OnTriggerEnter(projectile);
    EXPECT_TRUE(shot->Dead) << "a cut projectile is out of play even without a sound";
    Frames(1);
    // One sound for three contacts: two on the crate and one on the projectile.
    EXPECT_EQ(Played("ObjectSlice"), 1);

    Frames(12);  // past 0.2 s after the sound
    blade->OnTriggerEnter(crate);
    Frames(1);
    // Both copies are counted, so the first must still be active here, about 0.33 s after the
    // first contact (6 + 1 + 12 + 1 frames).
    EXPECT_EQ(Played("ObjectSlice"), 2);
}

}  // namespace
}  // namespace drelk::test
