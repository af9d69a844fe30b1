// An engine on the null device in a program folder of its own with the
// library's own classes, for the single objects of the scene: lights, the
// sky dome, the mirror, the screen and background quads.
#pragma once

#include "engine3d/objects/light.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/sprites.h"
#include "tests/engine3d/support/nullengine.h"
#include "tests/engine3d/support/pictures.h"

#include <filesystem>
#include <string>

class SceneryTest : public NullEngineTest {
protected:
    SceneryTest() : NullEngineTest("scenery") {}
    void SetUp() override {
        NullEngineTest::SetUp();
        std::filesystem::create_directories(folder / "Textures");
    }
    // A picture in Textures.
    void Texture(const std::string& name, int w = 16, int h = 16) const {
        fixtures::Checker(w, h, 4, QColor(255, 255, 255), QColor(0, 0, 255))
            .save(QString::fromStdString((folder / "Textures" / name).string()), "BMP");
    }
    void PlaceCamera(const D3DVECTOR& eye, const D3DVECTOR& rotation) {
        engine->SetCameraPlacement(engine->CurrentCamera, eye, rotation, true);
    }
};
