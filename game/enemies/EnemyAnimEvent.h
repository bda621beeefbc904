#pragma once
// Receives the animation events of an enemy's animations (the release frame of a throw, the
// muzzle frame of a shot, the pick-up frame) and relays them to the object in its hand.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ObjectSpawner;

class EnemyAnimEvent : public Component {
    DRELK_COMPONENT(EnemyAnimEvent, Component)
public:
    /// The object the enemy holds now, or none.
    Ref<GameObject> spawnedObject;
    /// The spawner on the same object that puts new objects into the hand.
    Ref<ObjectSpawner> objectSpawner;

    /// Sends the held object "Shoot" (a gun answers; anything else may ignore it).
    void Shoot();
    /// Sends the held object "Throw" (a throwable must answer) and lets go of it.
    void ThrowBigObject();
    /// With an empty hand, asks the spawner for a new object.
    void PickBigObject();

    static void Describe(TypeBuilder<EnemyAnimEvent>& t);
};

}  // namespace drelk
