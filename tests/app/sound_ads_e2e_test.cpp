// The sound switch and the banner through the real app binary: a restart shows the stored sound
// state on the settings panel's icon, and a banner that never loads is neither drawn nor
// reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

constexpr int kWidth = 540, kHeight = 960;

TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 3 " + args, scratch);
}

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// The run's picture, or why there is none (no off-screen GL here).
bool Picture(const TraceRun& run, const fs::path& file, Shot& shot, std::string& why) {
    if (!fs::exists(file)) {
        why = run.err;
        return false;
    }
    return test::ReadPngRgba(file, shot.width, shot.height, shot.rgba);
}

bool Near(const unsigned char* p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// The settings panel of the menu, opened in a run that follows one which left the sound on or
// off: the two pictures differ in the sound icon alone. Before, the panel showed the icon it
// was built with ("on") whatever was stored, so a player with sound off saw "on", and the first
// tap, which turned sound on, seemed to do nothing.
TEST(SoundAndAdsEndToEnd, ARestartShowsTheStoredSoundStateOnTheIcon) {
    const fs::path dir = Scratch("sound-icon");
    const std::string open = R"({"t":0.5,"click":"SettingsButton"})"
                             "\n";
    const std::string tap = R"({"t":1.0,"click":"SoundButton"})"
                            "\n";
    const std::string tapAgain = R"({"t":1.5,"click":"SoundButton"})"
                                 "\n";
    struct Case {
        const char* label;
        std::string firstRun;
        int stored;  // "isSound" after the first run
        Shot shot;
    } cases[] = {{"sound turned off", open + tap, 1, {}}, {"sound turned off and on again", open + tap + tapAgain, 0, {}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path run = dir / (c.stored ? "off" : "on");
        const std::string data = " --data-dir " + (run / "data").string();
        fs::create_directories(run);
        const TraceRun first = Drelk("--seconds 2 --script " + WriteScript(run, "first.jsonl", c.firstRun).string() + data, run);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        ASSERT_EQ(first.Settings().value("isSound", -1), c.stored);

        const fs::path file = run / "panel.png";
        const TraceRun again = Drelk("--seconds 1.5 --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                         " --script " + WriteScript(run, "again.jsonl", open).string() +
                                         " --screenshot " + file.string() + data,
                                     run);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        std::string why;
        if (!Picture(again, file, c.shot, why)) GTEST_SKIP() << "no picture: " << why;
    }

    // Where the two pictures differ: the icon's box, near the panel's top-left corner.
    const Shot& off = cases[0].shot;
    const Shot& on = cases[1].shot;
    ASSERT_EQ(off.rgba.size(), on.rgba.size());
    int left = off.width, right = -1, top = off.height, bottom = -1;
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < off.width; ++x) {
            const unsigned char* a = off.At(x, y);
            const unsigned char* b = on.At(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 24) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "the panel looks the same whether sound was left on or off";
    EXPECT_LE(right - left, 50) << "more than the icon differs";
    EXPECT_LE(bottom - top, 50) << "more than the icon differs";
    EXPECT_LT(right, off.width / 2);
    EXPECT_LT(bottom, off.height / 4);
}

// With no ad ever loading (--ads none) the game-over page asks for the banner, whose view
// exists but never loads: no "banner_shown" and no strip along the bottom. With ads that load
// the same page reports it and the strip is there (so the look below can see one).
TEST(SoundAndAdsEndToEnd, OnlyALoadedBannerIsDrawnAndReported) {
    const fs::path dir = Scratch("banner");
    // Press on the menu and lean hard right: the hero runs off the path and the level is lost.
    std::string lose = R"({"t":1.0,"pointer":"down","x":540,"y":900})"
                       "\n";
    for (int i = 1; i <= 200; ++i)
        lose += R"({"t":)" + std::to_string(1.0 + i * 0.05) + R"(,"pointer":"move","x":)" + std::to_string(1000 + i % 2) +
                R"(,"y":920})" + "\n";
    const fs::path script = WriteScript(dir, "lose.jsonl", lose);
    struct Case {
        const char* ads;
        bool banner;
    } cases[] = {{"none", false}, {"ready", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads);
        const fs::path file = dir / (std::string(c.ads) + ".png");
        const TraceRun r = Drelk(std::string("--seconds 14 --ads ") + c.ads + " --size " + std::to_string(kWidth) + "x" +
                                     std::to_string(kHeight) + " --script " + script.string() + " --screenshot " +
                                     file.string() + " --data-dir " + (dir / c.ads).string(),
                                 dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_GE(r.IndexOf("social", "game_over_scene"), 0);
        EXPECT_EQ(!r.Events("social", "banner_shown").empty(), c.banner);

        Shot shot;
        std::string why;
        if (!Picture(r, file, shot, why)) GTEST_SKIP() << "no picture: " << why;
        // The bottom rows: the game's dark strip (#0B101C) under the house banner's navy.
        int strip = 0, seen = 0;
        for (int y = shot.height - 60; y < shot.height; ++y)
            for (int x = 0; x < shot.width; x += 3, ++seen) {
                const unsigned char* p = shot.At(x, y);
                strip += Near(p, 0x0B, 0x10, 0x1C, 12) || Near(p, 27, 42, 72, 12) ? 1 : 0;
            }
        if (c.banner) EXPECT_GT(strip, seen / 2) << "no banner strip where a loaded banner shows";
        else EXPECT_LT(strip, seen / 10) << "a strip is drawn for a banner that never loaded";
    }
}

}  // namespace
}  // namespace drelk
