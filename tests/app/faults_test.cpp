// What a phone does to a game that the game cannot prevent, through the real app binary on the
// shipped content: the process killed at any moment of play, a full disk, a read-only data
// folder, a damaged settings file. The game must always start again, never lose progress it had
// stored before the fault, say clearly when it cannot save, and keep running without saving.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/settings_sqlite.h"
#include "tests/app/app_process.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using apptest::AppProcess;
using apptest::kHangGuard;
using apptest::Args;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("drelk-faults-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// What the store in `data` holds, read the way the next start reads it, from a copy so the
// reading leaves the original (and a log the kill left behind) untouched.
std::vector<SettingsStore::Entry> StoredAfterKill(const fs::path& data, const fs::path& copyDir) {
    fs::remove_all(copyDir);
    fs::create_directories(copyDir);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path from = data / (std::string("settings.db") + suffix);
        if (fs::exists(from)) fs::copy_file(from, copyDir / from.filename());
    }
    return SqliteSettingsStore::Open((copyDir / "settings.db").string())->All();
}

int IntOf(const std::vector<SettingsStore::Entry>& entries, const std::string& key) {
    for (const auto& e : entries)
        if (e.key == key) return std::holds_alternative<int>(e.value) ? std::get<int>(e.value) : 0;
    return 0;
}

bool HasDamagedCopy(const fs::path& data) {
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
}

// Fifty starts on one data folder, each killed at a random moment: most during play (the store
// written by the command line's level, then by the game as it wins levels), every fifth during
// start-up while the store is being opened. After every kill the store must hold at least every
// write the run had made before it, and nothing it never wrote.
TEST(Faults, KilledAtAnyMomentTheGameStartsAgainAndKeepsWhatItHadStored) {
    const fs::path dir = Scratch("kill");
    const fs::path data = dir / "data";
    std::mt19937 random(20260101);  // fixed, so a failing round can be run again
    std::vector<SettingsStore::Entry> before;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int level = std::uniform_int_distribution<int>(1, 12)(random);
        const bool duringStartUp = round % 5 == 4;
        AppProcess app(Args(data, {"--autoplay", "--seconds", "600", "--level", std::to_string(level)}),
                       dir / "stderr.txt");
        ASSERT_TRUE(app.started());
        bool started = false;
        if (duringStartUp) {
            app.ReadUntil(Clock::now() + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 150)(random)));
            started = app.HasEvent("scene");
        } else {
            ASSERT_TRUE(app.WaitFor("scene")) << "the game did not start:\n" << app.Err();
            started = true;
            app.ReadUntil(Clock::now() + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1000)(random)));
        }
        app.Kill();
        const std::string err = app.Err();
        EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
        EXPECT_EQ(err.find("cannot save"), std::string::npos) << err;

        const std::vector<SettingsStore::Entry> after = StoredAfterKill(data, dir / "copy");
        const int stored = IntOf(after, "LEVEL_KEY");
        if (started) {
            // The level was stored before the scene was built; each game started since was at a
            // level read from the store; one more win may have been stored just before the kill.
            const int least = std::max(level, app.HighestLevelStarted());
            EXPECT_GE(stored, least);
            EXPECT_LE(stored, least + 1);
        } else {
            // Killed before the scene: the level write had landed or not, nothing in between.
            const int earlier = IntOf(before, "LEVEL_KEY");
            EXPECT_TRUE(stored == level || stored == earlier) << stored << " is neither " << level << " nor " << earlier;
        }
        // Nothing the game stored earlier goes missing, and coins are never lost (autoplay buys nothing).
        for (const auto& e : before) {
            EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& a) { return a.key == e.key; }))
                << "lost '" << e.key << "'";
        }
        EXPECT_GE(IntOf(after, "VIRTUAL_CURRENCY"), IntOf(before, "VIRTUAL_CURRENCY"));
        before = after;
        if (HasFailure()) break;
    }
    EXPECT_FALSE(HasDamagedCopy(data));

    // And the app itself reads the same after all of it.
    AppProcess last(Args(data, {"--frames", "2"}), dir / "stderr.txt");
    ASSERT_EQ(last.Finish(), 0) << last.Err();
    EXPECT_EQ(last.Settings().value("LEVEL_KEY", -1), IntOf(before, "LEVEL_KEY"));
}

// A small tmpfs mounted for the test (it needs the right to mount: root in a container, say).
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at, const char* options) : at_(at) {
        fs::create_directories(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0) {
            mounted_ = true;
        } else {
            why_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    bool MakeReadOnly() {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

// Fills the disk holding `dir` to the last byte.
void FillDisk(const fs::path& dir) {
    std::FILE* f = std::fopen((dir / "filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    for (int i = 0; i < 4096 && std::fwrite(block.data(), 1, 1, f) == 1; ++i) {
    }
    std::fclose(f);
}

// A level stored, then the disk filled: the next run says clearly that it cannot save, plays to
// the end with what it has in memory, and the level stored before the disk filled is still there
// once space is back.
TEST(Faults, AFullDiskIsReportedAndTheGameKeepsRunningWithoutSaving) {
    const fs::path dir = Scratch("full");
    const fs::path data = dir / "disk" / "data";
    SmallDisk disk(dir / "disk", "size=2m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.why() << ")";
    fs::create_directories(data);

    AppProcess stored(Args(data, {"--frames", "2", "--level", "5"}), dir / "stderr.txt");
    ASSERT_EQ(stored.Finish(), 0) << stored.Err();
    // Every other file the game keeps there, as it was before the disk filled.
    std::vector<std::pair<fs::path, std::string>> kept;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename() != "settings.db" && e.path().extension() != ".jsonl") kept.emplace_back(e.path(), ReadFile(e.path()));
    FillDisk(dir / "disk");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int leastLevelShown;  // the player may win levels, which are then kept in memory
    };
    const Case cases[] = {
        {"writes during the run", {"--level", "9", "--autoplay", "--frames", "900"}, 9},
        {"a run that only reads", {"--frames", "60"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppProcess full(Args(data, c.args), dir / "stderr.txt");
        ASSERT_EQ(full.Finish(), 0) << full.Err();
        EXPECT_TRUE(full.HasEvent("exit"));
        EXPECT_GE(full.Settings().value("LEVEL_KEY", -1), c.leastLevelShown);
        const std::string err = full.Err();
        EXPECT_NE(err.find("settings: cannot save to " + (data / "settings.db").string()), std::string::npos) << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_NE(err.find("kept in memory for this run only"), std::string::npos) << err;
        for (const auto& [path, bytes] : kept) EXPECT_EQ(ReadFile(path), bytes) << path << " was damaged by a failed save";
    }

    fs::remove(dir / "disk" / "filler");
    AppProcess later(Args(data, {"--frames", "2"}), dir / "stderr.txt");
    ASSERT_EQ(later.Finish(), 0) << later.Err();
    EXPECT_EQ(later.Settings().value("LEVEL_KEY", -1), 5);
}

// A data folder the game may not write: the stored progress is shown, changes live for the run,
// one clear line says so, and the game plays on.
TEST(Faults, AReadOnlyDataFolderIsReportedAndTheStoredProgressStillShows) {
    const fs::path dir = Scratch("readonly");
    const fs::path data = dir / "disk" / "data";
    std::unique_ptr<SmallDisk> disk;
    if (::geteuid() == 0) {
        // Root writes through file modes; only a read-only mount stops it.
        disk = std::make_unique<SmallDisk>(dir / "disk", "size=8m");
        if (!disk->mounted()) GTEST_SKIP() << "running as root and cannot mount a tmpfs to make read-only (" << disk->why() << ")";
    }
    fs::create_directories(data);
    AppProcess stored(Args(data, {"--frames", "2", "--level", "6"}), dir / "stderr.txt");
    ASSERT_EQ(stored.Finish(), 0) << stored.Err();
    if (disk) {
        ASSERT_TRUE(disk->MakeReadOnly()) << std::strerror(errno);
    } else {
        for (const auto& e : fs::directory_iterator(data)) fs::permissions(e.path(), fs::perms::owner_read);
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    }

    AppProcess readOnly(Args(data, {"--level", "8", "--autoplay", "--frames", "600"}), dir / "stderr.txt");
    const int code = readOnly.Finish();
    if (!disk) fs::permissions(data, fs::perms::owner_all);
    ASSERT_EQ(code, 0) << readOnly.Err();
    EXPECT_TRUE(readOnly.HasEvent("exit"));
    // The run's own writes (the command line's level, then the levels the player wins) are kept
    // in memory.
    EXPECT_GE(readOnly.Settings().value("LEVEL_KEY", -1), 8);
    const std::string err = readOnly.Err();
    EXPECT_NE(err.find("settings: cannot save to " + (data / "settings.db").string()), std::string::npos) << err;

    AppProcess again(Args(data, {"--frames", "2"}), dir / "stderr.txt");
    ASSERT_EQ(again.Finish(), 0) << again.Err();
    EXPECT_EQ(again.Settings().value("LEVEL_KEY", -1), 6) << "the stored progress is read from the read-only file";
}

// A damaged settings file is moved aside (never over an earlier one), the game starts with fresh
// settings and saves again.
TEST(Faults, ADamagedSettingsFileIsSetAsideAndFreshSettingsAreSaved) {
    const fs::path dir = Scratch("damaged");
    const fs::path data = dir / "data";
    const fs::path db = data / "settings.db";
    AppProcess first(Args(data, {"--frames", "2", "--level", "3"}), dir / "stderr.txt");
    ASSERT_EQ(first.Finish(), 0) << first.Err();
    const std::string good = ReadFile(db);
    ASSERT_GE(good.size(), 4096u * 2);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string tornPage = good;
    std::fill(tornPage.begin() + 4096 + 8, tornPage.begin() + 4096 + 600, '\xff');
    const Case cases[] = {
        {"not a database at all", "these are not the settings you are looking for\n"},
        {"a table page overwritten", tornPage},
        {"the header only", good.substr(0, 100)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        std::ofstream(db, std::ios::binary | std::ios::trunc) << c.bytes;
        AppProcess damaged(Args(data, {"--frames", "2", "--level", std::to_string(10 + n)}), dir / "stderr.txt");
        ASSERT_EQ(damaged.Finish(), 0) << damaged.Err();
        const std::string aside = db.string() + ".corrupt-" + std::to_string(n);
        const std::string err = damaged.Err();
        EXPECT_NE(err.find("was damaged"), std::string::npos) << err;
        EXPECT_NE(err.find("moved it to " + aside), std::string::npos) << err;
        EXPECT_EQ(ReadFile(aside), c.bytes) << "the damaged file is kept as it was";

        AppProcess next(Args(data, {"--frames", "2"}), dir / "stderr.txt");
        ASSERT_EQ(next.Finish(), 0) << next.Err();
        EXPECT_EQ(next.Settings().value("LEVEL_KEY", -1), 10 + n) << "the fresh settings are saved";
        EXPECT_EQ(next.Err().find("damaged"), std::string::npos);
    }
}

}  // namespace
}  // namespace drelk
