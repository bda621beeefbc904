/*
 * Adds the ad, rating and incentive services and the pop-up and gift screen types to the caller's
 * registry in a single call.
 */
#include "game/register.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"
#include "game/screens/UICharacterGift.h"
#include "game/screens/UIFreeGift.h"
#include "game/screens/UIGiftParts.h"
#include "game/screens/UIMessage.h"
#include "game/screens/UIVideoOffer.h"
#include "game/services/AdService.h"
#include "game/services/IncentiveService.h"
#include "game/services/RateService.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterAdsTypes(Registry& registry) {
    // The list is a template argument pack, fixed at compile time: a new type needs its name here
    // and its header above.
    registry.AddTypes<AdService, RateService, IncentiveService, PopUp, IncentivePopUp, UIMessage, UIFreeGift,
                      UICharacterGift, UIVideoOffer, UIGiftBox, UIGiftBoxHolder, UIGiftValue, UIGiftBoxAnimator,
                      UIBackButton, UIUseCoinButton, UICar>();
}
}  // namespace drelk
