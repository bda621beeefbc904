// The gift and video-offer screens over real frames: one free gift per box however often it is
// tapped, the drawn amounts, the once-a-day offer on an injected clock, the HUD group hidden
// while a gift screen is open, the character gift ignoring taps while it opens, and the video
// offer's countdown, skip button and outcomes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/ads_fake.h"
#include "game/economy/ScoreManager.h"
#include "game/screens/UICharacterGift.h"
#include "game/screens/UIFreeGift.h"
#include "game/screens/UIVideoOffer.h"
#include "game/services/AdService.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

// Runs the gift screens in a bare world with a fixed random seed and a clock the test controls.
// World frames and calendar time are separate here: Frames() moves animations, while only an
// assignment to nowMs moves the date.
class GiftTest : public ::testing::Test {
protected:
    GiftTest() {
        world.MakeCurrent();
        LogRing::Clear();
        Random::InitState(7);
        // The lambda reads nowMs at each call, so a test changes the time simply by assigning the
        // field.
        Clock::SetSource([this] { return nowMs; });
        // The HUD group the gift screens hide.
        GameObject* score = world.NewObject("Score");
        // The gift screens reach this object through ScoreManager's rubyParent; its active flag
        // tells the tests whether the HUD group is hidden.
        ruby = world.NewObject("Ruby", score->transform());
        score->AddComponent<ScoreManager>()->rubyParent = ruby;
        world.Activate(*score);
    }
    // The clock source captures this fixture, so it is removed before the fixture goes; a later
    // clock read would otherwise use a destroyed object.
    ~GiftTest() override { Clock::SetSource(nullptr); }

    // A null parent makes a root object. The callers activate a root themselves with
    // world.Activate.
    GameObject* Ui(const char* name, GameObject* parent) {
        GameObject* g = world.NewObject(name, parent ? parent->transform() : nullptr);
        g->AddComponent<RectTransform>();
        return g;
    }

    // The free-gift panel under a canvas, inactive until the test opens it.
    UIFreeGift& FreeGift() {
        GameObject* canvas = Ui("Canvas", nullptr);
        canvas->AddComponent<Canvas>();
        world.Activate(*canvas);
        GameObject* panel = Ui("FreeGift", canvas);
        // Switched off before the component is added, so its opening work waits until Open(), when
        // the fields below are filled in.
        panel->SetActive(false);
        auto* gift = panel->AddComponent<UIFreeGift>();
        gift->backButton = Ui("Back", panel);
        gift->tutorial = Ui("Tutorial", panel);
        gift->comeBackLater = Ui("ComeBackLater", panel);
        gift->UIGiftBoxHolder = Ui("Holder", panel);
        gift->UIGiftBox = Ui("Box", gift->UIGiftBoxHolder.get());
        gift->UIGiftValue = Ui("Value", panel)->AddComponent<Text>();
        return *gift;
    }

    // Opening and closing are plain activation changes. The tests check their effects straight
    // after the call, without a frame in between.
    void Open(Component& panel) { panel.gameObject()->SetActive(true); }
    void Close(Component& panel) { panel.gameObject()->SetActive(false); }
    void Frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) world.Frame(seconds);
    }
    static int Coins() { return Settings().GetInt("VIRTUAL_CURRENCY"); }

    std::int64_t nowMs = 1709802301000;  // 2024-03-07 09:05:01 UTC
    World world;
    GameObject* ruby = nullptr;
};

TEST_F(GiftTest, TheFreeGiftDropsInAndGrantsOneGiftHoweverOftenTheBoxIsTapped) {
    UIFreeGift& gift = FreeGift();
    Open(gift);
    EXPECT_EQ(UIFreeGift::Instance(), &gift);
    EXPECT_FALSE(ruby->activeSelf());
    EXPECT_FALSE(gift.comeBackLater->activeSelf());
    // The box holder starts 530 units up and drops to 0 within the next 40 frames (0.67 s). The
    // exact comparisons work because the drop ends on its target values and not merely near them.
    EXPECT_EQ(gift.UIGiftBoxHolder->GetComponent<RectTransform>()->anchoredPosition.y, 530.0f);
    Frames(40);
    EXPECT_EQ(gift.UIGiftBoxHolder->GetComponent<RectTransform>()->anchoredPosition.y, 0.0f);
    EXPECT_EQ(gift.UIGiftBoxHolder->transform()->localScale().y, 1.0f);

    gift.OpenGiftBox();
    // Nothing is spent while the box opens: the day's stamp comes with the coins.
    EXPECT_FALSE(Settings().HasKey("DAILY_OFFER_TIME"));
    EXPECT_FALSE(gift.backButton->activeSelf());
    EXPECT_FALSE(gift.tutorial->activeSelf());
    // Half a second keeps the clock inside the same second, 09:05:01, so the stamp expected below
    // still ends in 1. Its parts carry no leading zeros.
    nowMs += 500;
    Frames(30);
    // The three taps fall at 0 s, 0.5 s and about 1.17 s: at the start, during the opening and
    // after it. One grant leaves 20 coins; a second one would raise the total checked below.
    gift.OpenGiftBox();  // while it opens
    gift.Back();         // not allowed while it opens either
    Frames(40);
    gift.OpenGiftBox();  // after it opened

    EXPECT_EQ(Coins(), 20);
    EXPECT_EQ(gift.UIGiftValue->text, "20");
    EXPECT_TRUE(gift.UIGiftValue->gameObject()->activeSelf());
    EXPECT_FALSE(gift.UIGiftBox->activeSelf());
    EXPECT_TRUE(gift.backButton->activeSelf());
    EXPECT_EQ(Settings().GetString("DAILY_OFFER_TIME"), "2024_3_7_9_5_1") << "one stamp, in UTC, when the box opened";
    EXPECT_EQ(Settings().GetInt("FIRST_TIME_OFFER"), 1);

    // Closing gives up the Instance slot and brings the HUD group back.
    Close(gift);
    EXPECT_EQ(UIFreeGift::Instance(), nullptr);
    EXPECT_TRUE(ruby->activeSelf());
}

TEST_F(GiftTest, AFreeGiftIsOfferedAgainOnlyADayLater) {
    UIFreeGift& gift = FreeGift();
    Open(gift);
    gift.OpenGiftBox();
    // 70 frames are 1.17 s, enough for the box to finish opening and pay out before the panel is
    // closed.
    Frames(70);
    Close(gift);
    ASSERT_EQ(Coins(), 20);

    struct Case {
        const char* label;
        std::int64_t laterMs;  // after the first gift
        bool offered;
        int coinsAfter;
    } cases[] = {
        {"the same day", 60 * 60 * 1000, false, 20},
        {"a day later", 24 * 60 * 60 * 1000, true, 40},
    };
    // Both rows count from this moment, not from each other. Frames() leaves nowMs alone, so the
    // gaps are exactly 3,600,000 ms and 86,400,000 ms, and the second shows that a full 24 hours
    // is already enough.
    const std::int64_t firstGift = nowMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        nowMs = firstGift + c.laterMs;
        Open(gift);
        EXPECT_EQ(gift.comeBackLater->activeSelf(), !c.offered);
        EXPECT_EQ(gift.UIGiftBox->activeSelf(), c.offered);
        // The tap is made even when the box is not offered: in the first row the total must stay
        // at 20, so a call that bypasses the hidden box grants nothing. In the second it rises
        // from 20 to 40.
        gift.OpenGiftBox();
        Frames(70);
        EXPECT_EQ(Coins(), c.coinsAfter);
        Close(gift);
    }
}

TEST_F(GiftTest, EveryAmountOfTheListIsDrawnAboutEquallyOften) {
    UIFreeGift& gift = FreeGift();
    gift.giftvalues = {10, 50, 100};
    std::map<int, int> seen;
    constexpr int kDraws = 3000;
    // A draw is more than a random pick: it also credits the coins and writes the label, which the
    // checks after the loop rely on. The panel need not be open for it.
    for (int i = 0; i < kDraws; ++i) ++seen[gift.GetRandomGiftValue()];

    // Checked before the loop below, because seen[amount] would insert a missing amount with a
    // count of 0 and so change the size.
    EXPECT_EQ(seen.size(), 3u);
    for (int amount : {10, 50, 100}) {
        SCOPED_TRACE(amount);
        // The expected count is 3000 / 3 = 1000 and the tolerance 3000 / 15 = 200, so 800 to 1200
        // passes. Chance alone strays by about 26 (one standard deviation), and the fixed seed
        // makes the run repeatable.
        EXPECT_NEAR(seen[amount], kDraws / 3, kDraws / 15);
    }
    EXPECT_EQ(Coins(), seen[10] * 10 + seen[50] * 50 + seen[100] * 100);
    // This extra draw comes after the coin total is checked, since it credits coins too and is not
    // counted in seen.
    const int last = gift.GetRandomGiftValue();
    EXPECT_EQ(gift.UIGiftValue->text, std::to_string(last));
}

TEST_F(GiftTest, TheCharacterGiftIgnoresATapWhileItsBoxOpens) {
    GameObject* canvas = Ui("Canvas", nullptr);
    canvas->AddComponent<Canvas>();
    world.Activate(*canvas);
    GameObject* panel = Ui("CharacterGift", canvas);
    panel->SetActive(false);
    auto* gift = panel->AddComponent<UICharacterGift>();
    gift->UIBackButton = Ui("Back", panel);
    gift->UIUseCoinButton = Ui("UseCoin", panel);
    gift->UICar = Ui("Car", panel);
    // The car waits 900 units to the right; opening the panel slides it to 0 within 30 frames (0.5
    // s).
    gift->UICar->GetComponent<RectTransform>()->anchoredPosition = {900, 0};
    gift->UIGiftBoxHolder = Ui("Holder", gift->UICar.get());
    gift->UIGiftBox = Ui("Box", gift->UIGiftBoxHolder.get());
    // The panel is switched on only now, with its fields wired, because its opening work hides the
    // HUD group immediately.
    panel->SetActive(true);
    EXPECT_FALSE(ruby->activeSelf());
    Frames(30);
    EXPECT_EQ(gift->UICar->GetComponent<RectTransform>()->anchoredPosition.x, 0.0f);

    gift->OpenGiftBox();
    EXPECT_FALSE(gift->UIBackButton->activeSelf());
    EXPECT_FALSE(gift->UIUseCoinButton->activeSelf());
    // With the box under the panel, the car can drive off to -850 while the box stays in view at
    // 0, as the end of this test checks.
    EXPECT_EQ(gift->UIGiftBox->transform()->parent(), panel->transform());  // it left the car
    Frames(30);
    gift->OpenGiftBox();  // a restart would end 0.5 s later than the first opening
    // Back is ignored during the opening; had it worked, the HUD group would be showing again at
    // the next check.
    gift->Back();
    EXPECT_FALSE(ruby->activeSelf());
    // 30 + 66 frames at 60 per second make 1.6 s. An opening restarted by the second tap would
    // have had only 1.1 s by now and would still be running.
    Frames(66);  // 1.6 s after the first tap: the first opening alone has ended

    EXPECT_TRUE(gift->isFinished);
    EXPECT_TRUE(gift->isToClose);
    EXPECT_TRUE(gift->UIBackButton->activeSelf());
    EXPECT_FALSE(gift->UIGiftBox->activeSelf());
    EXPECT_EQ(gift->UICar->GetComponent<RectTransform>()->anchoredPosition.x, -850.0f);
    EXPECT_EQ(gift->UIGiftBox->GetComponent<RectTransform>()->anchoredPosition.x, 0.0f);
    EXPECT_NEAR(gift->UIGiftBoxHolder->transform()->localScale().x, 1.5f, 1e-4f);
    // The same call that was ignored earlier now closes the screen, because the opening has ended.
    gift->Back();
    EXPECT_TRUE(ruby->activeSelf());
}

// Adds the video offer to the gift fixture and records its four notifications as words in one
// list, so a test can check their order and number together.
class VideoOfferTest : public GiftTest {
protected:
    UIVideoOffer& Offer() {
        GameObject* panel = Ui("VideoOffer", nullptr);
        panel->SetActive(false);
        auto* offer = panel->AddComponent<UIVideoOffer>();
        offer->skipButton = Ui("Skip", panel);
        offer->fillImage = Ui("Fill", panel)->AddComponent<Image>();
        for (auto [list, name] : {std::pair{&offer->onVideoStarted, "started"}, std::pair{&offer->onVideoFinished, "finished"},
                                  std::pair{&offer->onVideoNotFinished, "not finished"},
                                  std::pair{&offer->onClosed, "closed"}})
            list->AddListener([this, n = std::string(name)] { events.push_back(n); });
        world.Activate(*panel);
        // The countdown begins here, after the button, the fill image and the listeners are in
        // place.
        panel->SetActive(true);
        return *offer;
    }
    std::vector<std::string> events;
};

TEST_F(VideoOfferTest, TheCountdownShowsSkipAfterAboutThreeSecondsAndClosesAfterEight) {
    // Each frame takes 0.125 / 30 off the fill, so a full countdown is 240 frames, or 8 s.
    constexpr float k30 = 1.0f / 30;
    UIVideoOffer& offer = Offer();
    for (int round = 0; round < 2; ++round) {  // enabling again restarts from full
        SCOPED_TRACE(round == 0 ? "first" : "again");
        events.clear();
        EXPECT_FALSE(offer.skipButton->activeSelf());
        Frames(96, k30);
        EXPECT_FALSE(offer.skipButton->activeSelf());
        // After 96 frames the fill has come down to 0.6 and the button is still hidden; frame 97
        // takes it to about 0.596 and the button appears.
        Frames(1, k30);  // frame 97, 3.23 s
        EXPECT_TRUE(offer.skipButton->activeSelf());
        EXPECT_NEAR(offer.fillImage->fillAmount, 1.0f - 97 * 0.125f / 30, 1e-4f);
        // 97 + 142 = 239 frames, one short of empty, so nothing has been reported yet.
        Frames(142, k30);  // 7.97 s
        EXPECT_TRUE(events.empty());
        Frames(3, k30);  // the fill runs out, and one frame later the offer closes
        EXPECT_EQ(events, std::vector<std::string>{"closed"});
        EXPECT_FALSE(offer.isRunning);
        // Another second passes to show that the closing is reported once and not on every frame
        // after the fill is empty.
        Frames(30, k30);
        EXPECT_EQ(events.size(), 1u);
        // The offer does not switch its own panel off here as far as the test relies on it;
        // turning the panel off and on is what starts the second round with a full countdown.
        Close(offer);
        Open(offer);
    }
}

TEST_F(VideoOfferTest, TheVideosOutcomeIsReportedAndTheCountdownStops) {
    FakeAds ads;
    GameObject* adsObject = world.NewObject("Ads");
    AdService* service = adsObject->AddComponent<AdService>();
    world.Activate(*adsObject);
    // The service is started and the fake's initialisation completed before a video is loaded, so
    // that Click() finds one to show.
    service->Init();
    ads.CompleteInit();

    struct Case {
        const char* label;
        bool earn;
        std::vector<std::string> events;
    } cases[] = {
        {"watched to the end", true, {"started", "finished"}},
        {"closed early", false, {"started", "not finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UIVideoOffer& offer = Offer();
        events.clear();
        ads.rewarded()->Loaded();
        // Ten frames bring the fill to about 0.979, so the countdown is visibly under way before
        // the video stops it.
        Frames(10);
        offer.Click();
        ASSERT_TRUE(ads.rewarded()->showing());
        const float fill = offer.fillImage->fillAmount;
        // The reward has to arrive before the close: the close then reports "finished", and
        // without a reward "not finished".
        if (c.earn) ads.rewarded()->Earn();
        ads.rewarded()->Close();
        // 300 frames are 5 s. A countdown still running would take about 0.625 off the fill, so
        // the exact comparison below would fail.
        Frames(300);  // the countdown never resumes
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(offer.fillImage->fillAmount, fill);
        DestroyImmediate(offer.gameObject());
    }
}

}  // namespace
}  // namespace drelk
