/*
 * Checks the engine log against real files in a temporary program folder: where it lies, the stamp
 * on each line, appending, starting again after deletion, and the exception when it cannot be
 * written.
 */
#include "engine3d/core/enginelog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine3d/support/testfolder.h"

using namespace fixtures;

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Checks the length of the 19-character stamp but not its digits, since the time of writing is
// unknown. The exact total length rules out trailing characters.
bool StampedWith(const std::string& line, const std::string& text) {
    // "dd.mm.yyyy hh:nn:ss: text"
    return line.size() == 19 + 2 + text.size() && line.substr(19, 2) == ": " &&
           line.substr(21) == text;
}

}  // namespace

TEST(EngineLog, LinesAppendAndADeletedLogStartsAgain) {
    ProgramFolderScope folder;
    EXPECT_EQ(EngineLogPath(), folder.Path("log.log"));
    WriteEngineLog("Rendering skipped");
    WriteEngineLog("Device Lost");
    auto lines = Lines(folder.Path("log.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(StampedWith(lines[0], "Rendering skipped")) << lines[0];
    EXPECT_TRUE(StampedWith(lines[1], "Device Lost")) << lines[1];

    // Deletion between two writes must not break logging: the next write creates the file anew,
    // with one line.
    std::filesystem::remove(folder.Path("log.log"));
    WriteEngineLog("again");
    lines = Lines(folder.Path("log.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StampedWith(lines[0], "again"));
}

TEST(EngineLog, UnwritableLogRaises) {
    ProgramFolderScope folder;
    // A directory of the same name cannot be opened as a file for writing, so the failure needs no
    // changed permissions.
    std::filesystem::create_directories(folder.Path("log.log"));  // a folder in its place
    EXPECT_THROW(WriteEngineLog("x"), std::ios_base::failure);
}
