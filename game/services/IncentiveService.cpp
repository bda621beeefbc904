/*
 * The offer state lives in the settings, not in the component, so the static methods work without
 * a live instance. IsFreeGiftAvailable notices a taken gift only if SaveCurrentTime was given
 * DAILY_OFFER_TIME as its key.
 */
#include "game/services/IncentiveService.h"

#include "game/services/TimeStamp.h"
#include "platform/engine.h"

namespace drelk {

void IncentiveService::Describe(TypeBuilder<IncentiveService>& t) {
    t.Op("CheckOffer", &IncentiveService::CheckOffer)
        .Op("SaveCurrentTime", &IncentiveService::SaveCurrentTimeOp)
        .Op("SetFlagToFirstTimeOffer", &IncentiveService::SetFlagToFirstTimeOfferOp);
}

void IncentiveService::Awake() {
    if (!instance_) instance_ = this;
}

void IncentiveService::SaveCurrentTime(std::string_view key) { Settings().SetString(key, TimeStamp::Now()); }

void IncentiveService::SetFlagToFirstTimeOffer() { Settings().SetInt(FIRST_TIME_OFFER, 1); }

bool IncentiveService::IsFreeGiftAvailable() {
    const std::optional<std::int64_t> since = TimeStamp::SecondsSinceStored(DAILY_OFFER_TIME);
    if (!since) return true;
    // In seconds: 24 * 3600 = 86400, so 86399 still refuses and exactly 86400 offers.
    return *since >= std::int64_t{kHoursBetweenFreeGifts} * 3600;
}

}  // namespace drelk
