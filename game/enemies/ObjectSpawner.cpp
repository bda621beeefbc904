/*
 * Each time it is enabled, creates a copy of one randomly chosen prefab under a joint found by
 * name. The joint is searched for only while parent is unset. The copy is recorded in
 * EnemyAnimEvent, where EnemyMeshView finds it to send Dead.
 */
#include "game/enemies/ObjectSpawner.h"

#include "game/enemies/EnemyAnimEvent.h"
#include "game/foundation/Constants.h"
#include "platform/engine/random.h"

namespace drelk {

void ObjectSpawner::Describe(TypeBuilder<ObjectSpawner>& t) {
    t.Field("root", &ObjectSpawner::root)
        .Field("parent", &ObjectSpawner::parent)
        .Field("prefabs", &ObjectSpawner::prefabs)
        .Field("jointName", &ObjectSpawner::jointName)
        .Op("Spawn", &ObjectSpawner::Spawn);
}

void ObjectSpawner::OnEnable() {
    if (!parent && root) SetParent(root.get());
    Spawn();
}

// Searches downward from trans, testing a child's name before that child's own children; trans
// itself is not tested, and without a match parent stays unset.
void ObjectSpawner::SetParent(Transform* trans) {
    if (!trans) return;
    for (int i = 0; i < trans->childCount(); ++i) {
        Transform* child = trans->GetChild(i);
        if (child->gameObject()->name() == jointName) {
            parent = child;
            break;
        }
        if (child->childCount() > 0) SetParent(child);
    }
}

void ObjectSpawner::Spawn() {
    if (prefabs.empty()) return;
    // Relies on the integer draw leaving out its upper bound: three prefabs give 0, 1 or 2.
    const GameObject* prefab = prefabs[static_cast<std::size_t>(Random::Range(0, static_cast<int>(prefabs.size())))].get();
    if (!prefab) return;
    GameObject* held = Instantiate(prefab, parent.get());
    if (!held) return;
    Transform* t = held->transform();
    t->SetLocalPosition(Vect::zero);
    t->SetLocalRotation(Quaternion::identity());
    t->SetLocalScale(Vect::one);
    held->SetActive(true);
    if (auto* relay = GetComponent<EnemyAnimEvent>()) relay->spawnedObject = held;
}

}  // namespace drelk
