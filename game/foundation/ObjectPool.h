#pragma once
// Keeps copies of a few templates (effects, projectiles, sound players, pick-ups) so they can
// be shown again and again without creating and destroying scene objects during play.
//
// An instance is busy while its own active flag is on (whatever its parents say) and idle
// while it is off. A caller takes an instance with Pool(...), places it and activates it; the
// instance (or its owner) deactivates it when done, and from then on the pool may hand it out
// again. Instances are children of the pool's object and carry exactly their template's name;
// the name is the only link to the template, so two templates with the same name share
// instances.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ObjectPool : public Component {
    DRELK_COMPONENT(ObjectPool, Component)
public:
    // Content: the templates (index order matters to callers that pool by index), how many
    // copies of each to make up front, and whether to do that on Awake.
    std::vector<Ref<GameObject>> prefabs;
    int noOfPreloadObjects = 1;
    bool autoPreload = true;

    // Runtime state: every instance the pool owns, in creation order, and its size.
    std::vector<Ref<GameObject>> list;
    int count = 0;

    void Awake() override;

    /// Starts a new list and makes noOfPreloadObjects instances of each template, all of
    /// template 0 first. Earlier instances stay in the scene but leave the pool.
    void PreloadObjects();
    /// A new inactive instance of `prefab` under the pool's object, appended to the list.
    GameObject* Create(GameObject* prefab);
    /// The first idle instance named like `prefab`, in creation order, or a new one when all
    /// are busy. Returned inactive and unplaced: until the caller activates it, the next call
    /// for the same name returns it again. `prefab` need not be one of `prefabs`.
    GameObject* Pool(GameObject* prefab);
    /// Pool of prefabs[prefabIndex]; an index outside `prefabs` logs an error and gives nullptr.
    GameObject* Pool(int prefabIndex);
    /// Pool of a template picked uniformly at random from `prefabs`.
    GameObject* PoolRandomly();
    GameObject* PoolFirstPrefab();
    /// prefabs[0] (nullptr when there is none).
    GameObject* firstPrefab() const;

    /// Takes `obj` out of the list (first occurrence) so it is never handed out again, for an
    /// object about to break apart or be consumed. The object itself is left as it is.
    void Remove(GameObject* obj);
    /// Takes `obj` out of the list and destroys it.
    void DestroyObject(GameObject* obj);
    /// Destroys every instance in the list and empties it.
    void DestroyObjects();

    static void Describe(TypeBuilder<ObjectPool>& t);

private:
    void Forget(const GameObject* obj);
};

}  // namespace drelk
