// A scripted click end to end: a small content folder (the sample page in a test scene), the
// session that loads it, the script player with the app's click target, and the button's
// content-bound onClick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/backends/backend.h"
#include "app/script.h"
#include "app/session.h"
#include "engine/ui/ui_system.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;

class ScriptedClick : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("drelk-ui-click-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "scenes");
        const fs::path src(DRELK_SOURCE_DIR);
        fs::copy_file(src / "content/templates/ui_sample.json", dir / "templates/ui_sample.json");
        fs::copy_file(src / "tests/engine/ui/content/scenes/scene0.json", dir / "scenes/scene0.json");
        std::vector<std::string> errors;
        ASSERT_TRUE(session.LoadContent(dir.string(), errors)) << (errors.empty() ? "" : errors[0]);
        session.input().screenWidth = 1080;
        session.input().screenHeight = 2400;  // not the reference size: the scaler is in play
        session.StartScene();
        LogRing::Clear();
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Runs `script` for `frames` frames of 1/60 s through the app's frame step.
    void Run(const std::string& script, int frames) {
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseScript("test", script, events, error)) << error;
        World& world = session.world();
        ScriptPlayer player(std::move(events), [&world](const std::string& name, Vector2& at) { return UiClickPoint(world, name, at); });
        for (int i = 1; i <= frames; ++i) StepFrame(session, player, i / 60.0, 1.0f / 60);
    }

    std::string Status() {
        session.world().MakeCurrent();
        return FindGameObject("Status")->GetComponent<Text>()->text;
    }

    fs::path dir;
    Session session;
};

TEST_F(ScriptedClick, AClickByNameReachesTheButtonsOnClick) {
    EXPECT_EQ(Status(), "Tap PLAY to start");
    Run("{\"t\":0.05,\"click\":\"PlayButton\"}\n", 10);
    EXPECT_EQ(Status(), "Playing");
    Run("{\"t\":0.05,\"click\":\"HomeButton\"}\n", 10);
    EXPECT_EQ(Status(), "Home");
    for (const LogLine& l : LogRing::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(ScriptedClick, AClickOnANameWithNoUiObjectIsAnErrorAndDoesNothing) {
    Run("{\"t\":0.05,\"click\":\"NoSuchButton\"}\n{\"t\":0.1,\"click\":\"Camera\"}\n", 12);
    EXPECT_EQ(Status(), "Tap PLAY to start");
    int errors = 0;
    for (const LogLine& l : LogRing::Lines())
        if (l.level == LogLevel::Error && l.text.find("no active UI object named") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 2);  // the camera is an object, but not a UI one
}

// The app binary itself: its click target finds the button by name (a miss would log an error
// line into the trace) and the run ends normally.
TEST_F(ScriptedClick, TheAppsScriptClicksAUiObjectByName) {
    const fs::path script = dir / "click.jsonl", out = dir / "out.txt";
    std::ofstream(script) << "{\"t\":0.05,\"click\":\"PlayButton\"}\n{\"t\":0.1,\"click\":\"Missing\"}\n";
    const std::string cmd = std::string(DRELK_BIN_DIR) + "/drelk --headless --content " + dir.string() + " --data-dir " +
                            (dir / "data").string() + " --script " + script.string() + " --frames 12 --trace >" +
                            out.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    const std::string trace = text.str();
    EXPECT_EQ(trace.find("no active UI object named 'PlayButton'"), std::string::npos) << trace;
    EXPECT_NE(trace.find("no active UI object named 'Missing'"), std::string::npos) << trace;
}

}  // namespace
}  // namespace drelk
