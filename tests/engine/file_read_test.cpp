// Reading files that come from outside the game: only regular files (a link to one is fine),
// within a size limit; a FIFO, a device, a folder or a bad link is refused at once with the
// reason, never waited on or read without end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/file_read.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class FileRead : public ::testing::Test {
protected:
    FileRead() {
        dir = fs::temp_directory_path() / ("drelk-file-read-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "folder");
        std::ofstream(dir / "plain.txt") << "hello";
        fs::create_symlink(dir / "plain.txt", dir / "link.txt");
        fs::create_symlink("nowhere.txt", dir / "dangling.txt");
        fs::create_symlink("loop.txt", dir / "loop.txt");
        EXPECT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    }
    ~FileRead() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(FileRead, OnlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* kind;
        std::string path;
        std::size_t limit;
        FileReadResult result;
        const char* says;
    };
    const Case cases[] = {
        {"a regular file", (dir / "plain.txt").string(), 100, FileReadResult::Ok, ""},
        {"a link to a regular file", (dir / "link.txt").string(), 100, FileReadResult::Ok, ""},
        {"a file exactly at the limit", (dir / "plain.txt").string(), 5, FileReadResult::Ok, ""},
        {"a file over the limit", (dir / "plain.txt").string(), 4, FileReadResult::TooLarge, "is larger than 4 bytes"},
        {"nothing there", (dir / "absent.txt").string(), 100, FileReadResult::Missing, "does not exist"},
        {"a link that leads nowhere", (dir / "dangling.txt").string(), 100, FileReadResult::Missing, "leads nowhere"},
        {"a link in a loop", (dir / "loop.txt").string(), 100, FileReadResult::Failed, "is a link in a loop"},
        // open() on a FIFO waits for a writer forever.
        {"a FIFO", (dir / "pipe").string(), 100, FileReadResult::NotRegular, "is a FIFO, not a file"},
        // /dev/zero never ends.
        {"a device", "/dev/zero", 100, FileReadResult::NotRegular, "is a device, not a file"},
        {"a folder", (dir / "folder").string(), 100, FileReadResult::NotRegular, "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string text = "stale", problem;
        EXPECT_EQ(ReadRegularFile(c.path, c.limit, text, problem), c.result);
        if (c.result == FileReadResult::Ok) {
            EXPECT_EQ(text, "hello");
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(text, "");
            EXPECT_THAT(problem, HasSubstr(c.says));
        }
    }
}

TEST_F(FileRead, WhatAFileToBeWrittenMayBeAndWhereItMayLie) {
    EXPECT_TRUE(IsRegularFileOrAbsent((dir / "plain.txt").string()));
    EXPECT_TRUE(IsRegularFileOrAbsent((dir / "link.txt").string()));
    EXPECT_TRUE(IsRegularFileOrAbsent((dir / "absent.txt").string()));
    EXPECT_FALSE(IsRegularFileOrAbsent((dir / "pipe").string()));
    EXPECT_FALSE(IsRegularFileOrAbsent((dir / "folder").string()));
    EXPECT_FALSE(IsRegularFileOrAbsent((dir / "dangling.txt").string()));
    EXPECT_FALSE(IsRegularFileOrAbsent((dir / "loop.txt").string()));

    const std::string d = dir.string();
    EXPECT_TRUE(StaysInside(d, d + "/pictures"));
    EXPECT_TRUE(StaysInside(d, d + "/folder/deeper/not/yet/made"));
    EXPECT_FALSE(StaysInside(d, d + "/../elsewhere"));
    EXPECT_FALSE(StaysInside(d, "/etc"));
    EXPECT_FALSE(StaysInside(d + "/folder", d + "/folder-two"));  // a prefix of the name is not inside
    fs::create_symlink("/tmp", dir / "out");
    EXPECT_FALSE(StaysInside(d, d + "/out/pictures"));  // a link that leaves the folder
}

}  // namespace
}  // namespace drelk
