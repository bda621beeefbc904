// The dialogs over real frames: which buttons an Open shows, callbacks that run only once the
// closing animation has gone (about 0.4 s after the press), the at-once opening, the revive
// window's instant close, the reward dialog's kept callback and caption, the coin offer's video
// button, and the timed message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/ads_fake.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"
#include "game/screens/UIMessage.h"
#include "game/services/AdService.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

// Builds the dialogs from bare objects and drives them frame by frame. Two states are watched
// throughout: the canvas is enabled as soon as a dialog is opened, while isOpen follows only when
// the opening animation ends.
class PopUpTest : public ::testing::Test {
protected:
    PopUpTest() {
        world.MakeCurrent();
        LogRing::Clear();
    }

    // The parent must not be null here, since it is dereferenced; roots are made directly with
    // world.NewObject.
    GameObject* Child(const char* name, GameObject* parent) {
        GameObject* g = world.NewObject(name, parent->transform());
        g->AddComponent<RectTransform>();
        return g;
    }
    Text* Label(const char* name, GameObject* parent, const char* text = "") {
        auto* t = Child(name, parent)->AddComponent<Text>();
        t->text = text;
        return t;
    }

    // Buttons and texts hang under the box, so scaling the box scales them too; the revive window
    // is a sibling of the box, so the two can be switched separately.
    PopUp& Dialog() {
        GameObject* root = world.NewObject("PopUp");
        root->AddComponent<RectTransform>();
        auto* p = root->AddComponent<PopUp>();
        p->canvas = root->AddComponent<Canvas>();
        p->panel = Child("Panel", root)->AddComponent<Image>();
        // Three different colour values and an alpha of 0 let the tests see that a fade changes
        // the alpha alone.
        p->panel->color = {0.1f, 0.2f, 0.3f, 0};
        p->popUpBox = Child("Box", root);
        p->revivePopUp = Child("Revive", root);
        p->submit = Child("Submit", p->popUpBox.get());
        p->cancel = Child("Cancel", p->popUpBox.get());
        p->submitTextValue = Label("SubmitText", p->submit.get());
        p->cancelTextValue = Label("CancelText", p->cancel.get());
        p->details = Label("Details", p->popUpBox.get());
        world.Activate(*root);
        return *p;
    }

    // The reward box and the coin box share one dialog, and an opening shows one of them. The
    // button starts with a caption of its own, "CLAIM", so that a replaced caption can be told
    // from an untouched one.
    IncentivePopUp& Reward() {
        GameObject* root = world.NewObject("IncentivePopUp");
        root->AddComponent<RectTransform>();
        auto* p = root->AddComponent<IncentivePopUp>();
        p->canvas = root->AddComponent<Canvas>();
        p->panel = Child("Panel", root)->AddComponent<Image>();
        p->popUpBox = Child("RewardBox", root);
        p->coinPopUpBox = Child("CoinBox", root);
        p->watchAd = Child("WatchAd", p->coinPopUpBox.get());
        p->details = Label("Details", p->popUpBox.get());
        p->buttonTextValue = Label("ButtonText", p->popUpBox.get(), "CLAIM");
        p->characterHolder = Child("Character", p->popUpBox.get());
        p->characterImage = Child("CharacterImage", p->characterHolder.get())->AddComponent<Image>();
        world.Activate(*root);
        return *p;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    World world;
};

TEST_F(PopUpTest, OpenShowsAButtonForEachCaptionGiven) {
    struct Case {
        const char* submit;
        const char* cancel;
        bool submitShown, cancelShown;
    } cases[] = {
        {"YES", "NO", true, true},
        {"OK", "", true, false},
        {"", "", false, false},
    };
    // One dialog serves all the rows, so each Open has to undo the last one: the "OK" row must
    // hide the cancel button that the "YES"/"NO" row showed.
    PopUp& p = Dialog();
    EXPECT_FALSE(p.canvas->enabled());  // hidden until opened
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.submit) + "/" + c.cancel);
        p.Open("ignored title", "ARE YOU SURE?", c.submit, c.cancel, false, nullptr, nullptr);
        EXPECT_TRUE(p.canvas->enabled());
        EXPECT_EQ(p.details->text, "ARE YOU SURE?");
        EXPECT_EQ(p.submit->activeSelf(), c.submitShown);
        EXPECT_EQ(p.cancel->activeSelf(), c.cancelShown);
        if (c.submitShown) { EXPECT_EQ(p.submitTextValue->text, c.submit); }
        if (c.cancelShown) { EXPECT_EQ(p.cancelTextValue->text, c.cancel); }
        p.Close();
        // 40 frames, or 0.67 s, let the closing finish before the next row opens the same dialog.
        Frames(40);
    }
}

TEST_F(PopUpTest, AButtonsCallbackRunsOnlyOnceTheDialogHasGone) {
    struct Case {
        const char* label;
        bool submit;
    } cases[] = {{"submit", true}, {"cancel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PopUp& p = Dialog();
        std::vector<std::string> calls;
        // The callbacks write both their name and their argument, so one comparison shows which
        // ran, how often and with what value.
        p.Open("", "Enjoying the game?", "YES", "NO", false, [&](bool v) { calls.push_back(v ? "yes:true" : "yes:false"); },
               [&](bool v) { calls.push_back(v ? "no:true" : "no:false"); });
        EXPECT_FALSE(p.isOpen);  // opening: not yet
        Frames(8);
        EXPECT_FALSE(p.isOpen);
        Frames(22);  // 0.5 s: opened and settled
        EXPECT_TRUE(p.isOpen);
        EXPECT_NEAR(p.popUpBox->transform()->localScale().x, 1.0f, 1e-4f);
        EXPECT_NEAR(p.panel->color.a, 0.7f, 1e-4f);
        EXPECT_FLOAT_EQ(p.panel->color.b, 0.3f);  // a fade keeps the colour

        if (c.submit) p.Submit();
        else p.Cancel();
        // Together with the 12 frames below this brackets the closing: nothing has run after 0.3
        // s, and the callback has run by 0.5 s.
        Frames(18);  // 0.3 s after the press
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(p.canvas->enabled());
        Frames(12);  // 0.5 s
        // Both buttons pass true to their own callback; the choice is told by which callback runs,
        // not by its argument. The other one is not called.
        EXPECT_EQ(calls, std::vector<std::string>{c.submit ? "yes:true" : "no:true"});
        EXPECT_FALSE(p.isOpen);
        EXPECT_FALSE(p.canvas->enabled());
        EXPECT_NEAR(p.popUpBox->transform()->localScale().x, 0.0f, 1e-4f);
        // The first dialog keeps the Instance slot while it lives, so it goes before the next row
        // makes its own. The callbacks also refer to calls, which ends with this row.
        DestroyImmediate(p.gameObject());
    }
}

TEST_F(PopUpTest, WithCancelAnimationItOpensAtOnceAndSubmitAnswersBeforeClosing) {
    PopUp& p = Dialog();
    int answers = 0;
    // The fifth argument turns the opening animation off. It also changes the order at the press:
    // the callback runs inside Submit, and the closing animation comes after it.
    p.Open("", "Signed in", "OK", "", true, [&](bool) { ++answers; }, nullptr);

    EXPECT_TRUE(p.isOpen);  // the same frame
    EXPECT_TRUE(p.canvas->enabled());
    // Full scale can be compared exactly because the value is set directly, with no animation
    // steps leading to it.
    EXPECT_EQ(p.popUpBox->transform()->localScale().x, 1.0f);
    EXPECT_EQ(p.popUpBox->transform()->localScale().y, 1.0f);
    EXPECT_FLOAT_EQ(p.panel->color.a, 0.7f);
    EXPECT_FLOAT_EQ(p.panel->color.r, 0.1f);

    p.Submit();
    EXPECT_EQ(answers, 1);  // before any closing frame
    // The answer does not wait for the closing, so a callback in this mode runs while the dialog
    // still counts as open.
    EXPECT_TRUE(p.isOpen);
    Frames(30);
    EXPECT_EQ(answers, 1);  // and the closing calls nothing more
    EXPECT_FALSE(p.isOpen);
    EXPECT_FALSE(p.canvas->enabled());
}

TEST_F(PopUpTest, TheReviveWindowOpensAndClosesAtOnce) {
    PopUp& p = Dialog();
    // Null callbacks are accepted. This window replaces the normal box, and no frame is needed
    // before it counts as open.
    p.OpenRevivePopUp(nullptr, nullptr);
    EXPECT_TRUE(p.isOpen);
    EXPECT_TRUE(p.revivePopUp->activeSelf());
    EXPECT_FALSE(p.popUpBox->activeSelf());

    int answers = 0;
    // True adds 1 and false adds 100, so a total of 1 means exactly one call, with true; two such
    // calls would give 2, and one with false 100.
    p.Close([&](bool v) { answers += v ? 1 : 100; });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(p.isOpen);
    EXPECT_FALSE(p.canvas->enabled());
    EXPECT_FALSE(p.revivePopUp->activeSelf());
}

TEST_F(PopUpTest, TheFirstDialogStaysTheInstance) {
    PopUp& first = Dialog();
    PopUp& second = Dialog();
    EXPECT_EQ(PopUp::Instance(), &first);
    (void)second;
    // The second dialog does not move up when the first goes: the slot becomes empty even though
    // another dialog is alive.
    DestroyImmediate(first.gameObject());
    EXPECT_EQ(PopUp::Instance(), nullptr);
}

// The callback belongs to the dialog and not to a button, so either way of closing runs it once,
// after the closing animation.
TEST_F(PopUpTest, TheRewardDialogCallsItsCallbackAfterAnyClosing) {
    struct Case {
        const char* label;
        std::function<void(IncentivePopUp&)> close;
    } cases[] = {
        {"its button", [](IncentivePopUp& p) { p.ButtonAction(); }},
        {"a cancel", [](IncentivePopUp& p) { p.Cancel(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IncentivePopUp& p = Reward();
        int answers = 0;
        p.Open("50 COINS!", "OK", false, [&](bool) { ++answers; });
        EXPECT_TRUE(p.popUpBox->activeSelf());
        EXPECT_FALSE(p.coinPopUpBox->activeSelf());
        // The third argument of Open is false here, so the character picture stays hidden; the
        // next test passes true.
        EXPECT_FALSE(p.characterImage->gameObject()->activeSelf());
        Frames(30);
        ASSERT_TRUE(p.isOpen);
        EXPECT_EQ(p.details->text, "50 COINS!");
        EXPECT_EQ(p.buttonTextValue->text, "OK");

        // The same two steps as for the plain dialog: no answer 0.3 s after the press, one by 0.5
        // s.
        c.close(p);
        Frames(18);
        EXPECT_EQ(answers, 0);
        Frames(12);
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(p.isOpen);
        EXPECT_FALSE(p.canvas->enabled());
        DestroyImmediate(p.gameObject());
    }
}

TEST_F(PopUpTest, TheRewardDialogKeepsItsCaptionWhenGivenNoneAndCanShowACharacter) {
    IncentivePopUp& p = Reward();
    p.Open("50 COINS!", "OK", false, nullptr);
    // Opened again without closing first. The empty caption leaves the "OK" of the opening before
    // it, while the character takes the place of the details text.
    p.Open("NEW HERO!", "", true, nullptr);
    EXPECT_EQ(p.buttonTextValue->text, "OK");
    EXPECT_TRUE(p.characterHolder->activeSelf());
    EXPECT_FALSE(p.details->gameObject()->activeSelf());

    GameObject* shown = world.NewObject("ShowedCharacter");
    world.Activate(*shown);
    p.showedCharacter = shown;
    // The Ref turns false when its object is destroyed, so it can be tested afterwards; the raw
    // pointer would be left dangling.
    const Ref<GameObject> watch = shown;
    // The opening is allowed to finish before the button is pressed.
    Frames(30);
    p.ButtonAction();
    Frames(30);
    EXPECT_FALSE(watch);  // destroyed once the closing ended
}

TEST_F(PopUpTest, TheCoinOfferShowsItsVideoButtonOnlyWhenAVideoIsReady) {
    FakeAds ads;
    GameObject* adsObject = world.NewObject("Ads");
    AdService* service = adsObject->AddComponent<AdService>();
    world.Activate(*adsObject);
    service->Init();
    ads.CompleteInit();
    // Both rows use this one dialog, so the button has to follow the state of the video at each
    // opening and not the state when the dialog was made.
    IncentivePopUp& p = Reward();

    struct Case {
        bool videoReady;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoReady ? "ready" : "not ready");
        // Nothing is loaded in the first row, so the service is running but has no video to show,
        // and the button stays hidden.
        if (c.videoReady) ads.rewarded()->Loaded();
        p.OpenCoinPopUp();
        EXPECT_TRUE(p.coinPopUpBox->activeSelf());
        EXPECT_FALSE(p.popUpBox->activeSelf());
        EXPECT_EQ(p.watchAd->activeSelf(), c.videoReady);
        Frames(30);
        EXPECT_TRUE(p.isOpen);
        p.Cancel(true);
        // Half a second completes the closing, so the second row starts from a closed dialog.
        Frames(30);
        EXPECT_FALSE(p.isOpen);
    }
}

TEST_F(PopUpTest, TheCKeyOpensTheCoinOffer) {
    IncentivePopUp& p = Reward();
    // Lets the dialog get through its first frames before the key arrives, so the offer seen below
    // comes from the key press.
    Frames(2);
    world.input.cDown = true;
    Frames(1);
    EXPECT_TRUE(p.canvas->enabled());
    EXPECT_TRUE(p.coinPopUpBox->activeSelf());
}

TEST_F(PopUpTest, AMessageStaysAboutThreeSecondsAndANewOneTakesOverTheTimer) {
    GameObject* g = world.NewObject("Messages");
    UIMessage* messages = g->AddComponent<UIMessage>();
    world.Activate(*g);
    GameObject* first = world.NewObject("First");
    GameObject* second = world.NewObject("Second");
    first->SetActive(false);
    second->SetActive(false);

    messages->Show(first);
    EXPECT_TRUE(first->activeSelf());
    // 175 frames are 2.92 s and the 10 that follow make 3.08 s, so the message has to disappear
    // between the two, around frame 180.
    Frames(175);
    EXPECT_TRUE(first->activeSelf());
    Frames(10);  // about 180 frames at 60 per second
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(messages->isShowing);

    messages->Show(first);
    Frames(100);
    // The first message has used 100 frames of its time and would end 80 frames from now. It is
    // still shown 175 frames later, so its timer was dropped, not run alongside the new one.
    messages->Show(second);
    Frames(175);
    EXPECT_TRUE(first->activeSelf());  // left shown by the takeover
    EXPECT_TRUE(second->activeSelf());
    Frames(10);
    EXPECT_FALSE(second->activeSelf());
    // The timer hides only the message it was last given. One that was replaced early stays on
    // screen until something else hides it.
    EXPECT_TRUE(first->activeSelf());
}

}  // namespace
}  // namespace drelk
