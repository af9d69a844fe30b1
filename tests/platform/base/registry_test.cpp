#include "platform/base/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test gets its own empty config folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        dir = fs::temp_directory_path() /
              ("redude-reg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved = old ? old : "";
        // An unset variable and an empty one both leave saved empty, so this flag tells TearDown
        // whether to restore or to unset.
        hadOld = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        // The provider outlives the TRegistry objects, so it is reset here; otherwise a later test
        // would not start without one.
        SetDirectXVersionProvider(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string saved;
    bool hadOld = false;
};

}  // namespace

TEST_F(RegistryTest, RoundTripThroughTheIniFile) {
    EXPECT_EQ(RegistryFolder(), (dir / "Quendal").string());
    {
        TRegistry reg(HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.OpenKey("Software\\Quendal", false));  // nothing there yet
        ASSERT_TRUE(reg.OpenKey("Software\\Quendal", true));
        EXPECT_TRUE(reg.WriteString("GrafikMode", "1"));
        // The value holds characters with a meaning in an ini file, and a line break that would
        // split the entry. They must be escaped on writing and restored on reading.
        EXPECT_TRUE(reg.WriteString("PlayerName", "K\xC3\xB6nig = 100% [x]\nline2"));
        EXPECT_TRUE(reg.WriteString("Empty", ""));
        // Written raw, this name would look like a comment and would be cut at its equals sign.
        EXPECT_TRUE(reg.WriteString(";[odd]=name", "v"));
        EXPECT_TRUE(reg.WriteString("grafikmode", "0"));  // names ignore case
        reg.CloseKey();
    }
    EXPECT_TRUE(fs::exists(dir / "Quendal" / "HKEY_CURRENT_USER.ini"));

    TRegistry reg;  // a fresh object reads the file again
    // A leading backslash means the path starts at the root, and key names ignore case just as
    // value names do.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\quendal"));
    EXPECT_EQ(reg.ReadString("GrafikMode"), "0");
    EXPECT_EQ(reg.ReadString("PlayerName"), "K\xC3\xB6nig = 100% [x]\nline2");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.ReadString(";[odd]=name"), "v");
    // A missing value gives nullopt, which keeps it distinct from the stored empty string above.
    EXPECT_EQ(reg.ReadString("Missing"), std::nullopt);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_FALSE(reg.WriteString("X", "y"));  // opened read-only
    EXPECT_TRUE(reg.KeyExists("\\Software"));
    // Five writes leave four names, because "grafikmode" replaced the value of "GrafikMode".
    EXPECT_EQ(reg.GetValueNames().size(), 4u);

    // The other root is a separate store.
    TRegistry lm(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(lm.OpenKey("Software\\Quendal", false));
}

TEST_F(RegistryTest, RelativeKeysAndDeletion) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", true));
    ASSERT_TRUE(reg.OpenKey("Faultpost", true));  // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\Faultpost");
    EXPECT_TRUE(reg.WriteString("Mail", "a@b.c"));
    EXPECT_TRUE(reg.DeleteValue("MAIL"));
    // The first call already removed the value under another spelling, so a second one finds
    // nothing and reports false.
    EXPECT_FALSE(reg.DeleteValue("Mail"));
    EXPECT_EQ(reg.ReadString("Mail"), std::nullopt);
}

TEST_F(RegistryTest, BrokenFileReadsAsWhatItStillHolds) {
    fs::create_directories(dir / "Quendal");
    // The lines without a name, without an equals sign or with an unclosed bracket are skipped,
    // and the valid entry between them is still found.
    std::ofstream(dir / "Quendal" / "HKEY_CURRENT_USER.ini")
        << "garbage\n=x\n[Software\\Quendal]\nFPS=30\nnoequals\n[\n";
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Quendal", false));
    EXPECT_EQ(reg.ReadString("FPS"), "30");
}

TEST_F(RegistryTest, DirectXVersionComesFromTheProvider) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // The key opens without being created, although nothing was written to the fresh folder.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false));
    // The value exists but is empty, unlike "Other" below, which yields nullopt.
    EXPECT_EQ(reg.ReadString("Version"), "");  // no provider installed yet
    EXPECT_FALSE(reg.WriteString("Version", "4.09.00.0904"));
    SetDirectXVersionProvider([] { return std::string("4.09.00.0904"); });
    // The key was opened before the provider was installed, so the provider must be asked on each
    // read and not once at opening.
    EXPECT_EQ(reg.ReadString("Version"), "4.09.00.0904");
    EXPECT_EQ(reg.ReadString("Other"), std::nullopt);
    // Only below HKEY_LOCAL_MACHINE.
    TRegistry cu(HKEY_CURRENT_USER);
    EXPECT_FALSE(cu.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false));
}

namespace {

void WriteIni(const fs::path& dir, const std::string& text) {
    fs::create_directories(dir / "Quendal");
    // Binary mode keeps the bytes exactly as given, since a test compares the file with the same
    // text later.
    std::ofstream(dir / "Quendal" / "HKEY_CURRENT_USER.ini", std::ios::binary) << text;
}

}  // namespace

TEST_F(RegistryTest, ALargeFileIsParsedOnceForAllReadsAndWrittenOnceAtClose) {
    std::string ini = "[Software\\Quendal]\n";
    for (int i = 0; i < 20000; ++i) ini += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    WriteIni(dir, ini);
    // The counter runs on across tests in the process, so differences from this starting value are
    // what can be checked.
    const std::uint64_t before = RegistryParseCount();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Quendal", true));
        // The step of 97 samples 207 of the 20000 keys, in a different case from the file.
        // Together they may cost no parse beyond the one made for opening.
        for (int i = 0; i < 20000; i += 97) EXPECT_EQ(reg.ReadString("KEY" + std::to_string(i)), std::to_string(i * 7));
        EXPECT_EQ(reg.GetValueNames().size(), 20000u);
        EXPECT_EQ(RegistryParseCount(), before + 1);
        // Writes stay in memory until the key is closed.
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(reg.WriteString("Written" + std::to_string(i), "x"));
        EXPECT_EQ(reg.ReadString("Written3"), "x");
        std::ifstream in(dir / "Quendal" / "HKEY_CURRENT_USER.ini", std::ios::binary);
        // The file still equals the original text although 40 values were written and can already
        // be read back through the key.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ini);
        EXPECT_TRUE(reg.CloseKey());
    }
    // The close read the file once more, to merge, and wrote it once.
    EXPECT_EQ(RegistryParseCount(), before + 2);
    TRegistry again;
    ASSERT_TRUE(again.OpenKeyReadOnly("Software\\Quendal"));
    EXPECT_EQ(again.ReadString("Written39"), "x");
    EXPECT_EQ(again.ReadString("Key19999"), std::to_string(19999 * 7));
    // Opening the key again costs no parse, as the content known from the close is still current.
    EXPECT_EQ(RegistryParseCount(), before + 2);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "Quendal")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The lock file stays after the close; writers in other processes need a common file to lock.
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.ini", "HKEY_CURRENT_USER.ini.lock"}));
}

// Two programs that read the file at start, each change a value of their own
// and write at the same moment; meanwhile a value was added by hand. Every
// value that one of them did not change survives, in every round.
TEST_F(RegistryTest, TwoWritersAtOnceKeepEachOthersValues) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        WriteIni(dir, "[Software\\Quendal]\nShared=old\n");
        // The pipe is the starting gate: each child blocks on reading one byte until the parent
        // has made its own change to the file.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (const char* name : {"FirstWriter", "SecondWriter"}) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                TRegistry reg;
                // A failed expectation in a child would not reach the parent's test result, so the
                // child gathers its outcome in ok and passes it on as the exit status. Each call
                // stands before "&& ok" in the lines below so that it runs even after an earlier
                // failure.
                bool ok = reg.OpenKey("Software\\Quendal", true) && reg.ReadString("Shared") == "old";
                ok = reg.WriteString(name, std::to_string(round)) && ok;
                char c = 0;
                ok = ::read(go[0], &c, 1) == 1 && ok;  // both start writing together
                // The close merges this child's one change into the file as it is now, not as it
                // was at opening. Writing back the old snapshot would lose the other child's value
                // and the line added by hand.
                ok = reg.CloseKey() && ok;
                ::_exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        // Both have read the file; a value typed in by hand meanwhile.
        ::usleep(20000);
        {
            // Appending puts the line into the last section, which is the key both children have
            // open.
            std::ofstream(dir / "Quendal" / "HKEY_CURRENT_USER.ini", std::ios::app) << "LobbyURL=http://127.0.0.1/\n";
        }
        // One byte for each child; with a single byte the second would see the end of the pipe and
        // fail.
        const char both[2] = {'g', 'g'};
        ASSERT_EQ(::write(go[1], both, 2), 2);
        ::close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Quendal"));
        EXPECT_EQ(reg.ReadString("FirstWriter"), std::to_string(round));
        EXPECT_EQ(reg.ReadString("SecondWriter"), std::to_string(round));
        EXPECT_EQ(reg.ReadString("LobbyURL"), "http://127.0.0.1/");
        EXPECT_EQ(reg.ReadString("Shared"), "old");
    }
}
