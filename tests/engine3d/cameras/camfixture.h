// An initialised engine on the null device with a hand-driven clock and a
// view of 200 x 100 pixels (the back buffer, as there is no render control).
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/recording.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

class CameraEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        EngineClockTest::Reset();
        EngineClockTest::SetManual(true);
        EngineClockTest::SetManualSeconds(100.0);
        folder = MakeTestProgramFolder("cameras");
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        engine->PresentParams.BackBufferWidth = 200;
        engine->PresentParams.BackBufferHeight = 100;
        engine->UpdateProjection();
        engine->UpdateCamera();
        for (bool& k : CameraKeys) k = false;
    }
    void TearDown() override {
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        for (bool& k : CameraKeys) k = false;
        MouseState = TMouseState{};
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
    }
    TKamera& Cam() { return *engine->Cameras[std::size_t(engine->CurrentCamera)]; }
    // One frame after Present: the clock moves on by Seconds.
    void Frame(double seconds) {
        EngineClockTest::AdvanceManual(seconds);
        engine->UpdateFrameStatistics();
        engine->Update();
    }
    // A flat terrain over the rectangle at Height, in the engine's list.
    TRecordingTerrain* AddTerrain(float minX, float maxX, float minZ, float maxZ, float height,
                                  std::uint8_t category = 0) {
        auto index = std::int32_t(engine->Terrains.size());
        auto* t = new TRecordingTerrain(D3DVECTOR{0, 0, 0}, category, index);
        t->LocalBox = MakeBoundingBox(minX, maxX, height, height, minZ, maxZ);
        t->UpdateMatrix();
        t->Ground = TStubGround{true, minX, maxX, minZ, maxZ, height};
        engine->Terrains.push_back(t);
        return t;
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
};
