// The main menu: the level strip before the next boss, the logo on boss levels, the settings
// drop-down, and how the menu lets the page manager go when play starts (exit clip, or at once
// after a revive or when play is not starting).
#include <optional>
#include <vector>

#include "engine/anim/animation_system.h"
#include "game/screens/UIButton.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIPage.h"
#include "game/screens/screens_fixture.h"

namespace drelk::test {
namespace {

class MenuTest : public ScreensTest {
protected:
    // The page's exit clip lasts 0.3 s and ends by calling OnExit.
    MenuTest() {
        loaded = world.System<AnimationSystem>().library().LoadFiles(
            {{"anim/test_exit.json", R"({"clip": {"length": 0.3, "events": [{"t": 0.3, "op": "OnExit"}]}})"},
             {"anim/test_rest.json", R"({"clip": {"length": 1, "loop": true}})"},
             {"anim/test_menu.json",
              R"({"controller": {"parameters": [{"name": "exit", "type": "trigger"}, {"name": "Home", "type": "trigger"},
                 {"name": "HideHomeSection", "type": "trigger"}],
                 "states": [{"name": "Rest", "clip": "test_rest"}, {"name": "Exit", "clip": "test_exit"}],
                 "transitions": [{"from": "*", "to": "Exit", "conditions": [{"param": "exit", "mode": "if"}]}]}})"}});
    }
    void SetUp() override { ASSERT_TRUE(loaded); }

    // A menu page with three slots, a logo and a closed drop-down; with `exitClip` the page's
    // animator plays the exit clip when triggered.
    UIMenu& Menu(bool exitClip = false) {
        GameObject* page = world.NewObject("MenuPage");
        page->AddComponent<RectTransform>();
        auto* menu = page->AddComponent<UIMenu>();
        if (exitClip) page->AddComponent<Animator>()->controller = "test_menu";
        page->AddComponent<UIPage>();
        world.Activate(*page);
        menu->settingsMoreButton = Plain("SettingsMore", page);
        menu->settingsMoreButton->SetActive(false);
        menu->logo = Plain("Logo", page);
        menu->emptyLevelSprite = "panel_outline";
        menu->fillLevelSprite = "panel_rounded";
        for (int i = 0; i < 3; ++i) {
            Image* slot = Picture("Slot", page);
            menu->levelImage.emplace_back(slot);
            menu->levels.emplace_back(Label("Number", slot->gameObject()));
        }
        return *menu;
    }

    static std::vector<std::string> Numbers(const UIMenu& menu) {
        std::vector<std::string> out;
        for (const Ref<Text>& t : menu.levels) out.push_back(t->text);
        return out;
    }
    static std::vector<std::string> Sprites(const UIMenu& menu) {
        std::vector<std::string> out;
        for (const Ref<Image>& i : menu.levelImage) out.push_back(i->spriteName);
        return out;
    }

    bool loaded = false;
};

TEST_F(MenuTest, TheStripShowsTheThreeLevelsBeforeTheNextBossFilledUpToTheCurrentOne) {
    struct Case {
        int level, nextBoss;
        std::vector<std::string> numbers;
        std::vector<std::string> sprites;
    } cases[] = {
        {1, 1, {"1", "2", "3"}, {"panel_rounded", "panel_outline", "panel_outline"}},
        {3, 1, {"1", "2", "3"}, {"panel_rounded", "panel_rounded", "panel_rounded"}},
        {10, 3, {"9", "10", "11"}, {"panel_rounded", "panel_rounded", "panel_outline"}},
        {12, 3, {"9", "10", "11"}, {"panel_rounded", "panel_rounded", "panel_rounded"}},  // the boss level itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Hub(c.level, c.nextBoss);
        UIMenu& menu = Menu();
        Frames(1);
        EXPECT_EQ(Numbers(menu), c.numbers);
        EXPECT_EQ(Sprites(menu), c.sprites);
        DestroyImmediate(menu.gameObject());
        DestroyImmediate(Controller::self()->gameObject());
    }
}

TEST_F(MenuTest, TheLogoHidesOnABossLevelOnly) {
    for (const int level : {3, 4, 8, 9}) {
        SCOPED_TRACE(level);
        Hub(level, (level + 3) / 4);
        UIMenu& menu = Menu();
        Frames(1);
        EXPECT_EQ(menu.logo->activeSelf(), level % 4 != 0);
        DestroyImmediate(menu.gameObject());
        DestroyImmediate(Controller::self()->gameObject());
    }
}

TEST_F(MenuTest, SettingsFlipsTheDropDownAndPlaysTheCueEachTime) {
    SoundManager& sm = Sound();
    UIMenu& menu = Menu();
    UIButton buttons;
    std::vector<bool> shown;
    for (int i = 0; i < 3; ++i) {
        sm.button->Stop();
        buttons.Settings();
        shown.push_back(menu.settingsMoreButton->activeSelf());
        EXPECT_TRUE(sm.button->isPlaying());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
    buttons.CloseSettingsButton();
    EXPECT_FALSE(menu.settingsMoreButton->activeSelf());
}

TEST_F(MenuTest, HidingWhilePlayStartsWaitsForTheExitClipThenMarksTheGameRunning) {
    UIMenu& menu = Menu(/*exitClip=*/true);
    Frames(2);
    GlobalData::isToMove = true;  // play is starting
    std::vector<bool> answers;
    menu.GetComponent<UIPage>()->Hide([&](bool done) { answers.push_back(done); });
    Frames(6);  // a tenth of a second: still leaving
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(GlobalData::isInGamePlay);
    Frames(30);
    EXPECT_EQ(answers, std::vector<bool>{true});  // once, when the clip ended
    EXPECT_TRUE(GlobalData::isInGamePlay);
    Frames(30);
    EXPECT_EQ(answers.size(), 1u);
}

// A fall in the first moments ends the game while the menu is still leaving: its exit lets the
// page go but does not mark the ended game as running again.
TEST_F(MenuTest, AGameThatEndedDuringTheExitIsNotMarkedRunning) {
    UIMenu& menu = Menu(/*exitClip=*/true);
    Frames(2);
    GlobalData::isToMove = true;
    std::vector<bool> answers;
    menu.GetComponent<UIPage>()->Hide([&](bool done) { answers.push_back(done); });
    Frames(6);
    GlobalData::isGameOver = true;  // what game over does
    GlobalData::isToMove = false;
    Frames(30);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(GlobalData::isInGamePlay);
}

TEST_F(MenuTest, HidingAfterAReviveOrWithoutPlayStartingLetsGoAtOnce) {
    struct Case {
        const char* label;
        bool isToMove, isReviveTaken;
    } cases[] = {{"revive reload", true, true}, {"not starting", false, false}, {"both", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UIMenu& menu = Menu(/*exitClip=*/true);
        Frames(1);
        GlobalData::isToMove = c.isToMove;
        GlobalData::isReviveTaken = c.isReviveTaken;
        std::vector<bool> answers;
        menu.GetComponent<UIPage>()->Hide([&](bool done) { answers.push_back(done); });
        EXPECT_EQ(answers, std::vector<bool>{true});
        Frames(40);  // no exit clip was started, so nothing more arrives
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_FALSE(GlobalData::isInGamePlay);
        DestroyImmediate(menu.gameObject());
    }
}

TEST_F(MenuTest, TheFirstMenuKeepsTheSlotUntilItIsDestroyed) {
    UIMenu& first = Menu();
    UIMenu& second = Menu();
    EXPECT_EQ(UIMenu::Instance(), &first);
    DestroyImmediate(first.gameObject());
    EXPECT_EQ(UIMenu::Instance(), nullptr);
    DestroyImmediate(second.gameObject());
    UIMenu& third = Menu();
    EXPECT_EQ(UIMenu::Instance(), &third);
}

}  // namespace
}  // namespace drelk::test
