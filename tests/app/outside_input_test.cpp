// Input from outside the game, through the real binary and the app's own parts: scripts and data
// files that are no regular files, content folders the game refuses (and the checker with it),
// the web page's arguments from its address, the settings line at exit, and the pictures folder
// a user's config.json names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/trace.h"
#include "engine/core/settings_memory.h"
#include "engine/core/world.h"
#include "trace_run.h"

namespace drelk::apptest {
namespace {

using ::testing::HasSubstr;

// Runs a binary of the build under a time limit, so a run that would hang fails instead.
TraceRun RunBin(const std::string& binary, const std::string& args, const fs::path& scratch) {
    // Both streams land in fixed file names, so each run in the same folder overwrites the last
    // one's output. That is harmless because the results are read into the returned TraceRun
    // before the next run starts.
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    // The words are joined into a shell command without quotes, so paths and arguments must hold
    // no spaces or shell characters. When the limit passes, timeout exits with 124, which matches
    // none of the codes expected here (0, 1 and 2), so a hang shows up as a wrong exit code.
    const std::string cmd = "timeout 60 " + std::string(DRELK_BIN_DIR) + "/" + binary + " " + args + " >" +
                            out.string() + " 2>" + err.string();
    TraceRun r;
    const int status = std::system(cmd.c_str());
    // std::system gives a wait status, not the exit code itself. An end that was no normal exit
    // becomes -1, which no test expects.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream text(ReadFile(out));
    for (std::string l; std::getline(text, l);) {
        // The false turns a parse error into a discarded value instead of an exception, so plain
        // text between the trace lines is skipped.
        json j = json::parse(l, nullptr, false);
        if (!j.is_discarded()) r.lines.push_back(std::move(j));
    }
    r.err = ReadFile(err);
    return r;
}

// The folder taken as good. Scripts are tried against it so that only the script can be at fault,
// and the content test breaks copies of it, never the original.
const std::string kTestScene = std::string(DRELK_SOURCE_DIR) + "/tests/app/backends/content";

TEST(OutsideInput, AScriptThatIsNoRegularFileIsRefusedAtOnce) {
    const fs::path dir = Scratch("script-kinds");
    // Opening a FIFO for reading normally blocks until a writer comes, and here none ever does.
    // Mode 0600 lets the test's own user open it, so a refusal comes from its kind and not from
    // its permissions.
    ASSERT_EQ(::mkfifo((dir / "pipe.jsonl").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.jsonl");
    struct Case {
        const char* kind;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {"a FIFO (once waited on forever)", (dir / "pipe.jsonl").string(), "is a FIFO, not a file"},
        {"/dev/zero (once read until memory ran out)", "/dev/zero", "is a device, not a file"},
        {"a folder (once ran as an empty script)", (dir / "folder.jsonl").string(), "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const TraceRun r = RunBin("drelk", "--headless --frames 1 --content " + kTestScene + " --data-dir " +
                                            (dir / "data").string() + " --script " + c.path, dir);
        EXPECT_EQ(r.exitCode, 2);
        // The path is part of the expected text, as in "bad script: /dev/zero: is a device, not a
        // file".
        EXPECT_THAT(r.err, HasSubstr("bad script: " + c.path + ": " + c.says));
    }
    fs::remove_all(dir);
}

TEST(OutsideInput, TheGameAndTheContentCheckRefuseTheSameFolders) {
    const fs::path dir = Scratch("content-kinds");
    // Each case breaks its own copy, so one fault cannot hide another. The names must differ:
    // without an overwrite option, fs::copy fails on files that already exist.
    const auto copy = [&](const std::string& name) {
        const fs::path to = dir / name;
        fs::copy(kTestScene, to, fs::copy_options::recursive);
        return to;
    };
    const fs::path noScene = copy("no-scene");
    fs::remove(noScene / "scenes/scene0.json");
    // The scene left here carries index 1, so the folder still has a scene and what it lacks is
    // index 0. The temporary stream closes at the end of the statement, so the text is on disk
    // before a binary reads it.
    std::ofstream(noScene / "scenes/scene1.json") << R"({"index": 1, "objects": []})";
    const fs::path arrayConfig = copy("array-config");
    std::ofstream(arrayConfig / "config.json") << "[1, 2]";
    const fs::path fifoConfig = copy("fifo-config");
    ASSERT_EQ(::mkfifo((fifoConfig / "config.json").c_str(), 0600), 0);
    struct Case {
        const char* kind;
        std::string content;
        const char* says;
    };
    const Case cases[] = {
        {"no scene 0", noScene.string(), "scenes: field 'index': there is no scene 0"},
        {"a config.json that is a list", arrayConfig.string(), "config.json: not a JSON object"},
        {"a config.json that is a FIFO", fifoConfig.string(), "config.json: is a FIFO, not a file"},
        // Once an uncaught filesystem exception and an abort.
        {"the root folder", "/", "not a content folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const TraceRun game =
            RunBin("drelk", "--headless --frames 1 --content " + c.content + " --data-dir " + (dir / "data").string(), dir);
        EXPECT_EQ(game.exitCode, 1);
        EXPECT_THAT(game.err, HasSubstr(c.says));
        // The checker must give the same exit code and the same words as the game did for this
        // folder.
        const TraceRun check = RunBin("drelk-content-check", c.content, dir);
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_THAT(check.err, HasSubstr(c.says));
    }
    // The good folder passes both.
    EXPECT_EQ(RunBin("drelk-content-check", kTestScene, dir).exitCode, 0);
    fs::remove_all(dir);
}

TEST(OutsideInput, FifosInTheDataFolderAndAPicturesFolderElsewhereDoNotStopTheGame) {
    const fs::path dir = Scratch("data-kinds");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    ASSERT_EQ(::mkfifo((data / "settings.db").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data / "games.json").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((data / "analytics.jsonl").c_str(), 0600), 0);
    std::ofstream(data / "config.json") << R"({"share": {"picturesDir": "/tmp"}})";
    const TraceRun r =
        RunBin("drelk", "--headless --frames 2 --trace --level 3 --data-dir " + data.string(), dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.Logged("it is not a regular file")) << "the settings are kept in memory, with a word why";
    EXPECT_TRUE(r.Logged("games.json is a FIFO, not a file; starting empty"));
    EXPECT_TRUE(r.Logged("analytics: cannot open " + (data / "analytics.jsonl").string()));
    EXPECT_FALSE(r.Events("analytics").empty()) << "the events still reach the trace";
    EXPECT_TRUE(r.Logged("share.picturesDir '/tmp' is outside the data folder: pictures go to " + data.string() + "/pictures"));
    // The default of 0 differs from the 3 given by --level, so a missing key fails here too.
    EXPECT_EQ(r.Settings().value("LEVEL_KEY", 0), 3) << "the run goes on with its values in memory";
    fs::remove_all(dir);
}

TEST(OutsideInput, ThePageKeepsOnlyTheFlagsAVisitorMayUse) {
    struct Case {
        const char* kind;
        // Kept words stay separate entries, while a dropped flag is joined to its value:
        // "--store", "accept" becomes "--store accept". A trailing "--level" has no value and is
        // listed alone.
        std::vector<std::string> args, kept, dropped;
    };
    const Case cases[] = {
        {"a link that would overwrite the saved level", {"--level", "1"}, {}, {"--level 1"}},
        {"safe flags with their values",
         {"--autoplay", "--trace", "--seed", "7", "--fps", "30", "--frames", "9", "--seconds", "2", "--size", "360x640", "--ads", "none"},
         {"--autoplay", "--trace", "--seed", "7", "--fps", "30", "--frames", "9", "--seconds", "2", "--size", "360x640", "--ads", "none"},
         {}},
        {"progress-changing flags among safe ones",
         {"--trace", "--store", "accept", "--content", "/test-content", "--data-dir", "/x", "--script", "/s", "--seed", "3"},
         {"--trace", "--seed", "3"},
         {"--store accept", "--content /test-content", "--data-dir /x", "--script /s"}},
        {"unknown words and a trailing flag", {"hello", "--headless", "--level"}, {}, {"hello", "--headless", "--level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Filled through a reference, so each case starts with an empty list.
        std::vector<std::string> dropped;
        EXPECT_EQ(VisitorArguments(c.args, dropped), c.kept);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(OutsideInput, TheSettingsLineAtExitIsTheStoresValuesAsOneObject) {
    // Written piece by piece now (it was quadratic in the number of keys): the line must read
    // exactly as the JSON object of the values did, odd keys and values included.
    MemorySettingsStore store;
    ASSERT_TRUE(store.SetInt("LEVEL_KEY", 35));
    // The lowest int, written as a subtraction because 2147483648 does not fit in an int before
    // the minus applies.
    ASSERT_TRUE(store.SetInt("neg", -2147483647 - 1));
    ASSERT_TRUE(store.SetString("quote\"key", "a\\b\nc"));
    // These bytes are never valid UTF-8, and a default JSON dump would throw on them.
    ASSERT_TRUE(store.SetString("bad utf8", std::string("\xff\xfe", 2)));
    ASSERT_TRUE(store.SetString("\xc3\xa9t\xc3\xa9", "\x01"));
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(store.SetInt("k" + std::to_string(i), i));
    // The ordered type keeps the order of store.All(); plain json would sort the keys and the text
    // would differ.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const SettingsStore::Entry& e : store.All()) {
        if (const int* i = std::get_if<int>(&e.value)) values[e.key] = *i;
        else values[e.key] = std::get<std::string>(e.value);
    }
    nlohmann::ordered_json expected;
    expected["ev"] = "settings";
    expected["values"] = values;

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    World world;
    {
        // The inner scope ends the trace before the file is read back, while the world and the
        // stream it was given still live.
        Trace trace(true, out, world);
        trace.Exit(store, 12);
    }
    // C requires a reposition or flush between writing and reading the same stream; rewinding also
    // starts the reading at the first byte.
    std::rewind(out);
    std::string text;
    for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
    std::fclose(out);
    // An indent of -1 keeps the object on one line, and replace swaps bad bytes for the
    // replacement character. Full equality also proves that nothing else was written before,
    // between or after the two lines.
    EXPECT_EQ(text, expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                        "\n{\"ev\":\"exit\",\"frames\":12}\n");
}

}  // namespace
}  // namespace drelk::apptest
