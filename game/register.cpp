/*
 * Fills one registry with the game's component types: four shared ones directly, the rest through
 * one function per area.
 */
#include "game/register.h"

#include "game/audio/Sound.h"
#include "game/audio/SoundManager.h"
#include "game/foundation/ObjectPool.h"
#include "game/services/AnalyticsService.h"
#include "platform/engine.h"

namespace drelk {
void RegisterGameTypes(Registry& registry) {
    registry.AddTypes<ObjectPool, AnalyticsService, SoundManager, Sound>();
    // An area function left out here would leave its types unknown to the loader.
    RegisterFlowTypes(registry);
    RegisterScreenTypes(registry);
    RegisterEconomyTypes(registry);
    RegisterAdsTypes(registry);
    RegisterSocialTypes(registry);
    RegisterPlayerTypes(registry);
    RegisterWorldTypes(registry);
    RegisterEnemyTypes(registry);
}
}  // namespace drelk
