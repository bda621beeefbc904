/*
 * Adds the component types of the game's world folder to the registry passed in, all through one
 * call that takes them as template arguments. It keeps no state of its own, so its whole effect is
 * on that registry.
 */
#include "game/register.h"
#include "game/world/CelebrationParticleSystem.h"
#include "game/world/CoinView.h"
#include "game/world/ComboMessageView.h"
#include "game/world/ExplosionDebris.h"
#include "game/world/FallCheck.h"
#include "game/world/FinishSpotView.h"
#include "game/world/FootDust.h"
#include "game/world/HazardGlow.h"
#include "game/world/InfinityFloor.h"
#include "game/world/InfinityView.h"
#include "game/world/KinematicVelocity.h"
#include "game/world/OnEnableEvent.h"
#include "game/world/ParticleEffect.h"
#include "game/world/ParticleEffects.h"
#include "game/world/PerfectCircle.h"
#include "game/world/PointPopUpView.h"
#include "game/world/PopUpPointView.h"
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
    // The types are template arguments, so a new component needs both its header included above
    // and its name in this list; an include alone registers nothing. EffectPool and PickUpSpot
    // have no include under their own names and reach this list through the other headers.
    // PopUpPointView and PointPopUpView are two separate types, not a repeated entry.
    registry.AddTypes<ParticleEffect, ParticleEffects, CelebrationParticleSystem, PerfectCircle,
                      ComboMessageView, PopUpPointView, PointPopUpView, CoinView, InfinityFloor, InfinityView,
                      XRotation, YRotation, ZRotation, SimpleRotation, XMove, KinematicVelocity,
                      FinishSpotView, FallCheck, WorldEvents, EffectPool, PickUpSpot, OnEnableEvent,
                      ExplosionDebris, FootDust, HazardGlow>();
}
}  // namespace drelk
