#pragma once
// What a level's content binds its enemies' and props' event lists to (`EnemyView.OnDead`,
// `ObjectSliceEvent.onSliced`): the level's progress, the kill-combo check and the score.
//
// Level and enemy templates cannot point at the game scene's LevelController (a template's
// references stay inside it), so a template carries one of these and binds to it; each call
// goes on to the live hub's LevelController (`Controller::self()->levelController`) or to the
// static score. With no live hub or level controller (a template, a test without a scene) the
// level calls do nothing.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class LevelEvents : public Component {
    DRELK_COMPONENT(LevelEvents, Component)
public:
    /// LevelController::UpdateProgress on the live level: one unit toward the level's target.
    void UpdateProgress();
    /// LevelController::CheckToShowCombo on the live level: call once per kill.
    void CheckToShowCombo();
    /// ScoreManager::IncreaseScore(points): the usual 10 (the argument is not used by the score);
    /// nothing once the game has ended.
    void IncreaseScore(int points);

    static void Describe(TypeBuilder<LevelEvents>& t);
};

}  // namespace drelk
