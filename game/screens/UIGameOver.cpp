#include "game/screens/UIGameOver.h"

#include <cmath>
#include <string>

#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/screens/UICharacterGift.h"
#include "game/screens/UIGameOverScore.h"
#include "game/services/AdService.h"
#include "game/services/IncentiveService.h"
#include "game/services/RateService.h"
#include "platform/engine.h"

namespace drelk {

namespace {
void SetShown(const Ref<GameObject>& g, bool on) {
    if (g) g->SetActive(on);
}
void PlayCue(Ref<AudioSource> SoundManager::*cue) {
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound((sm->*cue).get());
}
// A video offer makes sense only when a video is ready and the player still sees ads.
bool CanOfferVideo() { return AdService::IsVideoAvailable() && !StoreManager::IsPurchasedRemoveAd(); }
}  // namespace

void UIGameOver::Describe(TypeBuilder<UIGameOver>& t) {
    t.Field("winParticle", &UIGameOver::winParticle)
        .Field("reviveButton", &UIGameOver::reviveButton)
        .Field("coinVideoButtonl", &UIGameOver::coinVideoButtonl)
        .Field("nextButton", &UIGameOver::nextButton)
        .Field("retryButton", &UIGameOver::retryButton)
        .Field("finished", &UIGameOver::finished)
        .Field("failed", &UIGameOver::failed)
        .Field("score", &UIGameOver::score)
        .Field("level", &UIGameOver::level)
        .Field("watchAd", &UIGameOver::watchAd)
        .Field("freeGift", &UIGameOver::freeGift)
        .Field("unlockItem", &UIGameOver::unlockItem)
        .Field("fbLike", &UIGameOver::fbLike)
        .Field("videoOffer", &UIGameOver::videoOffer)
        .Op("ShowGameOverMenu", &UIGameOver::ShowGameOverMenu)
        .Op("WinParticle", &UIGameOver::WinParticle)
        .Op("ResetAdservice", &UIGameOver::ResetAdservice);
}

void UIGameOver::Awake() {
    if (!instance_) instance_ = this;
}

void UIGameOver::Start() {
    anim = GetComponent<Animator>();

    SetShown(winParticle, false);
    PlayCue(&SoundManager::gameOver);

    for (const Ref<GameObject>* g : {&reviveButton, &coinVideoButtonl, &nextButton, &retryButton, &finished, &failed})
        SetShown(*g, false);

    AdService::ShowBanner();
    if (score) score->SetText(std::to_string(std::llround(ScoreManager::score)));

    Controller* hub = Controller::self();
    const bool success = hub && hub->levelController && hub->levelController->isSuccess;
    if (success) {
        // The level number has already moved on to the next level.
        if (level) level->SetText("LEVEL " + std::to_string(LevelController::GetCurrentLevelIndex() - 1));
        SetShown(nextButton, true);
        SetShown(finished, true);
        if (CanOfferVideo()) {
            SetShown(coinVideoButtonl, true);  // the offer's controls go on to the menu
            return;
        }
    } else {
        if (level) level->SetText("LEVEL " + std::to_string(LevelController::GetCurrentLevelIndex()));
        SetShown(failed, true);
        SetShown(retryButton, true);
        // One revive per game: a revived game that fails again goes straight to the menu.
        if (CanOfferVideo() && !GlobalData::isReviveTaken) {
            SetShown(reviveButton, true);
            return;
        }
        GlobalData::isReviveTaken = false;
    }
    ShowGameOverMenu();
}

void UIGameOver::ShowGameOverMenu() {
    GlobalData::isReviveTaken = false;
    if (anim) anim->SetBool("isToShow", true);
    ScoreManager::SetBestScore([](bool) {});
    // Read after storing, so a new best shows at once.
    UIGameOverScore::UpdateCurrentScore(ScoreManager::score);
    UIGameOverScore::UpdateBestScore(ScoreManager::GetBestScore());
    // The game over that asks for a rating shows no interstitial.
    RateService* rate = RateService::Instance();
    if (!(rate && rate->IsToShowDailyRating())) {
        if (AdService* ads = AdService::Instance()) ads->CheckToShowFullScreenAd();
    }
    if (IncentiveService* offers = IncentiveService::Instance()) offers->CheckOffer();
    // Without these the gift and video-offer screens would have no way in.
    if (IncentiveService::IsFreeGiftAvailable()) SetShown(freeGift, true);
    // The character gift costs coins: offered only while the player can pay for a new one.
    if (UICharacterGift::IsGiftAvailable()) SetShown(unlockItem, true);
    if (CanOfferVideo()) SetShown(videoOffer, true);
}

void UIGameOver::WinParticle() {
    PlayCue(&SoundManager::win);
    SetShown(winParticle, true);
}

void UIGameOver::ResetAdservice() {
    if (AdService* ads = AdService::Instance()) ads->ResetCount();
}

void UIGameOver::OnUIDisabling(PageCallback isFinished) {
    // Reports completion within the call, so there is no exit animation to wait for; an empty
    // callback is skipped.
    if (isFinished) isFinished(true);
}

}  // namespace drelk
