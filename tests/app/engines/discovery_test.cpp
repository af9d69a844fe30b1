// Discovery and registration over a temporary Engines tree of fake engines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>

#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/engines/enginesearch.h"
#include "engine3d/core/global.h"
#include "platform/vcl/vclbitmap.h"
#include "enginetestkit.h"

namespace fs = std::filesystem;

namespace {

TEST(EngineDiscovery, FindsRegistersAndSkipsAsOneTable) {
    TempProgramFolder pf;
    struct Entry {
        const char* path;  // below Engines/
        std::map<std::string, std::string> settings;
        int mode;
        bool listed;       // in EngineFiles
        bool started;      // ran at least once
        const char* name;  // registered under this name, or null
    };
    const std::vector<Entry> table = {
        // A sub-folder's programs come before the folder's own, depth first.
        {"a/inner/zero", {{"name", "Zero"}}, 0755, true, true, "Zero"},
        {"a/one", {{"name", "One"}}, 0755, true, true, "One"},
        // The same file name again: skipped before it is started.
        {"b/one", {{"name", "Other One"}}, 0755, true, false, nullptr},
        // The same id name again: started, then dropped.
        {"c/uno", {{"name", "One"}}, 0755, true, true, nullptr},
        // No id name: registered with an empty name, which then counts.
        {"d/anon", {{"mode", "noname"}}, 0755, true, true, ""},
        {"d/empty", {{"name", ""}}, 0755, true, true, nullptr},
        // Silent: dropped after about five seconds; the next one registers.
        {"e/mute", {{"mode", "silent"}}, 0755, true, true, nullptr},
        {"f/loud", {{"mode", "upper"}, {"name", "Upper Case"}}, 0755, true, true, "Upper Case"},
        {"g/slowpoke",
         {{"mode", "slow"}, {"name", "Slow"}, {"delay", "1.5"}},
         0755,
         true,
         true,
         "Slow"},
        {"g/strict", {{"mode", "strict"}, {"name", "Strict"}}, 0755, true, true, "Strict"},
        // Never started: by name, by permissions, hidden.
        {"h/notes.txt", {{"name", "Text"}}, 0755, false, false, nullptr},
        {"h/libfake.so", {{"name", "Lib"}}, 0755, false, false, nullptr},
        {"h/ENGINE.EXE", {{"name", "Exe"}}, 0755, false, false, nullptr},
        {"h/script", {{"name", "Script"}}, 0644, false, false, nullptr},
        {"h/.hidden", {{"name", "Hidden"}}, 0755, false, false, nullptr},
        {".hidden/eng", {{"name", "In hidden"}}, 0755, false, false, nullptr},
        {"top", {{"name", "Top"}}, 0755, true, true, "Top"},
    };
    std::vector<std::string> paths;
    for (const Entry& e : table) paths.push_back(InstallFake(pf, e.path, e.settings, e.mode));
    // A link to a folder is not followed; a link to a program is a program.
    const std::string outside = pf.Root() + "/outside";
    fs::create_directories(outside);
    const std::string linked = InstallFake(pf, "../outside/linked", {{"name", "Linked"}});
    fs::create_directory_symlink(outside, pf.EnginesDir() + "/i");
    const std::string link = pf.EnginesDir() + "/j_zero_link";
    fs::create_symlink(paths[0], link);
    WriteFile(link + ".cfg", "name=Zero\n");
    // Data beside the programs is no program, even when executable.
    WriteFile(pf.EnginesDir() + "/a/data.bin",
              "\x7f"
              "ELX");
    ::chmod((pf.EnginesDir() + "/a/data.bin").c_str(), 0755);

    SearchEngines("Engines\\");
    std::vector<std::string> expectedFiles;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].listed) expectedFiles.push_back(paths[i]);
    // The link to a program sorts after "h/" and before the folder's own "top".
    expectedFiles.insert(expectedFiles.end() - 1, pf.EnginesDir() + "/j_zero_link");
    ASSERT_EQ(EngineFiles, expectedFiles);

    std::vector<double> seconds;
    for (int i = 0; i < static_cast<int>(EngineFiles.size()); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        RegisterEngine(i);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    EngineFiles.clear();

    std::vector<std::string> expectedNames;
    for (const Entry& e : table)
        if (e.name) expectedNames.push_back(e.name);
    std::vector<std::string> names;
    for (const auto& e : Engines) names.push_back(e->EngineName);
    EXPECT_EQ(names, expectedNames);
    for (std::size_t i = 0; i < Engines.size(); ++i) {
        EXPECT_EQ(Engines[i]->Index, static_cast<int>(i));
        EXPECT_FALSE(Engines[i]->IsRunning()) << "kept engines are stopped until needed";
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(!FakeStarts(paths[i]).empty(), table[i].started) << table[i].path;
    EXPECT_TRUE(FakeStarts(linked).empty());
    EXPECT_EQ(FakeStarts(link).size(), 1u) << "a link is started (and dropped by its id name)";

    const double silent = seconds[6];
    // Dropped by the five-second timer, not hung; bounds loose enough for a loaded machine.
    EXPECT_GE(silent, 4.5);
    EXPECT_LE(silent, 30.0);
    EXPECT_LT(seconds[7], 4.5) << "an answering engine is never waited out";

    // The strict engine read LF-ended commands only.
    const auto input = FakeInput(paths[9]);
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(input[0], "b'uci\\n'");

    // The registrations' handshakes have no engine index, and write no log.
    EXPECT_FALSE(fs::exists(pf.EnginesDir() + "/-1.log"));
    WriteFile(pf.EnginesDir() + "/2.log", "old log of engine 2");
    WriteFile(pf.EnginesDir() + "/1.log", "old log of engine 1");
    ASSERT_EQ(StartEngine(2), 2);
    EXPECT_TRUE(Engines[2]->IsRunning());
    EXPECT_EQ(ReadFile(pf.EnginesDir() + "/2.log"), "");
    EXPECT_EQ(ReadFile(pf.EnginesDir() + "/1.log"), "old log of engine 1");
    FreeEngines();
    EXPECT_TRUE(WaitUntil([] { return ChildProcesses().empty(); }, 2000));
}

TEST(EngineDiscovery, TheWalkStopsEightFoldersDown) {
    TempProgramFolder pf;
    std::string deep = "1/2/3/4/5/6/7/8";
    const std::string at8 = InstallFake(pf, deep + "/eng", {});
    const std::string at9 = InstallFake(pf, deep + "/9/eng", {});
    SearchEngines("Engines\\");
    EXPECT_EQ(EngineFiles, std::vector<std::string>{at8});
    (void)at9;
}

TEST(EngineDiscovery, LogFilesGoToTheDataFolderWhenTheProgramFolderHasNone) {
    TempProgramFolder pf;
    const std::string data = pf.Root() + "/xdg";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(EngineLogFolder(), pf.EnginesDir());
    ProgramFolder = pf.Root() + "/not-there";
    EXPECT_EQ(EngineLogFolder(), data + "/Quendal/Engines");
    EmptyEngineLogFile(0);
    EXPECT_TRUE(fs::is_regular_file(data + "/Quendal/Engines/0.log"));
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

void SaveBmp(const std::string& path, QColor colour) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
}

TEST(EngineDiscovery, TheLogoIsFoundByTheStemOrAsLogoBmp) {
    TempProgramFolder pf;
    struct Case {
        const char* program;  // below Engines/
        const char* picture;  // written beside it, or null
        bool broken;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"a/Brannic.x", "BRANN_big.BMP", false, true},  // first five letters, any case
        {"b/engine", "Logo.bmp", false, true},
        {"c/engine", "engin.bmp", true, false},  // broken: none
        {"d/engine", nullptr, false, false},
        {"rooted", "logo.bmp", false, false},  // not for the Engines folder itself
    };
    for (const Case& c : cases) {
        const std::string path = InstallFake(pf, c.program, {});
        if (c.picture) {
            const std::string picture = fs::path(path).parent_path() / c.picture;
            if (c.broken)
                WriteFile(picture, "BM not a picture");
            else
                SaveBmp(picture, Qt::red);
        }
        TChessEngine engine(path);
        EXPECT_EQ(engine.Logo != nullptr, c.expected) << c.program;
        if (engine.Logo) {
            EXPECT_EQ(engine.Logo->Width(), 4) << c.program;
        }
    }
}

}  // namespace
