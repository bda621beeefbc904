// The app on its backends, run as a process: the headless screenshot, the desktop window under
// a virtual display, and the fallback to headless where there is no display. The scene is
// tests/app/backends/content (a camera over a green ground with a crate and a ball).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_file.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;

const std::string kContent = std::string(DRELK_SOURCE_DIR) + "/tests/app/backends/content";

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("drelk-backends-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs `prefix drelk args` in a shell; `prefix` sets the environment or wraps the process.
RunResult Drelk(const std::string& prefix, const std::string& args, const fs::path& dir) {
    const std::string cmd = prefix + " " + DRELK_BIN_DIR + "/drelk " + args + " --content " + kContent + " --data-dir " +
                            (dir / "data").string() + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir / "out.txt");
    r.err = Slurp(dir / "err.txt");
    return r;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::size_t Colours() const {
        std::set<unsigned> seen;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            seen.insert(rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16 | static_cast<unsigned>(rgba[i + 3]) << 24);
        return seen.size();
    }
    // The pixel at (x, y) from the top-left.
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

bool Decode(const fs::path& file, Picture& p) { return test::ReadPngRgba(file, p.width, p.height, p.rgba); }

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }
// A virtual display for one run: a 24-bit screen (the default 8-bit one offers no GL visual on
// some servers), its number searched from one of this process's own, so tests running side by
// side do not race for the same display.
std::string Xvfb(int slot) {
    const int first = 100 + static_cast<int>(::getpid() % 400) * 4 + slot;
    return "SDL_AUDIODRIVER=dummy xvfb-run -a -n " + std::to_string(first) + " -s '-screen 0 1280x1024x24'";
}
const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";

TEST(HeadlessScreenshot, WritesAPngOfTheRequestedSizeShowingTheScene) {
    const fs::path dir = Scratch("shot");
    struct Case {
        std::string size;
        int w, h;
    };
    for (const Case& c : {Case{"", 1080, 1920}, Case{"--size 270x480", 270, 480}, Case{"--size 300x200", 300, 200}}) {
        const fs::path png = dir / ("shot" + std::to_string(c.w) + ".png");
        const RunResult r = Drelk("", "--headless --frames 3 --seed 1 " + c.size + " --screenshot " + png.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Picture p;
        ASSERT_TRUE(Decode(png, p)) << png << ": " << r.err;
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        // The sky at the top, the ground at the bottom, and more (shading, the crate, the ball).
        EXPECT_GT(p.Colours(), 10u) << c.size;
        const unsigned char* sky = p.At(p.width / 2, 2);
        const unsigned char* ground = p.At(p.width / 2, p.height - 3);
        EXPECT_GT(sky[2], sky[1]) << "blue sky at the top, " << c.size;
        EXPECT_GT(ground[1], ground[0]) << "green ground at the bottom, " << c.size;
        EXPECT_EQ(sky[3], 255);
    }
}

TEST(HeadlessScreenshot, IsTheSameBytesForTheSameRun) {
    const fs::path dir = Scratch("same");
    std::string first;
    for (int i = 0; i < 2; ++i) {
        const fs::path png = dir / ("run" + std::to_string(i) + ".png");
        const RunResult r = Drelk("", "--headless --frames 10 --seed 4 --size 180x320 --screenshot " + png.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string bytes = Slurp(png);
        ASSERT_FALSE(bytes.empty());
        if (i == 0) first = bytes;
        else EXPECT_TRUE(bytes == first) << "two runs with the same seed drew different pictures";
    }
}

TEST(HeadlessScreenshot, AnUnwritablePathIsReportedAndTheRunStillEnds) {
    const fs::path dir = Scratch("bad");
    const fs::path png = dir / "no-such-folder" / "shot.png";
    const RunResult r = Drelk("", "--headless --frames 2 --trace --screenshot " + png.string(), dir);
    EXPECT_NE(r.exitCode, 0) << "a picture asked for and not written is a failed run";
    EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(png.string()), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(R"({"ev":"exit","frames":2})"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(png));
}

TEST(DesktopWindow, OpensUnderAVirtualDisplayRunsTheFramesAndExits) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    const fs::path dir = Scratch("window");
    const RunResult r = Drelk(Xvfb(0), "--frames 30 --trace", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("no window"), std::string::npos) << "fell back to headless: " << r.err;
    EXPECT_NE(r.out.find(R"({"ev":"exit","frames":30})"), std::string::npos) << r.out;
}

TEST(DesktopWindow, ShowsTheSamePictureAsHeadlessWithBarsBesideItInAWideWindow) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    const fs::path dir = Scratch("wide");
    // The scene stands still, so five frames of real time draw what five fixed frames do.
    const fs::path reference = dir / "headless.png";
    const RunResult h = Drelk("", "--headless --frames 5 --size 338x600 --screenshot " + reference.string(), dir);
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string expected = Slurp(reference);
    ASSERT_FALSE(expected.empty());
    // 800 x 600 is wider than 9:16: the picture is the 338 x 600 column in the middle.
    for (const char* size : {"800x600", "338x600"}) {
        const fs::path png = dir / ("window-" + std::string(size) + ".png");
        const RunResult r =
            Drelk(Xvfb(1), "--frames 5 --size " + std::string(size) + " --screenshot " + png.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Picture p;
        ASSERT_TRUE(Decode(png, p)) << size << ": " << r.err;
        EXPECT_EQ(p.width, 338) << size;
        EXPECT_EQ(p.height, 600) << size;
        EXPECT_TRUE(Slurp(png) == expected) << size << ": the window's picture differs from the headless one";
    }
}

TEST(DesktopWindow, WithoutAUsableDisplayTheRunSaysSoAndGoesHeadless) {
    const fs::path dir = Scratch("nodisplay");
    const RunResult headless = Drelk(kNoDisplay, "--headless --frames 4 --trace --seed 2", dir);
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    // No display named, or one named that is not there (SDL would settle for drawing nowhere).
    for (const std::string& env : {std::string(kNoDisplay), std::string("env -u WAYLAND_DISPLAY DISPLAY=:4242")}) {
        const RunResult windowed = Drelk(env, "--frames 4 --trace --seed 2", dir);
        ASSERT_EQ(windowed.exitCode, 0) << env << ": " << windowed.err;
        EXPECT_NE(windowed.err.find("no window"), std::string::npos) << env << ": " << windowed.err;
        EXPECT_NE(windowed.err.find("running headless"), std::string::npos) << env << ": " << windowed.err;
        // Nothing of the fallback reaches the trace: the same run as an explicit headless one.
        EXPECT_EQ(windowed.out, headless.out) << env;
    }
}

}  // namespace
}  // namespace drelk
