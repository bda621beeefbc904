#pragma once
// On an enemy's animated body: finds the hand bone by name and creates the object the enemy
// holds (a gun or a throwable) in that hand, on enable and whenever the animation picks a new
// one. Shares its object with an EnemyAnimEvent, which learns of every new held object.
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ObjectSpawner : public Component {
    DRELK_COMPONENT(ObjectSpawner, Component)
public:
    /// Where the search for the hand starts (the skeleton root).
    Ref<Transform> root;
    /// The hand; found by name when not set in content. With no such bone, held objects are
    /// root objects at the world origin.
    Ref<Transform> parent;
    /// The objects the enemy may hold; one is picked at random each time.
    std::vector<Ref<GameObject>> prefabs;
    /// Name of the hand bone.
    std::string jointName;

    /// Finds the hand when needed, then spawns.
    void OnEnable() override;
    /// Searches the children of `trans` for `jointName`, depth first; with several bones of
    /// that name the last one reached wins.
    void SetParent(Transform* trans);
    /// Creates a held object in the hand now and hands it to the EnemyAnimEvent.
    void Spawn();

    static void Describe(TypeBuilder<ObjectSpawner>& t);
};

}  // namespace drelk
