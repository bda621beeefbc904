/*
 * Static calls write the balance or trigger the animation on the one registered label, so callers
 * need no link to it.
 */
#include "game/screens/UIPurchasePageCurrency.h"

#include <string>

namespace drelk {

void UIPurchasePageCurrency::Describe(TypeBuilder<UIPurchasePageCurrency>& t) {
    t.Field("currencyText", &UIPurchasePageCurrency::currencyText).Field("anim", &UIPurchasePageCurrency::anim);
}

void UIPurchasePageCurrency::Awake() {
    if (!instance_) instance_ = this;
}

void UIPurchasePageCurrency::UpdateCurrency(int balance) {
    UIPurchasePageCurrency* label = Instance();
    if (label && label->currencyText) label->currencyText->SetNumber(balance);
}

// Only the animation is triggered; the number shown stays as UpdateCurrency last wrote it.
void UIPurchasePageCurrency::NotEnoughCurrency() {
    UIPurchasePageCurrency* label = Instance();
    if (label && label->anim) label->anim->SetTrigger("triggerNotEnoughRuby");
}

}  // namespace drelk
