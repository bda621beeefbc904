// The shipped page templates: they load, their buttons reach the handlers by the names scripts
// click, the menu's own exit clip lets the page go, and each page is drawn at phone size into a
// PNG for people to look at (DRELK_RENDER_OUT, else the test temp dir).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/render/png.h"
#include "engine/render/render_fixture.h"
#include "engine/ui/ui_system.h"
#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/screens/UIGameOver.h"
#include "game/screens/UIMenu.h"
#include "game/screens/UIPage.h"

namespace drelk::test {
namespace {

namespace fs = std::filesystem;

// Loads the real page templates into a full session, unlike the tests that build pages by hand, so
// a renamed button or a broken clip in the content fails here.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalData::ResetAll();
        LogRing::SetEchoToStderr(false);
        // Only the pages and their clips: the test does not depend on the rest of the content.
        const fs::path src = fs::path(DRELK_SOURCE_DIR) / "content";
        // One folder per process: several builds of the suite may run at once.
        dir = fs::path(::testing::TempDir()) / ("pages_content_" + std::to_string(::getpid()));
        // SetUp runs once per test and the folder name is the same for the whole process, so the
        // second test finds the first one's files. copy_file reports an error when its target
        // exists, hence the clean start.
        fs::remove_all(dir);
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "anim");
        fs::copy_file(src / "templates/pages.json", dir / "templates/pages.json");
        for (const auto& e : fs::directory_iterator(src / "anim")) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 matches only at the start of the name, so this keeps files
            // that begin with one of the two prefixes.
            if (name.rfind("menu_", 0) == 0 || name.rfind("gameover_", 0) == 0) fs::copy_file(e.path(), dir / "anim" / name);
        }
        std::vector<std::string> errors;
        ASSERT_TRUE(session.LoadContent(dir.string(), errors)) << (errors.empty() ? "" : errors.front());
        World& w = session.world();
        // Clicks and pictures both use this size; the pointer positions from Ui::ScreenCenterOf
        // are meant for the same 1080 by 1920 screen.
        w.input.screenWidth = 1080;
        w.input.screenHeight = 1920;
        canvas = w.NewObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        w.Activate(*canvas);
    }
    // The flags and the log echo are static and would carry over into other tests in the process.
    void TearDown() override {
        GlobalData::ResetAll();
        LogRing::SetEchoToStderr(true);
    }

    // Makes a page from its template and fills the canvas with it. The UIPage added here is what
    // the exit test calls Hide on.
    GameObject* Show(const std::string& name) {
        GameObject* page = Instantiate(session.content().Template(name), canvas->transform());
        page->GetComponent<RectTransform>()->StretchToParent();
        page->AddComponent<UIPage>();
        return page;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session.Frame(1.0f / 60);
    }
    // A click takes two frames, one with the pointer down and one with it released. The ASSERT
    // leaves only this helper, so after a missing button the test itself goes on.
    void Click(const std::string& name) {
        Vector2 p;
        ASSERT_TRUE(Ui::ScreenCenterOf(name, p)) << name;
        InputState& in = session.input();
        in.pointer = p;
        in.pointerDown = in.pointerHeld = true;
        Frames(1);
        in.pointerHeld = false;
        in.pointerUp = true;
        Frames(1);
    }
    // The picture is not compared with anything: the test fails when drawing, reading back or
    // writing fails. Without an off-screen context the skip ends only this call, and each later
    // call skips in the same way.
    void Picture(const std::string& file) {
        std::string why;
        OffscreenContext* ctx = SharedContext(&why);
        if (!ctx) GTEST_SKIP() << "no off-screen GL: " << why;
        Renderer& r = session.world().System<Renderer>();
        ASSERT_TRUE(r.Init(why)) << why;
        // Gives changes made just before the call, such as opening the settings drop-down, a frame
        // to take effect before drawing.
        session.Frame(1.0f / 60);
        r.Render(1080, 1920);
        std::vector<std::uint8_t> pixels;
        ASSERT_TRUE(r.ReadPixels(1080, 1920, pixels));
        const std::string path = OutputPath(file);
        ASSERT_TRUE(WritePng(path, 1080, 1920, pixels)) << path;
        std::printf("page picture: %s\n", path.c_str());
    }
    /// A sky-coloured camera behind the page, as the level would be.
    void Backdrop() {
        GameObject* cam = session.world().NewObject("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>()->backgroundColor = {0.45f, 0.72f, 0.93f, 1};
        session.world().Activate(*cam);
    }

    Session session;
    fs::path dir;
    GameObject* canvas = nullptr;
};

TEST_F(PagesTest, TheMenuButtonsReachTheirHandlersAndTheExitClipLetsThePageGo) {
    // Written before the page is shown, because the menu fills its strip when it starts. With next
    // boss 1 the strip is 1, 2, 3, so the middle slot reads 2.
    Settings().SetInt(LevelController::LEVEL_KEY, 2);
    Settings().SetInt(LevelController::NEXT_BOSS_KEY, 1);
    GameObject* page = Show("MenuPage");
    Frames(2);
    UIMenu* menu = page->GetComponent<UIMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->levels[1]->text, "2");

    EXPECT_FALSE(menu->settingsMoreButton->activeSelf());
    Click("SettingsButton");
    EXPECT_TRUE(menu->settingsMoreButton->activeSelf());
    Click("SettingsButton");
    EXPECT_FALSE(menu->settingsMoreButton->activeSelf());

    // Set before Hide: when play is not starting, the menu lets the page go at once and no exit
    // clip runs.
    GlobalData::isToMove = true;
    int answers = 0;
    page->GetComponent<UIPage>()->Hide([&](bool) { ++answers; });
    Frames(3);
    EXPECT_EQ(answers, 0);  // leaving
    // One second is enough for the shipped exit clip to end and answer; the count of 1 also shows
    // that it answers once.
    Frames(60);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(GlobalData::isInGamePlay);
}

TEST_F(PagesTest, EachPageDrawsAtPhoneSize) {
    Backdrop();
    Settings().SetInt(LevelController::LEVEL_KEY, 6);
    Settings().SetInt(LevelController::NEXT_BOSS_KEY, 2);
    Settings().SetInt("VIRTUAL_CURRENCY", 1250);
    GameObject* menu = Show("MenuPage");
    Frames(2);
    Picture("page_menu.png");
    menu->GetComponent<UIMenu>()->OpenSettingsButton();
    Picture("page_menu_settings.png");
    // Each page is destroyed before the next is shown, so a picture holds one page.
    DestroyImmediate(menu);

    GameObject* hud = Show("GamePlayPage");
    Frames(2);
    hud->GetComponentInChildren<Text>()->SetText("LEVEL 6");
    Picture("page_hud.png");
    DestroyImmediate(hud);

    ScoreManager::score = 1230;
    Settings().SetInt(ScoreManager::kBestScoreKey, 900);
    GameObject* over = Show("GameOverPage");
    Frames(40);  // no video is ready here: the menu shows at once and slides in
    Picture("page_gameover_failed.png");
    // Switched on by hand, since with no video ready the page does not offer the revive itself.
    over->GetComponent<UIGameOver>()->reviveButton->SetActive(true);
    Picture("page_gameover_revive_offer.png");
    // The score is static and belongs to ScoreManager, so it is put back here by hand.
    ScoreManager::score = 0;
}

}  // namespace
}  // namespace drelk::test
