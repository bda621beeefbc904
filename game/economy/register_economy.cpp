/*
 * Adds the store, shop and layout component types to the registry it is given, in a single call.
 * The types are passed as template arguments, so a new one needs both its header included above
 * and its name in the list.
 */
#include "game/economy/ItemInfo.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"
#include "game/register.h"
#include "game/screens/ScrollSnapLayoutGroup.h"
#include "game/screens/UICategoryView.h"
#include "game/screens/UIPurchase.h"
#include "game/screens/UIPurchasePageCurrency.h"
#include "game/screens/UIRemoveAd.h"
#include "game/screens/VerticalScrollGridLayoutGroup.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterEconomyTypes(Registry& registry) {
    registry.AddTypes<VirtualCurrency, ConsumableProduct, NonConsumableProduct, SubscriptionProduct, StoreManager,
                      PurchaseManager, ItemInfo, UIPurchase, UIPurchasePageCurrency, UIRemoveAd, UICategoryView,
                      ScrollSnapLayoutGroup, VerticalScrollGridLayoutGroup>();
}
}  // namespace drelk
