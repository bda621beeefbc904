#include "game/screens/UIGamePlayCurrency.h"

namespace drelk {

void UIGamePlayCurrency::Describe(TypeBuilder<UIGamePlayCurrency>& t) {
    t.Field("currencyText", &UIGamePlayCurrency::currencyText);
}

// Each page brings its own label, and the newest page is the one on screen.
void UIGamePlayCurrency::Awake() { instance_ = this; }

void UIGamePlayCurrency::UpdateCurrency(int balance) {
    UIGamePlayCurrency* self = Instance();
    if (self && self->currencyText) self->currencyText->SetNumber(balance);
}

}  // namespace drelk
