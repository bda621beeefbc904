/*
 * Makes the economy types known to the engine registry in one call; a new type must be added to
 * this list.
 */
#include "game/economy/ItemInfo.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterEconomyTypes(Registry& registry) {
    registry.AddTypes<VirtualCurrency, ConsumableProduct, NonConsumableProduct, SubscriptionProduct,
                      StoreManager, PurchaseManager, ItemInfo, ScoreManager>();
}
}  // namespace drelk
