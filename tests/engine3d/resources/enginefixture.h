// An engine on the null device in a program folder of its own; its models
// and X-model objects are the recording classes.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/objectclasses.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9tex.h"
#include "tests/engine3d/support/calllog.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/engine3d/support/pakwriter.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/recording.h"
#include "tests/engine3d/support/testfolder.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        RegisterRecordingClasses();
    }
    void TearDown() override {
        engine.reset();
        RegisterLibraryClasses();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    // Reads the pack of the program folder as it is now.
    TEngine& Start() {
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }
    std::int32_t Count(std::int32_t texture) const {
        return engine->Textures[std::size_t(texture)]->RefCount();
    }
    // Texel (x, y) of level 0 as ARGB.
    static std::uint32_t Texel(IDirect3DTexture9* t, UINT x, UINT y) {
        D3DSURFACE_DESC desc;
        EXPECT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::uint32_t c = 0;
        EXPECT_TRUE(D3DXReadTexel(desc.Format, lr.pBits, lr.Pitch, x, y, &c));
        t->UnlockRect(0);
        return c;
    }
    static QSize Size(IDirect3DTexture9* t) {
        D3DSURFACE_DESC desc{};
        t->GetLevelDesc(0, &desc);
        return QSize(int(desc.Width), int(desc.Height));
    }
    std::uint32_t TexelOf(std::int32_t texture, UINT x, UINT y) const {
        return Texel(engine->Textures[std::size_t(texture)]->Texture, x, y);
    }

    fixtures::ProgramFolderScope folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
};
