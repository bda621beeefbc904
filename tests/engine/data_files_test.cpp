// The files the game writes into its data folder and the pictures it saves, when the folder is
// hostile or the disk is full: a link planted at a file's name is never written through, a full
// disk leaves no partial file, a line torn by a kill is cut off before the next one, and the
// analytics file is kept to its size.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/data_files.h"
#include "engine/core/world.h"
#include "engine/render/png.h"
#include "engine/services/analytics_local.h"
#include "engine/services/games_local.h"
#include "engine/services/native_local.h"
#include "game/services/ShareAPI.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/native_plugin.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;

class DataFilesTest : public ::testing::Test {
protected:
    DataFilesTest() {
        world.MakeCurrent();
        LogRing::Clear();
        dir = fs::temp_directory_path() / ("drelk-data-files-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "outside");
    }
    ~DataFilesTest() override { fs::remove_all(dir); }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> Lines(const fs::path& p) {
        std::vector<std::string> lines;
        std::ifstream in(p);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // A file outside the data folder, with a link to it planted at `name` inside.
    fs::path PlantLink(const std::string& name) {
        const fs::path target = dir / "outside" / (name + ".target");
        std::ofstream(target) << "not the game's\n";
        fs::create_symlink(target, dir / "data" / name);
        return target;
    }
    static int LinesOf(const std::string& part) {
        int n = 0;
        for (const LogLine& line : LogRing::Lines()) n += line.text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    static std::vector<fs::path> Files(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
        return files;
    }

    World world;
    fs::path dir;
};

// The process may write files of at most `bytes` while it lives: a full disk for this process.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit capped = previous_;
        capped.rlim_cur = bytes;
        works_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousSignal_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    bool Works() const { return works_; }

private:
    rlimit previous_{};
    sighandler_t previousSignal_ = SIG_DFL;
    bool works_ = false;
};

void Report(const std::string& name) { Analytics::analytics().CustomEvent(name, {{"level", 3}}); }

// --- links planted in the data folder ------------------------------------------------------------

TEST_F(DataFilesTest, ALinkAtAFilesNameIsNeverWrittenThrough) {
    // Analytics: refused, with a warning; the file it points at is untouched.
    const fs::path analyticsTarget = PlantLink("analytics.jsonl");
    {
        LocalAnalytics analytics((dir / "data" / "analytics.jsonl").string());
        analytics.Install();
        Report("level_start");
    }
    EXPECT_EQ(Read(analyticsTarget), "not the game's\n");
    EXPECT_EQ(LinesOf("is a symbolic link; it is not followed"), 1);

    // The games file's temporary name: the link is replaced by a plain file, then renamed.
    const fs::path tempTarget = PlantLink("games.json.tmp");
    {
        LocalGamesPlatform games((dir / "data" / "games.json").string());
        games.Install();
        games.Authenticate([](bool) {});
        for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60);
        ASSERT_TRUE(games.IsAuthenticated());
        games.ReportScore(420, "board", [](bool) {});
    }
    EXPECT_EQ(Read(tempTarget), "not the game's\n");
    EXPECT_FALSE(fs::is_symlink(dir / "data" / "games.json"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data" / "games.json.tmp")));
    EXPECT_EQ(nlohmann::json::parse(Read(dir / "data" / "games.json"))["leaderboards"]["board"], 420);

    // A link at the final name is replaced, not followed.
    const fs::path finalTarget = PlantLink("shot.png");
    std::string why;
    ASSERT_TRUE(DataFiles::WriteWhole((dir / "data" / "shot.png").string(), "picture", why)) << why;
    EXPECT_EQ(Read(finalTarget), "not the game's\n");
    EXPECT_EQ(Read(dir / "data" / "shot.png"), "picture");
}

// --- a full disk --------------------------------------------------------------------------------

TEST_F(DataFilesTest, AFullDiskLeavesNoPartialFileAndTheEarlierOneWhole) {
    const fs::path pictures = dir / "data" / "pictures";
    LocalNativePlugin native(pictures.string());
    native.Install();
    auto share = native.FindClass("morvanta.nativeactivity.NativeShare");
    ASSERT_NE(share, nullptr);
    // A real picture, big enough not to fit under the cap.
    std::vector<std::uint8_t> rgba(256 * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const fs::path png = dir / "data" / "shot.png";
    std::string why;
    ASSERT_TRUE(DataFiles::WriteWhole(png.string(), "the earlier picture", why)) << why;
    std::string bytes;
    {
        const fs::path probe = dir / "probe.png";
        ASSERT_TRUE(WritePng(probe.string(), 256, 256, rgba));
        bytes = Read(probe);
        fs::remove(probe);
    }
    fs::create_directories(pictures);
    {
        const FileSizeCap full(4096);
        ASSERT_TRUE(full.Works());
        EXPECT_FALSE(WritePng(png.string(), 256, 256, rgba, &why));
        EXPECT_NE(why.find("cannot write " + png.string()), std::string::npos) << why;
        const NativeResult shared = share->CallStatic("shareImage", {"t", "m", ShareAPI::ToBase64(
                                                                                    std::vector<unsigned char>(bytes.begin(), bytes.end()))});
        EXPECT_FALSE(shared.ok);
    }
    EXPECT_EQ(Read(png), "the earlier picture");
    EXPECT_EQ(Files(pictures), std::vector<fs::path>{}) << "no partial or empty picture";
    EXPECT_TRUE(native.sharedFiles().empty());
    EXPECT_FALSE(fs::exists(png.string() + ".tmp"));
}

// --- analytics lines ------------------------------------------------------------------------------

TEST_F(DataFilesTest, ATornLastLineIsCutOffAndALineThatDoesNotFitIsTakenBack) {
    const fs::path file = dir / "data" / "analytics.jsonl";
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> kept;  // lines of `before` still there
    } cases[] = {
        {"a whole file", "{\"name\":\"a\"}\n", {"{\"name\":\"a\"}"}},
        {"a torn last line", "{\"name\":\"a\"}\n{\"name\":\"b\",\"par", {"{\"name\":\"a\"}"}},
        {"nothing but a torn line", "{\"name\":\"b\",\"par", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
        {
            LocalAnalytics analytics(file.string());
            analytics.Install();
            Report("level_start");
        }
        const std::vector<std::string> lines = Lines(file);
        ASSERT_EQ(lines.size(), c.kept.size() + 1);
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(lines[i], c.kept[i]);
        EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], "level_start");
    }

    // The disk fills in the middle of a line: none of it stays, and the next line starts clean.
    const std::uint64_t size = fs::file_size(file);
    LocalAnalytics analytics(file.string());
    analytics.Install();
    Report("one");
    {
        const FileSizeCap full(fs::file_size(file) + 10);
        ASSERT_TRUE(full.Works());
        Report("does_not_fit");
    }
    Report("two");
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "one");
    EXPECT_EQ(nlohmann::json::parse(lines[2])["name"], "two");
    EXPECT_GT(fs::file_size(file), size);
}

TEST_F(DataFilesTest, TheAnalyticsFileIsKeptToItsSizeWithOnePreviousFile) {
    const fs::path file = dir / "data" / "analytics.jsonl";
    constexpr std::uint64_t kMax = 2000;
    LocalAnalytics analytics(file.string(), kMax);
    analytics.Install();
    for (int i = 0; i < 200; ++i) Report("event_" + std::to_string(i));

    EXPECT_EQ(Files(dir / "data").size(), 2u) << "the file and one previous one";
    EXPECT_LE(fs::file_size(file), kMax);
    EXPECT_LE(fs::file_size(file.string() + ".1"), kMax);
    const std::vector<std::string> current = Lines(file), previous = Lines(file.string() + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(previous.empty());
    EXPECT_EQ(nlohmann::json::parse(current.back())["name"], "event_199");
    // The two files hold the latest events, in order, with none missing between them.
    const int firstPrevious = std::stoi(nlohmann::json::parse(previous.front())["name"].get<std::string>().substr(6));
    const int firstCurrent = std::stoi(nlohmann::json::parse(current.front())["name"].get<std::string>().substr(6));
    EXPECT_EQ(firstPrevious + static_cast<int>(previous.size()), firstCurrent);
    EXPECT_EQ(firstCurrent + static_cast<int>(current.size()), 200);
}

}  // namespace
}  // namespace drelk
