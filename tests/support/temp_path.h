#pragma once
// A scratch path of the running test's own: ctest runs the cases of one file side by side (and
// two checkouts may test at once on one machine), so a fixed name under the temp folder is shared
// by whoever runs now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace drelk::test {

/// <temp folder>/<stem>_<test name>_<process id>; nothing is created.
inline std::filesystem::path TestTempPath(const std::string& stem) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? info->name() : "none";
    return std::filesystem::path(::testing::TempDir()) / (stem + "_" + test + "_" + std::to_string(::getpid()));
}

}  // namespace drelk::test
