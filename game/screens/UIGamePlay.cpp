/*
 * Fills the in-level HUD from the score and level state held by other classes. Enabling takes the
 * shared slot and registers the page for scoring; the first frame then marks play as running and
 * writes the labels. Later refreshes read the current values themselves, so callers pass none. A
 * missing label, image or controller skips only the part that needs it.
 */
#include "game/screens/UIGamePlay.h"

#include <cmath>
#include <string>

#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/VirtualJoystick.h"
#include "game/services/AdService.h"
#include "platform/engine.h"

namespace drelk {

void UIGamePlay::Describe(TypeBuilder<UIGamePlay>& t) {
    t.Field("currentLevel", &UIGamePlay::currentLevel)
        .Field("score", &UIGamePlay::score)
        .Field("progressImage", &UIGamePlay::progressImage)
        .Op("UpdateScore", &UIGamePlay::UpdateScore)
        .Op("UpdateLevelUI", &UIGamePlay::UpdateLevelUI)
        .Op("GoToGameOver", &UIGamePlay::GoToGameOver)
        .Op("OnExit", &UIGamePlay::OnExit);
}

void UIGamePlay::OnEnable() {
    // While the slot is held, a second page neither replaces the holder nor registers for scoring.
    if (instance_) return;
    instance_ = this;
    ScoreManager::SetScoringPage(this);
}

void UIGamePlay::Start() {
    // Restarting the joystick drops a press that began on the menu, so the HUD starts clean.
    Controller* hub = Controller::self();
    if (hub && hub->playerController && hub->playerController->virtualJoystick) {
        GameObject* joystick = hub->playerController->virtualJoystick->gameObject();
        joystick->SetActive(false);
        joystick->SetActive(true);
    }
    // Not for a game that has already ended while this page was coming in.
    if (!GlobalData::isGameOver) GlobalData::isInGamePlay = true;
    UpdateScore();
    UpdateLevelUI();
    AdService::HideBanner();
}

void UIGamePlay::UpdateScore() {
    // Rounding to an integer first matters: std::to_string on a double would print 12 as
    // 12.000000.
    if (score) score->SetText(std::to_string(std::llround(ScoreManager::score)));
}

void UIGamePlay::UpdateLevelUI() {
    if (currentLevel) currentLevel->SetText("LEVEL " + std::to_string(LevelController::GetCurrentLevelIndex()));
    Controller* hub = Controller::self();
    // The level label is already written here, so a missing image or controller costs only the
    // bar.
    if (!progressImage || !hub || !hub->levelController) return;
    const int total = hub->levelController->totalLevelProgression;
    // Progress 3 of 12 fills 0.25; a target of zero or less gives an empty bar instead of dividing
    // by zero.
    const float fill = total > 0 ? static_cast<float>(LevelController::currentLevelProgression) / static_cast<float>(total) : 0.0f;
    progressImage->SetFillAmount(fill);
}

void UIGamePlay::OnUIDisabling(PageCallback isFinished) {
    if (isFinished) isFinished(true);
}

void UIGamePlay::GoToGameOver() {
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->button.get());
    if (Controller* hub = Controller::self(); hub && hub->gameController) hub->gameController->DoGameOver();
}

}  // namespace drelk
