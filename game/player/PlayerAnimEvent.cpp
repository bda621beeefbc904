/*
 * Forwards the animation's throw event to the hub's player; without a hub or player nothing
 * happens.
 */
#include "game/player/PlayerAnimEvent.h"

#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"

namespace drelk {

void PlayerAnimEvent::ThrowSword() {
    if (const Controller* hub = Controller::self())
        if (PlayerController* pc = hub->playerController.get()) pc->ThrowSword();
}

}  // namespace drelk
