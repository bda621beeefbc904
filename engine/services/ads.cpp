// The ads accessor (platform/ads.h): the installed provider, else one that never initialises
// and whose ads never load, so game code never checks for a provider.
#include "platform/ads.h"

namespace drelk {

namespace {

class NullBanner final : public BannerView {
public:
    explicit NullBanner(std::string_view id) : id_(id) {}
    void LoadAd(const AdRequest&) override {}
    void Show() override {}
    void Hide() override {}
    bool IsLoaded() const override { return false; }
    bool IsVisible() const override { return false; }
    const std::string& adUnitId() const override { return id_; }

private:
    std::string id_;
};

// A full-screen ad (interstitial or rewarded) that never loads.
template <class Ad>
class NullFullScreen final : public Ad {
public:
    explicit NullFullScreen(std::string_view id) : id_(id) {}
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    const std::string& adUnitId() const override { return id_; }

private:
    std::string id_;
};
using NullInterstitial = NullFullScreen<InterstitialAd>;
using NullRewarded = NullFullScreen<RewardedAd>;

class NullAdsSdk final : public AdsSdk {
public:
    void SetRequestConfiguration(const RequestConfiguration&) override {}
    void Initialize(std::function<void(const AdInitializationStatus&)>) override {}
    std::unique_ptr<BannerView> CreateBanner(std::string_view id, AdSize, AdPosition) override {
        return std::make_unique<NullBanner>(id);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string_view id) override {
        return std::make_unique<NullInterstitial>(id);
    }
    std::unique_ptr<RewardedAd> CreateRewarded(std::string_view id) override { return std::make_unique<NullRewarded>(id); }
};

NullAdsSdk gNullAds;
AdsSdk* gAds = nullptr;  // not owned; installed by the app or a test

}  // namespace

namespace Ads {

AdsSdk& sdk() { return gAds ? *gAds : gNullAds; }

AdsSdk* SetSdk(AdsSdk* sdk) {
    AdsSdk* previous = gAds;
    gAds = sdk;
    return previous;
}

}  // namespace Ads
}  // namespace drelk
