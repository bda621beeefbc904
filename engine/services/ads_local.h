#pragma once
// The local ads provider: the ads SDK of platform/ads.h with house ads the game draws itself,
// on a canvas above everything else (sorting order kCanvasOrder, 1080 × 1920 reference, kept
// across scene loads):
//  - the banner: a strip along the bottom edge while a loaded banner is shown;
//  - the interstitial: a full-screen house ad with a close button (object "HouseAdClose");
//  - the rewarded video: a full-screen "video" with a countdown (`videoSeconds`) and a close
//    button. The reward is earned only when the countdown reaches its end; closing earlier
//    earns nothing. Either way the close raises OnAdClosed. Like an ad network's frequency cap,
//    at most `videosPerDay` videos pay per UTC day: the count is kept in the settings store
//    ("HOUSE_VIDEO_DAY", the day number since 1970, and "HOUSE_VIDEO_COUNT"), and once it is
//    reached every rewarded load fails with no fill until the day changes. A stored day ahead of
//    the clock (the clock set back) counts as today.
// The back key closes a full-screen ad as its close button does.
//
// Modes (`--ads ready|none|fail`):
//  - Ready: every load succeeds;
//  - None: no load ever answers (no ad to show, no failure either);
//  - Fail: every load fails (the game's 2-second retries run).
// Answers come the way a remote SDK gives them: initialisation and each load answer in the
// PreUpdate step of the frame after the call; a close raises OnAdClosed in the frame after the
// tap. With `playsByItself` (headless runs) a full-screen ad needs no tap: a rewarded video is
// watched to the end and closes `closeDelay` seconds after its reward, an interstitial closes
// after `closeDelay`. The ads' clock is unscaled frame time, so a paused game does not stall
// an ad. All of it acts on the current world.
//
// The app installs it once the world exists:
//   LocalAds ads(LocalAds::Options{mode, /*playsByItself=*/headless});
//   ads.Install();                      // Ads::sdk() is now this provider
// and keeps it alive for the run; destroying it puts back the do-nothing provider.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads.h"

namespace drelk {

class LocalAds final : public AdsSdk {
public:
    enum class Mode { Ready, None, Fail };
    struct Options {
        Mode mode = Mode::Ready;
        bool playsByItself = false;
        /// Length of a rewarded video's countdown (config "ads.houseVideoSeconds" when negative).
        float videoSeconds = -1;
        /// How long a full-screen ad stays before it closes by itself (playsByItself only).
        float closeDelay = 1.0f;
        /// Rewarded videos that may pay in one UTC day (config "ads.houseVideosPerDay" when
        /// negative); past it a rewarded load finds no fill until the next day.
        int videosPerDay = -1;
    };
    static constexpr int kCanvasOrder = 30000;
    /// The error a failing load reports in Fail mode (and past the daily video cap).
    static constexpr int kNoFillCode = 3;
    /// Settings keys of the daily video cap.
    static constexpr std::string_view kVideoDayKey = "HOUSE_VIDEO_DAY";
    static constexpr std::string_view kVideoCountKey = "HOUSE_VIDEO_COUNT";
    static constexpr int kDefaultVideosPerDay = 5;

    /// "ready", "none" or "fail"; false (and `mode` unchanged) for anything else.
    static bool ParseMode(std::string_view text, Mode& mode);

    explicit LocalAds(Options options);
    ~LocalAds() override;
    LocalAds(const LocalAds&) = delete;
    LocalAds& operator=(const LocalAds&) = delete;

    /// Installs this provider as the process's ads SDK.
    void Install();
    const Options& options() const;
    /// The test devices of the last request configuration.
    const RequestConfiguration& requestConfiguration() const;

    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void(const AdInitializationStatus&)> onComplete) override;
    std::unique_ptr<BannerView> CreateBanner(std::string_view adUnitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewarded(std::string_view adUnitId) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;  // shared with the handles, which may outlive this provider
};

}  // namespace drelk
