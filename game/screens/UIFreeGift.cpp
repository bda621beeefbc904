#include "game/screens/UIFreeGift.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/foundation/Actions.h"
#include "game/screens/UIMotion.h"
#include "game/services/IncentiveService.h"
#include "game/screens/DialogMotion.h"
#include "platform/engine.h"

namespace drelk {

namespace {
using dialog::SetShown;
}  // namespace

void UIFreeGift::Describe(TypeBuilder<UIFreeGift>& t) {
    t.Op("OpenPanel", &UIFreeGift::OpenPanel)
        .Op("ClosePanel", &UIFreeGift::ClosePanel)
        .Field("backButton", &UIFreeGift::backButton)
        .Field("tutorial", &UIFreeGift::tutorial)
        .Field("UIGiftBox", &UIFreeGift::UIGiftBox)
        .Field("UIGiftBoxHolder", &UIFreeGift::UIGiftBoxHolder)
        .Field("UIGiftValue", &UIFreeGift::UIGiftValue)
        .Field("coinParticleSystem", &UIFreeGift::coinParticleSystem)
        .Field("UIGiftBoxAnimator", &UIFreeGift::UIGiftBoxAnimator)
        .Field("comeBackLater", &UIFreeGift::comeBackLater)
        .Field("giftvalues", &UIFreeGift::giftvalues)
        .Op("OpenGiftBox", &UIFreeGift::OpenGiftBox)
        .Op("Back", &UIFreeGift::Back);
}

void UIFreeGift::OnEnable() {
    instance_ = this;
    // A panel closed halfway through an opening comes back with a closed box.
    isToClose = true;
    // A gift already taken counts as an opened box, so OpenGiftBox needs no separate check for it.
    opened_ = !IncentiveService::IsFreeGiftAvailable();
    SetShown(comeBackLater.get(), opened_);
    if (opened_) {
        SetShown(UIGiftBox.get(), false);
        if (UIGiftValue) SetShown(UIGiftValue->gameObject(), false);
    } else {
        StartSequence(DropIn());
    }
    ScoreManager::SetRubyParentShown(false);
}

void UIFreeGift::OnDisable() {
    if (instance_ == this) instance_ = nullptr;
    ScoreManager::SetRubyParentShown(true);
}

Sequence UIFreeGift::DropIn() {
    SetShown(UIGiftBox.get(), true);
    if (UIGiftValue) SetShown(UIGiftValue->gameObject(), false);
    // The holder must be at the drop start before the slide begins. The squash to 0.75 height
    // starts after 0.17 s of the 0.2 s fall, as the box is about to land, and then eases back to
    // full height.
    UiMotion::Place(UIGiftBoxHolder.get(), kDropStart);
    StartSequence(UiMotion::Move(UIGiftBoxHolder.get(), Vector3{0, 0, 0}, 0.2f));
    co_await WaitForSeconds{0.17f};
    co_await Actions::ZoomTo(UIGiftBoxHolder.get(), Vector3{1, 0.75f, 0}, 0.1f);
    co_await Actions::ZoomTo(UIGiftBoxHolder.get(), Vector3{1, 1, 0}, 0.1f);
}

void UIFreeGift::OpenGiftBox() {
    // One box, one gift: taps during the opening, or on a box already opened today, do nothing.
    if (!isToClose || opened_) return;
    opened_ = true;
    StartSequence(Opening());
}

Sequence UIFreeGift::Opening() {
    isToClose = false;
    SetShown(tutorial.get(), false);
    SetShown(backButton.get(), false);
    if (UIGiftBoxAnimator) UIGiftBoxAnimator->SetTrigger("triggerToOpen");
    Debug::Log("free gift: the box is opening");
    co_await WaitForSeconds{kOpenSeconds};

    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->celebrate.get());
    SetShown(UIGiftBox.get(), false);
    GrantGift();
    if (UIGiftValue) SetShown(UIGiftValue->gameObject(), true);
    if (coinParticleSystem) coinParticleSystem->Play();
    SetShown(backButton.get(), true);
    isToClose = true;
}

void UIFreeGift::GrantGift() {
    // The day's stamp and its coins land together, once the box has opened: a game stopped
    // during the opening has spent nothing, and one stopped after it has both.
    const auto recordTheGift = [] {
        IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
        IncentiveService::SetFlagToFirstTimeOffer();
    };
    int amount = 0;
    bool drawn = false;
    SettingsStore& settings = Settings();
    const bool saved = settings.Transaction([&] {
        recordTheGift();
        amount = GetRandomGiftValue();
        drawn = true;
        return true;
    });
    if (saved) return;
    // The store cannot save now (busy, full, or memory only): the gift is the player's for this
    // run all the same, kept by plain writes that the store saves as soon as it can.
    recordTheGift();
    if (drawn) {
        StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, amount);
    } else {
        GetRandomGiftValue();
    }
}

int UIFreeGift::GetRandomGiftValue() {
    if (giftvalues.empty()) return 0;
    // The upper bound is the list size and must be exclusive: two entries give index 0 or 1. An
    // empty list has returned above, with no coins given and the label unchanged.
    const int amount = giftvalues[static_cast<std::size_t>(Random::Range(0, static_cast<int>(giftvalues.size())))];
    StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, amount);
    if (UIGiftValue) UIGiftValue->SetNumber(amount);
    return amount;
}

void UIFreeGift::Back() {
    if (!isToClose) return;
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->button.get());
}

}  // namespace drelk
