// The tutorial hints only tell: they never take a tap meant for what lies under them, and they
// belong to the menu and the run, so they do not show (or vanish at once) once the game is over
// or the shop is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/ui_system.h"
#include "game/flow/GlobalData.h"
#include "game/flow/TutorialView.h"
#include "game/screens/UIPurchase.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

// A hint on its canvas above a page whose button lies under it.
struct HintScene {
    HintScene() {
        RegisterUiTypes(Registry::Global());
        world.MakeCurrent();
        world.input.screenWidth = 1080;
        world.input.screenHeight = 1920;
        GlobalData::ResetAll();
        canvas = world.NewObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>()->sortingOrder = 5;  // above the pages, as in the scene
        world.Activate(*canvas);
        // The hint is a raycast target in content; it lies right over a button of a page below.
        GameObject* page = world.NewObject("Page");
        page->AddComponent<RectTransform>();
        page->AddComponent<Canvas>();
        GameObject* b = world.NewObject("Restore", page->transform());
        auto* rt = b->AddComponent<RectTransform>();
        rt->anchoredPosition = {0, 0};
        rt->sizeDelta = {400, 150};
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
        world.Activate(*page);

        GameObject* h = world.NewObject("Hint", canvas->transform());
        h->AddComponent<RectTransform>()->sizeDelta = {700, 90};
        hint = h->AddComponent<Image>();
        h->SetActive(false);
        GameObject* g = world.NewObject("Tutorial", canvas->transform());
        g->AddComponent<TutorialView>()->images.push_back(hint);
        world.Activate(*g);
    }
    ~HintScene() { GlobalData::ResetAll(); }

    void RunFor(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) world.Frame(kFrame);
    }
    void Tap(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(kFrame);
        world.input.pointerDown = false;
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(kFrame);
        world.input.pointerUp = false;
    }

    World world;
    GameObject* canvas = nullptr;
    Image* hint = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST(TutorialHints, AShownHintLetsATapThroughToTheButtonUnderIt) {
    HintScene s;
    s.RunFor(2.5f);
    ASSERT_TRUE(s.hint->gameObject()->activeSelf()) << "the hint is up";
    const Vector2 centre = s.button->GetComponent<RectTransform>()->screenCenter();
    ASSERT_TRUE(s.hint->rectTransform()->ContainsScreenPoint(centre));
    s.Tap(centre);
    EXPECT_EQ(s.clicks, 1);
}

TEST(TutorialHints, NoHintOnceTheGameIsOverOrTheShopIsOpen) {
    struct Case {
        const char* what;
        float at;  // seconds after the scene start that the moment comes
        std::function<void(World&)> moment;
    } const cases[] = {
        {"the game ends before the hints are due", 1.0f, [](World&) { GlobalData::isGameOver = true; }},
        {"the game ends while they show", 2.5f, [](World&) { GlobalData::isGameOver = true; }},
        {"the shop opens while they show", 2.5f,
         [](World& w) {
             GameObject* shop = w.NewObject("PurchasePage");
             shop->AddComponent<UIPurchase>();
             w.Activate(*shop);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HintScene fresh;
        fresh.RunFor(c.at);
        c.moment(fresh.world);
        fresh.world.Frame(kFrame);
        EXPECT_FALSE(fresh.hint->gameObject()->activeSelf());
        fresh.RunFor(2.0f);
        EXPECT_FALSE(fresh.hint->gameObject()->activeSelf());
    }
}

}  // namespace
}  // namespace drelk
