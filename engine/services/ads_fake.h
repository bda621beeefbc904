#pragma once
// An ads SDK for tests: records what the game asks for and lets the test decide when and how
// each answer comes. While a FakeAds lives it is the installed provider; it puts back the one it
// replaced when destroyed.
//
//   FakeAds ads;
//   service.Init();
//   ads.CompleteInit();                 // the game creates its ads now
//   ads.rewarded()->Loaded();           // the video is ready
//   service.ShowVideoAd(cb);            // ads.rewarded()->showCount() == 1
//   ads.rewarded()->Earn(); ads.rewarded()->Close();
//
// Handles are owned by the game; the fake only watches the live ones (each leaves the fake's
// lists when destroyed, also after the fake itself is gone), so `banner()` and friends give the
// newest live handle of their kind or nullptr. A test answers in whatever order it wants;
// nothing is deferred.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ads.h"

namespace drelk {

class FakeAds;

/// What every fake handle records and how the test answers its load.
template <class Base>
class FakeAdHandle : public Base {
public:
    using LiveList = std::shared_ptr<std::vector<FakeAdHandle*>>;
    FakeAdHandle(LiveList live, std::string_view id) : live_(std::move(live)), id_(id) { live_->push_back(this); }
    ~FakeAdHandle() override { std::erase(*live_, this); }

    int loadCount() const { return loads_; }
    int showCount() const { return shows_; }

    /// Answers the pending load with success (the handler may destroy this handle).
    void Loaded() {
        loaded_ = true;
        this->OnAdLoaded.Invoke();
    }
    /// Answers the pending load with a failure.
    void FailToLoad(int code = 3) { this->OnAdFailedToLoad.Invoke(AdError{code, "No fill"}); }

    void LoadAd(const AdRequest&) override { ++loads_; }
    bool IsLoaded() const override { return loaded_; }
    const std::string& adUnitId() const override { return id_; }

protected:
    LiveList live_;  // shared with the fake: a handle may outlive it
    std::string id_;
    int loads_ = 0, shows_ = 0;
    bool loaded_ = false;
};

class FakeBanner final : public FakeAdHandle<BannerView> {
public:
    using FakeAdHandle::FakeAdHandle;
    void Show() override {
        ++shows_;
        visible_ = true;
    }
    void Hide() override { visible_ = false; }
    bool IsVisible() const override { return visible_; }

private:
    bool visible_ = false;
};

/// Interstitial and rewarded: `Show` uses the ad up; the test closes it (and earns the reward).
template <class Base>
class FakeFullScreen final : public FakeAdHandle<Base> {
public:
    using FakeAdHandle<Base>::FakeAdHandle;
    void Show() override {
        if (!this->loaded_) return;
        ++this->shows_;
        this->loaded_ = false;
        showing_ = true;
    }
    bool showing() const { return showing_; }
    /// The player watched far enough (rewarded only).
    void Earn() {
        if constexpr (std::is_base_of_v<RewardedAd, Base>) this->OnUserEarnedReward.Invoke(AdReward{"coins", 1});
    }
    /// The player closed the ad (the handler may destroy this handle).
    void Close() {
        showing_ = false;
        this->OnAdClosed.Invoke();
    }

private:
    bool showing_ = false;
};

using FakeInterstitial = FakeFullScreen<InterstitialAd>;
using FakeRewarded = FakeFullScreen<RewardedAd>;

class FakeAds final : public AdsSdk {
public:
    FakeAds() : previous_(Ads::SetSdk(this)) {}
    ~FakeAds() override { Ads::SetSdk(previous_); }
    FakeAds(const FakeAds&) = delete;
    FakeAds& operator=(const FakeAds&) = delete;

    /// Every request configuration given, oldest first.
    std::vector<RequestConfiguration> configurations;
    int initializeCount = 0;
    /// Handles created, by kind (destroyed ones included).
    int bannersCreated = 0, interstitialsCreated = 0, rewardedCreated = 0;
    std::vector<std::string> unitIds;

    /// Ends the pending initialisation.
    void CompleteInit() {
        if (auto done = onInit_) done(AdInitializationStatus{true, "fake"});
    }

    FakeBanner* banner() const { return Newest<FakeBanner>(banners_); }
    FakeInterstitial* interstitial() const { return Newest<FakeInterstitial>(interstitials_); }
    FakeRewarded* rewarded() const { return Newest<FakeRewarded>(rewardeds_); }
    /// Live handles of each kind.
    std::size_t liveBanners() const { return banners_->size(); }

    void SetRequestConfiguration(const RequestConfiguration& c) override { configurations.push_back(c); }
    void Initialize(std::function<void(const AdInitializationStatus&)> done) override {
        ++initializeCount;
        onInit_ = std::move(done);
    }
    std::unique_ptr<BannerView> CreateBanner(std::string_view id, AdSize, AdPosition) override {
        ++bannersCreated;
        unitIds.emplace_back(id);
        return std::make_unique<FakeBanner>(banners_, id);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view id) override {
        ++interstitialsCreated;
        unitIds.emplace_back(id);
        return std::make_unique<FakeInterstitial>(interstitials_, id);
    }
    std::unique_ptr<RewardedAd> CreateRewarded(std::string_view id) override {
        ++rewardedCreated;
        unitIds.emplace_back(id);
        return std::make_unique<FakeRewarded>(rewardeds_, id);
    }

private:
    template <class T, class L>
    static T* Newest(const L& live) {
        return live->empty() ? nullptr : static_cast<T*>(live->back());
    }

    AdsSdk* previous_;
    std::function<void(const AdInitializationStatus&)> onInit_;
    template <class Base>
    static typename FakeAdHandle<Base>::LiveList NewList() {
        return std::make_shared<std::vector<FakeAdHandle<Base>*>>();
    }
    FakeAdHandle<BannerView>::LiveList banners_ = NewList<BannerView>();
    FakeAdHandle<InterstitialAd>::LiveList interstitials_ = NewList<InterstitialAd>();
    FakeAdHandle<RewardedAd>::LiveList rewardeds_ = NewList<RewardedAd>();
};

}  // namespace drelk
