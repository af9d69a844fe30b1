// The terrain's Render through the state-log device on the null device: the
// body through the first effect or with fixed function, which of the two
// runs, what the body draws across frames, the states it leaves, and an
// exception inside.
#include "terrainfixture.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/enginelog.h"
#include "engine3d/objects/engineaccess.h"

#include <fstream>
#include <sstream>

namespace {

class TerrainRenderTest : public TerrainTest {
protected:
    void SetUp() override {
        TerrainTest::SetUp();
        log = &LogDevice();
        log->StreamDetail = true;
        log->DrawDetail = true;
        white = Texture("white.bmp", Qt::white);
        black = Texture("black.bmp", Qt::black);
        ground = Texture("ground.bmp", Qt::green);
        LookDown(D3DVECTOR{4, 10, 4});
    }
    // The buffers get their names in the log.
    void Name(const TD3DTerrain& t) {
        log->Names[t.VertexBuffer] = "body";
        log->Names[t.IndexBuffer] = "body";
    }
    // The 8 x 8 board of the game: no texture of its own, the squares
    // alternating between the two textures, sorted.
    TD3DTerrain& Board(bool effect) {
        TD3DTerrain& t = Grid(8, 8);
        for (std::int32_t i = 0; i < 8; ++i)
            for (std::int32_t r = 0; r < 8; ++r)
                t.SetCellData(MakePos(i, r), -1, (i + r) % 2 ? black : white, -1, -1, -1, -1, 0);
        if (effect) {
            EXPECT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
        }
        t.SortCells();
        Name(t);
        return t;
    }
    std::int32_t Frame(TD3DTerrain& t) {
        CallLog().Clear();
        return t.Render();
    }
    static std::vector<std::string> Draws() { return Entries({"Draw", "Strip"}); }
    static bool FixedFunctionRan() {
        // Only the fixed-function path sets the terrain's material.
        return !Entries({"Material 100 100 100"}).empty();
    }

    TStateLogDevice* log = nullptr;
    std::int32_t white = -1, black = -1, ground = -1;
};

}  // namespace

TEST_F(TerrainRenderTest, AHiddenTerrainOrOneOutsideTheViewMakesNoDeviceCall) {
    TD3DTerrain& t = Grid(8, 8);
    t.SetTexture(ground);
    t.Visible = false;
    EXPECT_EQ(Frame(t), -1);
    EXPECT_TRUE(CallLog().Entries.empty());
    t.Visible = true;
    LookDown(D3DVECTOR{40, 2, 40});
    EXPECT_EQ(Frame(t), -1);
    EXPECT_TRUE(CallLog().Entries.empty());
}

TEST_F(TerrainRenderTest, WhatIsDrawnOfTheBodyAndTheCellsByPath) {
    struct Case {
        const char* name;
        bool effect, texture, squares;   // squares: every cell its own texture
        std::vector<std::string> draws;  // indexed draws
        std::size_t strips;              // cells drawn one by one
        bool fixedFunction;
    };
    const std::vector<std::string> batches{"Draw 0 64", "Draw 192 64"};
    const std::vector<Case> cases{
        // The game's board: no body, only the squares.
        {"board, fixed function", false, false, true, {}, 64, true},
        {"board, effect batches", true, false, true, batches, 0, false},
        // Cells with only a material: the batches draw nothing, so the
        // fixed-function path runs and draws them one by one.
        {"effect without texture, nothing for the batches", true, false, false, {}, 64, true},
        {"body, fixed function", false, true, false, {"Draw 0 128"}, 0, true},
        {"body, effect", true, true, false, {"Draw 0 128"}, 0, false},
        // Every cell has its own texture: the culled list is empty.
        {"empty list, fixed function", false, true, true, {}, 64, true},
        {"empty list, effect", true, true, true, batches, 0, false},
    };
    const std::int32_t material =
        Engine().AddMaterial("grey", MaterialFromRGBA(0.5f, 0.5f, 0.5f, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD3DTerrain& t = Board(c.effect);
        if (!c.squares)
            for (std::int32_t i = 0; i < 8; ++i)
                for (std::int32_t r = 0; r < 8; ++r)
                    t.SetCellData(MakePos(i, r), c.texture ? -1 : material, -1, -1, -1, -1, -1, 0);
        if (c.texture) t.SetTexture(ground);
        Name(t);
        EXPECT_EQ(Frame(t), 384);
        EXPECT_EQ(Entries({"Draw"}), c.draws);
        EXPECT_EQ(Entries({"Strip"}).size(), c.strips);
        EXPECT_EQ(FixedFunctionRan(), c.fixedFunction);
        EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
    }
}

TEST_F(TerrainRenderTest, ATechniqueThatCannotBeSetDrawsNoBodyAtAll) {
    TD3DTerrain& t = Grid(8, 8);
    t.SetTexture(ground);
    ASSERT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
    Name(t);
    Engine().Effects[std::size_t(t.Effects[0])]->Technique = "NoSuchTechnique";
    EXPECT_EQ(Frame(t), 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_FALSE(FixedFunctionRan());
}

TEST_F(TerrainRenderTest, TheBodyDrawsTheCellsWithoutTextureInEveryFrame) {
    // An 8 x 8 terrain with 10 cells of their own: 54 cells in the body.
    for (bool effect : {false, true})
        for (std::int32_t level : {0, 2}) {
            SCOPED_TRACE(std::string(effect ? "effect" : "fixed function") + ", level " +
                         std::to_string(level));
            TD3DTerrain& t = Grid(8, 8);
            t.SetTexture(ground);
            if (effect) {
                ASSERT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
            }
            for (std::int32_t n = 0; n < 10; ++n)
                t.SetCellData(MakePos(n % 8, n / 8), -1, white, -1, -1, -1, -1, 0);
            t.SetQuadTree(level, 0);
            Name(t);
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(frame);
                EXPECT_EQ(Frame(t), 324 + 60);
                const std::vector<std::string> body = Entries({"Indices body", "Draw"});
                ASSERT_EQ(body.size(), 2u);
                EXPECT_EQ(body[1], "Draw 0 108");
                EXPECT_EQ(t.CulledIndexCount, 324);
            }
            EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
        }
}

TEST_F(TerrainRenderTest, ARepeatedTextureWrapsInTheFixedFunctionBody) {
    for (auto [tile, mode] : {std::pair{1.0f, D3DTADDRESS_CLAMP}, {10.0f, D3DTADDRESS_WRAP}}) {
        SCOPED_TRACE(tile);
        TD3DTerrain& t = Grid(8, 8);
        t.SetTiling(tile, tile);
        t.SetTexture(ground);
        Frame(t);
        const std::vector<std::string> address = Entries({"AddressU 0"});
        ASSERT_FALSE(address.empty());
        // The body's mode first; the restore block wraps again at the end.
        EXPECT_EQ(address.front(), "AddressU 0 " + std::to_string(mode));
        EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
    }
}

TEST_F(TerrainRenderTest, RenderLeavesBlendingOffAndTheFirstTwoStagesEmpty) {
    struct Case {
        const char* name;
        bool effect, blocks;
    };
    for (const Case& c : {Case{"fixed function", false, false}, Case{"splats", false, true},
                          Case{"effect", true, false}}) {
        SCOPED_TRACE(c.name);
        TD3DTerrain& t = Grid(8, 8);
        t.SetTexture(ground);
        if (c.effect) {
            ASSERT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
        }
        if (c.blocks) {
            fixtures::Picture(8, 8, Qt::white, Qt::white)
                .save(QString::fromStdString((folder / "Textures" / "all.bmp").string()), "BMP");
            ASSERT_TRUE(t.AddLayer("white.bmp", "all.bmp"));
            ASSERT_TRUE(t.CreateBlocks());
        }
        IDirect3DTexture9* any = EngineTexture(white);
        inner->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        inner->SetTexture(0, any);
        inner->SetTexture(1, any);
        EXPECT_GT(Frame(t), 0);
        // Sixteen blocks of 2 x 2 cells, each with the layer's splat.
        if (c.blocks) {
            EXPECT_EQ(Entries({"Draw 0 8"}).size(), 16u);
        }
        DWORD blend = TRUE;
        inner->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        EXPECT_EQ(blend, DWORD(FALSE));
        for (DWORD stage : {0u, 1u}) {
            IDirect3DBaseTexture9* bound = nullptr;
            inner->GetTexture(stage, &bound);
            EXPECT_EQ(bound, nullptr) << stage;
            if (bound) bound->Release();
        }
        EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
    }
}

TEST_F(TerrainRenderTest, AnExceptionInsideRenderIsLoggedAndTheFrameGoesOn) {
    TD3DTerrain& t = Board(true);
    // The cell index buffer cannot be made: the batches raise.
    D3D9TestFailCreates(inner, 1);
    EXPECT_EQ(Frame(t), 0);
    D3D9TestFailCreates(inner, 0);
    std::ifstream file(EngineLogPath());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Exception in Terrain.Render: \nEffect=True, QuadTree=False\n"
                              "AnzVertices: 81 AnzIndizes: 0"),
              std::string::npos)
        << text.str();
    // Without its buffer the board goes on one cell at a time.
    EXPECT_FALSE(t.SortedCellDrawing);
    EXPECT_EQ(Frame(t), 384);
}
