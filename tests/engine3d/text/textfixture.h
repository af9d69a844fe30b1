// A GUI application for the painter's fonts (made once, never torn down) and
// an engine on the null device.
#pragma once

#include "engine3d/core/engine.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/testfolder.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

// Gives the text tests a Qt application, a folder and, through MakeInitialised, an engine on a
// null device; TearDown deletes the engine before the device settings are withdrawn.
inline void EnsureGuiApplication() {
    // Static, because QGuiApplication refers to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "engine3d_text_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

class TextEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        folder = MakeTestProgramFolder("text");
    }
    void TearDown() override {
        // Null, and so harmless, in a test that never called MakeInitialised.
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
