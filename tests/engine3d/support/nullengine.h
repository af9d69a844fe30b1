// An engine on the null device in a program folder of its own (below the
// test output, named after the area and the test) with the library's own
// classes; LogDevice puts a device that logs what it is told in between.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class NullEngineTest : public ::testing::Test {
protected:
    explicit NullEngineTest(const char* area) : area_(area) {}
    void SetUp() override {
        ResetStubs();
        RegisterLibraryClasses();
        folder = MakeTestProgramFolder(area_);
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        delete engine;
        engine = nullptr;
        inner = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // An engine on a null device of settings.
    TEngine& Start() {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }
    TStateLogDevice& LogDevice() {
        inner = engine->Device;
        auto* logged = new TStateLogDevice(inner);
        engine->Device = logged;
        return *logged;
    }
    // The figures of the null device under the logging one.
    D3D9TestStats Stats() const { return D3D9GetTestStats(inner ? inner : engine->Device); }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    IDirect3DDevice9* inner = nullptr;

private:
    const char* area_;
};
