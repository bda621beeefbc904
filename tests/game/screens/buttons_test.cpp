// The button handlers: the play button's guard, the sound button, the coin and revive videos,
// the coin packs and the free gift.
#include <string>
#include <vector>

#include "game/audio/UISound.h"
#include "game/economy/StoreManager.h"
#include "game/screens/UIButton.h"
#include "game/screens/UIFreeGift.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIPurchase.h"
#include "game/services/IncentiveService.h"
#include "game/screens/screens_fixture.h"

namespace drelk::test {
namespace {

// Settings key of the coin balance; tests set it first and compare it afterwards.
constexpr const char* kCoins = "VIRTUAL_CURRENCY";

// Calls the button handlers directly on a plain UIButton and checks what they leave behind:
// sounds, reported events, stored settings and global flags. The store's state is static, so it is
// reset before and after each test.
class ButtonsTest : public ScreensTest {
protected:
    ButtonsTest() { StoreManager::ResetForNewRun(); }
    ~ButtonsTest() override { StoreManager::ResetForNewRun(); }

    // A game-over page object with its watch-ad and free-gift buttons, not yet started (its
    // start sequence is not what these tests are about).
    UIGameOver& GameOverPage() {
        GameObject* page = world.NewObject("GameOverPage");
        auto* go = page->AddComponent<UIGameOver>();
        // Must come before Activate, otherwise the page would be enabled when it goes live and
        // could begin its start sequence.
        go->SetEnabled(false);
        world.Activate(*page);
        go->watchAd = Plain("WatchAd", page);
        go->freeGift = Plain("FreeGift", page);
        return *go;
    }

    UIButton buttons;
};

// Each row builds its own sound manager and hub, sets the flags, taps Play once and tears
// everything down. The last row sets isToMove alone, so that flag by itself has to block a start.
TEST_F(ButtonsTest, PlayStartsAGameOnlyFromTheMenu) {
    struct Case {
        const char* label;
        bool isInGamePlay, isGameOver, isToMove, shopOpen;
        bool starts;
    } cases[] = {
        {"menu", false, false, false, false, true},
        {"shop open", false, false, false, true, false},
        {"in play", true, false, true, false, false},
        {"game over", false, true, false, false, false},
        {"starting (menu leaving)", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundManager& sm = Sound();
        Hub();
        GameObject* shop = nullptr;
        // The open shop is represented by a live object with a UIPurchase component, not by a
        // global flag.
        if (c.shopOpen) shop = Make("PurchasePage", nullptr, [](GameObject& g) { g.AddComponent<UIPurchase>(); });
        GlobalData::isInGamePlay = c.isInGamePlay;
        GlobalData::isGameOver = c.isGameOver;
        GlobalData::isToMove = c.isToMove;
        // Drops events from earlier rows and from the setup, so the count below belongs to this
        // tap alone.
        analytics.calls.clear();

        buttons.Play();

        EXPECT_EQ(sm.button->isPlaying(), c.starts);
        EXPECT_EQ(sm.levelStart->isPlaying(), c.starts);
        EXPECT_EQ(Reported("game_play_scene"), c.starts ? 1 : 0);
        // Checked only for a start, because two of the blocked rows set isToMove to true
        // themselves.
        if (c.starts) {
            EXPECT_TRUE(GlobalData::isToMove);
        }

        // The next row must begin without these flags and objects; a leftover shop, for example,
        // would be a second reason for Play to be refused.
        GlobalData::ResetAll();
        if (shop) DestroyImmediate(shop);
        DestroyImmediate(Controller::self()->gameObject());
        DestroyImmediate(sm.gameObject());
    }
}

// The first tap sets isToMove, and that is what must stop the second one.
TEST_F(ButtonsTest, ASecondTapWhilePlayIsStartingStartsNothingMore) {
    SoundManager& sm = Sound();
    Hub();
    buttons.Play();
    // Silences the first tap's sounds, so that any sound heard afterwards could only come from the
    // second tap. The event is not cleared, so its count of 1 covers both taps.
    sm.button->Stop();
    sm.levelStart->Stop();
    buttons.Play();
    EXPECT_FALSE(sm.button->isPlaying());
    EXPECT_FALSE(sm.levelStart->isPlaying());
    EXPECT_EQ(Reported("game_play_scene"), 1);
}

TEST_F(ButtonsTest, TheSoundButtonSwapsTheIconAndIsHeardOnlyTurningSoundOn) {
    SoundManager& sm = Sound();
    GameObject* panel = Plain("SettingsMore");
    auto* icon = Make("SoundPanel", panel, [](GameObject& g) { g.AddComponent<UISound>(); })->GetComponent<UISound>();
    icon->soundOnSprite = "icon_sound_on";
    icon->soundOffSprite = "icon_sound_off";
    icon->soundImage = Picture("Icon", panel);

    struct Step {
        bool nowOn;
        const char* sprite;
        // The stored value is inverted: 0 means sound on and 1 means sound off.
        int stored;
    } steps[] = {{false, "icon_sound_off", 1}, {true, "icon_sound_on", 0}, {false, "icon_sound_off", 1}};
    // The steps depend on their order, since each toggle flips the state left by the one before;
    // sound is on at the start.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sprite);
        // Stops a click left from the previous step, so isPlaying reflects only this toggle.
        sm.button->Stop();
        buttons.ToggleSound();
        EXPECT_EQ(SoundManager::isSound, s.nowOn);
        EXPECT_EQ(sm.button->isPlaying(), s.nowOn);
        EXPECT_EQ(icon->soundImage->spriteName, s.sprite);
        EXPECT_EQ(Settings().GetInt("isSound"), s.stored);
    }
}

TEST_F(ButtonsTest, TheCoinVideoReportsWhereItWasOfferedAndPaysOnlyWhenWatched) {
    struct Case {
        const char* label;
        bool onGameOver;
        bool watched;
        const char* event;
        int coins;
    } cases[] = {
        {"game over, watched", true, true, "coin_video_taken_from_gameover", 50},
        {"game over, closed early", true, false, "coin_video_taken_from_gameover", 0},
        {"shop page, watched", false, true, "coin_video_offered_from_purchase_page", 50},
        {"shop page, closed early", false, false, "coin_video_offered_from_purchase_page", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts every row from 100, so a watched video must end at 150 and one closed early at
        // 100, whatever the row before paid.
        Settings().SetInt(kCoins, 100);
        AdService& ads = Ads(/*ready=*/true);
        // The presence of a game-over page is all that separates the two kinds of row, and it
        // decides which event is reported.
        UIGameOver* page = c.onGameOver ? &GameOverPage() : nullptr;
        analytics.calls.clear();

        buttons.WatchAd();
        // Reported as soon as it is offered, before the video has an outcome.
        EXPECT_EQ(SocialEvents(), std::vector<std::string>{c.event});
        // The offer is withdrawn on the tap itself, so the button is gone even if the video is
        // then closed early.
        if (page) {
            EXPECT_FALSE(page->watchAd->activeSelf());
        }
        // Showing the video pays nothing yet; the balance may change only once the reward is
        // earned.
        EXPECT_EQ(Settings().GetInt(kCoins), 100);

        if (c.watched) fakeAds.rewarded()->Earn();
        fakeAds.rewarded()->Close();
        EXPECT_EQ(Settings().GetInt(kCoins), 100 + c.coins);

        // A page left alive would make the later shop rows look like game over.
        if (page) DestroyImmediate(page->gameObject());
        DestroyImmediate(ads.gameObject());
    }
}

// Both outcomes close the video, and only the earned reward differs, so closing alone must neither
// revive nor report.
TEST_F(ButtonsTest, TheReviveVideoRevivesOnlyWhenWatched) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        Hub();
        AdService& ads = Ads(/*ready=*/true);
        buttons.Skip();
        // The request by itself must not count as a revive.
        EXPECT_FALSE(GlobalData::isReviveTaken);
        if (watched) fakeAds.rewarded()->Earn();
        fakeAds.rewarded()->Close();
        EXPECT_EQ(GlobalData::isReviveTaken, watched);
        EXPECT_EQ(Reported("revival_scene"), watched ? 1 : 0);
        // Clears isReviveTaken along with the other flags, so each pass starts unrevived.
        GlobalData::ResetAll();
        DestroyImmediate(ads.gameObject());
        DestroyImmediate(Controller::self()->gameObject());
    }
}

TEST_F(ButtonsTest, CoinPacksBuyTheirProductAndOtherSizesNothing) {
    struct Case {
        int coins;
        std::string product;
    } cases[] = {{1000, "com.morvanta.stavel.drelk.coin_pack_1000"},
                 {5000, "com.morvanta.stavel.drelk.coin_pack_5000"},
                 {10000, "com.morvanta.stavel.drelk.coin_pack_10000"},
                 {2000, ""},
                 {0, ""}};
    std::string asked;
    // Declared after asked, so it is destroyed first and does not outlive the string its callback
    // writes to. The callback ignores the success flag; only the product id matters here.
    const EventConnection results =
        StoreManager::OnPurchaseComplete.Subscribe([&asked](const std::string& id, bool) { asked = id; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        StoreManager::ResetForNewRun();
        // Without this, the id from the previous pack would still be there when a size with no
        // product is tried.
        asked.clear();
        buttons.PurchaseCoin(c.coins);
        // The store is not up in this test and nobody is asking it, so a request is reported
        // failed at once under its product id.
        EXPECT_EQ(asked, c.product);
    }
}

// With no free-gift screen present, the button itself pays: 7 + 50 = 57.
TEST_F(ButtonsTest, TheFreeGiftPaysFiftyRestartsTheDailyClockAndHidesItsButton) {
    SoundManager& sm = Sound();
    UIGameOver& page = GameOverPage();
    Settings().SetInt(kCoins, 7);

    buttons.FreeGift();

    EXPECT_EQ(Settings().GetInt(kCoins), 57);
    EXPECT_EQ(Reported("free_gift_taken"), 1);
    // Only the presence of a stored time is checked, not its value.
    EXPECT_FALSE(Settings().GetString(IncentiveService::DAILY_OFFER_TIME).empty());
    EXPECT_EQ(Settings().GetInt(IncentiveService::FIRST_TIME_OFFER), 1);
    EXPECT_TRUE(sm.unlock->isPlaying());
    EXPECT_FALSE(page.freeGift->activeSelf());
}

// On the free-gift screen the tap on its box is the gift taken: reported once, and the screen's
// own gift is given (not the button's fifty on top of it); taps while it opens report nothing.
TEST_F(ButtonsTest, OnTheFreeGiftScreenTheBoxIsTheOneGiftAndIsReportedOnce) {
    Sound();
    Settings().SetInt(kCoins, 7);
    GameObject* panel = Plain("FreeGift", nullptr);
    // Kept inactive while the component is added and its gift list filled, so the screen comes
    // alive with its values already in place.
    panel->SetActive(false);
    auto* gift = panel->AddComponent<UIFreeGift>();
    // A single value leaves no choice of gift, which fixes the expected balance: 7 + 20 = 27. The
    // button's own fifty would show up as 77.
    gift->giftvalues = {20};
    panel->SetActive(true);
    ASSERT_EQ(UIFreeGift::Instance(), gift);

    buttons.FreeGift();
    buttons.FreeGift();  // while it opens
    Frames(90);          // the box has opened
    buttons.FreeGift();  // an opened box

    EXPECT_EQ(Reported("free_gift_taken"), 1);
    EXPECT_EQ(Settings().GetInt(kCoins), 27) << "the screen's 20, once";
    EXPECT_FALSE(Settings().GetString(IncentiveService::DAILY_OFFER_TIME).empty());
    DestroyImmediate(panel);
}

}  // namespace
}  // namespace drelk::test
