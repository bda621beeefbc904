/*
 * Serves copies of templates from one flat list, reusing an idle entry of the same name before
 * making another. The index, random and first-template calls all end in Pool(GameObject*), which
 * falls back to Create, where new instances join the list. Forget and DestroyObjects take them out
 * again, and each change of the list also refreshes count.
 */
#include "game/foundation/ObjectPool.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace drelk {

// Pool is overloaded, so its bare address would be ambiguous; each cast selects one overload.
void ObjectPool::Describe(TypeBuilder<ObjectPool>& t) {
    t.Field("prefabs", &ObjectPool::prefabs)
        .MakesCopies()
        .Field("noOfPreloadObjects", &ObjectPool::noOfPreloadObjects)
        .Range(0, 500)
        .Field("autoPreload", &ObjectPool::autoPreload)
        .Op("PreloadObjects", &ObjectPool::PreloadObjects)
        .Op("Create", &ObjectPool::Create)
        // Operations have one name each: the template form keeps the plain name.
        .Op("Pool", static_cast<GameObject* (ObjectPool::*)(GameObject*)>(&ObjectPool::Pool))
        .Op("PoolByIndex", static_cast<GameObject* (ObjectPool::*)(int)>(&ObjectPool::Pool))
        .Op("PoolRandomly", &ObjectPool::PoolRandomly)
        .Op("PoolFirstPrefab", &ObjectPool::PoolFirstPrefab)
        .Op("Remove", &ObjectPool::Remove)
        .Op("DestroyObject", &ObjectPool::DestroyObject)
        .Op("DestroyObjects", &ObjectPool::DestroyObjects);
}

void ObjectPool::Awake() {
    // With autoPreload off the list starts empty and Pool fills it on demand.
    if (autoPreload) PreloadObjects();
}

void ObjectPool::PreloadObjects() {
    list.clear();
    count = 0;
    // Two templates A and B with two copies each give the order A, A, B, B. A template that fails
    // to instantiate adds no entry.
    for (std::size_t t = 0; t < prefabs.size(); ++t)
        for (int i = 0; i < noOfPreloadObjects; ++i) Create(prefabs[t].get());
}

GameObject* ObjectPool::Create(GameObject* prefab) {
    GameObject* copy = Instantiate(prefab, transform());
    if (!copy) return nullptr;  // Instantiate has logged the missing template
    // Pool compares names exactly, so the copy must carry the template's name unchanged.
    copy->SetName(prefab->name());
    // Left active, the copy would count as busy and Pool would pass over it.
    copy->SetActive(false);
    list.push_back(copy);
    count = static_cast<int>(list.size());
    return copy;
}

GameObject* ObjectPool::Pool(GameObject* prefab) {
    if (prefab) {
        // `count` mirrors the list's size; the bound keeps a stale value from reading past it.
        const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), list.size());
        // With an active A, an idle B and an idle A in the list, asking for A returns the third
        // entry.
        for (std::size_t i = 0; i < n; ++i) {
            GameObject* candidate = list[i].get();
            // Destroyed from outside the pool (or about to be): never hand those out.
            if (!candidate || candidate->IsDestroyRequested()) continue;
            if (candidate->activeSelf()) continue;
            if (candidate->name() == prefab->name()) return candidate;
        }
    }
    // Nothing caps the list, so it grows to the peak number in use at once. A null prefab skips
    // the search and comes straight here.
    return Create(prefab);
}

GameObject* ObjectPool::Pool(int prefabIndex) {
    if (prefabIndex < 0 || prefabIndex >= static_cast<int>(prefabs.size())) {
        Debug::LogError("ObjectPool " + gameObject()->name() + ": no template at index " + std::to_string(prefabIndex));
        return nullptr;
    }
    return Pool(prefabs[static_cast<std::size_t>(prefabIndex)].get());
}

GameObject* ObjectPool::PoolRandomly() {
    // Checked before drawing, since an empty list has no valid index to pick.
    if (prefabs.empty()) {
        Debug::LogError("ObjectPool " + gameObject()->name() + ": no templates to pick from");
        return nullptr;
    }
    return Pool(Random::Range(0, static_cast<int>(prefabs.size())));
}

GameObject* ObjectPool::PoolFirstPrefab() { return Pool(firstPrefab()); }

GameObject* ObjectPool::firstPrefab() const { return prefabs.empty() ? nullptr : prefabs.front().get(); }

void ObjectPool::Forget(const GameObject* obj) {
    // nullptr would match entries whose object is already gone.
    if (!obj) return;
    const auto it = std::find_if(list.begin(), list.end(), [obj](const Ref<GameObject>& r) { return r.get() == obj; });
    if (it != list.end()) list.erase(it);
    // Refreshed even when nothing matched, which also corrects a stale count.
    count = static_cast<int>(list.size());
}

void ObjectPool::Remove(GameObject* obj) { Forget(obj); }

void ObjectPool::DestroyObject(GameObject* obj) {
    // Leaves the list first, so no later Pool call can meet the object while it is being
    // destroyed.
    Forget(obj);
    Destroy(obj);
}

void ObjectPool::DestroyObjects() {
    // Busy instances are destroyed as well; the list is cleared only after the loop has finished
    // walking it.
    for (const Ref<GameObject>& obj : list) Destroy(obj);
    list.clear();
    count = 0;
}

}  // namespace drelk
