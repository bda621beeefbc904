#pragma once
// An unlockable item in the shop (a character or a sword). The item's id is the name of its
// object: it is also its ownership key in the settings store and the id of its coin-priced
// catalogue entry. Items of one category share `key`, the settings key under which the
// category's selected item id is kept.
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/mesh.h"

namespace drelk {

class ItemInfo : public Component {
    DRELK_COMPONENT(ItemInfo, Component)
public:
    /// Settings key of this item's category's selected item (content; the same for a category).
    std::string key;
    /// The lock overlay, shown while the item is not owned.
    Ref<GameObject> locker;
    /// The item's display holder and mesh (content).
    Ref<Transform> holder;
    Ref<MeshFilter> meshFilter;

    /// The item's id: the name of its object.
    const std::string& itemId() const { return gameObject()->name(); }

    /// Shows `locker` exactly when this item is not owned.
    void Start() override;
    /// The item's own button: `PurchaseManager::Select(this, false)` (buys it when affordable).
    void Select();

    static void Describe(TypeBuilder<ItemInfo>& t);
};

}  // namespace drelk
