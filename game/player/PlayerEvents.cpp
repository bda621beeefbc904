/*
 * Passes blasts and health pick-ups from content on to the player linked by the current hub. The
 * player is looked up again on each call, so no reference to it is kept here.
 */
#include "game/player/PlayerEvents.h"

#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"

namespace drelk {

namespace {
PlayerController* LivePlayer() {
    const Controller* hub = Controller::self();
    return hub ? hub->playerController.get() : nullptr;
}
}  // namespace

void PlayerEvents::Describe(TypeBuilder<PlayerEvents>& t) {
    t.Op("CheckToDecreaseLife", &PlayerEvents::CheckToDecreaseLife).Op("IncreaseLife", &PlayerEvents::IncreaseLife);
}

void PlayerEvents::CheckToDecreaseLife(Vector3 pos, bool destroyVehicle) {
    if (PlayerController* player = LivePlayer()) player->CheckToDecreaseLife(pos, destroyVehicle);
}

void PlayerEvents::IncreaseLife() {
    // The player's view is a separate link and may be unset even when the player is there.
    if (PlayerController* player = LivePlayer())
        if (PlayerView* view = player->playerView.get()) view->IncreaseLife();
}

}  // namespace drelk
