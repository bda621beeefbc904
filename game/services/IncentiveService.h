#pragma once
// The time stamps and flags of the incentive offers. The free gift records when it was last
// taken ("DAILY_OFFER_TIME", a UTC time stamp, see TimeStamp.h) and that the first-time offer
// has been used ("FIRST_TIME_OFFER" = 1); a free gift is offered again once 24 hours have passed
// on the clock since that stamp. A stamp the clock has been set back behind counts as taken now,
// so a clock moved forward and back again gives no gift that moving it forward alone would not.
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class IncentiveService : public Component {
    DRELK_COMPONENT(IncentiveService, Component)
public:
    static constexpr std::string_view DAILY_OFFER_TIME = "DAILY_OFFER_TIME";
    static constexpr std::string_view FIRST_TIME_OFFER = "FIRST_TIME_OFFER";
    /// Hours between two free gifts.
    static constexpr int kHoursBetweenFreeGifts = 24;

    /// The first incentive service created, while it lives.
    static IncentiveService* Instance() { return instance_.get(); }

    void Awake() override;

    /// Called by the game-over menu after its ad check; there is no offer to make there.
    void CheckOffer() {}
    /// Stores the current time stamp (UTC) under `key`.
    static void SaveCurrentTime(std::string_view key);
    /// Stores 1 under "FIRST_TIME_OFFER".
    static void SetFlagToFirstTimeOffer();
    /// True when no free gift was ever taken, or the last one is at least a day old (a stamp
    /// that cannot be read counts as none; one in the future counts as now, see TimeStamp.h).
    static bool IsFreeGiftAvailable();

    static void Describe(TypeBuilder<IncentiveService>& t);

private:
    void SaveCurrentTimeOp(std::string key) { SaveCurrentTime(key); }
    void SetFlagToFirstTimeOfferOp() { SetFlagToFirstTimeOffer(); }
    static inline GameStatic<Ref<IncentiveService>> instance_;
};

}  // namespace drelk
