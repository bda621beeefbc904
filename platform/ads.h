#pragma once
/// Ads: the advertising SDK the game shows its banner, interstitial and rewarded videos through.
///
/// Shape. The game gives the SDK a request configuration (test devices), starts its
/// initialisation, and once that completes creates one handle per ad it wants: a banner view, an
/// interstitial or a rewarded ad, each for an ad unit id. A handle loads with `LoadAd` and then
/// raises its events; the game owns the handle (`std::unique_ptr`) and dropping it destroys the
/// ad (a banner disappears from the screen, a pending load is forgotten, nothing more is raised).
///
/// Events are multicast lists (platform/engine/event.h): the game subscribes and keeps the
/// connections; resetting a connection unsubscribes that handler.
///  - OnAdLoaded: the ad is loaded (`IsLoaded` true from then until it is shown).
///  - OnAdFailedToLoad(error): the load failed; the handle stays unloaded. A new `LoadAd` or a
///    new handle may try again.
///  - OnAdClosed (interstitial, rewarded): the full-screen ad was closed; a shown ad is used up
///    (`IsLoaded` false) and a new one must be created.
///  - OnUserEarnedReward(reward) (rewarded): the video was watched far enough to earn the reward;
///    raised at most once per showing, always before that showing's OnAdClosed.
///
/// Threads and timing. Every callback (initialisation complete, every event) runs on the main
/// thread, never from inside the call that caused it (`LoadAd`, `Show`, `Initialize`): at the
/// earliest in a later frame. A handler may destroy the handle whose event it is handling.
///
/// The app installs a provider (`Ads::SetSdk`); until then `Ads::sdk()` gives one whose
/// initialisation never completes and whose ads never load. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"

namespace drelk {

/// A load request. The game sends empty ones.
struct AdRequest {
    std::vector<std::string> keywords;
};

/// Applies to every later request: devices listed as test devices get test ads only.
struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

/// Why a load failed.
struct AdError {
    int code = 0;
    std::string message;
};

/// What a rewarded video pays out (as the SDK's ad unit defines it; the game decides itself
/// what to grant).
struct AdReward {
    std::string type;
    double amount = 0;
};

/// The result of the SDK's initialisation (the game does not inspect it).
struct AdInitializationStatus {
    bool ready = false;
    std::string description;
};

/// Banner sizes in density-independent pixels.
struct AdSize {
    int width = 320;
    int height = 50;
    /// The standard banner (320 × 50).
    static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

/// A banner strip at a fixed place on the screen. Hidden views keep their ad.
class BannerView {
public:
    virtual ~BannerView() = default;
    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;

    /// Starts a load (a loaded banner loads a fresh ad).
    virtual void LoadAd(const AdRequest& request) = 0;
    /// Shows or hides the strip; a banner that is not loaded shows once it loads.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsVisible() const = 0;
    virtual const std::string& adUnitId() const = 0;
};

/// A full-screen ad shown between games.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
    Event<> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    /// Shows the ad if loaded (else nothing); it covers the game until the player closes it.
    virtual void Show() = 0;
    virtual const std::string& adUnitId() const = 0;
};

/// A full-screen video that pays a reward when watched to the end.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
    Event<const AdReward&> OnUserEarnedReward;
    Event<> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    /// Plays the video if loaded (else nothing).
    virtual void Show() = 0;
    virtual const std::string& adUnitId() const = 0;
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    /// Kept for every later request.
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    /// Starts initialising; `onComplete` runs once, later, whatever the outcome. Handles may be
    /// created before it completes, but their loads then fail or wait, as the provider decides.
    virtual void Initialize(std::function<void(const AdInitializationStatus&)> onComplete) = 0;

    /// New handles; never null. Nothing loads until `LoadAd`.
    virtual std::unique_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewarded(std::string_view adUnitId) = 0;
};

namespace Ads {
/// The installed provider, or the do-nothing one.
AdsSdk& sdk();
/// Installs `sdk` (not owned; it must outlive its installation; nullptr: the do-nothing one) and
/// returns the one it replaces (nullptr when that was the do-nothing one).
AdsSdk* SetSdk(AdsSdk* sdk);
}  // namespace Ads

}  // namespace drelk
