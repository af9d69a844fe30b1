// An engine on the null device in a program folder of its own (with the
// game's lights.fx), and terrains built in its terrain list from generated
// pictures or as grids; for the drawing tests a logging device, a view
// straight down onto the ground and textures from the cache.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/core/frustum.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/calllog.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/statelog.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStubs();
        folder = MakeTestProgramFolder("terrain");
        std::filesystem::create_directories(folder / "Textures");
        std::filesystem::create_directories(folder / "Shader");
        std::filesystem::copy_file(
            std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
            folder / "Shader" / "lights.fx");
    }
    void TearDown() override {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
        }
        inner = nullptr;
        engine.reset();
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
    }
    TEngine& Start() {
        D3D9UseNullDevice(&settings);
        engine = std::make_unique<TEngine>();
        engine->Init(nullptr);
        EXPECT_TRUE(engine->Initialised);
        return *engine;
    }
    // A fresh engine in place of the one there is.
    TEngine& Restart() {
        if (engine && inner) {
            engine->Device->Release();
            engine->Device = inner;
            inner = nullptr;
        }
        engine.reset();
        GameEngine = nullptr;
        return Start();
    }
    TEngine& Engine() {
        if (!engine) Start();
        return *engine;
    }
    // An empty terrain in the engine's list, which frees it.
    template <class T = TD3DTerrain>
    T& Make(const D3DVECTOR& position = D3DVECTOR{0, 0, 0}) {
        TEngine& e = Engine();
        auto* t = new T(position, 0, std::int32_t(e.Terrains.size()));
        e.Terrains.push_back(t);
        return *t;
    }
    // Built at the step in both directions, without a fixed grid or centring.
    TD3DTerrain& FromPicture(const QImage& picture, float heightScale = 1, std::int32_t step = 1,
                             const D3DVECTOR& position = D3DVECTOR{0, 0, 0}) {
        TD3DTerrain& t = Make(position);
        EXPECT_TRUE(
            t.BuildFromHeightMap(&picture, -1, 1, 1, heightScale, 1, 1, step, step, false, false));
        return t;
    }
    TD3DTerrain& Grid(std::uint8_t cols, std::uint8_t rows, float cellSize = 1,
                      const D3DVECTOR& position = D3DVECTOR{0, 0, 0}) {
        TD3DTerrain& t = Make(position);
        EXPECT_TRUE(t.BuildGrid(cols, rows, cellSize, cellSize, -1, 1, 1, false, 1));
        return t;
    }
    // The vertex of grid point (I, J).
    static const TTerrainVertex& At(const TD3DTerrain& t, std::int32_t i, std::int32_t j) {
        return t.Vertices[t.VertexIndexAt(i, j)];
    }

    // From now on the engine draws through a device that logs what it is
    // told (objects made from now on draw through it too).
    TStateLogDevice& LogDevice() {
        TEngine& e = Engine();
        inner = e.Device;
        auto* logged = new TStateLogDevice(inner);
        e.Device = logged;
        return *logged;
    }
    TStateLogDevice& Logged() { return *static_cast<TStateLogDevice*>(engine->Device); }
    // The camera at Eye looking straight down (the far edge, +z, up in the
    // picture) through a square 90-degree frustum: it sees the ground from
    // x - h to x + h and z - h to z + h at height h below it.
    void LookDown(const D3DVECTOR& eye) {
        TEngine& e = Engine();
        const D3DXVECTOR3 from(eye.x, eye.y, eye.z), at(eye.x, eye.y - 1, eye.z), up(0, 0, 1);
        D3DXMatrixLookAtLH(&e.View, &from, &at, &up);
        D3DXMatrixPerspectiveFovLH(&e.Projection, 1.5707964f, 1, 0.01f, 1000);
        e.Device->SetTransform(D3DTS_VIEW, &e.View);
        e.Device->SetTransform(D3DTS_PROJECTION, &e.Projection);
        ExtractFrustumPlanes(e.View, e.Projection, e.FrustumPlanes);
    }
    // A one-colour texture through the cache.
    std::int32_t Texture(const std::string& name, QColor colour) {
        fixtures::Picture(4, 4, colour, colour)
            .save(QString::fromStdString((folder / "Textures" / name).string()), "BMP");
        return Engine().LoadTexture(name);
    }
    // The log's entries that begin with one of Prefixes.
    static std::vector<std::string> Entries(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& entry : CallLog().Entries)
            for (const char* p : prefixes)
                if (entry.rfind(p, 0) == 0) {
                    out.push_back(entry);
                    break;
                }
        return out;
    }

    std::filesystem::path folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
    IDirect3DDevice9* inner = nullptr;
};
