#include "game/player/EnemyCameraFocusView.h"

#include "game/enemies/EnemyView.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/foundation/Constants.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"

namespace drelk {

void EnemyCameraFocusView::Describe(TypeBuilder<EnemyCameraFocusView>& t) {
    t.Field("enemyView", &EnemyCameraFocusView::enemyView).Op("Focus", &EnemyCameraFocusView::Focus);
}

void EnemyCameraFocusView::Start() {
    // A revived game is already under way when the boss is built again: no introduction.
    if (GlobalData::isReviveTaken) return;
    StartSequence(Focus());
}

Sequence EnemyCameraFocusView::Focus() {
    Controller* hub = Controller::self();
    if (!hub || !hub->cameraController || !hub->playerController) co_return;
    const Ref<CameraController> cam = hub->cameraController;
    const Ref<PlayerController> player = hub->playerController;

    cam->ZoomedIn();
    cam->target = enemyView ? enemyView->transform() : transform();
    player->isBossFocusing = true;  // the joystick starts no game meanwhile
    if (enemyView) enemyView->Taunt();

    co_await Wait::three;

    // The scene may have been torn down meanwhile (a reload); the Refs then read none.
    if (cam && player) cam->target = player->playerTransform;
    if (cam) cam->ZoomedInToOut();
    if (player) player->isBossFocusing = false;
}

}  // namespace drelk
