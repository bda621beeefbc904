/*
 * Passes game events on to two SDKs that are handled differently. Social reports first check that
 * the SDK is initialised and are dropped otherwise, while analytics reports are handed over
 * without a check and flushed after each event. Awake starts the social SDK, and InitCallback
 * completes that start. The class keeps no state of its own; both SDKs are fetched again on each
 * call.
 */
#include "game/services/AnalyticsService.h"

#include <string>

#include "platform/engine/log.h"

namespace drelk {

void AnalyticsService::Describe(TypeBuilder<AnalyticsService>& t) {
    // Content calls "Report" by name through the member wrapper ReportByName, which forwards to
    // the static Report.
    t.Op("Report", &AnalyticsService::ReportByName);
}

void AnalyticsService::Awake() {
    SocialSdk& social = Analytics::social();
    // An SDK that is already running only needs activating. This path does not send "game_start";
    // that event belongs to InitCallback.
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    social.Init(&AnalyticsService::InitCallback, &AnalyticsService::OnHideApp);
}

void AnalyticsService::InitCallback() {
    SocialSdk& social = Analytics::social();
    if (!social.IsInitialized()) {
        Debug::Log(kSocialInitFailed);
        return;
    }
    social.ActivateApp();
    // Sent from the callback and not straight after Init, because ReportToSocial drops events
    // until the SDK is initialised.
    ReportToSocial(GAME_START);
}

void AnalyticsService::OnHideApp(bool isGameShown) {}

void AnalyticsService::Report(std::string_view sceneName) { ReportToSocial(sceneName); }

void AnalyticsService::ReportToSocial(std::string_view eventName) {
    SocialSdk& social = Analytics::social();
    if (social.IsInitialized()) social.LogAppEvent(eventName, std::nullopt, {});
}

void AnalyticsService::ReportToAnalytics(std::string_view eventName, const AnalyticsParams& param) {
    AnalyticsSdk& sdk = Analytics::analytics();
    sdk.CustomEvent(eventName, param);
    sdk.Flush();
}

void AnalyticsService::ReportLevelStarted(int level) {
    AnalyticsSdk& sdk = Analytics::analytics();
    sdk.LevelEvent(LEVEL_STARTED, level);
    sdk.Flush();
}

void AnalyticsService::ReportLevelAchieved(int level) {
    AnalyticsSdk& sdk = Analytics::analytics();
    sdk.LevelEvent(LEVEL_ACHIEVED, level);
    sdk.Flush();
}

void AnalyticsService::ReportToTechnical() { ReportToAnalytics("technical", {}); }

void AnalyticsService::LogAchievedLevelEvent(std::string_view level) {
    SocialSdk& social = Analytics::social();
    if (!social.IsInitialized()) return;
    // The level text is copied into a std::string, so the parameter does not depend on the
    // caller's buffer behind the view.
    social.LogAppEvent("fb_mobile_level_achieved", std::nullopt, {{"fb_level", std::string(level)}});
}

void AnalyticsService::LogInitiatedCheckoutEvent(std::string_view contentId, std::string_view contentType,
                                                 int numItems, bool paymentInfoAvailable, std::string_view currency,
                                                 double totalPrice) {
    SocialSdk& social = Analytics::social();
    if (!social.IsInitialized()) return;
    // The total is narrowed from double to float, so an amount such as 4.99 arrives as the nearest
    // float. The keys and the integer flag are what the receiving side sees, so renaming one
    // changes the reported data.
    social.LogAppEvent("fb_mobile_initiated_checkout", static_cast<float>(totalPrice),
                       {{"fb_content_id", std::string(contentId)},
                        {"fb_content_type", std::string(contentType)},
                        {"fb_num_items", numItems},
                        {"fb_payment_info_available", paymentInfoAvailable ? 1 : 0},
                        {"fb_currency", std::string(currency)}});
}

void AnalyticsService::LogPurchasedEvent(int numItems, std::string_view contentType, std::string_view contentId,
                                         std::string_view currency, double price) {
    SocialSdk& social = Analytics::social();
    if (!social.IsInitialized()) return;
    // The currency goes out twice, as the purchase's own argument and as the "fb_currency"
    // parameter; keep the two the same.
    social.LogPurchase(static_cast<float>(price), currency,
                       {{"fb_num_items", numItems},
                        {"fb_content_type", std::string(contentType)},
                        {"fb_content_id", std::string(contentId)},
                        {"fb_currency", std::string(currency)}});
}

void AnalyticsService::LevelProgress(int levelIndex) {}

}  // namespace drelk
