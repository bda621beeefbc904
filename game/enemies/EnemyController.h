#pragma once
// The level's enemy hub: the projectile pool every gun and shooter draws from, and the spawn
// signal that the game reset raises so the level's spawners create their enemies.
//
// One per game scene, reached as `Controller::self->enemyController` (the hub links it).
#include "game/foundation/GameStatic.h"
#include "game/foundation/ObjectPool.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

/// The spawn signal's type: no arguments, no result.
using TriggerToSpawn = Event<>;

class EnemyController : public Component {
    DRELK_COMPONENT(EnemyController, Component)
public:
    /// The spawn signal. Every enabled EnemySpawner is subscribed; it lives for the whole run.
    static inline GameStatic<TriggerToSpawn> OnSpawnTriggered;

    /// Templates of every enemy projectile, indexed by a gun's `weaponIndex` and a shooter's
    /// `poolIndex` (content).
    Ref<ObjectPool> projectilePool;

    /// Raises OnSpawnTriggered when anything listens (the game reset calls it, fresh start and
    /// revive alike).
    void SpawnEnemy();

    /// Watches the hero run: its speed over the ground, smoothed over about a tenth of a second
    /// so one frame's jolt does not throw a gunner's aim. A jump of the hero's position (a
    /// revive, a reload) is not taken for speed.
    void Update() override;
    /// The hero's smoothed speed over the ground (y = 0), m/s: what the guns lead their shots by.
    Vector3 PlayerVelocity() const { return playerVelocity_; }

    static void Describe(TypeBuilder<EnemyController>& t);

private:
    Vector3 playerVelocity_{};
    Vector3 lastPlayer_{};
    bool seen_ = false;
};

}  // namespace drelk
