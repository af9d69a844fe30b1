// The board designs and piece materials applied on the null-device engine
// over the generated program folder: the squares of the board surface, the
// lighting techniques, the materials added per change, the pieces' dressing
// and the 2D board's piece sheet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"

#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/terrain.h"
#include "game/applydesign.h"
#include "game/environment.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/piecesets.h"
#include "platform/base/log.h"
#include "platform/base/pascal.h"
#include "platform/d3d9/d3d9test.h"

using namespace game;

namespace {

class ApplyDesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MakeOffscreenApplication(); }

    void SetUp() override {
        RegisterLibraryClasses();
        EngineClockTest::SetManual(true);
        ProgramFolder = REDUDE_PROGRAM_DIR;
        SetDebugSink([this](std::string_view text) { log.emplace_back(text); });
        GameOptions = TGameOptions{};
        GameOptions.GrafikMode = true;
        GameOptions.SetFigW = GameOptions.SetFigS = NoPieceSet;
        window = std::make_unique<FakeMainWindow>();
        SetMainWindow(window.get());
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
        engine->LightSources.assign(1, TLightSource{});
        // A 10 x 10 surface: the board's squares from cell (1, 2) on.
        BoardTerrain = engine->AddTerrain("", D3DVECTOR{-2.7f, 0, -2.7f}, 10, 10, 0.54f, 0.54f, 1,
                                          1, false, 5);
        ASSERT_GE(BoardTerrain, 0);
        BoardLayout = TBoardLayout{};
        BoardLayout.Unit = 0.2f;
        BoardLayout.CellOffset = TPos{1, 2};
        BoardModel = -1;
    }

    void TearDown() override {
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
        SetMainWindow(nullptr);
        window.reset();
        SetDebugSink(nullptr);
        BoardTerrain = BoardModel = -1;
        BoardLayout = TBoardLayout{};
        GameOptions = TGameOptions{};
    }

    TD3DTerrain& Surface() { return *engine->Terrains[std::size_t(BoardTerrain)]; }

    D3D9NullSettings settings;
    TEngine* engine = nullptr;
    std::unique_ptr<FakeMainWindow> window;
    std::vector<std::string> log;
};

TEST(ApplyDesignTechniques, OneTableDecidesTheSurfaceAndTheFrame) {
    struct SurfaceCase {
        bool cube, normal, second;
        int kind;
        const char* name;
    };
    const SurfaceCase surface[] = {
        {true, true, true, 0, ""},
        {false, true, false, 3, "NormalMappingPointLightingProjected"},
        {false, true, true, 3, "NormalMappingPointLightingMultiPass2"},
        {false, false, false, 2, "PerPixelPointLightingProjected"},
        {false, false, true, 2, "PerPixelPointLightingMultiPass2"},
    };
    for (const SurfaceCase& c : surface) {
        const TTechnique t = SurfaceTechnique(c.cube, c.normal, c.second);
        EXPECT_EQ(t.Kind, c.kind) << c.name;
        EXPECT_EQ(t.Name, c.name);
    }
    struct FrameCase {
        bool env, normal, height, light;
        int kind;
        const char* name;
    };
    const FrameCase frame[] = {
        {true, true, true, true, 0, ""},
        {false, true, true, true, 4, "ParallaxNormalMappingPointLighting"},
        {false, true, false, true, 3, "NormalMappingPointLighting"},
        {false, false, true, true, 2, "PerPixelPointLighting"},
        {false, false, false, true, 2, "PerPixelPointLighting"},
        {false, true, true, false, 0, ""},
        {false, false, false, false, 0, ""},
    };
    for (const FrameCase& c : frame) {
        const TTechnique t = FrameTechnique(c.env, c.normal, c.height, c.light);
        EXPECT_EQ(t.Kind, c.kind) << c.name;
        EXPECT_EQ(t.Name, c.name);
    }
}

TEST_F(ApplyDesignTest, SquaresAlternateFromALightA8AtTheCellOffset) {
    ApplyBoardDesign(4, 0, NoPieceSet, NoPieceSet, false);
    const TD3DTerrain& t = Surface();
    const std::int32_t white = t.Cells[1][2].MaterialIndex;
    const std::int32_t black = t.Cells[2][2].MaterialIndex;
    ASSERT_GE(white, 0);
    ASSERT_GE(black, 0);
    EXPECT_NE(white, black);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            const TTerrainCell& c = t.Cells[std::size_t(x)][std::size_t(y)];
            const int bx = x - 1, by = y - 2;
            if (bx < 0 || bx > 7 || by < 0 || by > 7) {
                EXPECT_EQ(c.MaterialIndex, -1) << x << "," << y;
                continue;
            }
            const bool light = (bx + by) % 2 == 0;
            EXPECT_EQ(c.Tag, light ? 1 : 0) << x << "," << y;
            EXPECT_EQ(c.MaterialIndex, light ? white : black);
            EXPECT_GE(c.TextureIndex, 0);
        }
    EXPECT_EQ(engine->Materials[std::size_t(white)]->GetName(), "W4");
    EXPECT_EQ(engine->Materials[std::size_t(black)]->GetName(), "B4");
    EXPECT_EQ(GameOptions.TexBrett, 4);
}

// On a surface of just the board the whole-board texture is the surface's
// own; where the board's cells lie in a larger landscape it goes on those
// 64 cells alone, each showing its eighth, and the ground keeps its texture.
// Another design afterwards gives the cells their whole square textures back.
TEST_F(ApplyDesignTest, AWholeBoardTextureCoversTheSquaresOnly) {
    ApplyBoardDesign(1, 2, NoPieceSet, NoPieceSet, false);
    const TD3DTerrain& land = Surface();
    EXPECT_EQ(land.TextureIndex, -1);
    const std::int32_t whole = land.Cells[1][2].TextureIndex;
    ASSERT_GE(whole, 0);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            const TTerrainCell& c = land.Cells[std::size_t(x)][std::size_t(y)];
            const int bx = x - 1, by = y - 2;
            if (bx < 0 || bx > 7 || by < 0 || by > 7) {
                EXPECT_EQ(c.TextureIndex, -1) << x << "," << y;
                continue;
            }
            EXPECT_EQ(c.TextureIndex, whole) << x << "," << y;
            // Corners (i, j), (i, j+1), (i+1, j), (i+1, j+1): u along the
            // files, v from the far edge, as the texture lies on a board.
            const float u = float(bx) / 8, v = float(by) / 8;
            const float want[4][2] = {
                {u, v + 0.125f}, {u, v}, {u + 0.125f, v + 0.125f}, {u + 0.125f, v}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(c.Corners[k].Tu, want[k][0]) << x << "," << y << " " << k;
                EXPECT_FLOAT_EQ(c.Corners[k].Tv, want[k][1]) << x << "," << y << " " << k;
            }
        }
    ApplyBoardDesign(4, 2, NoPieceSet, NoPieceSet, false);
    EXPECT_NE(land.Cells[1][2].TextureIndex, whole);
    EXPECT_EQ(land.Cells[3][4].Corners[0].Tu, 0);
    EXPECT_EQ(land.Cells[3][4].Corners[0].Tv, 1);

    BoardTerrain =
        engine->AddTerrain("", D3DVECTOR{-2.7f, 0, -2.7f}, 8, 8, 0.54f, 0.54f, 1, 1, false, 5);
    ASSERT_GE(BoardTerrain, 0);
    BoardLayout.CellOffset = TPos{0, 0};
    ApplyBoardDesign(1, 2, NoPieceSet, NoPieceSet, false);
    const TD3DTerrain& board = Surface();
    EXPECT_EQ(board.Cells[1][2].TextureIndex, -1);
    EXPECT_GE(board.TextureIndex, 0);
}

// The engine adds no material that is all zero (the other designs' squares
// keep the terrain's cell material).
TEST_F(ApplyDesignTest, EachChangeAddsTwoMaterials) {
    const std::size_t before = engine->Materials.size();
    ApplyBoardDesign(4, 2, NoPieceSet, NoPieceSet, false);
    ApplyBoardDesign(4, 2, NoPieceSet, NoPieceSet, false);
    EXPECT_EQ(engine->Materials.size(), before + 4);
}

TEST_F(ApplyDesignTest, StaticPiecesTakeTheirColoursMaterialAndTexture) {
    const std::int32_t white =
        engine->AddD3DObject(PieceModelFile(2, 0), TD3DVector(0, 0, 0), TD3DVector(0, 0, 0),
                             TD3DVector(1, 1, 1), 0, 0, 0, -1.0f, "");
    const std::int32_t black =
        engine->AddD3DObject(PieceModelFile(2, 0), TD3DVector(0, 0, 0), TD3DVector(0, 0, 0),
                             TD3DVector(1, 1, 1), 1, 0, 0, -1.0f, "");
    const std::int32_t scenery =
        engine->AddD3DObject(PieceModelFile(2, 0), TD3DVector(0, 0, 0), TD3DVector(0, 0, 0),
                             TD3DVector(1, 1, 1), 5, 0, 0, -1.0f, "");
    ASSERT_GE(white, 0);
    ApplyBoardDesign(0, 13, NoPieceSet, NoPieceSet, false);
    const TD3DObject& w = *engine->D3DObjects[std::size_t(white)];
    const TD3DObject& b = *engine->D3DObjects[std::size_t(black)];
    EXPECT_TRUE(w.OwnMaterial);
    EXPECT_FLOAT_EQ(w.Material.Diffuse.a, 0.9f);  // tinted glass, reflections on
    EXPECT_FLOAT_EQ(b.Material.Emissive.r, 0.2f);
    EXPECT_FALSE(engine->D3DObjects[std::size_t(scenery)]->OwnMaterial);
    ApplyBoardDesign(0, 2, NoPieceSet, NoPieceSet, false);
    EXPECT_GE(w.TextureIndex, 0);
    EXPECT_NE(w.TextureIndex, b.TextureIndex);  // light and dark wood
}

TEST_F(ApplyDesignTest, PieceSheetsOfOneRow) {
    struct Case {
        std::uint8_t white, black;
        bool view3d;
    };
    // Static sets, and creatures in the 3D view: the material's sheet; both
    // creature sets in the 2D view: the pair files side by side.
    const Case cases[] = {{2, 2, true}, {5, 9, true}, {5, 9, false}, {7, 8, false}};
    for (const Case& c : cases) {
        GameOptions.GrafikMode = c.view3d;
        GameOptions.SetFigW = c.white;
        GameOptions.SetFigS = c.black;
        PieceSheetBitmap.Clear();
        ApplyBoardDesign(0, 8, c.white, c.black, false);
        EXPECT_EQ(PieceSheetBitmap.Width(), 12 * 64);
        EXPECT_EQ(PieceSheetBitmap.Height(), 64);
        EXPECT_EQ(window->Brett2D().PieceSheet().Width(), 12 * 64);
    }
}

TEST_F(ApplyDesignTest, OutOfRangeIsARangeError) {
    EXPECT_THROW(ApplyBoardDesign(13, 0, 0, 0, false), RangeError);
    EXPECT_THROW(ApplyBoardDesign(0, 17, 0, 0, false), RangeError);
    EXPECT_THROW(ApplyBoardDesign(-1, 0, 0, 0, false), RangeError);
}

}  // namespace

// A design change gives back the textures only the old design held, once
// the new one has taken its own; the next use makes them again. What the
// board keeps when the next design names nothing for it (design 0 has no
// frame texture) stays loaded, as does what someone else holds too (the
// material's pieces, another user).
TEST_F(ApplyDesignTest, ADesignChangeGivesBackWhatOnlyTheOldDesignHeld) {
    struct Case {
        const char* what;
        std::int16_t first, next;
        const char* name;  // a texture of the first design
        bool heldElsewhere;
        bool kept;
    };
    const Case cases[] = {
        {"a square of the old design", 3, 4, "white2a.jpg", false, false},
        {"the old design's frame", 3, 4, "ewalnut.jpg", false, false},
        {"the frame the next design keeps", 3, 0, "ewalnut.jpg", false, true},
        {"held by someone else too", 3, 4, "white2a.jpg", true, true},
        {"the same design again", 3, 3, "white2a.jpg", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardModel = engine->AddD3DObject(PieceModelFile(2, 0), TD3DVector(0, 0, 0),
                                          TD3DVector(0, 0, 0), TD3DVector(1, 1, 1), 5, 0, 0,
                                          -1.0f, "");
        ASSERT_GE(BoardModel, 0);
        const TD3DObject& board = *engine->D3DObjects[std::size_t(BoardModel)];
        auto live = [&](const char* name) {
            const std::int32_t i = engine->FindResource(&engine->Textures, name);
            return TEngine::IsValidSlot(&engine->Textures, i) && engine->Textures[std::size_t(i)]->Texture
                       ? i
                       : -1;
        };
        ApplyBoardDesign(c.first, 2, NoPieceSet, NoPieceSet, false);
        ASSERT_GE(live(c.name), 0);
        if (c.heldElsewhere) { ASSERT_GE(engine->LoadTexture(c.name), 0); }
        ApplyBoardDesign(c.next, 2, NoPieceSet, NoPieceSet, false);
        // Twice: the second application takes over what the first held.
        ApplyBoardDesign(c.next, 2, NoPieceSet, NoPieceSet, false);
        EXPECT_EQ(live(c.name) >= 0, c.kept);
        if (c.next == 0) {
            EXPECT_EQ(board.TextureIndex, live("ewalnut.jpg"));
            EXPECT_GE(board.TextureIndex, 0);
        }
        // Made again by the next design that shows it.
        ApplyBoardDesign(c.first, 2, NoPieceSet, NoPieceSet, false);
        const std::int32_t again = live(c.name);
        ASSERT_GE(again, 0);
        const std::int32_t shown = std::string(c.name) == "ewalnut.jpg"
                                       ? board.TextureIndex
                                       : Surface().Cells[1][2].TextureIndex;
        EXPECT_EQ(shown, again);
        ApplyBoardDesign(0, 2, NoPieceSet, NoPieceSet, false);
        engine->RemoveObject(1, BoardModel);
        BoardModel = -1;
    }
}
