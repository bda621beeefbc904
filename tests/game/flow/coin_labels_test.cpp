// The coin labels of the shipped game scene (menu, HUD, game over: UIGamePlayCurrency; the
// shop: UIPurchasePageCurrency) follow the store's balance by themselves: whatever writes the
// coins (a grant, a coin purchase in the shop, a rewarded gift, a coin picked up in play), every
// label on screen shows the new balance, and a replay's rebuilt scene shows the stored one.
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "flow_fixture.h"
#include "game/economy/StoreManager.h"
#include "game/screens/UIButton.h"
#include "game/screens/UIGamePlayCurrency.h"
#include "game/screens/UIPurchasePageCurrency.h"
#include "game/world/CoinView.h"

namespace drelk::flowtest {
namespace {

constexpr std::string_view kCoins = StoreManager::DEFAULT_VIRTUAL_CURENCY;

class CoinLabelsTest : public ::testing::Test {
public:
    CoinLabelsTest() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(5);
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (loaded) session.StartScene();
    }
    ~CoinLabelsTest() override { LogRing::SetEchoToStderr(true); }

    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session.Frame(kFrame);
    }
    template <class T>
    std::vector<T*> Live() {
        std::vector<T*> out;
        for (GameObject* root : session.world().roots())
            for (T* t : root->GetComponentsInChildren<T>()) out.push_back(t);
        return out;
    }
    // What every coin label on screen shows ("page: text" each), and how many there are.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        auto add = [&out](Component* c, const Ref<Text>& text) {
            out.push_back(c->transform()->root()->gameObject()->name() + "/" + c->gameObject()->name() + ": " +
                          (text ? text->text : std::string("(no text)")));
        };
        for (UIGamePlayCurrency* c : Live<UIGamePlayCurrency>()) add(c, c->currencyText);
        for (UIPurchasePageCurrency* c : Live<UIPurchasePageCurrency>()) add(c, c->currencyText);
        return out;
    }
    std::vector<std::string> AllShowing(int balance) {
        std::vector<std::string> out = Shown();
        for (std::string& s : out) s = s.substr(0, s.rfind(": ") + 2) + std::to_string(balance);
        return out;
    }
    int Stored() { return session.world().settings().GetInt(kCoins); }
    static UIButton* AnyButton() { return FindObjectOfType<UIButton>(); }

    Session session;
    bool loaded = false;
};

struct Case {
    const char* what;
    // Where the labels are looked at: the menu, the HUD or the shop.
    const char* page;
    std::function<void(CoinLabelsTest&)> act;
    int change;  // coins, from 500
};

class CoinLabelsFollow : public CoinLabelsTest, public ::testing::WithParamInterface<int> {};

std::vector<Case> Cases() {
    return {
        {"a grant, on the menu", "MenuPage",
         [](CoinLabelsTest&) { StoreManager::GiveProduct(kCoins, 40); }, 40},
        {"a rewarded gift, on the menu", "MenuPage",
         [](CoinLabelsTest&) { CoinLabelsTest::AnyButton()->GiveCoin(); }, UIButton::kGiftCoins},
        {"a coin bought item in the shop", "PurchasePage",
         [](CoinLabelsTest&) {
             const NonConsumableProduct* item = StoreManager::FindCoinItem("char1");
             ASSERT_NE(item, nullptr);
             StoreManager::Buy("char1");
         },
         -100},
        {"a coin picked up in play", "GamePlayPage",
         [](CoinLabelsTest& t) {
             // The level's coins are pooled: take one of the pool's own.
             CoinView* coin = nullptr;
             for (GameObject* root : t.session.world().roots())
                 for (CoinView* c : root->GetComponentsInChildren<CoinView>(true))
                     if (!coin && c->value > 0) coin = c;
             ASSERT_NE(coin, nullptr);
             coin->gameObject()->SetActive(true);
             coin->Take();
         },
         5},
    };
}

TEST_P(CoinLabelsFollow, EveryLabelOnScreenShowsTheNewBalance) {
    ASSERT_TRUE(loaded);
    const Case c = Cases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    StoreManager::GiveProduct(kCoins, 500);
    Seconds(0.1f);
    const std::string page = c.page;
    if (page == "GamePlayPage") {
        Controller::self()->gameController->DoPlay();
        Seconds(1);
    } else if (page == "PurchasePage") {
        AnyButton()->Purchase();
        Seconds(1);
    }
    ASSERT_FALSE(Shown().empty()) << "no coin label on " << page;
    ASSERT_EQ(Shown(), AllShowing(500)) << "before";

    c.act(*this);
    ASSERT_EQ(Stored(), 500 + c.change);
    EXPECT_EQ(Shown(), AllShowing(500 + c.change)) << "at once";
    Seconds(0.5f);
    EXPECT_EQ(Shown(), AllShowing(500 + c.change)) << "and after";
}

INSTANTIATE_TEST_SUITE_P(Writes, CoinLabelsFollow, ::testing::Range(0, static_cast<int>(Cases().size())));

TEST_F(CoinLabelsTest, TheShopLabelAndTheMenuLabelBothFollowAPurchaseMadeInTheShop) {
    ASSERT_TRUE(loaded);
    StoreManager::GiveProduct(kCoins, 250);
    Seconds(0.1f);
    AnyButton()->Purchase();
    Seconds(1);
    ASSERT_FALSE(Live<UIPurchasePageCurrency>().empty()) << "the shop brings its coin label";
    StoreManager::Buy("stick1");
    EXPECT_EQ(Stored(), 150);
    for (UIPurchasePageCurrency* c : Live<UIPurchasePageCurrency>()) EXPECT_EQ(c->currencyText->text, "150");
    for (UIGamePlayCurrency* c : Live<UIGamePlayCurrency>()) EXPECT_EQ(c->currencyText->text, "150");
}

TEST_F(CoinLabelsTest, AReplaysRebuiltSceneShowsTheStoredBalanceAndFollowsItFromThere) {
    ASSERT_TRUE(loaded);
    Seconds(0.1f);
    Controller::self()->gameController->DoPlay();
    Seconds(1);
    StoreManager::GiveProduct(kCoins, 35);
    Controller::self()->levelController->OnLevelFinish(false);
    Seconds(0.5f);
    ASSERT_EQ(Shown(), AllShowing(35)) << "the game-over page";

    Controller::self()->gameController->DoReplay();
    Seconds(1.5f);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown(), AllShowing(35)) << "the rebuilt scene";
    StoreManager::GiveProduct(kCoins, 10);
    EXPECT_EQ(Shown(), AllShowing(45)) << "the rebuilt scene's labels follow the store";
}

// A coin purchase that cannot be paid changes nothing, on the labels either.
TEST_F(CoinLabelsTest, APurchaseWithTooFewCoinsLeavesTheLabelsOnTheStoredBalance) {
    ASSERT_TRUE(loaded);
    StoreManager::GiveProduct(kCoins, 60);
    Seconds(0.1f);
    StoreManager::Buy("char1");  // 100 coins: too few
    EXPECT_EQ(Stored(), 60);
    EXPECT_EQ(Shown(), AllShowing(60));
}

}  // namespace
}  // namespace drelk::flowtest
