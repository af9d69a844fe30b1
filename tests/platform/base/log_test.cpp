/*
 * Checks that debug text reaches the installed sink in call order and that appended lines can be
 * read back from the file right after each call.
 */
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

TEST(Log, DebugTextGoesToTheInstalledSink) {
    std::vector<std::string> got;
    SetDebugSink([&](std::string_view t) { got.emplace_back(t); });
    OutputDebugString("one");
    OutputDebugString("two");
    // The sink refers to the local vector, so it is removed before got goes away.
    SetDebugSink(nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
}

TEST(Log, LinesAreAppendedAndAMissingFileIsCreated) {
    // The process id keeps parallel runs apart.
    const fs::path dir = fs::temp_directory_path() / ("redude-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "log.log").string();
    fs::remove(path);
    AppendLogLine(path, "first");
    AppendLogLine(path, "second");
    std::stringstream all;
    all << std::ifstream(path).rdbuf();
    EXPECT_EQ(all.str(), "first\nsecond\n");
    fs::remove(path);
    AppendLogLine(path, "third");
    all.str("");
    all << std::ifstream(path).rdbuf();
    EXPECT_EQ(all.str(), "third\n");
    // A missing file is created, missing folders are not.
    EXPECT_THROW(AppendLogLine((dir / "no" / "such" / "dir.log").string(), "x"),
                 std::ios_base::failure);
    fs::remove_all(dir);
}
