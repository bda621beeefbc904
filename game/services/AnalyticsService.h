#pragma once
// The one place through which the game reports what the player does, to the social SDK's app
// events (mostly bare names) and the analytics SDK (level events, the "technical" heartbeat).
//
// The component sits in the game scene and only starts the social SDK; every report is static,
// so any code can report without holding it. Events for the social SDK are dropped silently
// while it is not initialised; the analytics SDK queues its own. No result is ever checked.
#include <string>
#include <string_view>

#include "platform/analytics.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class AnalyticsService : public Component {
    DRELK_COMPONENT(AnalyticsService, Component)
public:
    // Sent to the social SDK.
    static constexpr std::string_view GAME_START = "game_start";
    static constexpr std::string_view MENU_SCENE = "menu_scene";
    static constexpr std::string_view GAME_PLAY_SCENE = "game_play_scene";
    static constexpr std::string_view GAME_OVER_SCENE = "game_over_scene";
    static constexpr std::string_view REVIVIAL_SCENE = "revival_scene";
    static constexpr std::string_view BANNER_SHOWN = "banner_shown";
    static constexpr std::string_view PURCHASE_SCENE = "purchase_scene";
    static constexpr std::string_view FB_LIKE_CLICKED = "fb_like_clicked";
    static constexpr std::string_view SHARE_BUTTON_CLICKED = "share_button_clicked";
    static constexpr std::string_view RATE_CLICKED = "rate_clicked";
    static constexpr std::string_view COIN_VIDEO_TAKEN_FROM_GAMEOVER = "coin_video_taken_from_gameover";
    // The purchase-page branch of the coin video reports the "offered" name.
    static constexpr std::string_view COIN_VIDEO_OFFERED_FROM_PURCHASE_PAGE = "coin_video_offered_from_purchase_page";
    static constexpr std::string_view FREE_GIFT_TAKEN = "free_gift_taken";
    static constexpr std::string_view CHARACTER_UNLOCK_OFFER_TAKEN = "character_unlocked";
    // Sent to the analytics SDK with {"level": N}.
    static constexpr std::string_view LEVEL_STARTED = "level_start";
    static constexpr std::string_view LEVEL_ACHIEVED = "level_finish";
    // Part of the vocabulary; nothing sends them yet.
    static constexpr std::string_view PAUSE_SCENE = "pause_scene";
    static constexpr std::string_view AD_REMOVE_PURCHASED = "ad_remove_purchased";
    static constexpr std::string_view RATE_OFFERED = "rate_offered";
    static constexpr std::string_view CHARACTER_UNLOCK_OFFERED = "character_unlock_offered";
    static constexpr std::string_view FREE_GIFT_OFFERED = "free_gift_offered";
    static constexpr std::string_view COIN_VIDEO_OFFERED_FROM_GAMEOVER = "coin_video_offered_from_gameover";
    static constexpr std::string_view CHARACTED_PURCHASED = "character_purchased";
    static constexpr std::string_view COIN_VIDEO_TAKEN_FROM_PURCHASE_PAGE = "coin_video_taken_from_purchase_page";
    static constexpr std::string_view FB_LIKE_OFFERED = "fb_like_offered";
    static constexpr std::string_view AD_SHOWN_INTERSTITIAL = "ad_shown_interstitial";
    static constexpr std::string_view OMC_SHOWN = "omc_shown";

    /// The line written when the social SDK ends its initialisation without being initialised.
    static constexpr std::string_view kSocialInitFailed = "Failed to initialize the social SDK";

    /// Starts the social SDK: activates the app if it is initialised already, else initialises
    /// it with InitCallback and OnHideApp.
    void Awake() override;

    /// The social SDK's init-complete callback: activates the app and reports "game_start", or
    /// writes kSocialInitFailed when the SDK still is not initialised.
    static void InitCallback();
    /// The social SDK covering the game (false) or uncovering it: the game neither pauses nor mutes.
    static void OnHideApp(bool isGameShown);

    /// Same as ReportToSocial (the name the UI buttons and the shop page use).
    static void Report(std::string_view sceneName);
    /// An app event with no value and no parameters, if the social SDK is initialised.
    static void ReportToSocial(std::string_view eventName);
    /// An analytics-SDK event with `param`, then the SDK's buffer is sent at once.
    static void ReportToAnalytics(std::string_view eventName, const AnalyticsParams& param);
    /// "level_start" / "level_finish" with {"level": level} (an int), sent at once.
    static void ReportLevelStarted(int level);
    static void ReportLevelAchieved(int level);
    /// "technical" without parameters, sent at once (the end of every reset of the game scene).
    static void ReportToTechnical();
    /// "fb_mobile_level_achieved" with "fb_level" = `level` ("level " and the index), no value.
    static void LogAchievedLevelEvent(std::string_view level);
    /// "fb_mobile_initiated_checkout" with value `totalPrice` (as a float) and the content,
    /// count, payment-info flag (int 1 or 0) and currency as parameters.
    static void LogInitiatedCheckoutEvent(std::string_view contentId, std::string_view contentType, int numItems,
                                          bool paymentInfoAvailable, std::string_view currency, double totalPrice);
    /// A purchase of `price` (as a float) in `currency` through the social SDK's purchase log.
    static void LogPurchasedEvent(int numItems, std::string_view contentType, std::string_view contentId,
                                  std::string_view currency, double price);
    /// Called after a level ends in success; reports nothing.
    static void LevelProgress(int levelIndex);

    static void Describe(TypeBuilder<AnalyticsService>& t);

private:
    // Content event lists (buttons) reach Report through this.
    void ReportByName(std::string sceneName) { Report(sceneName); }
};

}  // namespace drelk
