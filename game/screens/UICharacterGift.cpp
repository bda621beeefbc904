#include "game/screens/UICharacterGift.h"

#include <string>
#include <vector>

#include "game/audio/SoundManager.h"
#include "game/economy/ItemInfo.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/foundation/Actions.h"
#include "game/screens/DialogMotion.h"
#include "game/screens/UIMotion.h"
#include "platform/engine.h"

namespace drelk {

namespace {
using dialog::SetShown;
}  // namespace

void UICharacterGift::Describe(TypeBuilder<UICharacterGift>& t) {
    t.Op("OpenPanel", &UICharacterGift::OpenPanel)
        .Op("ClosePanel", &UICharacterGift::ClosePanel)
        .Field("UIBackButton", &UICharacterGift::UIBackButton)
        .Field("UIUseCoinButton", &UICharacterGift::UIUseCoinButton)
        .Field("UICar", &UICharacterGift::UICar)
        .Field("UIGiftBox", &UICharacterGift::UIGiftBox)
        .Field("UIGiftBoxHolder", &UICharacterGift::UIGiftBoxHolder)
        .Field("UIGiftBoxAnimator", &UICharacterGift::UIGiftBoxAnimator)
        .Field("particle", &UICharacterGift::particle)
        .Field("info", &UICharacterGift::info)
        .Field("giftMessage", &UICharacterGift::giftMessage)
        .Op("OpenGiftBox", &UICharacterGift::OpenGiftBox)
        .Op("Back", &UICharacterGift::Back)
        .Op("ShowcaseCharacter", &UICharacterGift::ShowcaseCharacter);
}

void UICharacterGift::OnEnable() {
    instance_ = this;
    // A panel closed halfway through an opening comes back ready for a tap, with a new box.
    isToClose = true;
    isFinished = false;
    opened_ = false;
    giftedId_.clear();
    StartSequence(DriveIn());
    ScoreManager::SetRubyParentShown(false);
}

void UICharacterGift::OnDisable() {
    // Another panel may have taken the slot since, so only the current holder clears it.
    if (instance_ == this) instance_ = nullptr;
}

Sequence UICharacterGift::DriveIn() {
    SetShown(UIGiftBox.get(), true);
    // The slide runs beside this sequence. The 0.17 s wait is shorter than its 0.2 s, so the
    // squash to 0.9 width starts just before the car arrives.
    StartSequence(UiMotion::Move(UICar.get(), Vector3{0, 0, 0}, 0.2f));
    co_await WaitForSeconds{0.17f};
    co_await Actions::ZoomTo(UICar.get(), Vector3{0.9f, 1, 0}, 0.1f);
    co_await Actions::ZoomTo(UICar.get(), Vector3{1, 1, 0}, 0.1f);
}

namespace {
// The coin-priced catalogue characters not owned yet, in catalogue order.
std::vector<std::string> CharactersToGive() {
    std::vector<std::string> out;
    const StoreManager* store = StoreManager::instance();
    const PurchaseManager* pm = PurchaseManager::Instance();
    if (!store || !pm) return out;
    for (const Ref<NonConsumableProduct>& p : store->nonConsumableProducts) {
        if (!p || p->currencyType != CurrencyType::VIRTUAL || StoreManager::IsPurchased(p->id)) continue;
        // A sword or a real-money product is no character gift.
        if (pm->GetGameObjectFromResource(UICharacterGift::kCharacterPrefix, PurchaseManager::kCharacterKey, p->id))
            out.push_back(p->id);
    }
    return out;
}
}  // namespace

bool UICharacterGift::IsGiftAvailable() {
    return PurchaseManager::IsCharacterAvailable() && !CharactersToGive().empty();
}

std::string UICharacterGift::GrantCharacter() {
    if (!IsGiftAvailable()) return "";
    const std::vector<std::string> ids = CharactersToGive();
    const std::string id = ids[static_cast<std::size_t>(Random::Range(0, static_cast<int>(ids.size())))];
    // Charged at its catalogue price, in one settings transaction with the ownership.
    StoreManager::Buy(id);
    return StoreManager::IsPurchased(id) ? id : "";
}

void UICharacterGift::OpenGiftBox() {
    if (!isToClose || opened_) return;
    isToClose = false;
    opened_ = true;
    giftedId_ = GrantCharacter();
    StartSequence(Opening());
}

Sequence UICharacterGift::Opening() {
    SetShown(UIBackButton.get(), false);
    SetShown(UIUseCoinButton.get(), false);
    // The box leaves the car: from here it moves on the panel while the car drives off.
    UiMotion::ReparentKeepingPlace(UIGiftBox.get(), transform());
    co_await UiMotion::Move(UICar.get(), Vector3{20, 0, 0}, 0.2f);

    StartSequence(UiMotion::Move(UIGiftBox.get(), Vector3{0, 0, 0}, 0.2f));
    StartSequence(Actions::ZoomTo(UIGiftBoxHolder.get(), Vector3{1.5f, 1.5f, 0}, 0.2f));
    co_await UiMotion::Move(UICar.get(), Vector3{-850, 0, 0}, 0.2f);

    if (UIGiftBoxAnimator) UIGiftBoxAnimator->SetTrigger("triggerToOpen");
    co_await WaitForSeconds{kOpenSeconds};

    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->celebrate.get());
    if (particle) particle->Play();
    if (giftMessage) giftMessage->SetText(std::string(giftedId_.empty() ? kNothingGiven : kGiftGiven));
    SetShown(UIGiftBox.get(), false);
    SetShown(UIBackButton.get(), true);
    isToClose = true;
    isFinished = true;
}

void UICharacterGift::Back() {
    if (!isToClose) return;
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->button.get());
    if (info) {
        if (PurchaseManager* pm = PurchaseManager::Instance()) pm->Select(info.get(), true);
    } else if (!giftedId_.empty()) {
        // The shop's item for the gift is not in the scene here: store the choice as the shop's
        // selection would, so the next level dresses the hero in it.
        Settings().SetString(PurchaseManager::kCharacterKey, giftedId_);
        Debug::Log(std::string(PurchaseManager::kCharacterKey) + " item name " + giftedId_);
    }
    ScoreManager::SetRubyParentShown(true);
}

}  // namespace drelk
