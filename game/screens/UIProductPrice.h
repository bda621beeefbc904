#pragma once
// A price label on a real-money product's button (the shop's coin packs): it shows what the
// store says the product costs, once the store has answered, and `fallback` (content) until then
// or when the store gives no price, so a pack never shows a number of coins without a price.
#include <string>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIProductPrice : public Component {
    DRELK_COMPONENT(UIProductPrice, Component)
public:
    /// The store's product id.
    std::string productId;
    Ref<Text> label;
    std::string fallback;

    void Start() override;
    /// Until the store's price arrives: looks again each frame (the store answers a frame or
    /// more after start-up).
    void Update() override;

    static void Describe(TypeBuilder<UIProductPrice>& t) {
        t.Field("productId", &UIProductPrice::productId).Field("label", &UIProductPrice::label).Field("fallback", &UIProductPrice::fallback);
    }

private:
    bool fromStore_ = false;
    void Refresh();
};

}  // namespace drelk
