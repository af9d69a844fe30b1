// An engine on the null device in a program folder of its own with a
// 256 x 64 texture of cells, the real image classes, the shared random
// generator seeded, and the frame time set by hand.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <memory>

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterLibraryClasses();
        SharedRandom().SetSeed(1);
        folder.Write("Textures/cells.bmp", fixtures::Bmp(256, 64, Qt::white));
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        cells = engine->LoadTexture("cells.bmp", false, 0);
        ASSERT_GE(cells, 0);
        engine->FrameTime = 1.0 / 60;
    }
    void TearDown() override {
        engine.reset();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // A fixed, centred, opaque white image of Width x Height at Position.
    std::unique_ptr<TD3DImage> Image(float width = 1, float height = 1, std::uint8_t anchor = 1,
                                     std::uint8_t blend = ImageOpaque,
                                     std::uint8_t billboard = ImageFixed) {
        return std::make_unique<TD3DImage>(-1, width, height, TD3DVector(0, 0, 0),
                                           TD3DVector(0, 0, 0), 0, false, false, billboard,
                                           0xFFFFFFFF, blend, anchor, 4);
    }

    fixtures::ProgramFolderScope folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
    std::int32_t cells = -1;
};
