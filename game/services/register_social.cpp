/*
 * Adds just the social, push and native-activity components to a registry, without the ad,
 * analytics, rating and incentive services.
 */
#include "game/register.h"
#include "game/services/NativeActivity.h"
#include "game/services/PushNotification.h"
#include "game/services/SocialService.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterSocialTypes(Registry& registry) {
    registry.AddTypes<SocialService, SocialEvents, PushNotification, NativeActivity>();
}
}  // namespace drelk
