// Flow and input faults a player meets in the shipped game, through the real app binary and its
// trace: the back key during the exit prompt's opening and during a full-screen ad, and a
// finger held through the boss introduction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

fs::path Scratch(const std::string& name) { return apptest::Scratch("flow-" + name); }

TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 --data-dir " + (scratch / "data").string() + " " + args, scratch);
}

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string Back(double t) { return R"({"t":)" + Num(t) + R"(,"key":"back"})" "\n"; }
std::string Click(double t, const std::string& name) {
    return R"({"t":)" + Num(t) + R"(,"click":")" + name + "\"}\n";
}
std::string Pointer(double t, const char* what, int x, int y) {
    return R"({"t":)" + Num(t) + R"(,"pointer":")" + what + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
           std::to_string(y) + "}\n";
}

// A finger held from `t0` for `seconds`, straight ahead for `straight` seconds and then hard
// right, off the path (trembling by a pixel: the joystick measures its push from the moves).
std::string RunOffThePath(double t0, double seconds, double straight) {
    std::string s = Pointer(t0, "down", 540, 900);
    const int steps = static_cast<int>(seconds / 0.05);
    for (int i = 1; i < steps; ++i) s += Pointer(t0 + i * 0.05, "move", (i * 0.05 < straight ? 540 : 1000) + i % 2, 920);
    return s + Pointer(t0 + seconds, "up", 1000, 920);
}

fs::path WriteScript(const fs::path& dir, const std::string& text) { return apptest::WriteScript(dir, "script.jsonl", text); }

int Frames(const TraceRun& r) {
    for (const json& j : r.lines)
        if (j.value("ev", "") == "exit") return j.value("frames", -1);
    return -1;
}

// The exit prompt's "YES" is the button named Submit: tapping it quits, which ends the run
// before its planned frames. Whether the prompt is up at the tap shows in how the run ended.
TEST(FlowFaultsEndToEnd, TheBackKeyClosesTheExitPromptEvenWhileItIsStillOpening) {
    struct Case {
        const char* label;
        std::string keys;
        bool promptUp;  // at the tap on YES, 1 s after the first press
    } cases[] = {
        {"one press opens it", Back(1.0), true},
        {"a second press during the opening zoom closes it", Back(1.0) + Back(1.1), false},
        {"a second press once it is open closes it", Back(1.0) + Back(1.5), false},
        {"a third press opens it again", Back(1.0) + Back(1.1) + Back(1.7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = Scratch("back-prompt");
        const fs::path script = WriteScript(dir, c.keys + Click(2.5, "Submit"));
        const TraceRun r = Drelk("--seconds 4 --script " + script.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.Logged("no active UI object named 'Submit'"), !c.promptUp);
        if (c.promptUp) {
            EXPECT_LT(Frames(r), 4 * 60) << "YES quits";
        } else {
            EXPECT_EQ(Frames(r), 4 * 60);
        }
    }
}

// A lost first level without a revive taken shows the game-over menu, and its first game over
// is the one the pacing gives an interstitial (it plays by itself for a second in a headless
// run). The back key during it closes the ad, not the game's prompt under it: the menu behind
// answers at once, and no exit prompt waits there.
TEST(FlowFaultsEndToEnd, TheBackKeyDuringAnInterstitialClosesTheAdAndOpensNothingUnderIt) {
    const fs::path dir = Scratch("back-ad");
    const fs::path script = WriteScript(dir, RunOffThePath(1.0, 2.5, 0.7) + Click(4.0, "NoThanksButton") + Back(4.3) +
                                                 Click(4.6, "HomeButton") + Click(6.5, "Submit"));
    const TraceRun r = Drelk("--ads ready --seconds 7 --script " + script.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    long shown = -1;
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        if (r.lines[i].value("ev", "") == "log" && r.lines[i].value("text", "") == "SHOW AD") shown = static_cast<long>(i);
    ASSERT_GE(shown, 0) << "the interstitial is due at this game over";
    EXPECT_LT(r.lines[shown].value("t", 99.0), 4.3);
    // Home, tapped while the ad would still have been up, reloads to the menu.
    const long reload = r.IndexOf("scene", "", shown);
    ASSERT_GT(reload, shown) << "the tap on Home did not reach the menu: the ad was still up";
    EXPECT_LT(r.lines[reload].value("t", 99.0), 5.5);
    EXPECT_TRUE(r.Logged("no active UI object named 'Submit'")) << "an exit prompt opened under the ad";
    EXPECT_EQ(Frames(r), 7 * 60);
}

// Level 4 opens on the boss for three seconds, during which a touch starts nothing. A finger
// that comes down then and stays still starts the game when the introduction ends; one lifted
// before that starts nothing.
TEST(FlowFaultsEndToEnd, AFingerHeldThroughTheBossIntroductionStartsTheGameWhenItEnds) {
    struct Case {
        const char* label;
        double lift;
        bool starts;
    } cases[] = {
        {"held still past the introduction", 5.0, true},
        {"lifted during the introduction", 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path dir = Scratch("boss-hold");
        const fs::path script = WriteScript(dir, Pointer(0.3, "down", 540, 700) + Pointer(c.lift, "up", 540, 700));
        const TraceRun r = Drelk("--level 4 --seconds 6 --script " + script.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<json> starts = r.Events("social", "game_play_scene");
        ASSERT_EQ(starts.size(), c.starts ? 1u : 0u);
        if (c.starts) {
            const double t = starts[0].value("t", 0.0);
            EXPECT_GE(t, 3.0) << "not during the introduction";
            EXPECT_LT(t, 3.2) << "as soon as it ends";
        }
    }
}

}  // namespace
}  // namespace drelk
