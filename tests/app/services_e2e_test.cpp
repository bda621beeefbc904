// The ad, revive, share and gift paths of the shipped game, through the real app binary: a lost
// level revived by a watched video, the share button writing the real screen as a picture, the
// game-over menu's ways into the free-gift and video-offer screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

fs::path Scratch(const std::string& name) { return apptest::Scratch("services-" + name); }

// Every run keeps its settings and pictures in the test's own data folder.
TraceRun Drelk(const std::string& args, const fs::path& scratch) {
    return RunDrelk("--headless --trace --seed 11 --data-dir " + (scratch / "data").string() + " " + args, scratch);
}

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// A finger held from `t0` for `seconds`: it runs straight ahead for `straight` seconds, then
// leans hard right, off the path. It trembles by a pixel, as a held finger does: the joystick
// measures its push from the finger's moves.
std::string RunOffThePath(double t0, double seconds, double straight) {
    std::string s = R"({"t":)" + Num(t0) + R"(,"pointer":"down","x":540,"y":900})" "\n";
    const int steps = static_cast<int>(seconds / 0.05);
    for (int i = 1; i < steps; ++i) {
        const int x = (i * 0.05 < straight ? 540 : 1000) + i % 2;
        s += R"({"t":)" + Num(t0 + i * 0.05) + R"(,"pointer":"move","x":)" + std::to_string(x) + R"(,"y":920})" "\n";
    }
    s += R"({"t":)" + Num(t0 + seconds) + R"(,"pointer":"up","x":1000,"y":920})" "\n";
    return s;
}

std::string Click(double t, const std::string& name) {
    return R"({"t":)" + Num(t) + R"(,"click":")" + name + "\"}\n";
}

fs::path WriteScript(const fs::path& dir, const std::string& text) { return apptest::WriteScript(dir, "script.jsonl", text); }

// The first level lost early: the HUD is up (the start has finished) before the player leaves
// the path, and the finger is off the screen by the time the game-over page wants a tap.
std::string LoseTheFirstGame() { return RunOffThePath(1.0, 2.5, 0.7); }

// --- a minimal reader for the pictures the game writes ---------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

std::uint32_t U32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Decodes an 8-bit RGB PNG whose deflate stream holds stored blocks and whose rows use filter 0
// (what the game's encoder writes). False for anything else.
bool DecodePicture(const std::string& png, Picture& out) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string zlib;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t n = U32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + n > png.size()) return false;
        if (type == "IHDR") {
            out.width = static_cast<int>(U32(png, at + 8));
            out.height = static_cast<int>(U32(png, at + 12));
            if (png[at + 16] != 8 || png[at + 17] != 2) return false;
        } else if (type == "IDAT") {
            zlib += png.substr(at + 8, n);
        }
        at += 12 + n;
    }
    std::string raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > zlib.size() || (zlib[at] & 0x06) != 0) return false;  // stored blocks only
        last = zlib[at] & 1;
        const std::size_t len = std::uint8_t(zlib[at + 1]) | (std::size_t(std::uint8_t(zlib[at + 2])) << 8);
        raw += zlib.substr(at + 5, len);
        at += 5 + len;
    }
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    if (out.width <= 0 || out.height <= 0 || raw.size() != (row + 1) * out.height) return false;
    out.rgb.clear();
    for (int y = 0; y < out.height; ++y) {
        if (raw[y * (row + 1)] != 0) return false;
        out.rgb.insert(out.rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
    }
    return true;
}

// --- revive ------------------------------------------------------------------------------------

TEST(ServicesEndToEnd, AWatchedVideoRevivesTheLostLevelOnceAndPlayGoesOnAtOnce) {
    const fs::path dir = Scratch("revive");
    const fs::path script = WriteScript(dir, LoseTheFirstGame() + Click(4.5, "ReviveButton"));
    const TraceRun r = Drelk("--ads ready --seconds 12 --script " + script.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(r.Logged("no active UI object")) << "the failed game must offer the revive";

    ASSERT_EQ(r.Events("social", "revival_scene").size(), 1u);
    const long lost = r.IndexOf("social", "game_over_scene");
    const long revived = r.IndexOf("social", "revival_scene");
    ASSERT_GE(lost, 0);
    EXPECT_LT(lost, revived);
    // The video plays out before the revive: the reload comes after it, and the revived game
    // starts in the very frame the scene is built, straight into the HUD, the menu skipped.
    const long reload = r.IndexOf("scene", "", revived);
    ASSERT_GT(reload, revived);
    const long replay = r.IndexOf("social", "game_play_scene", reload);
    ASSERT_GT(replay, reload);
    EXPECT_EQ(r.lines[replay].value("f", -1), r.lines[reload].value("f", -2));
    EXPECT_EQ(r.IndexOf("page", "MenuPage", reload), -1);
    const std::vector<json> starts = r.Events("analytics", "level_start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["params"], starts[0]["params"]) << "the same level goes on";
    EXPECT_EQ(r.Settings().value("LEVEL_KEY", 0), 1);
}

// A revived game plays like any other: the finger (pressed once the reload's cover has faded)
// runs the hero off the path again, and the second loss offers no revive but goes straight to
// the game-over menu. Level 2 needs more than one kill, so a stray kill does not win it first.
TEST(ServicesEndToEnd, ARevivedGameLostAgainGoesStraightToTheMenu) {
    const fs::path dir = Scratch("revive-twice");
    const fs::path script = WriteScript(dir, LoseTheFirstGame() + Click(4.5, "ReviveButton") +
                                                 RunOffThePath(11.0, 2.5, 0.7) + Click(14.5, "ReviveButton"));
    const TraceRun r = Drelk("--ads ready --level 2 --seconds 16 --script " + script.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.Events("social", "game_over_scene").size(), 2u);
    EXPECT_EQ(r.Events("social", "revival_scene").size(), 1u);
    EXPECT_TRUE(r.Logged("no active UI object named 'ReviveButton'")) << "a second revive was offered";
    EXPECT_TRUE(r.Events("analytics", "level_finish").empty());

    // From the reload on: the HUD once, then the game-over page; no menu, and no banner
    // until the game-over page asks for it.
    const long reload = r.IndexOf("scene", "", r.IndexOf("social", "revival_scene"));
    ASSERT_GT(reload, 0);
    const long secondLoss = r.IndexOf("social", "game_over_scene", reload);
    ASSERT_GT(secondLoss, reload);
    std::vector<std::string> pages;
    for (std::size_t i = static_cast<std::size_t>(reload); i < r.lines.size(); ++i) {
        const json& j = r.lines[i];
        if (j.value("ev", "") == "page") pages.push_back(j.value("name", ""));
        if (static_cast<long>(i) < secondLoss) {
            EXPECT_NE(j.value("name", ""), "banner_shown") << "the banner came back during the revived play";
        }
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"GamePlayPage", "GameOverPage"}));
    const std::vector<json> starts = r.Events("analytics", "level_start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["params"], starts[0]["params"]) << "the same level goes on";
}

// --- share -------------------------------------------------------------------------------------

TEST(ServicesEndToEnd, ShareWritesTheDrawnScreenAsAPicture) {
    const fs::path dir = Scratch("share");
    const fs::path script = WriteScript(dir, Click(1.0, "SettingsButton") + Click(1.5, "ShareButton"));
    const TraceRun r = Drelk("--ads none --size 270x480 --seconds 2 --script " + script.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.Events("social", "share_button_clicked").size(), 1u);

    std::vector<fs::path> pictures;
    if (fs::exists(dir / "data" / "pictures"))
        for (const auto& e : fs::directory_iterator(dir / "data" / "pictures")) pictures.push_back(e.path());
    ASSERT_EQ(pictures.size(), 1u);
    Picture p;
    ASSERT_TRUE(DecodePicture(ReadFile(pictures[0]), p)) << pictures[0];
    EXPECT_EQ(p.width, 270);
    EXPECT_EQ(p.height, 480);
    // The real screen, not the black stand-in: many distinct colours, hardly any black.
    std::size_t black = 0;
    std::vector<bool> seen(1u << 12);
    std::size_t colours = 0;
    for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        if (p.rgb[i] < 8 && p.rgb[i + 1] < 8 && p.rgb[i + 2] < 8) ++black;
        const std::size_t key = (p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4);
        if (!seen[key]) ++colours, seen[key] = true;
    }
    EXPECT_LT(black, p.rgb.size() / 3 / 10);
    EXPECT_GT(colours, 20u);
}

TEST(ServicesEndToEnd, RunsThatNeverShareStartNoPicture) {
    const fs::path dir = Scratch("no-share");
    const TraceRun r = Drelk("--ads none --frames 30", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "pictures"));
    EXPECT_FALSE(r.Logged("screen capture"));
}

// --- the game-over menu's offers ------------------------------------------------------------

TEST(ServicesEndToEnd, TheFreeGiftScreenOpensFromTheGameOverMenuOnceADay) {
    const fs::path dir = Scratch("free-gift");
    const fs::path script =
        WriteScript(dir, LoseTheFirstGame() + Click(4.0, "FreeGiftButton") + Click(5.0, "UIGiftBox"));
    // Without a video there is no revive offer: the menu shows at once.
    const TraceRun first = Drelk("--ads none --seconds 7 --script " + script.string(), dir);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(first.Logged("no active UI object")) << "the button and then the gift box must be there";
    const json s = first.Settings();
    EXPECT_EQ(s.value("VIRTUAL_CURRENCY", 0), 20);
    EXPECT_FALSE(s.value("DAILY_OFFER_TIME", std::string()).empty());

    // The same day again: the menu offers no gift.
    const TraceRun second = Drelk("--ads none --seconds 5 --script " + script.string(), dir);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(second.Logged("no active UI object named 'FreeGiftButton'"));
    EXPECT_EQ(second.Settings().value("VIRTUAL_CURRENCY", 0), 20);
}

TEST(ServicesEndToEnd, TheVideoOfferIsOfferedOnlyWhileAVideoIsReady) {
    struct Case {
        const char* ads;
        bool offered;
        int coins;
    } cases[] = {{"ready", true, 50}, {"fail", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads);
        const fs::path dir = Scratch(std::string("video-offer-") + c.ads);
        // With a video the failed game first offers the revive: decline it, let the paced
        // interstitial play out, then take the offer and watch its video.
        const std::string decline = std::string(c.ads) == "ready" ? Click(4.0, "NoThanksButton") : "";
        const fs::path script =
            WriteScript(dir, LoseTheFirstGame() + decline + Click(11.0, "VideoOfferButton") + Click(12.0, "Watch"));
        const TraceRun r = Drelk(std::string("--ads ") + c.ads + " --seconds 19 --script " + script.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.Logged("no active UI object named 'VideoOfferButton'"), !c.offered);
        EXPECT_EQ(r.Settings().value("VIRTUAL_CURRENCY", 0), c.coins);
    }
}

}  // namespace
}  // namespace drelk
