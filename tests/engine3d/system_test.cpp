/*
 * Checks the engine's system helpers: file search, the DirectX version and start-up check, local
 * addresses and the firewall call. The fixture builds a small folder tree named after the process
 * and the test, points the configuration folder into it, and afterwards removes both the tree and
 * the handlers a test installed. The tests that need none of this stand outside the fixture.
 */
#include "engine3d/core/system.h"

#include "platform/base/gui/messagebox.h"
#include "platform/base/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("redude-sys-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "Engines" / "Sub");
        for (const char* f : {"b.exe", "A.EXE", "readme.txt", ".hidden.exe", "noext"})
            std::ofstream(dir / "Engines" / f) << "x";
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override {
        SetDirectXVersionProvider(nullptr);
        // A test's handler may refer to its local variables, which are gone by now, so it must not
        // stay installed.
        SetMessageBoxHandler(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
};

}  // namespace

TEST_F(SystemTest, FindFiles) {
    // The folder was created as Engines and the path uses backslashes, so the search has to accept
    // both the other case and the Windows separator.
    const std::string engines = dir.string() + "\\ENGINES\\";
    TStringArray names;
    EXPECT_EQ(FindFiles(engines + "*.exe", names), 2);
    EXPECT_EQ(names, (TStringArray{"A.EXE", "b.exe"}));  // no folders, no hidden files
    // Counts A.EXE, b.exe, readme.txt and also noext: this pattern does not require a dot in the
    // name.
    EXPECT_EQ(FindFiles(engines + "*.*", names), 4);
    EXPECT_EQ(FindFiles(engines + "?.exe", names), 2);
    EXPECT_EQ(FindFiles(engines + "read*", names), 1);
    EXPECT_EQ(names, (TStringArray{"readme.txt"}));

    // A search without a match leaves the caller's array untouched, whereas a match replaces its
    // contents, as seen above.
    TStringArray kept{"old"};
    EXPECT_EQ(FindFiles(engines + "*.dll", kept), 0);
    EXPECT_EQ(kept, (TStringArray{"old"}));
    EXPECT_EQ(FindFiles(dir.string() + "\\Missing\\*.exe", kept), 0);
}

TEST_F(SystemTest, DirectXVersionFromTheRegistry) {
    EXPECT_EQ(GetDirectXVersion(), 0);  // the layer answers empty
    SetDirectXVersionProvider([] { return std::string("4.09.00.0904"); });
    EXPECT_EQ(GetDirectXVersion(), 9);
    // The part after the first point must be a number: "09" gives 9, "0x" throws.
    SetDirectXVersionProvider([] { return std::string("4.0x"); });
    EXPECT_THROW(GetDirectXVersion(), EConvertError);
}

TEST_F(SystemTest, StartUpCheckSetsTheProgramFolder) {
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](std::string_view t) { shown.emplace_back(t); });
    ProgramFolder.clear();
    EXPECT_TRUE(CheckDirectXAndSetFolder());
    EXPECT_TRUE(shown.empty());  // version 0: no message
    EXPECT_FALSE(ProgramFolder.empty());
    EXPECT_NE(ProgramFolder.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(ProgramFolder) / "engine3d_core_tests"));

    // An old version brings up one message, yet the check still returns true.
    SetDirectXVersionProvider([] { return std::string("4.08.00.0400"); });
    EXPECT_TRUE(CheckDirectXAndSetFolder());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("lteren Version (8) vorhanden"), std::string::npos);
}

TEST(System, LocalAddressesLeaveOutLoopback) {
    const std::string ips = GetLocalIPs();
    EXPECT_EQ(ips.find("127."), std::string::npos);
    if (!ips.empty()) {
        EXPECT_NE(ips.back(), '\n');
        EXPECT_NE(ips.find('.'), std::string::npos);
    }
}

TEST(System, NoFirewallHelperHere) {
    EXPECT_FALSE(AddFirewallException("/bin/sh", "Vorquent"));
    EXPECT_EQ(GetDesktopWindowHandle(), nullptr);
}
