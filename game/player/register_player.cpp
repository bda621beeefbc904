#include "game/player/HitFeedback.h"
#include "game/player/PlayerAnimEvent.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerLifeView.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerView.h"
#include "game/player/SwipeGesture.h"
#include "game/player/VirtualJoystick.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterPlayerTypes(Registry& registry) {
    registry.AddTypes<VirtualJoystick, SwipeGesture, PlayerController, PlayerView, PlayerMovement, PlayerLifeView,
                      PlayerAnimEvent, PlayerCharacterView, HitFlash>();
}
}  // namespace drelk
