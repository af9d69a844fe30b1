// An engine on the null device, in a program folder of its own below the
// test output folder.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/recording.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

class NullEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterRecordingClasses();
        EngineClockTest::Reset();
        folder = MakeTestProgramFolder("hub");
        D3D9UseNullDevice(&settings);
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        RegisterLibraryClasses();
    }
    // Settings take effect for engines made afterwards.
    void UseSettings() { D3D9UseNullDevice(&settings); }
    TEngine& Make() {
        UseSettings();
        engine = new TEngine();
        return *engine;
    }
    TEngine& MakeInitialised() {
        TEngine& e = Make();
        e.Init(nullptr);
        EXPECT_TRUE(e.Initialised);
        return e;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
};
