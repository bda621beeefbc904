// The ad service against a scripted ads SDK: interstitial pacing over a run of game overs, the
// rewarded video's one answer per showing, the content switch that turns every ad off, ad
// removal silencing the banner and the interstitial but not the videos, the banner's shown
// state across late loads, and the 2-second retry of every kind after a failed load.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/ads_fake.h"
#include "engine/services/analytics_fake.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/screens/UIRemoveAd.h"
#include "game/services/AdService.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk {
namespace {

// Plays the part of the ads SDK and the player around one AdService, with time advanced in steps
// of 1/60 s. A test builds the service on an object with a banner child, calls Init, lets the fake
// SDK answer, then makes single handles load, fail, earn or close and reads back counts,
// visibility and reported events. Handles are replaced after a close or a failed load, so tests
// ask the fake for the current one again. Score, configuration and log are static and get reset
// around or within tests. Tests with several cases destroy the service after each one, while the
// fakes keep counting.
constexpr float kFrame = 1.0f / 60;

// Counts only lines equal to the whole text; a longer line that merely contains it adds nothing.
int LinesSaying(std::string_view text) {
    int n = 0;
    for (const LogLine& l : LogRing::Lines()) n += l.text == text ? 1 : 0;
    return n;
}

class AdServiceTest : public ::testing::Test {
protected:
    // Score and configuration are static and outlive the fixture, so a value left by an earlier
    // test in the same process would change the pacing or the unit ids here.
    AdServiceTest() {
        world.MakeCurrent();
        LogRing::Clear();
        Config::Clear();
        ScoreManager::score = 0;
        analytics.social.initialized = true;
    }
    ~AdServiceTest() override {
        ScoreManager::score = 0;
        Config::Clear();
    }

    // The service on its object with the "Banner" child, before Init.
    AdService& Service(bool adsOff = false) {
        // The banner child and adsOff are both set before Activate, so the service finds them in
        // their final state from its first callback on.
        GameObject* g = world.NewObject("Ads");
        bannerObject = world.NewObject("Banner", g->transform());
        auto* s = g->AddComponent<AdService>();
        s->adsOff = adsOff;
        world.Activate(*g);
        return *s;
    }
    // Init answered by the SDK: the ads now exist (none loaded yet).
    AdService& Started(bool adsOff = false) {
        AdService& s = Service(adsOff);
        s.Init();
        // The answer takes effect within this call: callers use the banner, interstitial and
        // rewarded handles straight away, without running a frame.
        ads.CompleteInit();
        return s;
    }
    // Writes the ownership flag directly, with no store involved. No purchase callback follows, so
    // a test has to call CheckToRemoveAd itself to take down a banner that is already showing.
    void BuyAdRemoval() { Settings().SetInt(StoreManager::RemoveAdProductId(), 1); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    int SocialEvents(std::string_view name) const {
        int n = 0;
        for (const FakeAnalyticsCall& c : analytics.calls) n += c.sink == "social" && c.name == name ? 1 : 0;
        return n;
    }

    World world;
    FakeAds ads;
    FakeAnalytics analytics;
    GameObject* bannerObject = nullptr;
};

// Each step is one game over. In the second case the count alone would show at game overs 1, 3 and
// 5; the 200 at game over 2 shows as well and restarts the count, so 3 stays quiet and 4 shows.
TEST_F(AdServiceTest, InterstitialsArePacedByGameOversAndHighScores) {
    struct Step {
        bool loaded;   // an interstitial is loaded at this game over
        double score;  // the score it ends with
        bool shown;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
    } cases[] = {
        {"the first game over shows, then every second one",
         {{true, 0, true}, {true, 0, false}, {true, 0, true}, {true, 0, false}, {true, 0, true}}},
        {"a score of 200 shows whatever the counter and restarts it",
         {{true, 0, true}, {true, 200, true}, {true, 0, false}, {true, 0, true}}},
        {"199 is not a high score", {{true, 0, true}, {true, 199, false}, {true, 0, true}}},
        {"with nothing loaded the counter keeps counting", {{false, 0, false}, {false, 0, false}, {true, 0, true}}},
        {"a high score restarts the counter even when nothing can be shown",
         {{false, 0, false}, {false, 250, false}, {true, 0, false}, {true, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogRing::Clear();
        AdService& s = Started();
        int logged = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("game over " + std::to_string(i + 1));
            // Asked for again at each step, because closing the previous interstitial put a new
            // handle in its place.
            FakeInterstitial* ad = ads.interstitial();
            ASSERT_NE(ad, nullptr);
            // An interstitial that was not shown stays loaded for later steps. A step marked false
            // does not unload it, so in these tables the false steps come before the first loaded
            // one.
            if (step.loaded && !ad->IsLoaded()) ad->Loaded();
            ScoreManager::score = step.score;
            const int before = ad->showCount();

            s.CheckToShowFullScreenAd();

            EXPECT_EQ(ad->showCount() - before, step.shown ? 1 : 0);
            // The log line follows the decision, not the showing. A score of 250 with nothing
            // loaded logs once although no ad appears, while a game over due by count with nothing
            // loaded logs nothing.
            const bool triggered = step.shown || step.score >= 200;
            logged += triggered ? 1 : 0;
            EXPECT_EQ(LinesSaying("SHOW AD"), logged);
            if (ad->showing()) ad->Close();  // the service asks for the next one at once
        }
        // The next case needs a service whose count starts afresh, since each table assumes that
        // its first game over is due.
        DestroyImmediate(s.gameObject());
    }
}

TEST_F(AdServiceTest, AClosedInterstitialIsReplacedAtOnce) {
    AdService& s = Started();
    ads.interstitial()->Loaded();
    s.CheckToShowFullScreenAd();
    ASSERT_TRUE(ads.interstitial()->showing());
    ads.interstitial()->Close();

    // One interstitial came from the SDK's answer and one from the close, with no frame run in
    // between. The new one has been asked to load but counts as available only after Loaded.
    EXPECT_EQ(ads.interstitialsCreated, 2);
    EXPECT_EQ(ads.interstitial()->loadCount(), 1);
    EXPECT_FALSE(s.IsInterstitalAvailable());
    ads.interstitial()->Loaded();
    EXPECT_TRUE(s.IsInterstitalAvailable());
}

// Answers are collected in a list rather than a flag, so a false sent by the close after a true
// from the reward would show up as a second entry.
TEST_F(AdServiceTest, EachShownVideoAnswersItsCallbackExactlyOnce) {
    struct Case {
        const char* label;
        std::function<void(FakeRewarded&)> player;
        std::vector<bool> answers;
    } cases[] = {
        {"watched to the end", [](FakeRewarded& v) { v.Earn(); v.Close(); }, {true}},
        {"closed early", [](FakeRewarded& v) { v.Close(); }, {false}},
        {"a second reward notice is not a second answer", [](FakeRewarded& v) { v.Earn(); v.Earn(); v.Close(); }, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AdService& s = Started();
        ads.rewarded()->Loaded();
        ASSERT_TRUE(AdService::IsVideoAvailable());
        std::vector<bool> answers;
        s.ShowVideoAd([&](bool rewarded) { answers.push_back(rewarded); });
        FakeRewarded* shown = ads.rewarded();
        ASSERT_EQ(shown->showCount(), 1);
        EXPECT_FALSE(AdService::IsVideoAvailable());  // used up while it plays

        c.player(*shown);  // the close destroys `shown`

        EXPECT_EQ(answers, c.answers);
        // The reward mark is cleared by the end of the showing, so an earned reward cannot count
        // for the next video.
        EXPECT_FALSE(s.isRewarded);
        ASSERT_NE(ads.rewarded(), nullptr);
        EXPECT_EQ(ads.rewarded()->loadCount(), 1);  // the next video is on its way
        DestroyImmediate(s.gameObject());
    }
}

// A request that cannot play is dropped, not queued: the callback is not called then, nor when the
// ads come into being later. Code that waits for an answer has to check IsVideoAvailable first.
TEST_F(AdServiceTest, AVideoThatCannotPlayNeverAnswers) {
    int answers = 0;
    const auto count = [&](bool) { ++answers; };

    AdService& s = Service();
    s.ShowVideoAd(count);  // before Init
    s.Init();
    s.ShowVideoAd(count);  // before the SDK is ready
    ads.CompleteInit();
    s.ShowVideoAd(count);  // created, not loaded
    EXPECT_FALSE(AdService::IsVideoAvailable());

    ASSERT_NE(ads.rewarded(), nullptr);
    EXPECT_EQ(ads.rewarded()->showCount(), 0);
    EXPECT_EQ(answers, 0);
}

TEST_F(AdServiceTest, WithAdsOffNothingIsRequestedOrShown) {
    AdService& s = Service(/*adsOff=*/true);
    s.Init();
    ads.CompleteInit();
    AdService::ShowBanner();
    s.ShowInterstitialAd();
    int answers = 0;
    s.ShowVideoAd([&](bool) { ++answers; });
    // 500 is past the 200 that otherwise forces an interstitial, so only the switch can be holding
    // it back.
    ScoreManager::score = 500;
    s.CheckToShowFullScreenAd();

    // The switch acts before the SDK is touched: Init does not even start it, and the SDK's answer
    // above creates no ads.
    EXPECT_EQ(ads.initializeCount, 0);
    EXPECT_TRUE(ads.configurations.empty());
    EXPECT_EQ(ads.bannersCreated + ads.interstitialsCreated + ads.rewardedCreated, 0);
    EXPECT_FALSE(AdService::IsVideoAvailable());
    EXPECT_FALSE(s.IsInterstitalAvailable());
    EXPECT_EQ(SocialEvents("banner_shown"), 0);
    EXPECT_EQ(answers, 0);
}

TEST_F(AdServiceTest, InitGivesTheTestDeviceAndUnitIdsFromTheConfiguration) {
    Config::Set("ads.testDeviceId", "0123456789ABCDEF0123456789ABCDEF");
    // The ids have to be in the configuration before Started, because the handles are created with
    // them during that call.
    Config::Set("ads.androidBannerId", "unit/banner");
    Config::Set("ads.androidInterstitialId", "unit/interstitial");
    Config::Set("ads.androidRewardedId", "unit/rewarded");
    Started();

    ASSERT_EQ(ads.configurations.size(), 1u);
    EXPECT_EQ(ads.configurations[0].testDeviceIds, std::vector<std::string>{"0123456789ABCDEF0123456789ABCDEF"});
    // The list is in creation order, so this also fixes the order banner, interstitial, rewarded.
    EXPECT_EQ(ads.unitIds, (std::vector<std::string>{"unit/banner", "unit/interstitial", "unit/rewarded"}));
    EXPECT_EQ(ads.banner()->loadCount(), 1);
    EXPECT_EQ(ads.interstitial()->loadCount(), 1);
    EXPECT_EQ(ads.rewarded()->loadCount(), 1);
}

TEST_F(AdServiceTest, AdRemovalSilencesBannerAndInterstitialButNotVideos) {
    struct Case {
        const char* label;
        bool boughtBeforeStart;
    } cases[] = {{"bought in an earlier run", true}, {"bought while the banner shows", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The purchase made in the previous case would otherwise still be stored, and the second
        // case must begin without it.
        Settings().DeleteKey(StoreManager::RemoveAdProductId());
        analytics.calls.clear();
        GameObject* holder = world.NewObject("RemoveAdHolder");
        GameObject* removeButton = world.NewObject("RemoveAdButton", holder->transform());
        holder->AddComponent<UIRemoveAd>()->button = removeButton;
        world.Activate(*holder);

        if (c.boughtBeforeStart) BuyAdRemoval();
        // Compared as a difference, because the fake's counters run on across the cases.
        const int bannersBefore = ads.bannersCreated;
        AdService& s = Started();
        if (c.boughtBeforeStart) {
            EXPECT_EQ(ads.bannersCreated, bannersBefore);  // not even a hidden one
        } else {
            ads.banner()->Loaded();
            AdService::ShowBanner();
            ASSERT_TRUE(ads.banner()->IsVisible());
            AdService::CheckToRemoveAd();
            EXPECT_TRUE(removeButton->activeSelf());  // not bought yet: the shop offers it
            BuyAdRemoval();
            // Drops the report of the showing before the purchase, so the later count of zero
            // covers only what happens after it.
            analytics.calls.clear();
        }
        AdService::CheckToRemoveAd();
        EXPECT_FALSE(removeButton->activeSelf());
        // There may be no banner at all, as when removal was bought before the start. Having none
        // and having a hidden one are both accepted.
        if (FakeBanner* b = ads.banner()) { EXPECT_FALSE(b->IsVisible()); }
        if (!c.boughtBeforeStart) { EXPECT_FALSE(bannerObject->activeSelf()); }

        AdService::ShowBanner();
        if (FakeBanner* b = ads.banner()) { EXPECT_FALSE(b->IsVisible()); }
        EXPECT_EQ(SocialEvents("banner_shown"), 0);

        // The interstitial is loaded and the score is far above 200, so neither a missing ad nor
        // the pacing can explain that nothing shows. Both the direct call and the game over check
        // must respect the purchase.
        ads.interstitial()->Loaded();
        s.ShowInterstitialAd();
        ScoreManager::score = 1000;
        s.CheckToShowFullScreenAd();
        EXPECT_EQ(ads.interstitial()->showCount(), 0);
        ScoreManager::score = 0;

        ads.rewarded()->Loaded();
        EXPECT_TRUE(AdService::IsVideoAvailable());
        bool rewarded = false;
        s.ShowVideoAd([&](bool r) { rewarded = r; });
        // The answer arrives with the reward itself; the video has not been closed yet.
        ads.rewarded()->Earn();
        EXPECT_TRUE(rewarded);

        DestroyImmediate(s.gameObject());
        DestroyImmediate(holder);
    }
}

// Three things move together here: bannerShowing is the wish, IsVisible the SDK's strip, and the
// Banner child the object in the scene. A load alone turns none of them on.
TEST_F(AdServiceTest, TheBannerShowsOnlyWhileItIsMeantTo) {
    AdService& s = Started();
    FakeBanner* banner = ads.banner();
    ASSERT_NE(banner, nullptr);

    banner->Loaded();  // nobody asked for it yet
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(bannerObject->activeSelf());

    AdService::ShowBanner();
    EXPECT_TRUE(s.bannerShowing);
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_TRUE(bannerObject->activeSelf());
    EXPECT_EQ(SocialEvents("banner_shown"), 1);

    banner->Loaded();  // a refreshed ad keeps it on screen
    EXPECT_TRUE(banner->IsVisible());

    AdService::HideBanner();
    EXPECT_FALSE(s.bannerShowing);
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(bannerObject->activeSelf());
}

// A banner that exists but has not loaded (it may never load) puts no strip on screen and is
// not reported; asked for, it comes on screen with its report once it loads, and only then.
TEST_F(AdServiceTest, OnlyALoadedBannerIsShownAndReported) {
    AdService& s = Started();
    bannerObject->SetActive(false);  // as shipped
    FakeBanner* banner = ads.banner();
    ASSERT_NE(banner, nullptr);

    AdService::ShowBanner();  // still loading
    // The wish is remembered although nothing can be seen yet, and this is what lets the later
    // load put the banner on screen without a second call.
    EXPECT_TRUE(s.bannerShowing);
    EXPECT_FALSE(bannerObject->activeSelf());
    EXPECT_EQ(SocialEvents("banner_shown"), 0);

    banner->Loaded();
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_TRUE(bannerObject->activeSelf());
    EXPECT_EQ(SocialEvents("banner_shown"), 1);
    banner->Loaded();  // a refreshed ad on the same strip is no new showing
    EXPECT_EQ(SocialEvents("banner_shown"), 1);

    // A failed refresh: the replacement has nothing loaded, so the strip goes until it loads.
    const int created = ads.bannersCreated;
    banner->FailToLoad();
    // 126 frames are 2.1 s, enough for the retry to create the replacement but not to load it, as
    // loads finish only when the test says so.
    Frames(126);  // past the 2 s retry
    ASSERT_EQ(ads.bannersCreated, created + 1);
    FakeBanner* next = ads.banner();
    EXPECT_FALSE(bannerObject->activeSelf());
    // The wish still stands, so asking again while the replacement is loading adds no report. The
    // second report comes with its load, because the strip had gone and is now a new showing.
    AdService::ShowBanner();
    EXPECT_EQ(SocialEvents("banner_shown"), 1);
    next->Loaded();
    EXPECT_TRUE(bannerObject->activeSelf());
    EXPECT_EQ(SocialEvents("banner_shown"), 2);
}

// A call made before the banner exists is forgotten, unlike one made while an existing banner is
// still loading. The caller has to ask again once the SDK has answered.
TEST_F(AdServiceTest, ShowingTheBannerBeforeItExistsLeavesALateBannerHidden) {
    AdService& s = Service();
    s.Init();
    AdService::ShowBanner();  // no banner yet: nothing changes
    EXPECT_FALSE(s.bannerShowing);
    EXPECT_EQ(SocialEvents("banner_shown"), 0);

    ads.CompleteInit();
    ads.banner()->Loaded();
    EXPECT_FALSE(ads.banner()->IsVisible());
}

TEST_F(AdServiceTest, EveryKindRetriesTwoSecondsAfterAFailedLoadForever) {
    struct Case {
        const char* label;
        // These functions go through the fake on each call, so after a retry they act on the
        // replacement and not on the handle that failed.
        std::function<int()> created;
        std::function<void()> fail;
        std::function<int()> loads;  // of the newest handle
    } cases[] = {
        {"banner", [&] { return ads.bannersCreated; }, [&] { ads.banner()->FailToLoad(); },
         [&] { return ads.banner()->loadCount(); }},
        {"interstitial", [&] { return ads.interstitialsCreated; }, [&] { ads.interstitial()->FailToLoad(); },
         [&] { return ads.interstitial()->loadCount(); }},
        {"rewarded", [&] { return ads.rewardedCreated; }, [&] { ads.rewarded()->FailToLoad(); },
         [&] { return ads.rewarded()->loadCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AdService& s = Started();
        // Each round fails the handle that the previous retry created, which shows that a retry
        // sets up the next one too.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE("failure " + std::to_string(attempt));
            const int before = c.created();
            c.fail();
            // 114 frames at 60 Hz are 1.9 s, and 12 more make 2.1 s. The six frames on either side
            // of 2 s keep rounding in the summed frame times from deciding the result.
            Frames(114);  // 1.9 s
            EXPECT_EQ(c.created(), before);
            Frames(12);  // 2.1 s
            EXPECT_EQ(c.created(), before + 1);
            EXPECT_EQ(c.loads(), 1);
        }
        DestroyImmediate(s.gameObject());
    }
}

}  // namespace
}  // namespace drelk
