/*
 * Fills a price label by asking the store again each frame until it gives a non-empty price; that
 * price then stays, and until then the fallback text shows.
 */
#include "game/screens/UIProductPrice.h"

#include "game/economy/StoreManager.h"
#include "platform/purchasing.h"

namespace drelk {

void UIProductPrice::Start() { Refresh(); }

void UIProductPrice::Update() {
    if (!fromStore_) Refresh();
}

void UIProductPrice::Refresh() {
    std::string price;
    if (const StoreController* store = StoreManager::storeController())
        if (const Product* p = store->products().WithID(productId)) price = p->localizedPriceString;
    fromStore_ = !price.empty();
    if (label) label->SetText(fromStore_ ? price : fallback);
}

}  // namespace drelk
