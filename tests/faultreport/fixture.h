// A report form in a temporary home: its own registry and data folders, the
// C locale, the null device with a known adapter, fixed system facts and the
// message box replaced by a list of the messages shown.
#pragma once

#include "faultreport/reportform.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/registry.h"
#include "platform/d3d9/d3d9test.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "faultreport_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "faultreport-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Home = pattern;
        ::setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
        QLocale::setDefault(QLocale::c());
        Null.driver = "testdrv";
        Null.description = "Test Adapter";
        D3D9UseNullDevice(&Null);
        SetMessageBoxHandler([this](std::string_view text) { Messages.emplace_back(text); });
    }
    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        D3D9UseNullDevice(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(Home, ec);
    }

    // Values of the game's key "Software\Quendal".
    void WriteGameKey(const std::map<std::string, std::string>& values) {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey("Software\\Quendal", true));
        for (const auto& [name, value] : values) reg.WriteString(name, value);
    }

    static TSystemFacts FixedSystem() {
        TSystemFacts f;
        f.OSName = "Debian GNU/Linux 12 (bookworm)";
        f.ScreenWidth = 1280;
        f.ScreenHeight = 1024;
        f.ScreenBits = 24;
        return f;
    }

    // A shown form with the fixed system facts.
    std::unique_ptr<TForm1> MakeForm() {
        auto form = std::make_unique<TForm1>();
        form->SysInfo.Read = [] { return FixedSystem(); };
        form->show();
        return form;
    }

    std::filesystem::path Home;
    D3D9NullSettings Null;
    std::vector<std::string> Messages;
};
