#include "game/flow/LevelEvents.h"

#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"

namespace drelk {

namespace {
LevelController* LiveLevel() {
    const Controller* hub = Controller::self();
    return hub ? hub->levelController.get() : nullptr;
}
}  // namespace

void LevelEvents::Describe(TypeBuilder<LevelEvents>& t) {
    t.Op("UpdateProgress", &LevelEvents::UpdateProgress)
        .Op("CheckToShowCombo", &LevelEvents::CheckToShowCombo)
        .Op("IncreaseScore", &LevelEvents::IncreaseScore);
}

void LevelEvents::UpdateProgress() {
    if (LevelController* level = LiveLevel()) level->UpdateProgress();
}

void LevelEvents::CheckToShowCombo() {
    if (LevelController* level = LiveLevel()) level->CheckToShowCombo();
}

void LevelEvents::IncreaseScore(int points) {
    // The score a game ends with is the one its game-over page shows and a revive carries on
    // with: what dies or is cut after that (the level-end banner still shows the HUD) scores
    // nothing.
    if (GlobalData::isGameOver) return;
    ScoreManager::IncreaseScore(points);
}

}  // namespace drelk
