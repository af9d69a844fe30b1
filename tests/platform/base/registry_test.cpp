#include "platform/base/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test gets its own empty config folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("redude-reg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        saved = old ? old : "";
        hadOld = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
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
        EXPECT_TRUE(reg.WriteString("PlayerName", "K\xC3\xB6nig = 100% [x]\nline2"));
        EXPECT_TRUE(reg.WriteString("Empty", ""));
        EXPECT_TRUE(reg.WriteString(";[odd]=name", "v"));
        EXPECT_TRUE(reg.WriteString("grafikmode", "0"));  // names ignore case
        reg.CloseKey();
    }
    EXPECT_TRUE(fs::exists(dir / "Quendal" / "HKEY_CURRENT_USER.ini"));

    TRegistry reg;  // a fresh object reads the file again
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\quendal"));
    EXPECT_EQ(reg.ReadString("GrafikMode"), "0");
    EXPECT_EQ(reg.ReadString("PlayerName"), "K\xC3\xB6nig = 100% [x]\nline2");
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.ReadString(";[odd]=name"), "v");
    EXPECT_EQ(reg.ReadString("Missing"), std::nullopt);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_FALSE(reg.WriteString("X", "y"));  // opened read-only
    EXPECT_TRUE(reg.KeyExists("\\Software"));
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
    EXPECT_FALSE(reg.DeleteValue("Mail"));
    EXPECT_EQ(reg.ReadString("Mail"), std::nullopt);
}

TEST_F(RegistryTest, BrokenFileReadsAsWhatItStillHolds) {
    fs::create_directories(dir / "Quendal");
    std::ofstream(dir / "Quendal" / "HKEY_CURRENT_USER.ini")
        << "garbage\n=x\n[Software\\Quendal]\nFPS=30\nnoequals\n[\n";
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Quendal", false));
    EXPECT_EQ(reg.ReadString("FPS"), "30");
}

TEST_F(RegistryTest, DirectXVersionComesFromTheProvider) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false));
    EXPECT_EQ(reg.ReadString("Version"), "");  // no provider installed yet
    EXPECT_FALSE(reg.WriteString("Version", "4.09.00.0904"));
    SetDirectXVersionProvider([] { return std::string("4.09.00.0904"); });
    EXPECT_EQ(reg.ReadString("Version"), "4.09.00.0904");
    EXPECT_EQ(reg.ReadString("Other"), std::nullopt);
    // Only below HKEY_LOCAL_MACHINE.
    TRegistry cu(HKEY_CURRENT_USER);
    EXPECT_FALSE(cu.OpenKey("\\SOFTWARE\\Microsoft\\DirectX", false));
}
