// A GUI application for the painter's fonts (made once, never torn down) and
// an engine on the null device.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/calllog.h"
#include "platform/d3d9/d3d9test.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "engine3d_text_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

class TextEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        ResetStubs();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "text" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Data");
        ProgramFolder = folder.string();
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    TEngine& MakeInitialised() {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
};
