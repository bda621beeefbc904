/*
 * Shows the coin balance on a label that reads it when enabled and then follows the store's
 * balance event until it is disabled. The static calls reach only the label held in the shared
 * slot, and do nothing when that label or its target is gone.
 */
#include "game/screens/UIPurchasePageCurrency.h"

#include <string>

#include "game/economy/StoreManager.h"

namespace drelk {

void UIPurchasePageCurrency::Describe(TypeBuilder<UIPurchasePageCurrency>& t) {
    t.Field("currencyText", &UIPurchasePageCurrency::currencyText).Field("anim", &UIPurchasePageCurrency::anim);
}

void UIPurchasePageCurrency::Awake() {
    if (!instance_) instance_ = this;
}

void UIPurchasePageCurrency::OnEnable() {
    Show(StoreManager::GetBalance(StoreManager::DEFAULT_VIRTUAL_CURENCY));
    balanceChanged_ = StoreManager::OnBalanceChanged.Subscribe([this](const std::string& id, int balance) {
        // The event names the currency it is about, so balances of any other id are ignored here.
        if (id == StoreManager::DEFAULT_VIRTUAL_CURENCY) Show(balance);
    });
}

void UIPurchasePageCurrency::OnDisable() { balanceChanged_.Reset(); }

void UIPurchasePageCurrency::Show(int balance) {
    if (currencyText) currencyText->SetNumber(balance);
}

void UIPurchasePageCurrency::UpdateCurrency(int balance) {
    UIPurchasePageCurrency* label = Instance();
    if (label && label->currencyText) label->currencyText->SetNumber(balance);
}

void UIPurchasePageCurrency::NotEnoughCurrency() {
    UIPurchasePageCurrency* label = Instance();
    if (label && label->anim) label->anim->SetTrigger("triggerNotEnoughRuby");
}

}  // namespace drelk
