#pragma once
// The game's advertising: a banner strip at the bottom of the menu and game-over screens, an
// interstitial between games paced by a game-over counter, and rewarded videos that buy a
// revive or coins. One ad of each kind is kept loaded; every failed load is retried after 2 s,
// forever. Once ad removal has been bought the banner and the interstitial are never shown
// again (and no banner is even created at the next start); rewarded videos stay available.
//
// Nothing is created before `Init`, which the store calls once the purchasing service is up,
// so a bought ad removal is known before any ad loads. Until the SDK has initialised and the
// ads exist, every show does nothing and both availability checks answer false.
//
// Content: the ad unit ids (left empty in content, they are then read from the configuration
// keys "ads.androidBannerId", "ads.androidInterstitialId", "ads.androidRewardedId" and the
// "ads.ios..." ones; "ads.testDeviceId" is the one test device), `adsOff`, and a child object
// named "Banner" that is switched on and off with the banner.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/ads.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class AdService : public Component {
    DRELK_COMPONENT(AdService, Component)
public:
    /// How long a failed load waits before a new ad is created.
    static constexpr float kRetryDelay = 2.0f;
    /// A game over with at least this score shows an interstitial whatever the counter says.
    static constexpr double kScoreForFullScreenAd = 200;

    /// The first ad service created, while it lives.
    static AdService* Instance() { return instance_.get(); }

    // Ad unit ids; the build uses the Android ones except on iOS.
    std::string AndroidBannerID, AndroidInterstitialID, AndroidRewardedID;
    std::string iOSBannerID, iOSInterstitialID, iOSRewardedID;
    /// Pacing: an interstitial is due when the counter (after its increment) reaches the period.
    int MAX_COUNT_TO_SHOW_FULLSCREEN_AD = 2;
    int CURRENT_COUNT = 1;
    /// When set (content), no ad is ever requested or shown.
    bool adsOff = false;

    /// The current ads; null until created.
    std::unique_ptr<BannerView> bannerView;
    std::unique_ptr<InterstitialAd> interstitial;
    std::unique_ptr<RewardedAd> rewardedAd;
    /// Whether the banner is meant to be on screen.
    bool bannerShowing = false;
    /// The answer owed to the caller of the rewarded video being shown; empty when none.
    std::function<void(bool)> isRewarded;

    /// Registers as Instance if none is alive; fills empty unit ids from the configuration.
    void Awake() override;

    /// Gives the SDK its test device and starts it; when it is ready creates the banner (unless
    /// ad removal is owned), the interstitial and the rewarded video. Nothing when `adsOff`.
    void Init();

    /// Puts the banner on screen when allowed and loaded, and reports "banner_shown". A banner
    /// still loading is meant to show: it comes on screen (and is reported) once it loads. With
    /// no banner yet it changes nothing (a banner loading later stays hidden until the next call).
    static void ShowBanner();
    /// Takes the banner off screen (and remembers it should stay off).
    static void HideBanner();
    /// Shows the interstitial when allowed and loaded.
    void ShowInterstitialAd();
    /// Run at every game-over menu: counts, and shows an interstitial (logging "SHOW AD") when
    /// one is loaded and due, or whenever the score is at least 200; either way the counter
    /// restarts at 0.
    void CheckToShowFullScreenAd();
    void ResetCount() { CURRENT_COUNT = 0; }
    /// Plays the rewarded video if one is loaded and answers `callback` exactly once: true when
    /// the reward was earned, false when the video was closed before. When no video can be
    /// shown the callback is never called. A newer request replaces an unanswered callback.
    void ShowVideoAd(std::function<void(bool)> callback);
    /// False while `adsOff`, or no rewarded video exists; else whether it is loaded.
    static bool IsVideoAvailable();
    /// An interstitial or a rewarded video has been shown and has not closed yet: it covers
    /// the game (the back key is the ad's then).
    static bool IsFullScreenAdShowing();
    /// False while `adsOff`, or no interstitial exists; else whether it is loaded.
    bool IsInterstitalAvailable() const;
    /// Without ad removal: shows the shop's remove-ads button. With it: hides the banner and
    /// removes that button. The buttons follow `OnRemoveAdChecked`.
    static void CheckToRemoveAd();
    /// `RemoveAdChecked(removed)`: raised by every CheckToRemoveAd, true once ad removal is
    /// owned; every remove-ads button holder hides its button then and shows it otherwise.
    static inline GameStatic<Event<bool>> OnRemoveAdChecked;

    static void Describe(TypeBuilder<AdService>& t);

private:
    bool IsAdRemoved() const;
    void SetBannerObject(bool on);
    // The strip and the loaded view on screen; "banner_shown" when asked by ShowBanner (every
    // call) or when a load brings it on screen.
    void PutBannerOnScreen(bool report);
    void OnSdkReady();
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewarded();
    Sequence RetryBanner();
    Sequence RetryInterstitial();
    Sequence RetryRewarded();
    void OnRewardEarned();
    void OnRewardedClosed();
    const std::string& UnitId(const std::string& android, const std::string& ios) const;
    // Content event lists reach the static operations, and the video without a callback.
    void ShowVideoAdOp() { ShowVideoAd(nullptr); }
    void ShowBannerOp() { ShowBanner(); }
    void HideBannerOp() { HideBanner(); }
    void CheckToRemoveAdOp() { CheckToRemoveAd(); }

    // The handlers subscribed to the current ads' events.
    EventConnection bannerLoaded_, bannerFailed_;
    EventConnection interstitialLoaded_, interstitialFailed_, interstitialClosed_;
    EventConnection rewardedFailed_, rewardedEarned_, rewardedClosed_;
    bool fullScreenShowing_ = false;
    // Whether the strip and a loaded banner are on screen now.
    bool bannerOnScreen_ = false;
    static inline GameStatic<Ref<AdService>> instance_;
};

}  // namespace drelk
