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

    static void Describe(TypeBuilder<EnemyController>& t);
};

}  // namespace drelk
