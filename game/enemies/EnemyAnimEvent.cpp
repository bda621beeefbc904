/*
 * Relays animation events to the held object by message name, so the object's type need not be
 * known here. The link to that object doubles as the hand's state: throwing clears it, and picking
 * up asks for a spawn only while it is empty.
 */
#include "game/enemies/EnemyAnimEvent.h"

#include "game/enemies/ObjectSpawner.h"

namespace drelk {

void EnemyAnimEvent::Describe(TypeBuilder<EnemyAnimEvent>& t) {
    t.Field("spawnedObject", &EnemyAnimEvent::spawnedObject)
        .Field("objectSpawner", &EnemyAnimEvent::objectSpawner)
        .Op("Shoot", &EnemyAnimEvent::Shoot)
        .Op("ThrowBigObject", &EnemyAnimEvent::ThrowBigObject)
        .Op("PickBigObject", &EnemyAnimEvent::PickBigObject);
}

void EnemyAnimEvent::Shoot() {
    if (spawnedObject) spawnedObject->SendMessage("Shoot", SendMessageOptions::DontRequireReceiver);
}

void EnemyAnimEvent::ThrowBigObject() {
    GameObject* held = spawnedObject.get();
    if (!held) return;
    held->SendMessage("Throw");
    // Without this, PickBigObject would find the hand still full while the thrown object exists.
    spawnedObject = nullptr;
}

void EnemyAnimEvent::PickBigObject() {
    if (!spawnedObject && objectSpawner) objectSpawner->Spawn();
}

}  // namespace drelk
