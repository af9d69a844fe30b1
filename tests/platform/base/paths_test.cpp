/*
 * Checks how paths written with backslashes and in any letter case are mapped to real files, and
 * how file names are split into parts. The fixture builds a small folder tree on disk for each
 * resolver test and removes it afterwards; the remaining tests need no tree. Resolution depends on
 * what exists on disk, whereas the name functions are checked on plain strings whose files need
 * not exist.
 */
#include "platform/base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            fs::temp_directory_path() /
            ("redude-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name can repeat between runs, so leftovers of an aborted run are cleared
        // before the tree is built.
        fs::remove_all(root);
        fs::create_directories(root / "textures" / "Sub");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a test looks at it.
        std::ofstream(root / "textures" / "wood.jpg") << "x";
        std::ofstream(root / "textures" / "Sub" / "Marble.png") << "x";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST_F(PathsTest, ResolverMatchesEachComponentCaseInsensitively) {
    const std::string base = root.string();
    struct Case {
        std::string written, found;
    };
    // Each existing component takes its spelling from disk, and doubled separators collapse into
    // one. Once a component has no match, the rest stays as written, with forward slashes.
    const Case cases[] = {
        {base + "\\TEXTURES\\Wood.JPG", base + "/textures/wood.jpg"},
        {base + "/textures/wood.jpg", base + "/textures/wood.jpg"},
        {base + "\\Textures\\SUB\\marble.PNG", base + "/textures/Sub/Marble.png"},
        {base + "\\\\Textures\\\\wood.jpg", base + "/textures/wood.jpg"},
        // A missing leaf is kept as written below the matched folders.
        {base + "\\TEXTURES\\New.bmp", base + "/textures/New.bmp"},
        {base + "\\Nothing\\At\\All.txt", base + "/Nothing/At/All.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.written), c.found) << c.written;
    EXPECT_TRUE(FileExists(base + "\\TEXTURES\\Wood.JPG"));
    // A folder does not count as a file, even though the name matches.
    EXPECT_FALSE(FileExists(base + "\\TEXTURES"));
    EXPECT_TRUE(DirectoryExists(base + "\\TEXTURES\\sub"));
}

TEST_F(PathsTest, ExactNameWinsOverFoldedMatch) {
    // The folder now holds two names that differ in case alone, which needs a case-sensitive file
    // system. Each must resolve to itself, whatever order the directory is listed in.
    std::ofstream(root / "textures" / "WOOD.jpg") << "y";
    EXPECT_EQ(ResolvePath(root.string() + "/textures/WOOD.jpg"),
              root.string() + "/textures/WOOD.jpg");
    EXPECT_EQ(ResolvePath(root.string() + "/textures/wood.jpg"),
              root.string() + "/textures/wood.jpg");
}

TEST(Paths, ProgramDirIsTheExecutablesFolder) {
    const std::string dir = ProgramDir();
    ASSERT_FALSE(dir.empty());
    // There is no trailing slash, so whoever appends a file name has to add the separator.
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(dir) / "platform_base_tests"));
}

TEST(Paths, FileNameParts) {
    EXPECT_EQ(ExtractFilePath("C:\\Games\\redude.exe"), "C:\\Games\\");
    EXPECT_EQ(ExtractFileName("Textures\\wood.jpg"), "wood.jpg");
    EXPECT_EQ(ExtractFileName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFileExt("Sound\\hit.WAV"), ".WAV");
    // A dot in a folder name is not an extension; the search must stop at the last separator.
    // ChangeFileExt follows the same rule and appends to "dir.x/noext".
    EXPECT_EQ(ExtractFileExt("dir.x\\noext"), "");
    EXPECT_EQ(ChangeFileExt("game.pgn", ".sav"), "game.sav");
    EXPECT_EQ(ChangeFileExt("dir.x/noext", ".txt"), "dir.x/noext.txt");
    EXPECT_EQ(NormalizeSeparators("a\\\\b\\c"), "a/b/c");
}
