/*
 * Shows or hides a shop item's lock from its ownership when it starts, and hands a press of its
 * button to the purchase manager.
 */
#include "game/economy/ItemInfo.h"

#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"

namespace drelk {

void ItemInfo::Describe(TypeBuilder<ItemInfo>& t) {
    t.Field("key", &ItemInfo::key)
        .Field("locker", &ItemInfo::locker)
        .Field("holder", &ItemInfo::holder)
        .Field("meshFilter", &ItemInfo::meshFilter)
        .Op("Select", &ItemInfo::Select);
}

void ItemInfo::Start() {
    if (locker) locker->SetActive(!StoreManager::IsPurchased(itemId()));
}

void ItemInfo::Select() {
    // Passing false allows buying, so one press may spend coins on a locked item.
    if (PurchaseManager* manager = PurchaseManager::Instance()) manager->Select(this, false);
}

}  // namespace drelk
