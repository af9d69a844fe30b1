// An engine on the null device, in a program folder of its own below the
// test output folder.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/calllog.h"
#include "platform/d3d9/d3d9test.h"

#include <gtest/gtest.h>

#include <filesystem>

class NullEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        EngineClockTest::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(REDUDE_TEST_OUTPUT_DIR) / "hub" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Data");
        ProgramFolder = folder.string();
        D3D9UseNullDevice(&settings);
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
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
