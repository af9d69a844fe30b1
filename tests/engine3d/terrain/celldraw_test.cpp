// The cells drawn as quads of their own (null device, state-log device):
// the draw order and its batches, which cells each pass draws and with what
// material, the vertex input of the cell passes, a board larger than a
// 16-bit view, and the blinking of highlighted marks.
#include "terrainfixture.h"

#include "engine3d/core/effectparams.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/core/resources.h"

namespace {

// The ways a terrain draws cells as quads. For() turns a grid into one of them by adding an effect
// and, for the batches, by sorting the cells as well.
enum class Pass { FixedFunction, EffectOneByOne, EffectBatches };

// The names go into the failure traces. The default branch covers EffectBatches and gives every
// path a return value.
const char* NameOf(Pass p) {
    switch (p) {
        case Pass::FixedFunction:
            return "fixed function";
        case Pass::EffectOneByOne:
            return "effect, cell by cell";
        default:
            return "effect, batches";
    }
}

class TerrainCellDrawTest : public TerrainTest {
protected:
    void SetUp() override {
        TerrainTest::SetUp();
        // The pointer belongs to the current device, so a test that restarts the engine has to
        // fetch it again and set the details it needs.
        log = &LogDevice();
        log->StreamDetail = true;
        log->DrawDetail = true;
        white = Texture("white.bmp", Qt::white);
        black = Texture("black.bmp", Qt::black);
        LookDown(D3DVECTOR{4, 10, 4});
    }
    void TearDown() override {
        // The clock is set through static calls and does not end with the fixture. Without this
        // reset a test's manual time would carry over into the next one.
        EngineClockTest::Reset();
        TerrainTest::TearDown();
    }
    // An empty grid drawn by the pass.
    TD3DTerrain& For(Pass pass, std::uint8_t cells = 8) {
        // The grid is square and its side is a byte, so at most 255 cells. It starts without cell
        // data, so a test decides itself which cells are drawn.
        TD3DTerrain& t = Grid(cells, cells);
        if (pass != Pass::FixedFunction) {
            EXPECT_TRUE(t.AddEffect(2, "PerPixelPointLighting"));
        }
        // Sorting is what switches the effect from one draw per cell to one per batch; without
        // this call the same terrain draws cell by cell.
        if (pass == Pass::EffectBatches) t.SortCells();
        return t;
    }
    // A chequerboard: cells with an even i + r are white, the others black. With equal numbers of
    // both, an 8 x 8 grid has 32 of each. The -1 values leave material and maps unset.
    void Alternate(TD3DTerrain& t) {
        for (std::int32_t i = 0; i < t.Cols; ++i)
            for (std::int32_t r = 0; r < t.Rows; ++r)
                t.SetCellData(MakePos(i, r), -1, (i + r) % 2 ? black : white, -1, -1, -1, -1, 0);
    }
    // The log is cleared first so that the entries read afterwards belong to this frame alone. The
    // result is the number of indices drawn, six for each cell quad.
    std::int32_t Frame(TD3DTerrain& t) {
        CallLog().Clear();
        return t.Render();
    }
    // Cells drawn one by one, or indexed draws of batches.
    static std::size_t CellDraws() { return Entries({"Strip", "Draw"}).size(); }

    TStateLogDevice* log = nullptr;
    std::int32_t white = -1, black = -1;
};

}  // namespace

TEST_F(TerrainCellDrawTest, EqualTexturesMakeABatchAndAMarkedSquareOneOfItsOwnLast) {
    TD3DTerrain& t = For(Pass::EffectBatches);
    Alternate(t);
    EXPECT_EQ(Frame(t), 384);
    ASSERT_EQ(t.CellBatches.size(), 2u);
    // A Draw entry gives the first index and the triangle count. Each colour has 32 cells, so 64
    // triangles and 192 indices, and the second batch starts at 192.
    EXPECT_EQ(Entries({"Draw"}), (std::vector<std::string>{"Draw 0 64", "Draw 192 64"}));
    // Square (0, 0) is white: it leaves the white batch for one of its own.
    t.MarkCell(MakePos(0, 0));
    EXPECT_EQ(Frame(t), 384);
    ASSERT_EQ(t.CellBatches.size(), 3u);
    // White is down to 31 cells, 62 triangles and 186 indices. Black follows from 186 to 378, and
    // the marked square closes with its 2 triangles. The total stays at 384 because the square has
    // moved and not been added.
    EXPECT_EQ(Entries({"Draw"}),
              (std::vector<std::string>{"Draw 0 62", "Draw 186 64", "Draw 378 2"}));
    const TTerrainCellBatch& marked = t.CellBatches.back();
    EXPECT_EQ(t.CellOrder[std::size_t(marked.FirstEntry)].Col, 0);
    EXPECT_EQ(t.CellOrder[std::size_t(marked.FirstEntry)].Row, 0);
    // One square has four corner vertices of its own, so its range from lowest to highest spans 3.
    EXPECT_EQ(marked.MaxVertex - marked.MinVertex, 3);
    // EffectParams holds what was set last. The marked square is drawn last, so its material is
    // the one still found there.
    EXPECT_TRUE(SameMaterial(EffectParams.Material, t.MarkedMaterial));
    // The order stays until something changes it.
    EXPECT_FALSE(t.BatchesDirty);
}

TEST_F(TerrainCellDrawTest, AMarkedCellShowsTheMarkedMaterialWhileItsHighlightIsOn) {
    struct Case {
        Pass pass;
        bool texture;
        std::int32_t highlight;
        bool drawn;
        const char* material;  // of the cell: "marked", "cell" or "terrain"
    };
    // A highlight of 1 or 0 shows the mark and -1 is the dark half of the blinking. In the dark
    // half a cell without a texture falls back to an ordinary material, except in the batches,
    // which leave it out; with a texture they draw it too.
    const std::vector<Case> cases{
        {Pass::FixedFunction, false, 0, true, "marked"},
        {Pass::FixedFunction, false, -1, true, "terrain"},
        {Pass::EffectOneByOne, false, 1, true, "marked"},
        {Pass::EffectOneByOne, false, -1, true, "cell"},
        {Pass::EffectBatches, false, 1, true, "marked"},
        {Pass::EffectBatches, false, -1, false, ""},
        {Pass::EffectBatches, true, -1, true, "cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.pass)) + ", texture " + std::to_string(c.texture) +
                     ", highlight " + std::to_string(c.highlight));
        TD3DTerrain& t = For(c.pass, 2);
        // A black square drawn before the mark in every pass, so that the
        // batches always draw something.
        t.SetCellData(MakePos(0, 0), -1, black, -1, -1, -1, -1, 0);
        t.SetCellData(MakePos(1, 1), -1, c.texture ? white : -1, -1, -1, -1, -1, 0);
        t.MarkCell(MakePos(1, 1));
        // The highlight is written directly to reach each phase without the clock. The order is
        // then rebuilt by hand so that the mark closes it even in the passes that were not sorted.
        t.Cells[1][1].Highlight = c.highlight;
        t.RebuildCellOrder();  // the mark last in every pass
        // The black square is always drawn and the marked one if the case says so. Each brings six
        // indices, so a frame has 12 or 6.
        const std::size_t draws = c.drawn ? 2 : 1;
        EXPECT_EQ(Frame(t), std::int32_t(draws) * 6);
        EXPECT_EQ(CellDraws(), draws);
        if (c.pass == Pass::FixedFunction) {
            // The log writes colours in hundredths, so the mark's 20 20 100 is (0.2, 0.2, 1). The
            // last entry counts because the mark is drawn last.
            EXPECT_EQ(Entries({"Material"}).back(), std::string(c.material) == "marked"
                                                        ? "Material 20 20 100"
                                                        : "Material 100 100 100");
        } else if (c.drawn) {
            const D3DMATERIAL9& want =
                std::string(c.material) == "marked" ? t.MarkedMaterial : t.CellMaterial;
            EXPECT_TRUE(SameMaterial(EffectParams.Material, want));
        }
        // The terrain is removed so that the next case starts without it in the engine.
        EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
    }
}

TEST_F(TerrainCellDrawTest, TheCellPassesChooseWhichCellsToDrawAndTheirMaterial) {
    const std::int32_t grey = Engine().AddMaterial("grey", MaterialFromRGBA(0.5f, 0.5f, 0.5f, 1));
    struct Case {
        const char* name;
        std::int32_t material, texture, heightMap, cubeMap;
        bool drawEmpty;
        std::size_t draws;
        const char* fixedMaterial;  // the cell's in the fixed-function pass
    };
    // A height map or a cube map alone does not make a cell worth drawing, but a material or a
    // texture does. With empty cells allowed, all 2 * 2 = 4 are drawn. An index that names no
    // material leaves the cell drawn for its texture, in a fallback material.
    const std::vector<Case> cases{
        {"only a height map", -1, -1, 0, -1, false, 0, nullptr},
        {"only a cube map", -1, -1, -1, 0, false, 0, nullptr},
        // Then every cell of the grid is drawn.
        {"only a height map, empty cells drawn", -1, -1, 0, -1, true, 4, "Material 100 100 100"},
        {"a material of its own", grey, -1, -1, -1, false, 1, "Material 50 50 50"},
        {"a material that is not there", 99, white, -1, -1, false, 1, "Material 100 100 100"},
    };
    for (Pass pass : {Pass::FixedFunction, Pass::EffectOneByOne})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(NameOf(pass)) + ": " + c.name);
            TD3DTerrain& t = For(pass, 2);
            t.DrawEmptyCells = c.drawEmpty;
            t.SetCellData(MakePos(0, 1), c.material, c.texture, -1, c.heightMap, c.cubeMap, -1, 0);
            Frame(t);
            EXPECT_EQ(CellDraws(), c.draws);
            // The cases that draw nothing have a null material here and skip both branches, since
            // no cell has set a material to compare.
            if (pass == Pass::FixedFunction && c.fixedMaterial) {
                EXPECT_EQ(Entries({"Material"}).back(), c.fixedMaterial);
            } else if (c.draws) {
                // The effect falls back to the cell material.
                const D3DMATERIAL9 want = c.material == grey
                                              ? Engine().Materials[std::size_t(grey)]->Material
                                              : t.CellMaterial;
                EXPECT_TRUE(SameMaterial(EffectParams.Material, want));
            }
            EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
        }
}

TEST_F(TerrainCellDrawTest, ACellWithOnlyAMaterialIsDrawnInTheBodyAndAsAQuad) {
    const std::int32_t grey = Engine().AddMaterial("grey", MaterialFromRGBA(0.5f, 0.5f, 0.5f, 1));
    TD3DTerrain& t = Grid(8, 8);
    // The texture gives the body something to draw. In the tests without one, the frame counts
    // come from the cell quads alone.
    t.SetTexture(white);
    t.SetCellData(MakePos(3, 3), grey, -1, -1, -1, -1, -1, 0);
    // A material does not take the cell out of the body, so all 64 cells give 384 indices there
    // and the quad adds 6 more. A cell with a texture would be left out of the body.
    EXPECT_EQ(Frame(t), 384 + 6);
    EXPECT_EQ(t.CulledIndexCount, 384);
    EXPECT_EQ(Entries({"Strip"}).size(), 1u);
}

TEST_F(TerrainCellDrawTest, TheOrderSortsEqualKeysTogetherAndFollowsChanges) {
    TD3DTerrain& t = For(Pass::FixedFunction);
    // A fixed seed makes the order repeatable. The few different texture indices give many equal
    // keys, which have to end up side by side.
    TRandom random(1);
    for (std::int32_t i = 0; i < 8; ++i)
        for (std::int32_t r = 0; r < 8; ++r)
            t.SetCellData(MakePos(i, r), -1, random.Below(4) - 1, -1, -1, -1, -1, 0);
    t.SortCells();
    EXPECT_FALSE(t.ResortCells);
    for (std::size_t k = 1; k < t.CellOrder.size(); ++k)
        EXPECT_LE(t.CellOrder[k - 1].Key, t.CellOrder[k].Key);
    // In sorted drawing a change is picked up by the next frame.
    t.SetCellData(MakePos(2, 5), -1, 7, -1, -1, -1, -1, 0);
    // SetCellData itself just raises the flag; the sorting waits for the next Render, so many
    // changes between two frames cost one sort. The index 7 is above all the others and moves the
    // cell to the end.
    EXPECT_TRUE(t.ResortCells);
    Frame(t);
    EXPECT_FALSE(t.ResortCells);
    EXPECT_EQ(t.CellOrder.back().Col, 2);
    EXPECT_EQ(t.CellOrder.back().Row, 5);
    EXPECT_EQ(t.CellOrder.back().Key, 7);
}

TEST_F(TerrainCellDrawTest, AHighlightedMarkBlinksOnceASecondOfTheEngineClock) {
    // The clock is made manual before the terrain exists, so that no real time enters its
    // blinking.
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(1000);
    TD3DTerrain& t = Grid(2, 2);
    t.MarkCell(MakePos(0, 0));
    t.HighlightCell(MakePos(0, 0));
    t.MarkCell(MakePos(1, 1));  // marked, not highlighted
    auto phases = [&] { return std::pair{t.Cells[0][0].Highlight, t.Cells[1][1].Highlight}; };
    t.Update();
    // The first Update already turns the highlighted mark from 1 to -1. The other mark has
    // highlight 0, which a change of sign leaves at 0.
    EXPECT_EQ(phases(), std::pair(-1, 0));
    struct Step {
        double seconds;
        std::pair<std::int32_t, std::int32_t> after;
        bool resorted;
    };
    // The time is counted from the last change: 0.6 is too short, 0.6 + 0.5 = 1.1 turns the sign,
    // 0.9 is again too short, and 0.9 + 0.2 = 1.1 turns it back. A new order is asked for in just
    // the two steps that turn.
    for (const Step& s : {Step{0.6, {-1, 0}, false}, Step{0.5, {1, 0}, true},
                          Step{0.9, {1, 0}, false}, Step{0.2, {-1, 0}, true}}) {
        // The flag is cleared before each step so that it shows what this one Update has done.
        t.ResortCells = false;
        EngineClockTest::AdvanceManual(s.seconds);
        t.Update();
        EXPECT_EQ(phases(), s.after) << s.seconds;
        EXPECT_EQ(t.ResortCells, s.resorted) << s.seconds;
    }
    // Without a highlighted cell the blinking changes nothing but still
    // asks for a new order each second.
    t.ClearMarks();
    t.MarkCell(MakePos(1, 0));
    // ClearMarks takes the highlight from the cells but leaves the blinking itself switched on, so
    // the second that passes below still raises the flag.
    t.ResortCells = false;
    EngineClockTest::AdvanceManual(1.5);
    t.Update();
    EXPECT_EQ(t.Cells[1][0].Highlight, 0);
    EXPECT_TRUE(t.ResortCells);
}

TEST_F(TerrainCellDrawTest, ABoardOfSixtyBySixtyOnASixteenBitDeviceDrawsEveryCell) {
    settings.caps.MaxVertexIndex = 0xFFFF;
    Restart();
    // The restart has replaced the device and the engine, so the log, the textures and the camera
    // from SetUp have to be set up again. Indices into the old engine's textures would mean
    // nothing here.
    log = &LogDevice();
    log->DrawDetail = true;
    white = Texture("white.bmp", Qt::white);
    black = Texture("black.bmp", Qt::black);
    LookDown(D3DVECTOR{30, 40, 30});
    TD3DTerrain& t = For(Pass::EffectBatches, 60);
    Alternate(t);
    // With four vertices a cell the board needs 60 * 60 * 4 = 14400, which 16-bit indices can
    // reach. Its 21600 indices must all be drawn.
    EXPECT_EQ(Frame(t), 3600 * 6);
    EXPECT_EQ(t.IndexSize, 2);
    std::int32_t indices = 0;
    for (const TTerrainCellBatch& b : t.CellBatches) indices += b.IndexCount;
    EXPECT_EQ(indices, 3600 * 6);
    // Each colour has 1800 cells, so 3600 triangles and 10800 indices. Every colour still fits in
    // a single draw.
    EXPECT_EQ(Entries({"Draw"}), (std::vector<std::string>{"Draw 0 3600", "Draw 10800 3600"}));
}

TEST_F(TerrainCellDrawTest, TheCellPassesReadTheCellVerticesInTheirOwnLayout) {
    for (Pass pass : {Pass::FixedFunction, Pass::EffectBatches})
        for (bool tangents : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(pass)) + (tangents ? ", tangents" : ""));
            TD3DTerrain& t = For(pass, 2);
            // The flag is set directly and before CreateBuffers, which picks the vertex layout by
            // it. No normal map is needed, because the layout alone is tested.
            t.UseNormalMap = tangents;
            t.CreateBuffers();
            Alternate(t);
            t.SortCells();
            t.CreateCellBuffers();
            // The log knows buffers by address. The name can be given only once the buffer exists,
            // and it has to be given again if the buffer is remade.
            log->Names[t.CellVertexBuffer] = "cells";
            Frame(t);
            const std::vector<std::string> input = Entries({"FVF", "Decl"});
            ASSERT_FALSE(input.empty());
            // The cells are drawn last, so the last entry is theirs. Tangent vertices need a
            // declaration because an FVF code has no element for a tangent.
            EXPECT_EQ(input.back(), tangents ? "Decl" : "FVF 594");
            const std::vector<std::string> streams = Entries({"Stream cells"});
            ASSERT_FALSE(streams.empty());
            for (const std::string& stream : streams)
                EXPECT_EQ(stream, tangents ? "Stream cells 52" : "Stream cells 44");
            // The fixed-function pass draws each of the four cells, while the batches draw once
            // for white and once for black.
            EXPECT_EQ(CellDraws(), pass == Pass::FixedFunction ? 4u : 2u);
            EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
        }
}
