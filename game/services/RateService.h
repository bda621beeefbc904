#pragma once
// When to ask the player for a rating, asking, and remembering that they went to rate.
//
// The game-over menu asks `IsToShowDailyRating` once each time it is shown. The first menu of
// every run of the app never asks; the wait starts at the second menu on a fresh install and
// the prompt is due once it is 4 hours old. A due check opens the prompt at once (which starts
// the wait again), so the menu skips its interstitial only on the game over that asks. "YES"
// sends the player to the store page and the prompt is never due again.
//
// Settings: "DAILY_RATE_TIME" (a UTC time stamp, see TimeStamp.h) and "ALREADY_RATED"
// (nonzero once the player chose "YES").
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class RateService : public Component {
    DRELK_COMPONENT(RateService, Component)
public:
    static constexpr std::string_view DAILY_RATE_TIME = "DAILY_RATE_TIME";
    static constexpr int MAX_HOURS_TO_SHOW_DAILY_RATE = 4;
    static constexpr std::string_view ALREADY_RATED = "ALREADY_RATED";
    static constexpr std::string_view kRatingText = "Enjoying the game? Leave us a review!";

    /// The first rate service created, while it lives.
    static RateService* Instance() { return instance_.get(); }

    /// Content switch: the wait is counted in seconds instead of hours.
    bool debug = false;
    /// Rating checks made in this run of the app.
    static inline GameStatic<int> RATE_SHOW_COUNT = 0;

    void Awake() override;

    /// Whether the prompt is due (see the header); a due check opens it. Stores the first time
    /// stamp when none is kept yet (and answers false then).
    bool IsToShowDailyRating();
    /// Restarts the wait, then opens the shared popup with "YES" (rated: store page) and "NO".
    void ShowRatingPopUp();
    /// Stores 1 under "ALREADY_RATED".
    static void SetFlagToRate();
    /// Stores the current time stamp (UTC) under `key`.
    static void SaveCurrentTime(std::string_view key);
    /// The platform's in-app review; there is none, so nothing happens.
    static void RequestReview() {}

    static void Describe(TypeBuilder<RateService>& t);

private:
    static void OpenStorePage();
    void SaveCurrentTimeOp(std::string key) { SaveCurrentTime(key); }
    void SetFlagToRateOp() { SetFlagToRate(); }
    static inline GameStatic<Ref<RateService>> instance_;
};

}  // namespace drelk
