// What the game attaches to a terrain's cells: cell data, marks with their
// particle effects, the highlight, the texture coordinates of a turned cell,
// and the placement and tiling of the whole terrain (null device).
#include "terrainfixture.h"

#include "engine3d/objects/particles.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The order of the fields matters: the cases below write their expected counts as {running,
// stopped}.
struct TEffects {
    int running = 0, stopped = 0;
};

// The engine's particle systems by stop mode (0 running, 1 stopped).
TEffects Effects(const TEngine& e) {
    // Empty slots are skipped because the engine's list can hold null pointers. Stopped systems
    // are counted as well, since they may still be in the list while they fade, and they show that
    // an effect was ended and not lost.
    TEffects n;
    for (const TParticlesystem* p : e.ParticleSystems) {
        if (!p) continue;
        (p->StopMode == 0 ? n.running : n.stopped) += 1;
    }
    return n;
}

}  // namespace

TEST_F(TerrainTest, ATextureTakesACellOutOfTheBody) {
    TD3DTerrain& t = Grid(8, 8);
    auto flags = [&] { return std::make_pair(t.ResortCells, t.IndexListDirty); };
    // Both flags are lowered first, as building the grid may have raised them. What the lambda
    // reads afterwards is then the work of SetCellData.
    t.ResortCells = t.IndexListDirty = false;
    // The arguments begin with material, texture and normal map, in that order, and end with the
    // tag. Different numbers are used so that a mix-up would show.
    t.SetCellData(MakePos(2, 3), 7, 5, 6, -1, -1, -1, 1);
    const TTerrainCell& c = t.Cells[2][3];
    EXPECT_EQ(c.TextureIndex, 5);
    EXPECT_EQ(c.MaterialIndex, 7);
    EXPECT_EQ(c.NormalMapIndex, 6);
    EXPECT_EQ(c.Tag, 1);
    EXPECT_EQ(flags(), std::make_pair(true, true));
    // Textured cells sort after the body's.
    t.RebuildCellOrder();
    // Rebuilding the order settles the request for it but makes the batches stale, because they
    // are runs of cells within that order.
    EXPECT_FALSE(t.ResortCells);
    EXPECT_TRUE(t.BatchesDirty);
    EXPECT_EQ(t.CellOrder.back().Col, 2);
    EXPECT_EQ(t.CellOrder.back().Row, 3);
    // An unmarked cell sorts by its texture index. The other 63 have no texture and a key of -1,
    // so this one with 5 comes last.
    EXPECT_EQ(t.CellOrder.back().Key, 5);
    t.IndexListDirty = false;
    // Taking the texture away changes the body just as giving one does: the cell has to return to
    // the index list, so both flags must rise again.
    t.SetCellData(MakePos(2, 3), -1, -1, -1, -1, -1, -1, 0);
    EXPECT_EQ(c.TextureIndex, -1);
    EXPECT_EQ(flags(), std::make_pair(true, true));
    // Cells outside the grid are ignored.
    t.ResortCells = t.IndexListDirty = false;
    // Column 8 is the first one past the grid and row -1 the last one before it. A call outside
    // must raise no flag, or it would cost a needless rebuild.
    t.SetCellData(MakePos(8, 0), 1, 1, 1, 1, 1, 1, 1);
    t.SetCellData(MakePos(0, -1), 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(flags(), std::make_pair(false, false));
}

TEST_F(TerrainTest, TheDrawOrderPutsMarkedCellsLastAndEffectsFirst) {
    TD3DTerrain& t = Grid(2, 2);
    t.SetCellData(MakePos(0, 0), -1, 3, -1, -1, -1, -1, 0);
    t.SetCellData(MakePos(1, 1), -1, 2, -1, -1, -1, -1, 0);
    t.MarkCell(MakePos(0, 1));
    // The fields are written directly so that the cell can hold a particle index without a system
    // being started. Just the number matters for the key.
    t.Cells[1][0].Marked = true;
    t.Cells[1][0].ParticleSystem = 9;  // cell 2 of the walk
    t.RebuildCellOrder();
    std::vector<std::int32_t> keys;
    for (const TTerrainCellOrderEntry& e : t.CellOrder) keys.push_back(e.Key);
    // The walk goes column by column, so (1, 0) is cell 2 after (0, 0) and (0, 1), and its effect
    // gives the key -2. The unmarked cells use their textures 2 and 3, and the mark without an
    // effect gets 99999 and goes to the end.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{-2, 2, 3, 99999}));
    EXPECT_EQ(t.CellOrder[0].Col, 1);
    EXPECT_EQ(t.CellOrder[0].Row, 0);
    EXPECT_EQ(t.CellOrder[3].Col, 0);
    EXPECT_EQ(t.CellOrder[3].Row, 1);
}

TEST_F(TerrainTest, MarkerEffectsFollowTheMarks) {
    const TPos a = MakePos(1, 1), b = MakePos(2, 2);
    struct Case {
        const char* name;
        std::function<void(TD3DTerrain&)> steps;
        TEffects expected;
    } cases[] = {
        {"no kind, no effect", [&](TD3DTerrain& t) { t.MarkCell(a); }, {0, 0}},
        {"marked twice",
         [&](TD3DTerrain& t) {
             // No cell is marked yet, so choosing the kind starts nothing. The first MarkCell
             // starts an effect; the second stops it and starts another, which leaves one of each.
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             t.MarkCell(a);
         },
         {1, 1}},
        {"ClearMarks with kind 0 starts none",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             t.MarkCell(b);
             // The kind is written directly because SetMarkerEffect(0) would itself stop the
             // effects. This way it is ClearMarks that has to stop both, although no kind is set
             // any more.
             t.MarkerParticleKind = 0;
             t.ClearMarks();
         },
         {0, 2}},
        {"ClearMarks with a kind",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             t.ClearMarks();
         },
         {0, 1}},
        {"the same kind again",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             // Choosing the current kind again must leave the running effect alone; a restart
             // would show up as one stopped.
             t.SetMarkerEffect(3);
         },
         {1, 0}},
        {"a new kind restarts",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             t.MarkCell(b);
             // Both marks lose the effect of the old kind and get one of the new, hence two
             // stopped and two running. The marks themselves stay.
             t.SetMarkerEffect(4);
         },
         {2, 2}},
        {"kind 0 stops them all",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(a);
             t.SetMarkerEffect(0);
         },
         {0, 1}},
        {"outside the grid",
         [&](TD3DTerrain& t) {
             t.SetMarkerEffect(3);
             t.MarkCell(MakePos(4, 0));
         },
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new engine, since effects stopped by one case would otherwise be
        // counted in the next.
        Restart();
        TD3DTerrain& t = Grid(4, 4);
        c.steps(t);
        const TEffects n = Effects(*engine);
        EXPECT_EQ(n.running, c.expected.running);
        EXPECT_EQ(n.stopped, c.expected.stopped);
        // Every marked cell of a kind holds one running effect.
        for (const auto& column : t.Cells)
            for (const TTerrainCell& cell : column) {
                // A cell that is not marked, or whose terrain has no kind, must not keep an old
                // index. A later mark or clear would otherwise act on a slot that may belong to
                // another effect.
                if (!(cell.Marked && t.MarkerParticleKind != 0)) {
                    EXPECT_EQ(cell.ParticleSystem, -1);
                    continue;
                }
                // The slot is checked with an ASSERT because the next line uses it as an index and
                // follows the pointer.
                ASSERT_TRUE(TEngine::IsValidSlot(&engine->ParticleSystems, cell.ParticleSystem));
                EXPECT_EQ(engine->ParticleSystems[std::size_t(cell.ParticleSystem)]->StopMode, 0);
            }
    }
}

TEST_F(TerrainTest, OnlyACellInsideTheGridIsHighlighted) {
    TD3DTerrain& t = Grid(3, 3);
    // The three positions cross the grid's limits one past the last column, one past the last row
    // and below zero. None of them may start the blinking.
    for (TPos outside : {MakePos(3, 0), MakePos(0, 3), MakePos(-1, 1)}) t.HighlightCell(outside);
    EXPECT_FALSE(t.BlinkOn);
    t.HighlightCell(MakePos(2, 0));
    EXPECT_TRUE(t.BlinkOn);
    EXPECT_EQ(t.Cells[2][0].Highlight, 1);
    t.MarkCell(MakePos(2, 0));
    // ClearMarks removes the highlight together with the mark, so a cell marked again later does
    // not start out blinking.
    t.ClearMarks();
    EXPECT_EQ(t.Cells[2][0].Highlight, 0);
    EXPECT_FALSE(t.Cells[2][0].Marked);
    EXPECT_TRUE(t.BlinkOn);  // stays on
}

// (Tu, Tv) of the corners (i, j), (i, j+1), (i+1, j), (i+1, j+1).
TEST_F(TerrainTest, ARotationTurnsTheCellsTexture) {
    TD3DTerrain& t = Grid(2, 2);
    using UV = std::array<std::array<float, 2>, 4>;
    // Tv falls from 1 at row j to 0 at row j + 1, because a picture's top row has v = 0 and has to
    // lie at the far side of the cell.
    const UV upright{{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};
    // Angles are equal when they differ by a full turn: -270 gives the coordinates of 90, and -90
    // those of 270. An angle that is no quarter turn is stored as given, but the texture stays
    // upright.
    struct Case {
        std::int32_t angle;
        UV uv;
    } cases[] = {{0, upright},
                 {90, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
                 {-270, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
                 {180, {{{1, 0}, {1, 1}, {0, 0}, {0, 1}}}},
                 {270, {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}}},
                 {-90, {{{1, 1}, {0, 1}, {1, 0}, {0, 0}}}},
                 {45, upright}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The terrain is not reset between cases, so each result also shows that an angle replaces
        // the one before it and is not added to it.
        t.SetCellRotation(MakePos(1, 0), c.angle);
        const TTerrainCell& cell = t.Cells[1][0];
        EXPECT_EQ(cell.RotationAngle, c.angle);
        for (int k = 0; k < 4; ++k) {
            // The comparison is exact because a quarter turn just exchanges zeros and ones among
            // the corners and rounds nothing.
            EXPECT_EQ(cell.Corners[k].Tu, c.uv[std::size_t(k)][0]) << k;
            EXPECT_EQ(cell.Corners[k].Tv, c.uv[std::size_t(k)][1]) << k;
            const TD3DVector4& g = cell.Corners[k].Tangent;
            // The tangent follows the texture's direction, so a turn has to compute it anew. It
            // must still have length 1 and a sign of 1 or -1 in w.
            EXPECT_NEAR(g.x * g.x + g.y * g.y + g.z * g.z, 1, 1e-4f) << k;
            EXPECT_EQ(std::fabs(g.w), 1) << k;
        }
    }
    // Corners in strip order: (i, j), (i, j+1), (i+1, j), (i+1, j+1) of quad (1, 1).
    const TTerrainCell& cell = t.Cells[1][0];
    // After all the turns the corners are where they were: a rotation changes the coordinates and
    // not the positions, which would tear the quad from the grid.
    EXPECT_TRUE(VecEqual(cell.Corners[0].Position, TD3DVector(1, 0, 1)));
    EXPECT_TRUE(VecEqual(cell.Corners[1].Position, TD3DVector(1, 0, 2)));
    EXPECT_TRUE(VecEqual(cell.Corners[2].Position, TD3DVector(2, 0, 1)));
    EXPECT_TRUE(VecEqual(cell.Corners[3].Position, TD3DVector(2, 0, 2)));
    t.SetCellRotation(MakePos(2, 0), 90);  // outside: nothing
}

// A window narrows the corners' coordinates to its part of the texture and
// stays under a later turn; (0, 0, 1, 1) is the whole texture again.
TEST_F(TerrainTest, ATextureWindowNarrowsTheCellsCoordinates) {
    TD3DTerrain& t = Grid(2, 2);
    using UV = std::array<std::array<float, 2>, 4>;
    struct Case {
        float window[4];
        std::int32_t angle;
        UV uv;
    } cases[] = {
        {{0.25f, 0.5f, 0.375f, 0.625f},
         0,
         {{{0.25f, 0.625f}, {0.25f, 0.5f}, {0.375f, 0.625f}, {0.375f, 0.5f}}}},
        {{0.25f, 0.5f, 0.375f, 0.625f},
         90,
         {{{0.25f, 0.5f}, {0.375f, 0.5f}, {0.25f, 0.625f}, {0.375f, 0.625f}}}},
        {{0, 0, 1, 1}, 90, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}},
        {{0, 0, 1, 1}, 0, {{{0, 1}, {0, 0}, {1, 1}, {1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        t.SetCellRotation(MakePos(1, 0), c.angle);
        // The window scales the turned coordinates. At 90 degrees corner 1 has (1, 0), which
        // becomes 0.25 + 1 * 0.125 = 0.375 and 0.5 + 0 * 0.125 = 0.5.
        t.SetCellTextureWindow(MakePos(1, 0), c.window[0], c.window[1], c.window[2], c.window[3]);
        const TTerrainCell& cell = t.Cells[1][0];
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(cell.Corners[k].Tu, c.uv[std::size_t(k)][0]) << k;
            EXPECT_FLOAT_EQ(cell.Corners[k].Tv, c.uv[std::size_t(k)][1]) << k;
        }
    }
    t.SetCellTextureWindow(MakePos(1, 0), 0, 0, 0.5f, 0.5f);
    t.SetCellRotation(MakePos(1, 0), 0);  // as a rebuild of the corners does
    // Corner 0 has an upright Tv of 1, which the half window turns into 0.5. Had the turn
    // forgotten the window, it would be 1 again.
    EXPECT_FLOAT_EQ(t.Cells[1][0].Corners[0].Tv, 0.5f);
    t.SetCellTextureWindow(MakePos(5, 0), 0, 0, 0.5f, 0.5f);  // outside: nothing
}

TEST_F(TerrainTest, CentringMovesTheTerrainOnce) {
    TD3DTerrain& t = Grid(8, 4, 1, D3DVECTOR{10, 2, 10});
    t.SetCentered(true);
    t.SetCentered(true);
    // Centring takes half the 8 x 4 extent off the position: 10 - 4 = 6 and 10 - 2 = 8, with the
    // height unchanged. The second call must not take it off again.
    EXPECT_TRUE(VecEqual(t.Position, TD3DVector(6, 2, 8)));
    // The far corner is now at 6 + 8 = 14 and 8 + 4 = 12, and it still counts as inside.
    EXPECT_TRUE(t.ContainsPoint(14, 12));
    EXPECT_FALSE(t.ContainsPoint(14.1f, 12));
    EXPECT_FLOAT_EQ(t.Cells[0][3].WorldBox.MinX, 6);  // the cells follow
    t.SetCentered(false);
    EXPECT_TRUE(VecEqual(t.Position, TD3DVector(10, 2, 10)));
    // A builder asked for a centred terrain centres it on its new extent.
    ASSERT_TRUE(t.BuildGrid(2, 2, 1, 1, -1, 1, 1, true, 1));
    EXPECT_TRUE(VecEqual(t.Position, TD3DVector(9, 2, 9)));
    // The terrain is already centred from the build before, so the old shift has to be undone
    // first: 10 - 2 = 8. Taking 2 from the shifted 9 would give 7.
    ASSERT_TRUE(t.BuildGrid(4, 4, 1, 1, -1, 1, 1, true, 1));
    EXPECT_TRUE(VecEqual(t.Position, TD3DVector(8, 2, 8)));
}

TEST_F(TerrainTest, TilingOnceSpansTheTextureOverTheGrid) {
    TD3DTerrain& t = Grid(8, 8);
    t.SetTiling(1, 1);
    for (std::int32_t i = 0; i <= 8; ++i)
        for (std::int32_t j = 0; j <= 8; ++j) {
            const TTerrainVertex& v = At(t, i, j);
            EXPECT_FLOAT_EQ(v.Tu1, float(i) / 8);
            EXPECT_FLOAT_EQ(v.Tv1, 1 - float(j) / 8);  // 1 at the near edge, 0 at the far one
            // The second set of coordinates counts whole cells and does not depend on the tiling,
            // so a texture on it repeats once per cell. Tv2 falls with j just as Tv1 does.
            EXPECT_EQ(v.Tu2, float(i));
            EXPECT_EQ(v.Tv2, float(8 - j));
        }
    t.SetTiling(2, 4);
    // Twice across gives 2 * 8 / 8 = 2 at the far corner. Tv1 starts from 1 at the near edge and
    // falls by the tiling of 4, so it ends at 1 - 4 = -3.
    EXPECT_FLOAT_EQ(At(t, 8, 8).Tu1, 2);
    EXPECT_FLOAT_EQ(At(t, 8, 8).Tv1, -3);
}
