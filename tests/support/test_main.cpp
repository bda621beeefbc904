#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/engine/log.h"

// Test binaries keep the log in its ring only (tests read it there); DRELK_TEST_LOG=1 echoes it.
int main(int argc, char** argv) {
    const char* echo = std::getenv("DRELK_TEST_LOG");
    drelk::LogRing::SetEchoToStderr(echo && std::strcmp(echo, "1") == 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
