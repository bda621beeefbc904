/*
 * Lists the component types behind input, the player, the sword and the camera in a single
 * AddTypes call, with the headers that declare them included above.
 */
#include "game/player/AutoTransparent.h"
#include "game/player/Billboard.h"
#include "game/player/CameraController.h"
#include "game/player/CameraFollow.h"
#include "game/player/CameraRotationEvent.h"
#include "game/player/ClearSight.h"
#include "game/player/EnemyCameraFocusView.h"
#include "game/player/HitFeedback.h"
#include "game/player/PlayerAnimEvent.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerEvents.h"
#include "game/player/PlayerLifeView.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerView.h"
#include "game/player/SwipeGesture.h"
#include "game/player/SwordColliderView.h"
#include "game/player/SwordView.h"
#include "game/player/VirtualJoystick.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterPlayerTypes(Registry& registry) {
    // A new component in this folder needs its header included above and its name in this list.
    // The loader finds types by name in the registry, so one left out cannot be found there.
    registry.AddTypes<VirtualJoystick, SwipeGesture, PlayerController, PlayerView, PlayerMovement,
                      PlayerLifeView, PlayerAnimEvent, PlayerCharacterView, HitFlash, SwordView,
                      SwordColliderView, CameraController, CameraFollow, CameraRotationEvent,
                      EnemyCameraFocusView, ClearSight, AutoTransparent, Billboard, PlayerEvents>();
}
}  // namespace drelk
