/*
 * Publishes the links to the other controllers and claims the shared hub slot on creation.
 */
#include "game/flow/Controller.h"

#include "game/enemies/EnemyController.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelController.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"

namespace drelk {

void Controller::Describe(TypeBuilder<Controller>& t) {
    t.Field("cameraController", &Controller::cameraController)
        .Field("playerController", &Controller::playerController)
        .Field("gameController", &Controller::gameController)
        .Field("levelController", &Controller::levelController)
        .Field("enemyController", &Controller::enemyController);
}

void Controller::Awake() {
    // A hub that is already live keeps the slot, so a second one never redirects callers halfway
    // through a scene.
    if (!self_) self_ = this;
}

}  // namespace drelk
