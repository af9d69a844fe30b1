// An engine on the null device in a program folder of its own (with the
// game's lights.fx), and terrains built in its terrain list from generated
// pictures or as grids.
#pragma once

#include "engine3d/core/engine.h"
#include "engine3d/objects/calllog.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/testfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

    std::filesystem::path folder;
    D3D9NullSettings settings;
    std::unique_ptr<TEngine> engine;
};
