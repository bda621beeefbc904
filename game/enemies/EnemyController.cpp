/*
 * Raises the static spawn signal on request, so subscribed spawners respond without this component
 * holding links to them.
 */
#include "game/enemies/EnemyController.h"

namespace drelk {

void EnemyController::Describe(TypeBuilder<EnemyController>& t) {
    t.Field("projectilePool", &EnemyController::projectilePool).Op("SpawnEnemy", &EnemyController::SpawnEnemy);
}

void EnemyController::SpawnEnemy() {
    if (OnSpawnTriggered.subscriberCount() > 0) OnSpawnTriggered.Invoke();
}

}  // namespace drelk
