// What one moment leaves behind for the next, through the shipped content: the tutorial hints
// that come up a couple of seconds after a scene starts must not take the taps meant for the
// shop's NO ADS and RESTORE (the real binary, its sandbox store answering yes); the combo banner
// and the joystick ring belong to play and are gone on the results page, also for a kill that
// lands after the death; and the play button, held and dragged, runs and steers the hero as
// "HOLD TO RUN" under it says; the shop's coin packs show a price and RESTORE sits in the middle
// once ads are removed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/session.h"
#include "engine/ui/ui_system.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/TutorialView.h"
#include "game/player/PlayerController.h"
#include "game/player/VirtualJoystick.h"
#include "game/economy/StoreManager.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIPurchase.h"
#include "game/world/ComboMessageView.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

// The shop opens at once; its two bottom buttons are tapped while the scene's hints would be
// up (they show from 2 s to 4 s after the scene starts).
const char* kShopDuringHints = R"({"t":0.5,"click":"ShopButton"}
{"t":2.4,"click":"RestoreButton"}
{"t":2.9,"click":"RemoveAdButton"}
{"t":4.5,"quit":true}
)";

TEST(LayoutEndToEnd, TheShopsBottomButtonsAnswerWhileTheHintsWouldShow) {
    const fs::path dir = Scratch("layout-hints");
    const fs::path script = WriteScript(dir, "shop.jsonl", kShopDuringHints);
    const TraceRun run = RunDrelk("--headless --trace --seed 3 --store accept --ads ready --data-dir " + (dir / "data").string() +
                                      " --script " + script.string() + " --seconds 6",
                                  dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.Logged("RestorePurchases FAIL. Not supported on this platform")) << "RESTORE took its tap";
    EXPECT_TRUE(run.Logged("Purchasing product asychronously: 'com.morvanta.stavel.drelk.removead'")) << "NO ADS took its tap";
}

// ---------------------------------------------------------------------------------------------

constexpr float kFrame = 1.0f / 60;
constexpr int kW = 1080, kH = 1920;

class ShippedScene : public ::testing::Test {
protected:
    void SetUp() override {
        session.world().MakeCurrent();
        ResetGameProcess(9);
        std::vector<std::string> errors;
        ASSERT_TRUE(session.LoadContent(DRELK_SOURCE_DIR "/content", errors)) << (errors.empty() ? "" : errors[0]);
        session.input().screenWidth = kW;
        session.input().screenHeight = kH;
        session.StartScene();
        Seconds(0.5f);
    }
    void TearDown() override { GlobalData::ResetAll(); }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) Frame();
    }
    void Frame() {
        session.Frame(kFrame);
        session.input().EndFrame();
    }
    void Down(Vector2 at) {
        session.input().pointer = at;
        session.input().pointerDown = session.input().pointerHeld = true;
        Frame();
    }
    void MoveBy(Vector2 d, int steps) {
        for (int i = 0; i < steps; ++i) {
            session.input().pointer += d;
            Frame();
        }
    }
    void Up() {
        session.input().pointerHeld = false;
        session.input().pointerUp = true;
        Frame();
    }
    static LevelController* Level() { return Controller::self() ? Controller::self()->levelController.get() : nullptr; }
    static PlayerController* Player() { return Controller::self() ? Controller::self()->playerController.get() : nullptr; }
    static VirtualJoystick* Joystick() { return Player() ? Player()->virtualJoystick.get() : nullptr; }
    static bool RingDrawn() {
        const VirtualJoystick* j = Joystick();
        return j && ((j->bgImg && j->bgImg->isActiveAndEnabled()) || (j->jsImg && j->jsImg->isActiveAndEnabled()));
    }

    Session session;
};

TEST_F(ShippedScene, TheComboBannerAndTheJoystickRingAreGoneOnTheResultsPage) {
    // Running with the finger down: the ring is under it.
    Down({kW * 0.8f, kH * 0.5f});
    MoveBy({0, 15}, 8);
    Seconds(1.0f);
    ASSERT_TRUE(GlobalData::isInGamePlay);
    EXPECT_TRUE(RingDrawn()) << "the ring shows while the finger steers";
    LevelController* level = Level();
    ASSERT_NE(level, nullptr);
    ComboMessageView* combo = level->comboMessage.get();
    ASSERT_NE(combo, nullptr);
    combo->Show("COMBO x3");
    ASSERT_TRUE(combo->gameObject()->activeSelf());

    // Death with the finger still down and the banner still up; then a ragdoll's late kill.
    level->OnLevelFinish(false);
    Seconds(0.3f);
    combo->Show("COMBO x4");
    Seconds(2.0f);
    ASSERT_NE(UIGameOver::Instance(), nullptr) << "the results page is up";
    EXPECT_FALSE(combo->gameObject()->activeSelf()) << "no combo over LEVEL FAILED";
    EXPECT_FALSE(RingDrawn()) << "no joystick ring behind the score";
    for (GameObject* root : SceneRoots())
        for (const TutorialView* tv : root->GetComponentsInChildren<TutorialView>())
            for (const Ref<Image>& hint : tv->images) EXPECT_FALSE(hint && hint->isActiveAndEnabled()) << "no hint on the results";
    Up();
    EXPECT_FALSE(RingDrawn());
}

TEST_F(ShippedScene, HoldingPlayAndDraggingRunsAndSteersTheHero) {
    Vector2 play;
    ASSERT_TRUE(UiClickPoint(session.world(), "PlayButton", play));
    PlayerController* pc = Player();
    ASSERT_NE(pc, nullptr);
    const Vector3 start = pc->transform()->position();

    Down(play);
    EXPECT_TRUE(GlobalData::isToMove) << "the press itself starts the game";
    EXPECT_TRUE(RingDrawn()) << "the joystick took the finger";
    MoveBy({0, 12}, 20);  // straight up the screen: forward
    Seconds(0.3f);
    ASSERT_TRUE(GlobalData::isInGamePlay) << "the menu gave way to play";
    const VirtualJoystick* j = Joystick();
    ASSERT_NE(j, nullptr);
    EXPECT_GT(j->InputDirection.magnitude(), 0.1f) << "the held finger steers";
    const Vector3 held = pc->transform()->position();
    EXPECT_GT((held - start).magnitude(), 1.0f) << "the hero ran while the finger was held";

    Up();
    EXPECT_EQ(j->InputDirection.magnitude(), 0.0f) << "the release reached the joystick";
    EXPECT_FALSE(RingDrawn());
}

TEST_F(ShippedScene, TheShopsPacksShowAPriceAndRestoreSitsInTheMiddleOnceAdsAreRemoved) {
    session.world().settings().SetInt(StoreManager::RemoveAdProductId(), 1);
    Vector2 shop;
    ASSERT_TRUE(UiClickPoint(session.world(), "ShopButton", shop));
    Down(shop);
    Up();
    Seconds(1.5f);
    ASSERT_NE(UIPurchase::Instance(), nullptr);
    for (const char* pack : {"Pack1000", "Pack5000", "Pack10000"}) {
        const Transform* label = UIPurchase::Instance()->transform()->Find(std::string("CoinPacks/") + pack + "/Price");
        ASSERT_NE(label, nullptr) << pack;
        const Text* price = label->gameObject()->GetComponent<Text>();
        ASSERT_NE(price, nullptr);
        EXPECT_NE(price->text.find("USD"), std::string::npos) << pack << " shows " << price->text;
    }
    Vector2 noAds, restore;
    EXPECT_FALSE(UiClickPoint(session.world(), "RemoveAdButton", noAds)) << "NO ADS is gone";
    ASSERT_TRUE(UiClickPoint(session.world(), "RestoreButton", restore));
    EXPECT_NEAR(restore.x, kW / 2.0f, 1.0f);
}

}  // namespace
}  // namespace drelk

