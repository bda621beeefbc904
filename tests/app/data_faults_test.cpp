// The player's data through the real app binary on the shipped content, when more than the game
// touches it: a second game on the same data folder, a kill in the middle of the free gift,
// another program holding the settings file, saves edited to extreme values, an empty settings
// file and a broken user config, and a screenshot that cannot be written.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/settings_sqlite.h"
#include "tests/app/app_process.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using apptest::AppProcess;
using apptest::Args;

fs::path Scratch(const std::string& name) { return apptest::Scratch("data-faults-" + name); }

// What the store in `data` holds, read as the next start reads it, from a copy (so a log the
// kill left behind is replayed into the copy, never into the original).
std::vector<SettingsStore::Entry> Stored(const fs::path& data, const fs::path& copyDir) {
    fs::remove_all(copyDir);
    fs::create_directories(copyDir);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path from = data / (std::string("settings.db") + suffix);
        if (fs::exists(from)) fs::copy_file(from, copyDir / from.filename());
    }
    return SqliteSettingsStore::Open((copyDir / "settings.db").string())->All();
}

const SettingsStore::Value* Find(const std::vector<SettingsStore::Entry>& entries, const std::string& key) {
    for (const auto& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

int IntOf(const std::vector<SettingsStore::Entry>& entries, const std::string& key) {
    const SettingsStore::Value* v = Find(entries, key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : 0;
}

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The first level lost early (the finger runs ahead, then off the path), then the game-over
// menu's free gift opened and its box tapped.
std::string LoseThenTapTheGift() {
    std::string s = R"({"t":1.00,"pointer":"down","x":540,"y":900})" "\n";
    for (int i = 1; i < 50; ++i) {
        const int x = (i * 0.05 < 0.7 ? 540 : 1000) + i % 2;
        s += R"({"t":)" + Num(1.0 + i * 0.05) + R"(,"pointer":"move","x":)" + std::to_string(x) + R"(,"y":920})" "\n";
    }
    s += R"({"t":3.50,"pointer":"up","x":1000,"y":920})" "\n";
    s += R"({"t":4.00,"click":"FreeGiftButton"})" "\n";
    s += R"({"t":5.00,"click":"UIGiftBox"})" "\n";
    return s;
}

// --- one data folder, one game ----------------------------------------------------------------

// A second game started on the folder of a running one says so and stops before it reads or
// writes anything; the first one's progress is all there after both have ended.
TEST(DataFaults, ASecondGameOnTheSameDataFolderRefusesToStartAndTheFirstKeepsItsProgress) {
    const fs::path dir = Scratch("two");
    const fs::path data = dir / "data";
    AppProcess first(Args(data, {"--level", "7", "--autoplay", "--frames", "1500"}), dir / "first.txt");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.WaitFor("scene")) << first.Err();

    // Its stale idea of the progress would be level 2.
    AppProcess second(Args(data, {"--level", "2", "--frames", "2"}), dir / "second.txt");
    const int secondCode = second.Finish();
    const int firstCode = first.Finish();
    ASSERT_EQ(firstCode, 0) << first.Err();
    EXPECT_NE(secondCode, 0);
    const std::string err = second.Err();
    EXPECT_NE(err.find("the data folder " + data.string() + " is in use"), std::string::npos) << err;
    EXPECT_NE(err.find("another running game uses this data folder"), std::string::npos) << err;
    EXPECT_FALSE(second.HasEvent("scene")) << "it never started a game";

    const int firstLevel = first.Settings().value("LEVEL_KEY", -1);
    ASSERT_GE(firstLevel, 7);
    EXPECT_EQ(IntOf(Stored(data, dir / "copy"), "LEVEL_KEY"), firstLevel);

    // Once the first has ended the folder is free again.
    AppProcess later(Args(data, {"--frames", "2"}), dir / "later.txt");
    ASSERT_EQ(later.Finish(), 0) << later.Err();
    EXPECT_EQ(later.Settings().value("LEVEL_KEY", -1), firstLevel);
}

// --- the free gift -----------------------------------------------------------------------------

// Killed while the gift box opens: nothing of the day's gift is spent, so the next start offers
// it again, and taking it then gives the coins and the stamp together.
TEST(DataFaults, AKillWhileTheGiftBoxOpensSpendsNothingAndTheGiftIsOfferedAgain) {
    const fs::path dir = Scratch("gift");
    const fs::path script = apptest::WriteScript(dir, "gift.jsonl", LoseThenTapTheGift());
    // The kill is sent as soon as the tap shows in the trace; 1000 frames a second stretch the
    // box's one-second opening over many frames so that it lands inside it. A busy machine may
    // still let the opening end first: then the next round tries again on a fresh folder.
    fs::path data;
    bool killedWhileOpening = false;
    for (int round = 0; round < 10 && !killedWhileOpening; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        data = dir / ("data" + std::to_string(round));
        AppProcess app(Args(data, {"--fps", "1000", "--seconds", "8", "--script", script.string()}),
                       dir / "kill.txt");
        ASSERT_TRUE(app.started());
        app.Yield();
        ASSERT_TRUE(app.WaitForLog("free gift: the box is opening")) << app.Err();
        app.Kill();

        const auto killed = Stored(data, dir / "copy");
        const bool stamped = Find(killed, "DAILY_OFFER_TIME") != nullptr;
        EXPECT_EQ(stamped, IntOf(killed, "VIRTUAL_CURRENCY") == 20) << "the gift and its stamp land together or not at all";
        killedWhileOpening = !stamped;
    }
    ASSERT_TRUE(killedWhileOpening) << "no kill landed inside the opening";

    const apptest::TraceRun again = apptest::RunDrelk(
        "--headless --trace --ads none --seed 5 --seconds 8 --data-dir " + data.string() + " --script " + script.string(),
        dir);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(again.Logged("no active UI object")) << "the gift is offered again";
    const json s = again.Settings();
    EXPECT_EQ(s.value("VIRTUAL_CURRENCY", 0), 20);
    EXPECT_FALSE(s.value("DAILY_OFFER_TIME", std::string()).empty());
}

// --- another program holding the settings file --------------------------------------------------

// The settings file's write lock held by another program while the game starts and plays: the
// game says once that it cannot save right now, keeps playing, and saves everything once the lock
// is let go, so the disk ends with what the game showed.
TEST(DataFaults, ALockedSettingsFileDelaysSavesButLosesNone) {
    const fs::path dir = Scratch("locked");
    const fs::path data = dir / "data";
    AppProcess made(Args(data, {"--frames", "2", "--level", "3"}), dir / "made.txt");
    ASSERT_EQ(made.Finish(), 0) << made.Err();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    AppProcess app(Args(data, {"--level", "9", "--autoplay", "--frames", "900"}), dir / "app.txt");
    ASSERT_TRUE(app.started());
    const bool started = app.WaitFor("scene");
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(started) << app.Err();
    ASSERT_EQ(app.Finish(), 0) << app.Err();

    const std::string err = app.Err();
    const std::string db = (data / "settings.db").string();
    EXPECT_NE(err.find("settings: could not save to " + db), std::string::npos) << err;
    EXPECT_NE(err.find("settings: saved to " + db + " again"), std::string::npos) << err;
    EXPECT_EQ(err.find("lost"), std::string::npos) << err;
    const json shown = app.Settings();
    EXPECT_GE(shown.value("LEVEL_KEY", -1), 9);
    // Every value the game ended with is on the disk, those written only while the file was
    // locked (the boss number the command line's level gave) as well.
    const auto stored = Stored(data, dir / "copy");
    for (const auto& [key, value] : shown.items()) {
        const SettingsStore::Value* on = Find(stored, key);
        ASSERT_NE(on, nullptr) << key << " never reached the disk";
        if (value.is_number()) {
            EXPECT_EQ(std::get<int>(*on), value.get<int>()) << key;
        } else {
            EXPECT_EQ(std::get<std::string>(*on), value.get<std::string>()) << key;
        }
    }
}

// --- saves edited to extreme values --------------------------------------------------------------

// Whatever ints and stamps a save holds, the game starts, plays and wins levels on values in its
// own ranges, and writes the healed values back (the sanitizer build finds any overflow here).
TEST(DataFaults, ExtremeStoredValuesAreHealedAtStart) {
    struct Case {
        const char* what;
        int level, boss, env;
        const char* stamp;  // the free gift's and the rating's stamps
        int healedLevel, healedBoss, healedEnv;
    };
    const Case cases[] = {
        {"the largest ints", INT_MAX, INT_MAX, INT_MAX, "2147483647_2147483647_2147483647_2147483647_2147483647_0",
         1000000, 250001, 0},
        {"the smallest ints", INT_MIN, INT_MIN, INT_MIN, "-2147483648_-2147483648_1_1_1_1", 1, 1, 0},
        {"a negative environment", 5, 2, -1, "2024_13_1_25_61_0", 5, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = Scratch("extreme");
        const fs::path data = dir / "data";
        fs::create_directories(data);
        {
            auto store = SqliteSettingsStore::Open((data / "settings.db").string());
            ASSERT_TRUE(store->SetInt("LEVEL_KEY", c.level));
            ASSERT_TRUE(store->SetInt("NEXT_BOSS_KEY", c.boss));
            ASSERT_TRUE(store->SetInt("Env", c.env));
            ASSERT_TRUE(store->SetString("DAILY_OFFER_TIME", c.stamp));
            ASSERT_TRUE(store->SetString("DAILY_RATE_TIME", c.stamp));
        }
        AppProcess app(Args(data, {"--autoplay", "--frames", "600"}), dir / "stderr.txt");
        ASSERT_EQ(app.Finish(), 0) << app.Err();
        EXPECT_GE(app.HighestLevelStarted(), c.healedLevel);
        EXPECT_LE(app.HighestLevelStarted(), c.healedLevel + 1);

        const auto stored = Stored(data, dir / "copy");
        EXPECT_GE(IntOf(stored, "LEVEL_KEY"), c.healedLevel);
        EXPECT_LE(IntOf(stored, "LEVEL_KEY"), std::min(c.healedLevel + 10, 1000000));
        EXPECT_GE(IntOf(stored, "NEXT_BOSS_KEY"), c.healedBoss);
        EXPECT_LE(IntOf(stored, "NEXT_BOSS_KEY"), c.healedBoss + 3);
        EXPECT_GE(IntOf(stored, "Env"), c.healedEnv);
        EXPECT_LT(IntOf(stored, "Env"), 5) << "an environment the content has";
        EXPECT_NE(app.Err().find("is out of range"), std::string::npos) << app.Err();
    }
}

// --- files the game reads at start ---------------------------------------------------------------

// An empty settings file and a broken user config: each named on stderr (the config with its line
// and column), and the game runs on with fresh settings and the shipped configuration.
TEST(DataFaults, AnEmptySettingsFileAndABrokenUserConfigAreNamedAndTheGameRunsOn) {
    const fs::path dir = Scratch("start-files");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    std::ofstream(data / "settings.db").close();
    std::ofstream(data / "config.json") << "{\n  \"games\": {\n    \"signIn\" \"decline\"\n  }\n}\n";

    AppProcess app(Args(data, {"--frames", "30"}), dir / "stderr.txt");
    ASSERT_EQ(app.Finish(), 0) << app.Err();
    const std::string err = app.Err();
    EXPECT_NE(err.find("settings: " + (data / "settings.db").string() + " is empty (0 bytes)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("config: " + (data / "config.json").string() + " is not valid JSON at line 3, column"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("the defaults apply"), std::string::npos) << err;
    EXPECT_EQ(app.Settings().value("LEVEL_KEY", -1), 1) << "fresh settings";
}

// --- --screenshot that cannot be written --------------------------------------------------------

// A small tmpfs mounted for the test (it needs the right to mount: root in a container, say).
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

void Fill(const fs::path& dir) {
    std::FILE* f = std::fopen((dir / "filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    while (std::fwrite(block.data(), 1, 1, f) == 1) {
    }
    std::fclose(f);
}

// A full disk: the run fails with the reason, and the earlier picture of that name is untouched
// (never truncated, never left half written).
TEST(DataFaults, AScreenshotOnAFullDiskFailsTheRunAndLeavesTheEarlierPictureWhole) {
    const fs::path dir = Scratch("shot-full");
    SmallDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.why() << ")";
    const fs::path png = dir / "disk" / "shot.png";
    const std::string earlier = "an earlier picture";
    std::ofstream(png, std::ios::binary) << earlier;
    Fill(dir / "disk");

    AppProcess app(Args(dir / "data", {"--frames", "2", "--size", "540x960", "--screenshot", png.string()}),
                   dir / "stderr.txt");
    const int code = app.Finish();
    EXPECT_NE(code, 0);
    const std::string err = app.Err();
    EXPECT_NE(err.find("--screenshot"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_EQ(apptest::ReadFile(png), earlier);
    EXPECT_FALSE(fs::exists(png.string() + ".tmp"));
}

}  // namespace
}  // namespace drelk
