// The debug log (design section 4, "Debug log"): plain lines, exact texts in the ring that tests
// and the trace read, a level prefix only on the stderr copy.
#include "platform/engine/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace drelk {
namespace {

using ::testing::ElementsAre;

// The log's state is static and shared by all tests in the process, so each test starts with an
// empty ring and puts the listener and echo settings back at the end.
class DebugLog : public ::testing::Test {
protected:
    DebugLog() { LogRing::Clear(); }
    ~DebugLog() override {
        // The listener's user pointer may refer to a local of the test, so it must not stay
        // registered after the test ends.
        LogRing::SetListener(nullptr, nullptr);
        const char* echo = std::getenv("DRELK_TEST_LOG");  // as the test main set it
        LogRing::SetEchoToStderr(echo && std::string(echo) == "1");
    }
};

TEST_F(DebugLog, RingKeepsTheExactTextAndItsLevel) {
    Debug::Log("Level 3 won");
    Debug::LogWarning("slow frame");
    Debug::LogError("SendMessage X has no receiver!");
    const std::vector<LogLine> lines = LogRing::Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Level 3 won");
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[1].text, "slow frame");
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "SendMessage X has no receiver!");
    EXPECT_EQ(lines[2].level, LogLevel::Error);
}

TEST_F(DebugLog, RingDropsTheOldestLinesButKeepsCounting) {
    // The running total may include lines from earlier tests, so the count is checked as a
    // difference.
    const std::size_t before = LogRing::TotalWritten();
    for (std::size_t i = 0; i < LogRing::kCapacity + 5; ++i) Debug::Log("line " + std::to_string(i));
    const std::vector<LogLine> lines = LogRing::Lines();
    ASSERT_EQ(lines.size(), LogRing::kCapacity);
    EXPECT_EQ(lines.front().text, "line 5");
    EXPECT_EQ(lines.back().text, "line " + std::to_string(LogRing::kCapacity + 4));
    EXPECT_EQ(LogRing::TotalWritten() - before, LogRing::kCapacity + 5);
}

TEST_F(DebugLog, ListenerSeesEveryLineAsItIsWritten) {
    std::vector<std::string> heard;
    // The lambda captures nothing; the vector reaches it through the user pointer.
    LogRing::SetListener(
        [](const LogLine& l, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(l.text); }, &heard);
    Debug::Log("one");
    Debug::LogError("two");
    LogRing::SetListener(nullptr, nullptr);
    Debug::Log("three");
    EXPECT_THAT(heard, ElementsAre("one", "two"));
}

TEST_F(DebugLog, StderrCopyIsOnePlainLinePerCallWithALevelPrefix) {
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char path[] = "/tmp/drelk-log-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    LogRing::SetEchoToStderr(true);
    Debug::Log("plain");
    Debug::LogWarning("careful");
    Debug::LogError("broken");
    LogRing::SetEchoToStderr(false);
    Debug::Log("not echoed");
    // Flush before stderr is switched back, or buffered text would miss the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    EXPECT_EQ(text.str(), "plain\nwarning: careful\nerror: broken\n");
}

}  // namespace
}  // namespace drelk
