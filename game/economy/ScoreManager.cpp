/*
 * Counts points in static state and keeps the best result in the settings store. IncreaseScore
 * feeds the total and its listeners, SetBestScore later compares that total with the stored best,
 * and the celebration is a separate sequence that SetBestScore leaves to its callback.
 */
#include "game/economy/ScoreManager.h"

#include "game/audio/SoundManager.h"
#include "game/foundation/Constants.h"
#include "game/services/SocialService.h"
#include "platform/engine.h"

namespace drelk {

void ScoreManager::Describe(TypeBuilder<ScoreManager>& t) {
    t.Field("rubyParent", &ScoreManager::rubyParent)
        .Op("ResetScore", &ScoreManager::ResetScoreOp)
        .Op("IncreaseScore", &ScoreManager::IncreaseScoreOp)
        .Op("CelebrateBestScore", &ScoreManager::CelebrateBestScore)
        .Op("StopCelebration", &ScoreManager::StopCelebration)
        .Op("ShowBestScoreCelebration", &ScoreManager::ShowBestScoreCelebration)
        .Op("HideBestScoreCelebration", &ScoreManager::HideBestScoreCelebration)
        .Op("SetScoreToGameOverUI", &ScoreManager::SetScoreToGameOverUI);
}

void ScoreManager::Awake() {
    if (!instance_) instance_ = this;
}

// Raises no OnScoreChanged, so listeners next hear a value when points are scored.
void ScoreManager::ResetScore() { score = 0; }

void ScoreManager::IncreaseScore(int) {
    // Points scored outside a running level (no HUD) are dropped.
    if (!scoringPage_) return;
    score += 10;
    OnScoreChanged.Invoke(score);
}

void ScoreManager::SetBestScore(const std::function<void(bool)>& isToCelebrate) {
    const int best = GetBestScore();
    // A tie is not a new best: with 50 stored, 50 returns here and 60 goes on.
    if (!(score > static_cast<double>(best))) return;
    const int newBest = static_cast<int>(score);  // truncation toward zero
    SocialService::SetScore(newBest);
    Settings().SetInt(kBestScoreKey, newBest);
    if (score > 5 && isToCelebrate) isToCelebrate(true);
}

int ScoreManager::GetBestScore() { return Settings().GetInt(kBestScoreKey); }

Sequence ScoreManager::CelebrateBestScore() {
    // Set before the wait, so it already reads true while the sequence is still running.
    isCelebrated = true;
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->celebrate.get());
    co_await PV::wait_4s;
}

}  // namespace drelk
