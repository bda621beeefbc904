// The app as tools and tests see it: the command line, the trace, the script player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "platform/engine.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// What one run of the app left behind. An exitCode of -1 means the run never ended with a normal
// exit, so it matches none of the codes the tests expect.
struct RunResult {
    int exitCode = -1;
    std::vector<std::string> out;  // stdout lines
    std::string err;
};

// Copies the file byte for byte. A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process id keeps test programs running at the same time apart, and `name` does so for tests
// within one process. Anything left under the same path is removed first, so each test starts with
// an empty directory.
fs::path TempDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("drelk-app-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the real app binary with `args` (already quoted where needed).
RunResult RunDrelk(const std::string& args, const fs::path& scratch) {
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    // The shell opens both redirect targets, so `scratch` has to exist before the call. Each run
    // overwrites them, which lets one test reuse its directory for several runs.
    const std::string cmd = std::string(DRELK_BIN_DIR) + "/drelk " + args + " >" + out.string() + " 2>" + err.string();
    RunResult r;
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code. WEXITSTATUS has meaning only when
    // WIFEXITED holds.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(ReadFile(out));
    // getline drops the line break, and a final one adds no empty entry, so r.out.back() is the
    // last line the app printed.
    for (std::string l; std::getline(lines, l);) r.out.push_back(l);
    r.err = ReadFile(err);
    return r;
}

TEST(AppCommandLine, HeadlessTraceIsJsonLinesEndingWithSettingsAndExit) {
    const fs::path dir = TempDir("trace");
    const RunResult r = RunDrelk("--headless --frames 10 --trace --data-dir " + (dir / "data").string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The checks below read the first, the second-last and the last line, so the test stops here
    // if there are fewer than three.
    ASSERT_GE(r.out.size(), 3u);
    for (const std::string& line : r.out) {
        // With exceptions off, a bad line gives a discarded value, so the failure can show the
        // line itself.
        const json j = json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "not JSON: " << line;
        ASSERT_TRUE(j.contains("ev")) << line;
    }
    // Comparing parsed values ignores key order and spacing. The exit line below is compared as
    // text and must match exactly.
    EXPECT_EQ(json::parse(r.out.front()), json::parse(R"({"f":0,"t":0.0,"ev":"scene","index":0})"));
    EXPECT_EQ(json::parse(r.out[r.out.size() - 2])["ev"], "settings");
    EXPECT_EQ(r.out.back(), R"({"ev":"exit","frames":10})");
}

TEST(AppCommandLine, LevelIsStoredWithItsBossNumberAndKeptByTheNextRun) {
    const fs::path dir = TempDir("level");
    // All runs share this data directory, so each one finds what the previous run stored.
    const std::string data = " --data-dir " + (dir / "data").string();
    struct Case {
        int level;
        int boss;
    };
    // The pairs fit (level - 1) / 4 + 1 in whole numbers: level 4 gives 1, level 5 gives 2, level
    // 9 gives 3.
    for (const Case c : {Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{9, 3}}) {
        const RunResult r = RunDrelk("--headless --frames 1 --trace --level " + std::to_string(c.level) + data, dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json values = json::parse(r.out[r.out.size() - 2])["values"];
        EXPECT_EQ(values["LEVEL_KEY"], c.level);
        EXPECT_EQ(values["NEXT_BOSS_KEY"], c.boss) << "level " << c.level;
    }
    // No --level: the stored values are read back from the data dir.
    const RunResult again = RunDrelk("--headless --frames 1 --trace" + data, dir);
    // 9 is the level of the last case above, so changing the order of the cases changes this
    // value.
    EXPECT_EQ(json::parse(again.out[again.out.size() - 2])["values"]["LEVEL_KEY"], 9);
}

TEST(AppCommandLine, BadArgumentsAreRefusedWithAMessageAndNothingOnStdout) {
    const fs::path dir = TempDir("args");
    const std::vector<std::string> bad = {
        "--frames x", "--seconds 1 --frames 2", "--bogus", "--size 10x", "--fps 0",
        "--ads maybe", "--store later", "--level 0", "--script " + (dir / "missing.jsonl").string(),
    };
    for (const std::string& args : bad) {
        const RunResult r = RunDrelk("--headless --trace " + args, dir);
        // Bad arguments exit with 2, while bad content, tested below, exits with 1.
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_TRUE(r.out.empty()) << args;
        EXPECT_NE(r.err.find("drelk:"), std::string::npos) << args << ": " << r.err;
    }
}

TEST(AppCommandLine, BadContentIsRefusedNamingFileObjectAndField) {
    const fs::path dir = TempDir("content");
    fs::create_directories(dir / "content/scenes");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // app starts.
    std::ofstream(dir / "content/scenes/scene0.json")
        << R"({"index":0,"objects":[{"name":"Hub","children":[{"name":"Arm","layer":"high"}]}]})";
    const RunResult r = RunDrelk("--headless --frames 1 --trace --content " + (dir / "content").string() +
                                     " --data-dir " + (dir / "data").string(),
                                 dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("scenes/scene0.json: object '/Hub/Arm': field 'layer'"), std::string::npos) << r.err;
}

// --- the script reader ------------------------------------------------------------------------

TEST(Script, BadLinesAreRefusedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"{\"t\":1,\"pointer\":\"down\",\"x\":1,\"y\":2}\nnot json", "s.jsonl:2: not a JSON object"},
        {"{\"pointer\":\"down\",\"x\":1,\"y\":2}", "s.jsonl:1: needs \"t\""},
        {"{\"t\":-1,\"quit\":true}", "s.jsonl:1: needs \"t\""},
        {"{\"t\":1,\"pointer\":\"drag\",\"x\":1,\"y\":2}", "s.jsonl:1: \"pointer\" is"},
        {"{\"t\":1,\"pointer\":\"down\",\"x\":1}", "s.jsonl:1: a pointer event needs"},
        {"{\"t\":1,\"key\":\"space\"}", "s.jsonl:1: \"key\" is"},
        {"{\"t\":1,\"click\":\"\"}", "s.jsonl:1: \"click\" needs"},
        {"{\"t\":1,\"key\":\"back\",\"quit\":true}", "s.jsonl:1: one of"},
        {"{\"t\":1}", "s.jsonl:1: one of"},
    };
    // rfind from position 0 succeeds only when the error begins with the expected text, so the
    // rest of the message may change freely. The first case has a good line before the bad one, to
    // prove that lines are counted from 1.
    for (const Case& c : cases) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(ParseScript("s.jsonl", c.text, events, error)) << c.text;
        EXPECT_EQ(error.rfind(c.expect, 0), 0u) << c.text << " gave: " << error;
    }
}

// Records the frames in which it saw the pointer and keys through the input layer.
class InputProbe : public Component {
    DRELK_COMPONENT(InputProbe, Component)
public:
    // Static because the scene loader creates the component from JSON and the test holds no
    // pointer to it. All instances share it, so it must be cleared before a run.
    static inline std::vector<std::string> seen;
    void Update() override {
        const int f = Time::frameCount();
        const Vector3 p = Input::mousePosition();
        if (Input::GetMouseButtonDown(0)) seen.push_back("down@" + std::to_string(f) + "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")");
        if (Input::GetMouseButtonUp(0)) seen.push_back("up@" + std::to_string(f));
        if (Input::GetKeyDown(KeyCode::Escape)) seen.push_back("back@" + std::to_string(f));
        if (Input::GetKeyDown(KeyCode::C)) seen.push_back("c@" + std::to_string(f));
        // Frame 40 lies between the press in frame 30 and the release in 45, so this shows the
        // button stays down without new events.
        if (Input::GetMouseButton(0) && f == 40) seen.push_back("held@40");
    }
};

TEST(Script, EventsReachTheInputLayerInTheFrameOfTheirTime) {
    // The scene JSON names this type, so it is registered before the content loads.
    Registry::Global().AddTypes<InputProbe>();
    World world;
    world.MakeCurrent();
    Content content;
    ASSERT_TRUE(content.LoadFiles(world, {{"scenes/s.json", R"({"index":0,"objects":[{"name":"P","components":[{"type":"InputProbe"}]}]})"}}));
    content.InstallSceneBuilder(world);
    world.LoadNow(0);
    std::vector<ScriptEvent> events;
    std::string error;
    // At 60 fps, frame k ends at k/60 s: t=0.5 lands in frame 30, t=0.51 in frame 31.
    ASSERT_TRUE(ParseScript("s", R"({"t":0.5,"pointer":"down","x":540,"y":400}
{"t":0.6,"pointer":"move","x":600,"y":420}
{"t":0.75,"pointer":"up","x":600,"y":420}
{"t":0.51,"key":"back"}
{"t":1,"key":"c"}
{"t":1.2,"quit":true})",
                            events, error))
        << error;
    // The "back" line (t 0.51) comes after the "up" line (0.75) in the script, yet is expected in
    // frame 31: events go by their time, not their line order.
    ScriptPlayer player(std::move(events));
    InputProbe::seen.clear();
    int frames = 0;
    // The limit of 600 ends the test even if the quit event never arrives.
    for (; frames < 600; ++frames) {
        // Input is applied before the frame runs, with the frame's end time: at frames = 29 the
        // time is 30/60 = 0.5, so the press is seen in frame 30.
        const bool go = player.Apply((frames + 1) / 60.0, world.input);
        world.Frame(1.0f / 60);
        if (!go) break;
    }
    EXPECT_EQ(frames + 1, 72);  // the quit frame still runs
    // The move at 0.6 leaves no entry, since the probe records no movement. The others follow from
    // t × 60: 0.75 gives 45 and 1 gives 60.
    EXPECT_EQ(InputProbe::seen, (std::vector<std::string>{"down@30(540,400)", "back@31", "held@40", "up@45", "c@60"}));
}

}  // namespace
}  // namespace drelk
