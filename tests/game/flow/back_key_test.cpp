// The back key: the first matching case only, read from the escape key each frame.
#include "flow_fixture.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"

namespace drelk::flowtest {
namespace {

// Frames and Seconds are made public because the table's lambdas call them through a BackKeyTest
// reference from inside a derived test class, where protected access would not compile.
class BackKeyTest : public FlowTest {
public:
    // The table's steps drive frames too.
    using FlowTest::Frames;
    using FlowTest::Seconds;

protected:
    BackKeyTest() {
        SceneOptions o;
        o.popups = true;
        LoadScene(o);
        Frames(1);
    }
    void PressBack() {
        world.input.backDown = true;
        Frames(1);
    }
    // Looks the dialog up on each call, because the table test rebuilds the scene for each case
    // and a reference kept from an earlier case would be stale.
    static PopUp& Dialog() { return *PopUp::Instance(); }
    static IncentivePopUp& Reward() { return *IncentivePopUp::Instance(); }
    static void ShowPage(const Ref<GameObject>& prefab) { UI::Instance()->Show(prefab.get(), true, false); }
};

TEST_F(BackKeyTest, EachScreenAnswersTheBackKeyItsOwnWay) {
    struct Case {
        const char* label;
        std::function<void(BackKeyTest&)> setup;
        std::function<void(BackKeyTest&)> check;  // after the key and 1 s of frames
    } cases[] = {
        {"the menu asks before quitting",
         [](BackKeyTest&) {},
         [](BackKeyTest&) {
             EXPECT_TRUE(Dialog().isOpen);
             EXPECT_EQ(Dialog().details->text, "ARE YOU SURE YOU WANT TO EXIT??");
             EXPECT_EQ(Dialog().submitTextValue->text, "YES");
             EXPECT_EQ(Dialog().cancelTextValue->text, "NO");
             EXPECT_EQ(CurrentPage(), "TMenu");
         }},
        {"the game-over screen asks too",
         [](BackKeyTest&) { ShowPage(UI::Instance()->gameOverPrefab); },
         [](BackKeyTest&) {
             EXPECT_TRUE(Dialog().isOpen);
             EXPECT_EQ(CurrentPage(), "TOver");
         }},
        {"an open dialog closes",
         [](BackKeyTest& t) {
             Dialog().Open("", "Rate us?", "OK", "LATER", false, nullptr, nullptr);
             t.Seconds(0.5f);
             // A failed ASSERT leaves only this lambda, so the key is still pressed and the check
             // still runs for the case.
             ASSERT_TRUE(Dialog().isOpen);
         },
         [](BackKeyTest&) {
             EXPECT_FALSE(Dialog().isOpen);
             EXPECT_EQ(CurrentPage(), "TMenu");  // the key did nothing more
         }},
        {"an open reward dialog closes",
         [](BackKeyTest& t) {
             Reward().Open("50 COINS!", "", false, nullptr);
             t.Seconds(0.5f);
             ASSERT_TRUE(Reward().isOpen);
         },
         [](BackKeyTest&) {
             EXPECT_FALSE(Reward().isOpen);
             EXPECT_FALSE(Dialog().isOpen);  // and no exit question on top
         }},
        {"during play nothing happens",
         [](BackKeyTest& t) {
             Game().DoPlay();
             t.Frames(1);
             GlobalData::isInGamePlay = true;
         },
         [](BackKeyTest&) {
             EXPECT_FALSE(Dialog().isOpen);
             EXPECT_EQ(CurrentPage(), "THud");
             EXPECT_TRUE(GlobalData::isToMove);
         }},
        {"the shop opened from game over goes back to it without a reload",
         [](BackKeyTest& t) {
             ShowPage(UI::Instance()->gameOverPrefab);
             // The frame between the two shows lets the game-over page become current first, so
             // the shop has it as the page to go back to.
             t.Frames(1);
             ShowPage(UI::Instance()->purchasePrefab);
             t.Frames(1);
         },
         [](BackKeyTest&) {
             EXPECT_EQ(CurrentPage(), "TOver");
             EXPECT_FALSE(Navigation::Instance()->isLoading);
             EXPECT_FALSE(Dialog().isOpen);
         }},
        {"the shop opened from the menu reloads to the menu",
         [](BackKeyTest& t) {
             ShowPage(UI::Instance()->purchasePrefab);
             t.Frames(1);
         },
         [](BackKeyTest&) {
             EXPECT_EQ(CurrentPage(), "TMenu");
             EXPECT_FALSE(Dialog().isOpen);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a rebuilt scene and reset statics, so an open dialog or a play
        // flag from the case before cannot decide the result.
        world.LoadNow(0);
        GlobalData::ResetAll();
        Frames(1);
        c.setup(*this);
        // Taken after the setup and before the key. The hub belongs to the scene, so this
        // reference turns empty if the key causes a reload and stays set otherwise.
        const Ref<GameObject> hub = FindGameObject("Hub");
        PressBack();
        Seconds(1.5f);
        c.check(*this);
        const bool reloaded = !hub;
        // The label is part of the test: a reload is expected only if it contains "reloads". The
        // game-over shop case says "without a reload", which does not match, so rewording a label
        // can change what is checked.
        EXPECT_EQ(reloaded, std::string(c.label).find("reloads") != std::string::npos);
        EXPECT_FALSE(Application::isQuitRequested());
    }
}

// Three presses in turn: the first opens the question, the second closes it without quitting, and
// the third opens it again for the YES answer.
TEST_F(BackKeyTest, TheExitQuestionClosesOnTheNextBackAndYesQuits) {
    PressBack();
    Seconds(0.5f);
    ASSERT_TRUE(Dialog().isOpen);
    PressBack();
    Seconds(0.5f);
    EXPECT_FALSE(Dialog().isOpen);
    EXPECT_FALSE(Application::isQuitRequested());

    PressBack();
    Seconds(0.5f);
    // Answers through the dialog's own method. The question has to be open again by now, since the
    // second press closed it.
    Dialog().Submit();
    Seconds(0.5f);
    EXPECT_TRUE(Application::isQuitRequested());
}

}  // namespace
}  // namespace drelk::flowtest
