#include "game/player/AutoTransparent.h"
#include "game/player/Billboard.h"
#include "game/player/CameraController.h"
#include "game/player/CameraFollow.h"
#include "game/player/CameraRotationEvent.h"
#include "game/player/ClearSight.h"
#include "game/player/EnemyCameraFocusView.h"
#include "game/player/PlayerEvents.h"
#include "game/player/SwordColliderView.h"
#include "game/player/SwordView.h"
#include "game/register.h"
#include "game/world/ExplosionDebris.h"
#include "game/world/FallCheck.h"
#include "game/world/FinishSpotView.h"
#include "game/world/FootDust.h"
#include "game/world/HazardGlow.h"
#include "game/world/InfinityFloor.h"
#include "game/world/InfinityView.h"
#include "game/world/KinematicVelocity.h"
#include "game/world/OnEnableEvent.h"
#include "game/world/SimpleRotation.h"
#include "game/world/WorldEvents.h"
#include "game/world/XMove.h"
#include "game/world/XRotation.h"
#include "game/world/YRotation.h"
#include "game/world/ZRotation.h"
#include "platform/engine/registry.h"

namespace drelk {
// The mesh merger of the small-motion set is the renderer's own MeshCombine, registered with
// the render types.
void RegisterWorldTypes(Registry& registry) {
    registry.AddTypes<SwordView, SwordColliderView, CameraController, CameraFollow, CameraRotationEvent,
                      EnemyCameraFocusView, ClearSight, AutoTransparent, Billboard, InfinityFloor, InfinityView,
                      XRotation, YRotation, ZRotation, SimpleRotation, XMove, KinematicVelocity, FinishSpotView,
                      FallCheck, PlayerEvents, WorldEvents, EffectPool, PickUpSpot, OnEnableEvent,
                      ExplosionDebris, FootDust, HazardGlow>();
}
}  // namespace drelk
