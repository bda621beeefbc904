#include "game/screens/UIRemoveAd.h"

#include <algorithm>

#include "game/economy/StoreManager.h"
#include "game/services/AdService.h"

namespace drelk {

void UIRemoveAd::Describe(TypeBuilder<UIRemoveAd>& t) {
    t.Field("button", &UIRemoveAd::button);
}

void UIRemoveAd::Awake() {
    if (!instance_) instance_ = this;
    // Destroyed holders read as none and are dropped here, so the list stays as long as the
    // holders alive.
    holders_.erase(std::remove_if(holders_.begin(), holders_.end(), [](const Ref<UIRemoveAd>& h) { return !h; }),
                   holders_.end());
    holders_.emplace_back(this);
    removeAdChecked_ = AdService::OnRemoveAdChecked.Subscribe([this](bool removed) {
        if (button) button->SetActive(!removed);
    });
}

void UIRemoveAd::Start() {
    if (button && StoreManager::IsPurchasedRemoveAd()) button->SetActive(false);
}

void UIRemoveAd::SetButtons(bool shown) {
    for (const Ref<UIRemoveAd>& holder : holders_)
        if (holder && holder->button) holder->button->SetActive(shown);
}

void UIRemoveAd::RemoveButton() { SetButtons(false); }

void UIRemoveAd::ShowButton() { SetButtons(true); }

}  // namespace drelk
