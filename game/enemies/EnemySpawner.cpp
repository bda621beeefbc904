/*
 * Listens to the static EnemyController::OnSpawnTriggered signal between OnEnable and OnDisable,
 * and answers it with a new enemy linked to its carrier. A later signal makes another enemy and
 * points the same prop and block at that one instead.
 */
#include "game/enemies/EnemySpawner.h"

#include "game/enemies/BigCubeView.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyLinks.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/ObjectSliceEvent.h"

namespace drelk {

void EnemySpawner::Describe(TypeBuilder<EnemySpawner>& t) {
    t.Field("enemyPrefab", &EnemySpawner::enemyPrefab)
        .Field("objectSliceEvent", &EnemySpawner::objectSliceEvent)
        .Field("BigCubeView", &EnemySpawner::BigCubeView)
        .Op("OnSpawnTriggered", &EnemySpawner::OnSpawnTriggered);
}

void EnemySpawner::OnEnable() {
    connection_ = EnemyController::OnSpawnTriggered.Subscribe([this] { OnSpawnTriggered(); });
}

// The handler captures this, so the connection is dropped as soon as the spawner is disabled.
void EnemySpawner::OnDisable() { connection_.Reset(); }

void EnemySpawner::OnSpawnTriggered() {
    const Vector3 spot = transform()->position();
    if (Vector3::Distance(spot, EnemyLinks::PlayerPosition()) <= kMinDistanceToPlayer) return;
    if (!enemyPrefab) return;
    GameObject* enemy = Instantiate(enemyPrefab.get(), spot, Quaternion::identity());
    if (!enemy) return;
    EnemyView* view = enemy->GetComponent<EnemyView>();
    // Linked before activation, so the carrier already knows its rider when the enemy becomes
    // active.
    if (objectSliceEvent) objectSliceEvent->enemyView = view;
    if (BigCubeView) BigCubeView->enemyView = view;
    enemy->SetActive(true);
}

}  // namespace drelk
