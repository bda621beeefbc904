/*
 * Builds a small game from JSON text in memory and steps it by hand, so tests can drive page
 * swaps, play, level ends and reloads. SceneFiles turns a SceneOptions into the page, level and
 * scene text; LoadFiles parses that, installs the scene builder and loads scene 0. The pages are
 * FlowTestPage objects, whose answer to the hide notice decides when a page swap may go on. The
 * FlowTest constructor prepares the world, types and clock but loads nothing, so a test calls
 * LoadScene before it uses Game, Level or Pages. Frames and Seconds advance the world, while the
 * wall clock is the separate nowMs.
 */
#pragma once
// What the flow tests share: a world with every game type registered, a small game scene built
// from in-memory content (services object with the loading cover, the hub with game and level
// controllers, a page canvas with stand-in pages and the level-end banner), fixed 60 Hz frames,
// fake analytics, an injectable wall clock, and the game's statics put back before each test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "engine/services/analytics_fake.h"
#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/Navigation.h"
#include "game/flow/UI.h"
#include "game/screens/UIPage.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/render_assets.h"
#include "platform/ui.h"

namespace drelk::flowtest {

constexpr float kFrame = 1.0f / 60;

/// A stand-in page: answers the hide notice at once, or keeps the callback (an exit animation)
/// until the test calls FinishExit. Counts the notices it heard.
class FlowTestPage : public Component, public IUIDisablingHandler {
    DRELK_COMPONENT(FlowTestPage, Component)
public:
    bool holdExit = false;
    int notices = 0;
    PageCallback pending;

    // With holdExit off the answer comes inside this call, so a page swap can be complete when
    // DoPlay returns. With it on, the swap stays open until FinishExit; a second notice in that
    // time would replace the kept callback.
    void OnUIDisabling(PageCallback isFinished) override {
        // Counted before the answer, because isFinished(true) may run the rest of the page change
        // before this method returns.
        ++notices;
        if (holdExit) pending = std::move(isFinished);
        else isFinished(true);
    }
    void FinishExit() {
        // The callback is moved into a local before it runs, so a page change it starts can store
        // a new pending without overwriting the function being executed.
        if (auto cb = std::move(pending)) cb(true);
    }
    // Makes holdExit settable from content: the "holdExit" key that SceneFiles writes for each
    // page lands in this field.
    static void Describe(TypeBuilder<FlowTestPage>& t) { t.Field("holdExit", &FlowTestPage::holdExit); }
};

struct SceneOptions {
    int ordinaryLevels = 3;   // "L1".."Ln"
    int bossLevels = 3;       // "B0".."B(n-1)"
    int environments = 4;     // sky colours (0.1 × (i + 1), 0, 0)
    // Reaches the TMenu page only; the other three pages are written with holdExit false and leave
    // at once.
    bool menuHoldsExit = false;
    int totalLevelProgression = 0;
    bool popups = false;      // the two dialogs the back key closes and opens
};

/// The sky colour of environment i in the fixture scene.
inline Color SkyOf(int i) { return {0.1f * static_cast<float>(i + 1), 0, 0, 1}; }
/// The fog colour the scene itself sets (what shows when no environment was applied).
inline Color SceneFog() { return {0.5f, 0.5f, 0.5f, 1}; }

// Returns path-to-text pairs in the form LoadFiles takes. Names are pasted into the JSON
// unescaped, and the "ref" paths in the scene must match the object names and nesting written
// here, so rename both together.
inline std::map<std::string, std::string> SceneFiles(const SceneOptions& o) {
    auto page = [](const std::string& name, bool hold) {
        return "{\"name\":\"" + name +
               "\",\"components\":[{\"type\":\"RectTransform\",\"anchorMin\":[0,0],\"anchorMax\":[1,1]},"
               "{\"type\":\"FlowTestPage\",\"holdExit\":" + (hold ? "true" : "false") + "}]}";
    };
    std::ostringstream pages;
    pages << "{\"templates\":[" << page("TMenu", o.menuHoldsExit) << "," << page("THud", false) << ","
          << page("TOver", false) << "," << page("TShop", false) << "]}";

    // Each level is written twice: its template goes into levels, and a reference by name goes
    // into the list the LevelController receives. The defaults give L1 to L3 in "levels" and B0 to
    // B2 in "bosslevels".
    std::ostringstream levels, levelRefs, bossRefs;
    levels << "{\"templates\":[";
    for (int i = 1; i <= o.ordinaryLevels; ++i) {
        levels << (i > 1 ? "," : "") << "{\"name\":\"L" << i << "\",\"children\":[{\"name\":\"Ground\"}]}";
        levelRefs << (i > 1 ? "," : "") << "{\"template\":\"L" << i << "\"}";
    }
    for (int i = 0; i < o.bossLevels; ++i) {
        // The comma is unconditional because ordinary levels come first in the same array, so a
        // scene with boss levels needs ordinaryLevels of at least 1.
        levels << ",{\"name\":\"B" << i << "\"}";
        bossRefs << (i > 0 ? "," : "") << "{\"template\":\"B" << i << "\"}";
    }
    levels << "]}";

    std::ostringstream envs, envRefs;
    for (int i = 0; i < o.environments; ++i) {
        // The same value serves as red in the sky colour and green in the world colour, so a test
        // can tell which one was applied. For i = 2 that is sky (0.3, 0, 0) and world (0, 0.3, 0).
        const Color c = SkyOf(i);
        envs << (i > 0 ? "," : "") << "{\"name\":\"Env" << i << "\",\"components\":[{\"type\":\"EnvironmentProperty\","
             << "\"skyColor\":[" << c.r << ",0,0],\"worldColor\":[0," << c.r << ",0]}]}";
        // Environments are live children of Hub, not templates, hence "ref" with a path where the
        // levels use "template".
        envRefs << (i > 0 ? "," : "") << "{\"ref\":\"Hub/Env" << i << "\"}";
    }

    std::ostringstream scene;
    // Index 0 is the scene that LoadFiles loads. The objects array is left open after Canvas so
    // the dialogs can be appended, and currentActivePage points at the TMenu instance under Canvas
    // while the prefab fields name templates.
    scene << R"({"index":0,"objects":[
      {"name":"Services","components":[{"type":"DontDestroy"},
         {"type":"Navigation","canvas":{"ref":"Services/Cover"},"panel":{"ref":"Services/Cover/Panel"}}],
       "children":[{"name":"Cover","active":false,"components":[{"type":"Canvas","sortingOrder":50}],
         "children":[{"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1]},
           {"type":"Image","color":[0,0,0,0]}]}]}]},
      {"name":"Render","components":[{"type":"SceneRenderSettings","fog":true,"fogColor":[0.5,0.5,0.5]},
         {"type":"MaterialAsset","name":"FlowWorld","color":[1,1,1]}]},
      {"name":"Hub","components":[
         {"type":"Controller","gameController":{"ref":"Hub"},"levelController":{"ref":"Hub"}},
         {"type":"GameController","levelFailFinishAnimation":{"ref":"Canvas/Banner"}},
         {"type":"LevelController","totalLevelProgression":)"
          << o.totalLevelProgression << R"(,"worldMat":{"ref":"Render"},
          "levels":[)" << levelRefs.str() << R"(],"bosslevels":[)" << bossRefs.str() << R"(],
          "environments":[)" << envRefs.str() << R"(],"bossLevelAnim":{"ref":"Hub/BossBanner"}}],
       "children":[)" << envs.str() << (o.environments > 0 ? "," : "") << R"({"name":"BossBanner","active":false}]},
      {"name":"Canvas","components":[{"type":"Canvas"},
         {"type":"UI","UICanvas":{"ref":"Canvas"},"iLoadingPanel":{"ref":"Canvas/Loading"},
          "menuPrefab":{"template":"TMenu"},"gamePlayPrefab":{"template":"THud"},
          "gameOverPrefab":{"template":"TOver"},"purchasePrefab":{"template":"TShop"},
          "pages":[{"template":"TMenu"},{"template":"THud"},{"template":"TOver"},{"template":"TShop"}],
          "currentActivePage":{"ref":"Canvas/TMenu"}}],
       "children":[{"template":"TMenu"},
         {"name":"Loading","active":false,"components":[{"type":"RectTransform"},{"type":"Image","color":[1,1,1,0]}]},
         {"name":"Banner","active":false,"components":[{"type":"RectTransform"},
           {"type":"LevelFailFinishAnimation","text":{"ref":"Canvas/Banner/Caption"},"image":{"ref":"Canvas/Banner/Face"},
            "happyFaces":["circle","panel_rounded","icon_play"]}],
          "children":[{"name":"Caption","components":[{"type":"RectTransform"},{"type":"Text"}]},
                      {"name":"Face","components":[{"type":"RectTransform"},{"type":"Image"}]}]}]})";
    // Continues the open objects array, so the text begins with a comma. Their sorting orders, 30
    // and 31, lie below the loading cover's 50.
    if (o.popups)
        scene << R"(,
      {"name":"Dialog","components":[{"type":"Canvas","sortingOrder":30},
         {"type":"PopUp","canvas":{"ref":"Dialog"},"panel":{"ref":"Dialog/Panel"},"popUpBox":{"ref":"Dialog/Box"},
          "submit":{"ref":"Dialog/Box/Yes"},"cancel":{"ref":"Dialog/Box/No"},
          "submitTextValue":{"ref":"Dialog/Box/Yes"},"cancelTextValue":{"ref":"Dialog/Box/No"},
          "details":{"ref":"Dialog/Box/Details"}}],
       "children":[{"name":"Panel","components":[{"type":"RectTransform"},{"type":"Image","color":[0,0,0,0]}]},
         {"name":"Box","components":[{"type":"RectTransform"}],"children":[
           {"name":"Details","components":[{"type":"RectTransform"},{"type":"Text"}]},
           {"name":"Yes","components":[{"type":"RectTransform"},{"type":"Text"}]},
           {"name":"No","components":[{"type":"RectTransform"},{"type":"Text"}]}]}]},
      {"name":"Reward","components":[{"type":"Canvas","sortingOrder":31},
         {"type":"IncentivePopUp","canvas":{"ref":"Reward"},"panel":{"ref":"Reward/Panel"},
          "popUpBox":{"ref":"Reward/Box"},"coinPopUpBox":{"ref":"Reward/CoinBox"},
          "buttonTextValue":{"ref":"Reward/Box/Button"},"details":{"ref":"Reward/Box/Details"}}],
       "children":[{"name":"Panel","components":[{"type":"RectTransform"},{"type":"Image","color":[0,0,0,0]}]},
         {"name":"Box","components":[{"type":"RectTransform"}],"children":[
           {"name":"Details","components":[{"type":"RectTransform"},{"type":"Text"}]},
           {"name":"Button","components":[{"type":"RectTransform"},{"type":"Text"}]}]},
         {"name":"CoinBox","components":[{"type":"RectTransform"}]}]})";
    // Closes the objects array and the scene, with or without the dialogs.
    scene << "\n    ]}";
    return {{"templates/pages.json", pages.str()}, {"templates/levels.json", levels.str()},
            {"scenes/scene0.json", scene.str()}};
}

class FlowTest : public ::testing::Test {
protected:
    FlowTest() {
        world.MakeCurrent();
        RegisterAllTypes();
        // The page templates name FlowTestPage as a component type, so it has to be registered
        // before any content is loaded.
        Registry::Global().AddTypes<FlowTestPage>();
        LogRing::Clear();
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(7);
        fake.social.initialized = true;
        // The lambda reads nowMs at each call, so a test moves the wall clock by assigning to it;
        // stepping frames leaves it unchanged.
        Clock::SetSource([this] { return nowMs; });
    }
    ~FlowTest() override {
        // The clock source holds this fixture's address and must be gone before the fixture is.
        Clock::SetSource(nullptr);
        LogRing::SetEchoToStderr(true);
    }

    /// Loads the fixture scene; `before` runs on the settings store before the scene is built.
    void LoadScene(const SceneOptions& o = {}, const std::function<void(SettingsStore&)>& before = nullptr) {
        LoadFiles(SceneFiles(o), before);
    }
    void LoadFiles(const std::map<std::string, std::string>& files,
                   const std::function<void(SettingsStore&)>& before = nullptr) {
        // A failed assertion leaves only this helper, not the test that called it. The message
        // shows the first content error, if there is one.
        ASSERT_TRUE(content.LoadFiles(world, files)) << (content.errors().empty() ? "" : content.errors()[0].Format());
        // The builder stays installed, so a later world.LoadNow(0) or a replay rebuilds the scene
        // from the same content.
        content.InstallSceneBuilder(world);
        // Has to come before LoadNow, since start-up reads saved values such as LEVEL_KEY and Env.
        if (before) before(world.settings());
        world.LoadNow(0);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    /// Frames covering `seconds` of game time (at time scale 1).
    void Seconds(float seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }

    // Looks the object up at each call. A revive or replay destroys the old hub, so don't keep the
    // returned reference across a reload.
    static GameController& Game() { return *Controller::self()->gameController; }
    static LevelController& Level() { return *Controller::self()->levelController; }
    static UI& Pages() { return *UI::Instance(); }
    // Gives the template name, such as "THud", or an empty string when there is no UI or no active
    // page.
    static std::string CurrentPage() {
        GameObject* p = UI::Instance() ? UI::Instance()->currentActivePage.get() : nullptr;
        return p ? p->name() : "";
    }
    int Setting(std::string_view key) { return world.settings().GetInt(key); }

    /// The fake analytics calls as "social:name" / "analytics:name", flushes left out.
    std::vector<std::string> Reports() const {
        // Call order is kept, so tests can compare the whole sequence; event parameters are
        // checked through fake.calls instead.
        std::vector<std::string> out;
        for (const FakeAnalyticsCall& c : fake.calls)
            if (c.what == "event") out.push_back(c.Short());
        return out;
    }

    // Declared first, so it is destroyed last, after the content and the fake analytics.
    World world;
    FakeAnalytics fake;
    Content content;
    std::int64_t nowMs = 1'700'000'000'000LL;
};

}  // namespace drelk::flowtest
