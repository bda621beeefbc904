#include "game/world/FallCheck.h"

#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"

namespace drelk {

void FallCheck::Update() {
    if (GlobalData::isGameOver) return;
    Controller* hub = Controller::self();
    if (!hub || !hub->playerController || !hub->levelController) return;
    const Transform* player = hub->playerController->playerTransform.get();
    // Reported every frame until the level's end has made the game over.
    if (player && transform()->position().y > player->position().y) hub->levelController->OnLevelFinish(false);
}

}  // namespace drelk
