// Scene navigation: the covered reload (0.6 s of fade before the scene changes, 0.6 s after),
// loads ignored while one runs, the services object kept once across reloads, and the page
// manager's swaps (a second request during a swap dropped, the loading panel, the page before).
#include "flow_fixture.h"
#include "game/flow/DontDestroy.h"

namespace drelk::flowtest {
namespace {

class NavigationTest : public FlowTest {
protected:
    static Navigation& Nav() { return *Navigation::Instance(); }
    static GameObject& Cover() { return *Navigation::Instance()->canvas->gameObject(); }
    static float CoverAlpha() { return Navigation::Instance()->panel->color.a; }
    static int RootsNamed(std::string_view name) {
        int n = 0;
        for (GameObject* g : SceneRoots()) n += g->name() == name;
        return n;
    }
};

TEST_F(NavigationTest, ACoveredLoadFadesInChangesTheSceneThenFadesOut) {
    LoadScene();
    Frames(1);
    int loads = 0;
    EventConnection c = SceneManager::sceneLoaded().Subscribe([&](int) { ++loads; });
    const Ref<GameObject> hub = FindGameObject("Hub");
    const Ref<Navigation> nav = &Nav();

    Nav().LoadScene(0, true);
    EXPECT_TRUE(Nav().isLoading);
    EXPECT_TRUE(Cover().activeSelf());
    Seconds(0.55f);
    EXPECT_TRUE(hub);  // not before the cover is up
    EXPECT_GT(CoverAlpha(), 0.8f);
    Nav().LoadScene(0, true);  // a second request while loading
    Seconds(0.1f);
    EXPECT_FALSE(hub);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(Cover().activeSelf());
    EXPECT_TRUE(Nav().isLoading);
    Nav().LoadScene(0, true);  // still loading during the fade-out
    Seconds(0.5f);
    EXPECT_TRUE(Cover().activeSelf());
    EXPECT_LT(CoverAlpha(), 0.3f);
    Seconds(0.1f);
    EXPECT_FALSE(Cover().activeSelf());
    EXPECT_FALSE(Nav().isLoading);
    Seconds(1);
    EXPECT_EQ(loads, 1);
    // The same navigation and services object throughout; the reload's copy went away.
    EXPECT_EQ(Navigation::Instance(), nav.get());
    EXPECT_EQ(RootsNamed("Services"), 1);
}

TEST_F(NavigationTest, PressingReplayTwiceReloadsOnce) {
    LoadScene();
    Frames(1);
    int loads = 0;
    EventConnection c = SceneManager::sceneLoaded().Subscribe([&](int) { ++loads; });
    Game().DoReplay();
    Game().DoReplay();
    Frames(10);
    Game().DoReplay();
    Seconds(3);
    EXPECT_EQ(loads, 1);
    Game().DoReplay();  // once the load is over, a new one is served
    Seconds(1.5f);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(RootsNamed("Services"), 1);
    EXPECT_EQ(RootsNamed("Hub"), 1);
}

TEST_F(NavigationTest, ASecondShowDuringASwapIsDroppedEvenForAnotherPage) {
    LoadScene({.menuHoldsExit = true});
    Frames(1);
    auto* menu = Pages().currentActivePage->GetComponent<FlowTestPage>();
    Pages().Show(Pages().gamePlayPrefab.get(), true, false);
    Pages().Show(Pages().purchasePrefab.get(), true, false);
    EXPECT_EQ(menu->notices, 1);  // without the panel the exit starts in the same frame
    Seconds(1);
    EXPECT_EQ(CurrentPage(), "TMenu");  // the new page waits for the exit to end
    EXPECT_TRUE(Pages().isLoading);
    const Ref<GameObject> oldPage = Pages().currentActivePage;
    menu->FinishExit();
    EXPECT_EQ(CurrentPage(), "THud");
    EXPECT_FALSE(Pages().isLoading);
    Frames(1);
    EXPECT_FALSE(oldPage);  // destroyed
    Seconds(1);
    EXPECT_EQ(CurrentPage(), "THud");  // the dropped request never comes back

    GameObject* page = Pages().currentActivePage.get();
    EXPECT_EQ(page->transform()->parent(), Pages().UICanvas->transform());
    EXPECT_NE(page->GetComponent<UIPage>(), nullptr);
    auto* rect = page->GetComponent<RectTransform>();
    EXPECT_EQ(rect->offsetMin(), Vector2(0, 0));
    EXPECT_EQ(rect->offsetMax(), Vector2(0, 0));
}

TEST_F(NavigationTest, TheLoadingPanelCoversASwapForAFifthOfASecondEachWay) {
    LoadScene();
    Frames(1);
    GameObject* panel = Pages().iLoadingPanel->gameObject();
    auto* menu = Pages().currentActivePage->GetComponent<FlowTestPage>();
    Pages().Show(Pages().purchasePrefab.get(), true, true);
    EXPECT_TRUE(panel->activeSelf());
    Seconds(0.15f);
    EXPECT_EQ(menu->notices, 0);  // the old page's exit waits for the panel
    EXPECT_EQ(CurrentPage(), "TMenu");
    Seconds(0.1f);
    EXPECT_EQ(CurrentPage(), "TShop");
    EXPECT_TRUE(panel->activeSelf());  // fading out
    Seconds(0.25f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Pages().iLoadingPanel->color.a, 0.0f);

    // A swap without the panel still ends with it inactive.
    Pages().Show(Pages().gameOverPrefab.get(), true, false);
    Seconds(0.3f);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(NavigationTest, ThePageBeforeIsTheLastTemplateLeftAndEveryNewPageIsAnnounced) {
    LoadScene();
    std::vector<std::string> announced;
    EventConnection c = UI::pageChanged().Subscribe([&](const std::string& n) { announced.push_back(n); });
    Frames(1);  // the scene's first page
    struct Step {
        const char* show;
        const char* previous;
    } steps[] = {{"THud", "TMenu"}, {"TOver", "THud"}, {"TShop", "TOver"}, {"TOver", "TShop"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.show);
        Pages().Show(Pages().pages[s.show == std::string("THud")    ? 1
                                   : s.show == std::string("TOver") ? 2
                                                                    : 3]
                         .get(),
                     true, false);
        Frames(1);
        EXPECT_EQ(CurrentPage(), s.show);
        EXPECT_EQ(Pages().previousActivePage->name(), s.previous);
    }
    EXPECT_EQ(announced, (std::vector<std::string>{"TMenu", "THud", "TOver", "TShop", "TOver"}));
    // A page no template names leaves the page before as it was.
    Pages().pages.clear();
    Pages().Show(Pages().menuPrefab.get(), true, false);
    EXPECT_EQ(Pages().previousActivePage->name(), "TShop");
}

TEST_F(NavigationTest, HideReportsDoneAfterTheExitAndDestroysThePageAfterTheSecondNotice) {
    LoadScene({.menuHoldsExit = true});
    Frames(1);
    const Ref<GameObject> page = Pages().currentActivePage;
    auto* menu = page->GetComponent<FlowTestPage>();
    std::vector<bool> done;
    Pages().Hide([&](bool ok) { done.push_back(ok); }, true);
    EXPECT_TRUE(done.empty());
    menu->FinishExit();  // the exit is over: the page hears the notice again, the caller is told
    EXPECT_EQ(menu->notices, 2);
    EXPECT_EQ(done, std::vector<bool>{true});
    Frames(1);
    EXPECT_TRUE(page);  // destroyed only once the second notice is answered
    menu->FinishExit();
    Frames(1);
    EXPECT_FALSE(page);
    EXPECT_EQ(done.size(), 1u);
}

}  // namespace
}  // namespace drelk::flowtest
