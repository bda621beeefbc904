#include "game/screens/UIMenu.h"

#include "game/audio/SoundManager.h"
#include "game/audio/UISound.h"
#include "game/economy/StoreManager.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/Navigation.h"
#include "game/services/AdService.h"
#include "platform/engine.h"

namespace drelk {

void UIMenu::Describe(TypeBuilder<UIMenu>& t) {
    t.Field("settingsMoreButton", &UIMenu::settingsMoreButton)
        .Field("emptyLevelSprite", &UIMenu::emptyLevelSprite)
        .Field("fillLevelSprite", &UIMenu::fillLevelSprite)
        .Field("levels", &UIMenu::levels)
        .Field("levelImage", &UIMenu::levelImage)
        .Field("logo", &UIMenu::logo)
        .Op("UpdateLevelUI", &UIMenu::UpdateLevelUI)
        .Op("OpenSettingsButton", &UIMenu::OpenSettingsButton)
        .Op("CloseSettingsButton", &UIMenu::CloseSettingsButton)
        .Op("ShowHome", &UIMenu::ShowHome)
        .Op("HideHome", &UIMenu::HideHome)
        .Op("OnExit", &UIMenu::OnExit)
        .Op("Back", &UIMenu::Back);
}

void UIMenu::Awake() {
    if (!instance_) instance_ = this;
}

void UIMenu::Start() {
    anim = GetComponent<Animator>();
    UISound::UpdateSoundIcon(SoundManager::isSound);
    AdService::CheckToRemoveAd();
    UpdateLevelUI();
    // The banner belongs to the menu, not to play: a revived scene has already started play
    // (and the HUD keeps the banner hidden) by the time this first frame runs.
    if (!GlobalData::isToMove) AdService::ShowBanner();
    if (LevelController::IsBossLevel() && logo) logo->SetActive(false);
}

void UIMenu::UpdateLevelUI() {
    // The three levels before the next boss level 4k.
    const int k = LevelController::NextBossIndex();
    const int current = LevelController::GetCurrentLevelIndex();
    for (int i = 0; i < 3; ++i) {
        const int n = LevelController::kBossEvery * (k - 1) + 1 + i;
        const auto slot = static_cast<std::size_t>(i);
        if (slot < levels.size() && levels[slot]) levels[slot]->SetNumber(n);
        if (slot < levelImage.size() && levelImage[slot])
            levelImage[slot]->SetSprite(n <= current ? fillLevelSprite : emptyLevelSprite);
    }
}

void UIMenu::OpenSettingsButton() {
    if (settingsMoreButton) settingsMoreButton->SetActive(!settingsMoreButton->activeSelf());
    ShowLogoUnlessCovered();
}

void UIMenu::CloseSettingsButton() {
    if (settingsMoreButton) settingsMoreButton->SetActive(false);
    ShowLogoUnlessCovered();
}

void UIMenu::ShowLogoUnlessCovered() {
    // The drop-down hangs over the title: the logo steps aside while it is open (and stays
    // hidden on a boss level, where the boss banner takes its place).
    const bool open = settingsMoreButton && settingsMoreButton->activeSelf();
    if (logo) logo->SetActive(!open && !LevelController::IsBossLevel());
}

void UIMenu::ShowHome() {
    if (anim) anim->SetTrigger("Home");
}

void UIMenu::HideHome() {
    if (anim) anim->SetTrigger("HideHomeSection");
}

void UIMenu::OnUIDisabling(PageCallback finished) {
    // Play is starting: the menu leaves with its exit clip, which ends by calling OnExit. A
    // revived game skips it (play restarts at once behind the menu), and so does a menu hidden
    // for any other reason.
    if (!GlobalData::isReviveTaken && GlobalData::isToMove) {
        isFinished = std::move(finished);
        if (anim && anim->hasController()) {
            anim->SetTrigger("exit");
        } else {
            OnExit();  // no clip to wait for
        }
        return;
    }
    if (finished) finished(true);
}

void UIMenu::OnExit() {
    // A game that already ended while the menu was leaving (a fall in the first moments) is
    // not marked as running again: the back key and the enemies go by this flag.
    if (!GlobalData::isGameOver) GlobalData::isInGamePlay = true;
    // Taken out first: the callback destroys this page, and it must be heard only once.
    PageCallback done = std::move(isFinished);
    isFinished = nullptr;
    if (done) done(true);
}

void UIMenu::Back() {
    if (Navigation* nav = Navigation::Instance()) nav->LoadScene(0, true);
}

}  // namespace drelk
