// The local ads provider over real frames: answers that come in a later frame the way each mode
// says, the banner strip following the shown banners, the rewarded video that pays only when
// watched to the end (closing early through its close button pays nothing), and full-screen ads
// that close by themselves in headless runs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine/clock.h"
#include "engine/services/ads_local.h"
#include "engine/ui/ui_system.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

class LocalAdsTest : public ::testing::Test {
protected:
    LocalAdsTest() {
        world.MakeCurrent();
        LogRing::Clear();
    }

    std::unique_ptr<LocalAds> Provider(LocalAds::Mode mode, bool playsByItself = false) {
        LocalAds::Options o;
        o.mode = mode;
        o.playsByItself = playsByItself;
        o.videoSeconds = 1.0f;
        o.closeDelay = 0.5f;
        auto ads = std::make_unique<LocalAds>(o);
        ads->Install();
        return ads;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    static bool Shown(const char* name) { return FindGameObject(name) != nullptr; }
    // A finger's tap on the centre of the named UI object.
    void Tap(const char* name) {
        Vector2 p;
        ASSERT_TRUE(Ui::ScreenCenterOf(name, p)) << name;
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(kFrame);
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(kFrame);
    }

    World world;
};

// What a handle heard, in order.
struct Heard {
    std::vector<std::string> events;
    std::vector<EventConnection> connections;
    template <class H>
    void Listen(H& ad) {
        connections.push_back(ad.OnAdLoaded.Subscribe([this] { events.push_back("loaded"); }));
        connections.push_back(ad.OnAdFailedToLoad.Subscribe(
            [this](const AdError& e) { events.push_back("failed:" + std::to_string(e.code)); }));
        if constexpr (requires { ad.OnAdClosed; })
            connections.push_back(ad.OnAdClosed.Subscribe([this] { events.push_back("closed"); }));
        if constexpr (requires { ad.OnUserEarnedReward; })
            connections.push_back(ad.OnUserEarnedReward.Subscribe([this](const AdReward&) { events.push_back("reward"); }));
    }
};

TEST_F(LocalAdsTest, LoadsAnswerInALaterFrameAsTheModeSays) {
    struct Case {
        const char* label;
        LocalAds::Mode mode;
        std::vector<std::string> heard;
        bool loaded;
    } cases[] = {
        {"ready", LocalAds::Mode::Ready, {"loaded"}, true},
        {"none", LocalAds::Mode::None, {}, false},
        {"fail", LocalAds::Mode::Fail, {"failed:3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto provider = Provider(c.mode);
        bool initialised = false;
        Ads::sdk().Initialize([&](const AdInitializationStatus& s) { initialised = s.ready; });
        std::unique_ptr<RewardedAd> ad = Ads::sdk().CreateRewarded("house/rewarded");
        Heard heard;
        heard.Listen(*ad);
        ad->LoadAd(AdRequest{});
        EXPECT_FALSE(initialised);  // never from inside the call
        EXPECT_TRUE(heard.events.empty());

        Frames(120);
        EXPECT_TRUE(initialised);
        EXPECT_EQ(heard.events, c.heard);
        EXPECT_EQ(ad->IsLoaded(), c.loaded);
    }
}

TEST_F(LocalAdsTest, TheStripShowsWhileALoadedBannerIsShown) {
    auto provider = Provider(LocalAds::Mode::Ready);
    std::unique_ptr<BannerView> banner = Ads::sdk().CreateBanner("house/banner", AdSize::Banner(), AdPosition::Bottom);
    banner->Show();  // shows once it loads
    banner->LoadAd(AdRequest{});
    EXPECT_FALSE(Shown("HouseBanner"));
    Frames(2);
    EXPECT_TRUE(Shown("HouseBanner"));
    // Along the bottom edge, the whole width.
    const Rect strip = FindGameObject("HouseBanner")->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(strip.y, 0, 0.5f);
    EXPECT_NEAR(strip.width, static_cast<float>(world.input.screenWidth), 0.5f);

    banner->Hide();
    EXPECT_FALSE(Shown("HouseBanner"));
    banner->Show();
    EXPECT_TRUE(Shown("HouseBanner"));
    banner.reset();  // a destroyed banner leaves the screen
    EXPECT_FALSE(Shown("HouseBanner"));
}

TEST_F(LocalAdsTest, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* label;
        float watchSeconds;  // before the close button is tapped
        std::vector<std::string> heard;
    } cases[] = {
        {"closed early", 0.5f, {"loaded", "closed"}},
        {"watched to the end", 1.2f, {"loaded", "reward", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto provider = Provider(LocalAds::Mode::Ready);
        std::unique_ptr<RewardedAd> ad = Ads::sdk().CreateRewarded("house/rewarded");
        Heard heard;
        heard.Listen(*ad);
        ad->LoadAd(AdRequest{});
        Frames(2);
        ad->Show();
        EXPECT_FALSE(ad->IsLoaded());  // used up
        Frames(static_cast<int>(c.watchSeconds * 60));
        EXPECT_TRUE(Shown("HouseFullScreen"));
        EXPECT_TRUE(Shown("Countdown"));

        Tap("HouseAdClose");
        Frames(1);
        EXPECT_FALSE(Shown("HouseFullScreen"));
        EXPECT_EQ(heard.events, c.heard);
        Frames(120);
        EXPECT_EQ(heard.events, c.heard);  // nothing more, ever
    }
}

TEST_F(LocalAdsTest, InHeadlessRunsFullScreenAdsCloseByThemselves) {
    auto provider = Provider(LocalAds::Mode::Ready, /*playsByItself=*/true);
    std::unique_ptr<RewardedAd> video = Ads::sdk().CreateRewarded("house/rewarded");
    std::unique_ptr<InterstitialAd> interstitial = Ads::sdk().CreateInterstitial("house/interstitial");
    Heard videoHeard, interstitialHeard;
    videoHeard.Listen(*video);
    interstitialHeard.Listen(*interstitial);
    video->LoadAd(AdRequest{});
    interstitial->LoadAd(AdRequest{});
    Frames(2);

    video->Show();
    interstitial->Show();  // one full-screen ad at a time: this one stays loaded
    EXPECT_TRUE(interstitial->IsLoaded());
    Frames(60 + 30 + 5);  // the video's second, the half-second stay, the close notice
    EXPECT_EQ(videoHeard.events, (std::vector<std::string>{"loaded", "reward", "closed"}));

    interstitial->Show();
    EXPECT_FALSE(Shown("Countdown"));
    Frames(35);
    EXPECT_EQ(interstitialHeard.events, (std::vector<std::string>{"loaded", "closed"}));
    EXPECT_FALSE(Shown("HouseFullScreen"));
}

TEST_F(LocalAdsTest, AHandlerMayDestroyTheAdItHears) {
    auto provider = Provider(LocalAds::Mode::Ready, /*playsByItself=*/true);
    std::unique_ptr<RewardedAd> ad = Ads::sdk().CreateRewarded("house/rewarded");
    int closes = 0;
    EventConnection loaded = ad->OnAdLoaded.Subscribe([&] { ad->Show(); });
    EventConnection closed = ad->OnAdClosed.Subscribe([&] {
        ++closes;
        ad = Ads::sdk().CreateRewarded("house/rewarded");  // the next one replaces it
    });
    ad->LoadAd(AdRequest{});
    Frames(150);
    EXPECT_EQ(closes, 1);
    ASSERT_NE(ad, nullptr);
    EXPECT_FALSE(ad->IsLoaded());
}


// Like an ad network's frequency cap: at most `videosPerDay` paid videos a UTC day, counted in
// the settings store so a restart does not reset it; past it a rewarded load finds no fill.
TEST_F(LocalAdsTest, PaidVideosStopAtTheDailyCapUntilTheNextDay) {
    std::int64_t now = 1709802301000;  // 2024-03-07 09:05:01 UTC
    Clock::SetSource([&now] { return now; });
    LocalAds::Options o;
    o.playsByItself = true;
    o.videoSeconds = 0.5f;
    o.closeDelay = 0.1f;
    o.videosPerDay = 2;
    auto provider = std::make_unique<LocalAds>(o);
    provider->Install();
    // One video asked for and, when it loads, watched to its end: what it was heard to do.
    const auto watchOne = [&] {
        std::unique_ptr<RewardedAd> ad = Ads::sdk().CreateRewarded("house/rewarded");
        Heard heard;
        heard.Listen(*ad);
        ad->LoadAd(AdRequest{});
        Frames(2);
        if (ad->IsLoaded()) ad->Show();
        Frames(60);
        return heard.events;
    };
    const std::vector<std::string> paid = {"loaded", "reward", "closed"};
    const std::vector<std::string> noFill = {"failed:3"};
    EXPECT_EQ(watchOne(), paid);
    EXPECT_EQ(watchOne(), paid);
    EXPECT_EQ(watchOne(), noFill) << "the third of the day";
    EXPECT_EQ(Settings().GetInt(LocalAds::kVideoCountKey), 2);

    struct Case {
        const char* what;
        std::int64_t moveMs;       // the clock, from where the last case left it
        int storedCount;           // written over the stored count first (-1: left alone)
        std::vector<std::string> heard;
    } cases[] = {
        {"a new provider the same day (a restart)", 0, -1, noFill},
        {"the clock set back two days", -2 * 86400000LL, -1, noFill},
        {"back to the real day", 2 * 86400000LL, -1, noFill},
        {"the next day", 86400000LL, -1, paid},
        {"a count edited to INT_MAX", 0, INT_MAX, noFill},
        {"a count edited below zero", 0, INT_MIN, paid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now += c.moveMs;
        if (c.storedCount != -1) Settings().SetInt(LocalAds::kVideoCountKey, c.storedCount);
        provider = std::make_unique<LocalAds>(o);
        provider->Install();
        EXPECT_EQ(watchOne(), c.heard);
    }
    Clock::SetSource(nullptr);
}

}  // namespace
}  // namespace drelk
