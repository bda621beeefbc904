/*
 * Adds the service components to the given registry in one call; the list includes the four types
 * that RegisterSocialTypes adds by itself.
 */
#include "game/register.h"
#include "game/services/AdService.h"
#include "game/services/AnalyticsService.h"
#include "game/services/IncentiveService.h"
#include "game/services/NativeActivity.h"
#include "game/services/PushNotification.h"
#include "game/services/RateService.h"
#include "game/services/SocialService.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterServiceTypes(Registry& registry) {
    registry.AddTypes<AnalyticsService, AdService, RateService, IncentiveService, SocialService, SocialEvents,
                      PushNotification, NativeActivity>();
}
}  // namespace drelk
