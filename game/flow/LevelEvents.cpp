/*
 * Passes the calls of a level's content on to the LevelController that is live at that moment. The
 * hub is looked up on each call and not kept, so no reference to a controller of an earlier scene
 * can linger here.
 */
#include "game/flow/LevelEvents.h"

#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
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

// Needs no live hub, unlike the two calls above.
void LevelEvents::IncreaseScore(int points) { ScoreManager::IncreaseScore(points); }

}  // namespace drelk
