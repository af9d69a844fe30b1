// An engine on the null device in a program folder of its own with the
// library's own classes, for the single objects of the scene: lights, the
// sky dome, the mirror, the screen and background quads.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/calllog.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/sprites.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterStubClasses();
        folder = MakeTestProgramFolder("scenery");
        std::filesystem::create_directories(folder / "Textures");
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    TEngine& Start() {
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }
    // From now on the engine draws through a device that logs what it is told.
    TStateLogDevice& LogDevice() {
        inner = engine->Device;
        auto* logged = new TStateLogDevice(inner);
        engine->Device = logged;
        return *logged;
    }
    D3D9TestStats Stats() const { return D3D9GetTestStats(inner ? inner : engine->Device); }
    // A picture in Textures.
    void Texture(const std::string& name, int w = 16, int h = 16) const {
        fixtures::Checker(w, h, 4, QColor(255, 255, 255), QColor(0, 0, 255))
            .save(QString::fromStdString((folder / "Textures" / name).string()), "BMP");
    }
    void PlaceCamera(const D3DVECTOR& eye, const D3DVECTOR& rotation) {
        engine->SetCameraPlacement(engine->CurrentCamera, eye, rotation, true);
    }

    D3D9NullSettings settings;
    std::filesystem::path folder;
    TEngine* engine = nullptr;
    IDirect3DDevice9* inner = nullptr;
};
