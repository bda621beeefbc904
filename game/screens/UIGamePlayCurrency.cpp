/*
 * Keeps a coin label in step with the store: enabling writes the stored balance and subscribes to
 * changes, while the static update writes only to the widget in the slot.
 */
#include "game/screens/UIGamePlayCurrency.h"

#include <string>

#include "game/economy/StoreManager.h"

namespace drelk {

void UIGamePlayCurrency::Describe(TypeBuilder<UIGamePlayCurrency>& t) {
    t.Field("currencyText", &UIGamePlayCurrency::currencyText);
}

// Each page brings its own label, and the newest page is the one on screen.
void UIGamePlayCurrency::Awake() { instance_ = this; }

void UIGamePlayCurrency::OnEnable() {
    Show(StoreManager::GetBalance(StoreManager::DEFAULT_VIRTUAL_CURENCY));
    balanceChanged_ = StoreManager::OnBalanceChanged.Subscribe([this](const std::string& id, int balance) {
        if (id == StoreManager::DEFAULT_VIRTUAL_CURENCY) Show(balance);
    });
}

// The handler captures this widget, so the subscription ends here; the next enable rereads the
// balance and catches changes missed meanwhile.
void UIGamePlayCurrency::OnDisable() { balanceChanged_.Reset(); }

void UIGamePlayCurrency::Show(int balance) {
    if (currencyText) currencyText->SetNumber(balance);
}

void UIGamePlayCurrency::UpdateCurrency(int balance) {
    UIGamePlayCurrency* self = Instance();
    if (self && self->currencyText) self->currencyText->SetNumber(balance);
}

}  // namespace drelk
