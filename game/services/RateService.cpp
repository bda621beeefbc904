#include "game/services/RateService.h"

#include "game/foundation/Dialog.h"
#include "game/services/TimeStamp.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {

void RateService::Describe(TypeBuilder<RateService>& t) {
    t.Field("debug", &RateService::debug)
        .Op("ShowRatingPopUp", &RateService::ShowRatingPopUp)
        .Op("SetFlagToRate", &RateService::SetFlagToRateOp)
        .Op("SaveCurrentTime", &RateService::SaveCurrentTimeOp);
}

void RateService::Awake() {
    if (!instance_) instance_ = this;
}

bool RateService::IsToShowDailyRating() {
    ++RATE_SHOW_COUNT;
    if (RATE_SHOW_COUNT < 2 || Settings().GetInt(ALREADY_RATED) != 0) return false;

    const std::string stamp = Settings().GetString(DAILY_RATE_TIME);
    if (stamp.empty()) {
        SaveCurrentTime(DAILY_RATE_TIME);
        return false;
    }
    // A stamp that cannot be read starts the wait again rather than asking at every game over;
    // one the clock was set back behind starts it again from now.
    const std::optional<std::int64_t> since = TimeStamp::SecondsSinceStored(DAILY_RATE_TIME);
    if (!since) {
        SaveCurrentTime(DAILY_RATE_TIME);
        return false;
    }
    const std::int64_t wait = debug ? MAX_HOURS_TO_SHOW_DAILY_RATE : MAX_HOURS_TO_SHOW_DAILY_RATE * 3600;
    if (*since < wait) return false;

    // The menu that asked skips its interstitial for this prompt; showing it restarts the wait,
    // so the next game overs are paced again.
    ShowRatingPopUp();
    return true;
}

void RateService::ShowRatingPopUp() {
    SaveCurrentTime(DAILY_RATE_TIME);
    Dialog::Open({.title = "",
                  .details = kRatingText,
                  .submitText = "YES",
                  .cancelText = "NO",
                  .cancelAnimation = false,
                  .onSubmit =
                      [](bool) {
                          SetFlagToRate();
                          OpenStorePage();
                      },
                  .onCancel = nullptr});
}

void RateService::SetFlagToRate() { Settings().SetInt(ALREADY_RATED, 1); }

void RateService::SaveCurrentTime(std::string_view key) { Settings().SetString(key, TimeStamp::Now()); }

void RateService::OpenStorePage() { Application::OpenURL(Config::GetString("links.storePage")); }

}  // namespace drelk
