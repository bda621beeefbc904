// The number widgets and the page relay: labels written only while their page lives, the HUD's
// level and progress, the icon kept beside a growing number, and the hide notice reaching only
// the components that answer it.
#include <string>
#include <vector>

#include "game/screens/UIGamePlay.h"
#include "game/screens/UIGamePlayCurrency.h"
#include "game/screens/UIGamePlayScore.h"
#include "game/screens/UIGameOverScore.h"
#include "game/screens/UIPage.h"
#include "game/screens/UIScore.h"
#include "game/screens/screens_fixture.h"

namespace drelk::test {
namespace {

// Builds small widget trees, drives them through their static update calls or by running frames,
// and reads the resulting label text, icon position or callback answers. The static calls carry no
// target: they reach whichever widget instance is currently registered, which is why creation
// order matters here, and so do calls made after a page is destroyed. For the relay, HideListener
// counts the notices that UIPage passes on, and Bystander stands beside it as a component that
// takes no part.
class WidgetsTest : public ScreensTest {};

TEST_F(WidgetsTest, TheScoreIconSitsOneCharacterAndTheGapLeftOfTheNumber) {
    // The expected x is -(textSize × (length + 1) + xOffset). For "123" that is -(20 × 4 + 10) =
    // -90, and for "5" it is -(20 × 2 + 10) = -50. Neighbouring cases differ in length, because
    // the icon is placed again only when the length changes.
    struct Case {
        const char* text;
        float x;
    } cases[] = {{"123", -90}, {"5", -50}, {"10450", -130}};
    GameObject* counter = Make("Counter", nullptr, [](GameObject& g) { g.AddComponent<RectTransform>(); });
    Image* icon = Picture("Icon", counter);
    icon->rectTransform()->anchoredPosition = {0, 12};
    Text* number = Label("Number", counter);
    auto* score = Make("Score", counter, [](GameObject& g) { g.AddComponent<UIScore>(); })->GetComponent<UIScore>();
    score->icon = icon->transform();
    score->text = number;
    score->textSize = 20;
    score->xOffset = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        number->SetText(c.text);
        Frames(1);
        EXPECT_FLOAT_EQ(icon->rectTransform()->anchoredPosition.x, c.x);
        EXPECT_FLOAT_EQ(icon->rectTransform()->anchoredPosition.y, 12);  // its height stays
    }
    // The same length again moves nothing, even if the icon was moved meanwhile.
    icon->rectTransform()->anchoredPosition = {3, 12};
    number->SetText("99999");
    Frames(1);
    EXPECT_FLOAT_EQ(icon->rectTransform()->anchoredPosition.x, 3);
}

TEST_F(WidgetsTest, WidgetsWriteOnlyWhileTheirPageLives) {
    GameObject* hud = Plain("GamePlayPage");
    auto* hudScore = Make("Score", hud, [](GameObject& g) { g.AddComponent<UIGamePlayScore>(); })->GetComponent<UIGamePlayScore>();
    Text* current = Label("Current", nullptr);  // outlives the page
    hudScore->currentScoreText = current;
    auto* coins = Make("Coins", hud, [](GameObject& g) { g.AddComponent<UIGamePlayCurrency>(); })->GetComponent<UIGamePlayCurrency>();
    Text* balance = Label("Balance", nullptr);
    coins->currencyText = balance;

    EXPECT_EQ(UIGamePlayScore::UpdateCurrentScore(1230), current);
    UIGamePlayCurrency::UpdateCurrency(75);
    EXPECT_EQ(current->text, "1230");
    EXPECT_EQ(balance->text, "75");

    DestroyImmediate(hud);
    // The return value tells whether a label was written: the Text itself before, null now that
    // the widget has gone with its page.
    EXPECT_EQ(UIGamePlayScore::UpdateCurrentScore(40), nullptr);
    UIGamePlayScore::UpdateBestScore(40);
    UIGamePlayCurrency::UpdateCurrency(5);
    // No UIGameOverScore was created in this test, so these two calls cover a widget that never
    // existed, besides those that were destroyed.
    UIGameOverScore::UpdateCurrentScore(40);
    UIGameOverScore::UpdateBestScore(40);
    EXPECT_EQ(current->text, "1230");
    EXPECT_EQ(balance->text, "75");
}

TEST_F(WidgetsTest, TheNewestCoinLabelTakesTheBalance) {
    auto coinLabel = [&](const char* name) {
        auto* c = Make(name, nullptr, [](GameObject& g) { g.AddComponent<UIGamePlayCurrency>(); })->GetComponent<UIGamePlayCurrency>();
        c->currencyText = Label("Text", c->gameObject());
        return c;
    };
    UIGamePlayCurrency* menu = coinLabel("MenuCoins");
    UIGamePlayCurrency* hud = coinLabel("HudCoins");
    // Both labels are alive here. Only the HUD's, made second, gets the 320; the menu's keeps its
    // empty text.
    UIGamePlayCurrency::UpdateCurrency(320);
    EXPECT_EQ(hud->currencyText->text, "320");
    EXPECT_EQ(menu->currencyText->text, "");
}

TEST_F(WidgetsTest, TheHudShowsLevelProgressAndScoreAndMarksTheGameRunning) {
    LevelController& level = Hub(/*level=*/7);
    level.totalLevelProgression = 8;
    LevelController::currentLevelProgression = 2;
    ScoreManager::score = 120;
    GameObject* page = world.NewObject("GamePlayPage");
    auto* hud = page->AddComponent<UIGamePlay>();
    page->AddComponent<UIPage>();
    world.Activate(*page);
    // The labels are attached after activation but before the first frame, which is when the HUD
    // fills them in.
    hud->currentLevel = Label("Level", page);
    hud->score = Label("Score", page);
    hud->progressImage = Picture("Progress", page);
    EXPECT_EQ(UIGamePlay::Instance(), hud);
    Frames(1);

    EXPECT_TRUE(GlobalData::isInGamePlay);
    EXPECT_EQ(hud->currentLevel->text, "LEVEL 7");
    EXPECT_EQ(hud->score->text, "120");
    // 2 of 8 steps done gives 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(hud->progressImage->fillAmount, 0.25f);

    std::vector<bool> answers;
    page->GetComponent<UIPage>()->Hide([&](bool done) { answers.push_back(done); });
    EXPECT_EQ(answers, std::vector<bool>{true});  // the HUD leaves at once
    // The progression is static and would carry over into later tests.
    LevelController::currentLevelProgression = 0;
}

// A game that ended while its HUD was coming in stays ended when the HUD starts.
TEST_F(WidgetsTest, TheHudDoesNotMarkAnEndedGameRunning) {
    Hub(/*level=*/3);
    // Raised before activation, so the HUD finds the game already over when it starts.
    GlobalData::isGameOver = true;
    GameObject* page = world.NewObject("GamePlayPage");
    page->AddComponent<UIGamePlay>();
    page->AddComponent<UIPage>();
    world.Activate(*page);
    Frames(1);
    EXPECT_FALSE(GlobalData::isInGamePlay);
}

// Hears both page notices and lets the page go at once.
class HideListener : public Component, public IUIDisablingHandler, public IUIEnableHandler {
    DRELK_COMPONENT(HideListener, Component)
public:
    int enabled = 0, disabling = 0;
    void OnUIEnable() override { ++enabled; }
    void OnUIDisabling(PageCallback isFinished) override {
        ++disabling;
        // Answers inside the notice, so Hide has its answer by the time it returns.
        isFinished(true);
    }
};
class Bystander : public Component {
    DRELK_COMPONENT(Bystander, Component)
};

TEST_F(WidgetsTest, ThePageRelaysItsNoticesOnlyToItsOwnObjectsHandlers) {
    GameObject* page = world.NewObject("Page");
    page->AddComponent<Bystander>();
    auto* listener = page->AddComponent<HideListener>();
    auto* uiPage = page->AddComponent<UIPage>();
    world.Activate(*page);
    // The child carries the same handler type, so its zero counts show that the relay looks at the
    // page's own object and not below it.
    auto* child = Make("Child", page, [](GameObject& g) { g.AddComponent<HideListener>(); })->GetComponent<HideListener>();
    Frames(2);
    EXPECT_EQ(listener->enabled, 1);
    EXPECT_EQ(child->enabled, 0);

    int answers = 0;
    uiPage->Hide([&](bool) { ++answers; });
    EXPECT_EQ(listener->disabling, 1);
    EXPECT_EQ(child->disabling, 0);
    EXPECT_EQ(answers, 1);
    // Bystander is not counted: it implements neither notice interface.
    EXPECT_EQ(uiPage->disablingHandlerCount(), 1);
    EXPECT_TRUE(LogRing::Lines().empty());
}

}  // namespace
}  // namespace drelk::test
