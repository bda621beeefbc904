/*
 * Keeps one current banner, interstitial and rewarded video, and lets their events drive the next
 * request. Init configures the SDK, whose ready callback makes the first requests; a failed load
 * starts a sequence that waits kRetryDelay and requests again, and a closed full-screen ad is
 * replaced by a new one. A full-screen ad is shown only if already loaded, while a banner asked
 * for during loading is remembered in bannerShowing and appears when it arrives. The two
 * full-screen kinds share fullScreenShowing_.
 */
#include "game/services/AdService.h"

#include <utility>

#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/services/AnalyticsService.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {

void AdService::Describe(TypeBuilder<AdService>& t) {
    t.Field("AndroidBannerID", &AdService::AndroidBannerID)
        .Field("AndroidInterstitialID", &AdService::AndroidInterstitialID)
        .Field("AndroidRewardedID", &AdService::AndroidRewardedID)
        .Field("iOSBannerID", &AdService::iOSBannerID)
        .Field("iOSInterstitialID", &AdService::iOSInterstitialID)
        .Field("iOSRewardedID", &AdService::iOSRewardedID)
        .Field("MAX_COUNT_TO_SHOW_FULLSCREEN_AD", &AdService::MAX_COUNT_TO_SHOW_FULLSCREEN_AD)
        .Field("CURRENT_COUNT", &AdService::CURRENT_COUNT)
        .Field("adsOff", &AdService::adsOff)
        .Op("Init", &AdService::Init)
        .Op("ShowBanner", &AdService::ShowBannerOp)
        .Op("HideBanner", &AdService::HideBannerOp)
        .Op("ShowInterstitialAd", &AdService::ShowInterstitialAd)
        .Op("CheckToShowFullScreenAd", &AdService::CheckToShowFullScreenAd)
        .Op("ResetCount", &AdService::ResetCount)
        .Op("ShowVideoAd", &AdService::ShowVideoAdOp)
        .Op("CheckToRemoveAd", &AdService::CheckToRemoveAdOp);
}

void AdService::Awake() {
    if (!instance_) instance_ = this;
    // Unit ids are configuration; content may still pin its own.
    const auto fill = [](std::string& field, std::string_view key) {
        if (field.empty()) field = Config::GetString(key);
    };
    fill(AndroidBannerID, "ads.androidBannerId");
    fill(AndroidInterstitialID, "ads.androidInterstitialId");
    fill(AndroidRewardedID, "ads.androidRewardedId");
    fill(iOSBannerID, "ads.iosBannerId");
    fill(iOSInterstitialID, "ads.iosInterstitialId");
    fill(iOSRewardedID, "ads.iosRewardedId");
}

const std::string& AdService::UnitId(const std::string& android, const std::string& ios) const {
    // Only "IPhonePlayer" selects the iOS id; every other platform name gets the Android one.
    return Application::platformName() == "IPhonePlayer" ? ios : android;
}

bool AdService::IsAdRemoved() const { return StoreManager::IsPurchasedRemoveAd(); }

void AdService::SetBannerObject(bool on) {
    // The strip is a child object found by the name "Banner"; without such a child only the SDK's
    // own view is switched.
    if (Transform* banner = transform()->Find("Banner")) banner->gameObject()->SetActive(on);
}

// --- start-up -----------------------------------------------------------------------------------

void AdService::Init() {
    if (adsOff) return;
    RequestConfiguration configuration;
    configuration.testDeviceIds.push_back(Config::GetString("ads.testDeviceId"));
    Ads::sdk().SetRequestConfiguration(configuration);

    // The SDK may answer after this service has been destroyed; the Ref then reads as null and the
    // answer is dropped.
    const Ref<AdService> self = this;
    Ads::sdk().Initialize([self](const AdInitializationStatus&) {
        if (AdService* s = self.get()) s->OnSdkReady();
    });
}

void AdService::OnSdkReady() {
    // A bought ad removal means no banner at all, not even a hidden one.
    if (!IsAdRemoved()) RequestBanner();
    // Requested even when ad removal is owned, because ShowInterstitialAd makes that check itself.
    // Rewarded videos are not tied to ad removal at all.
    RequestInterstitial();
    RequestRewarded();
}

// --- banner -------------------------------------------------------------------------------------

void AdService::RequestBanner() {
    // The old view's connections go first, so it cannot call back into the service while it is
    // being replaced.
    bannerLoaded_.Reset();
    bannerFailed_.Reset();
    bannerView = Ads::sdk().CreateBanner(UnitId(AndroidBannerID, iOSBannerID), AdSize::Banner(), AdPosition::Bottom);
    // A new view has nothing loaded yet: whatever strip the old one had goes with it.
    if (bannerOnScreen_) SetBannerObject(false);
    bannerOnScreen_ = false;
    bannerLoaded_ = bannerView->OnAdLoaded.Subscribe([this] {
        // bannerShowing is what the game asked for, bannerOnScreen_ what is actually up; a load
        // brings the two together.
        if (bannerShowing) {
            PutBannerOnScreen(/*report=*/false);
        } else {
            SetBannerObject(false);
            bannerView->Hide();
        }
    });
    bannerFailed_ = bannerView->OnAdFailedToLoad.Subscribe([this](const AdError&) { StartSequence(RetryBanner()); });
    bannerView->LoadAd(AdRequest{});
}

Sequence AdService::RetryBanner() {
    co_await WaitForSeconds{kRetryDelay};
    bannerLoaded_.Reset();
    bannerFailed_.Reset();
    RequestBanner();
}

void AdService::ShowBanner() {
    AdService* s = Instance();
    // bannerView exists only after the first RequestBanner, so a call before that leaves
    // bannerShowing as it was.
    if (!s || s->adsOff || s->IsAdRemoved() || !s->bannerView) return;
    s->bannerShowing = true;
    // A banner that has not loaded (or never will) has nothing to show: no strip and no report
    // now; it comes on screen, and is reported, when it loads.
    if (s->bannerView->IsLoaded()) s->PutBannerOnScreen(/*report=*/true);
}

// With `report` true the showing is always counted. With false it is counted only if the strip was
// not up, so a banner that loads after ShowBanner is reported once and its later refreshes are
// not.
void AdService::PutBannerOnScreen(bool report) {
    // A refreshed ad on a strip already showing is not a new showing.
    const bool isNew = report || !bannerOnScreen_;
    SetBannerObject(true);
    bannerView->Show();
    bannerOnScreen_ = true;
    if (isNew) AnalyticsService::ReportToSocial(AnalyticsService::BANNER_SHOWN);
}

void AdService::HideBanner() {
    AdService* s = Instance();
    if (!s || s->adsOff) return;
    // Cleared before the view is tested, so a banner still loading stays hidden when it arrives.
    s->bannerShowing = false;
    if (!s->bannerView) return;
    s->SetBannerObject(false);
    s->bannerView->Hide();
    s->bannerOnScreen_ = false;
}

// --- interstitial ---------------------------------------------------------------------------------

void AdService::RequestInterstitial() {
    interstitialLoaded_.Reset();
    interstitialFailed_.Reset();
    interstitialClosed_.Reset();
    interstitial = Ads::sdk().CreateInterstitial(UnitId(AndroidInterstitialID, iOSInterstitialID));
    interstitialLoaded_ = interstitial->OnAdLoaded.Subscribe([] {});
    interstitialFailed_ =
        interstitial->OnAdFailedToLoad.Subscribe([this](const AdError&) { StartSequence(RetryInterstitial()); });
    // A shown interstitial is used up: have the next one ready for the next game over.
    interstitialClosed_ = interstitial->OnAdClosed.Subscribe([this] {
        fullScreenShowing_ = false;
        RequestInterstitial();
    });
    interstitial->LoadAd(AdRequest{});
}

Sequence AdService::RetryInterstitial() {
    co_await WaitForSeconds{kRetryDelay};
    interstitialLoaded_.Reset();
    interstitialFailed_.Reset();
    interstitialClosed_.Reset();
    RequestInterstitial();
}

bool AdService::IsInterstitalAvailable() const {
    if (adsOff || !interstitial) return false;
    return interstitial->IsLoaded();
}

void AdService::ShowInterstitialAd() {
    if (adsOff || IsAdRemoved()) return;
    if (interstitial && interstitial->IsLoaded()) {
        interstitial->Show();
        fullScreenShowing_ = true;
    }
}

void AdService::CheckToShowFullScreenAd() {
    ++CURRENT_COUNT;
    // With a limit of 3 and an interstitial loaded, the first two calls show nothing and the third
    // shows the ad and restarts the count at 0. While none is loaded the count goes on rising, so
    // the first call after a load can pass at once. A high enough score passes whatever the count
    // is.
    if ((IsInterstitalAvailable() && CURRENT_COUNT >= MAX_COUNT_TO_SHOW_FULLSCREEN_AD) ||
        ScoreManager::score >= kScoreForFullScreenAd) {
        Debug::Log("SHOW AD");
        CURRENT_COUNT = 0;
        ShowInterstitialAd();
    }
}

// --- rewarded video -------------------------------------------------------------------------------

void AdService::RequestRewarded() {
    rewardedFailed_.Reset();
    rewardedEarned_.Reset();
    rewardedClosed_.Reset();
    rewardedAd = Ads::sdk().CreateRewarded(UnitId(AndroidRewardedID, iOSRewardedID));
    rewardedFailed_ = rewardedAd->OnAdFailedToLoad.Subscribe([this](const AdError&) { StartSequence(RetryRewarded()); });
    rewardedEarned_ = rewardedAd->OnUserEarnedReward.Subscribe([this](const AdReward&) { OnRewardEarned(); });
    rewardedClosed_ = rewardedAd->OnAdClosed.Subscribe([this] { OnRewardedClosed(); });
    rewardedAd->LoadAd(AdRequest{});
}

Sequence AdService::RetryRewarded() {
    co_await WaitForSeconds{kRetryDelay};
    RequestRewarded();
}

void AdService::ShowVideoAd(std::function<void(bool)> callback) {
    // The callback is not called on this path; IsVideoAvailable tests the same conditions and can
    // be asked beforehand.
    if (adsOff || !rewardedAd || !rewardedAd->IsLoaded()) return;
    isRewarded = std::move(callback);
    rewardedAd->Show();
    fullScreenShowing_ = true;
}

void AdService::OnRewardEarned() {
    if (!isRewarded) return;
    // isRewarded is emptied before the call, so the callback may store a new one by showing
    // another video, and the close that follows finds nothing left to answer.
    const std::function<void(bool)> answer = std::exchange(isRewarded, nullptr);
    answer(true);
}

void AdService::OnRewardedClosed() {
    fullScreenShowing_ = false;
    // A callback still held at closing means no reward was earned. A video watched through
    // therefore answers true once, and one closed early answers false once.
    if (isRewarded) {
        const std::function<void(bool)> answer = std::exchange(isRewarded, nullptr);
        answer(false);
    }
    RequestRewarded();
}

bool AdService::IsFullScreenAdShowing() {
    const AdService* s = Instance();
    return s && s->fullScreenShowing_;
}

bool AdService::IsVideoAvailable() {
    const AdService* s = Instance();
    if (!s || s->adsOff || !s->rewardedAd) return false;
    return s->rewardedAd->IsLoaded();
}

void AdService::CheckToRemoveAd() {
    const bool removed = StoreManager::IsPurchasedRemoveAd();
    // A missing purchase does not bring the banner back; that takes a ShowBanner call.
    if (removed) HideBanner();
    // Raised for both results, since UIRemoveAd shows its button again on false.
    OnRemoveAdChecked.Invoke(removed);
}

}  // namespace drelk
