/*
 * Static calls switch the registered holder's button object on or off; without a live holder or
 * button they do nothing, and the request isn't remembered.
 */
#include "game/screens/UIRemoveAd.h"

namespace drelk {

void UIRemoveAd::Describe(TypeBuilder<UIRemoveAd>& t) {
    t.Field("button", &UIRemoveAd::button);
}

void UIRemoveAd::Awake() {
    if (!instance_) instance_ = this;
}

void UIRemoveAd::RemoveButton() {
    UIRemoveAd* holder = instance();
    if (holder && holder->button) holder->button->SetActive(false);
}

void UIRemoveAd::ShowButton() {
    UIRemoveAd* holder = instance();
    if (holder && holder->button) holder->button->SetActive(true);
}

}  // namespace drelk
