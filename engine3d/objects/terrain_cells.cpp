// What the game attaches to a terrain's cells (material, textures, tag),
// marks with their particle effects, the highlight, the cell draw order, and
// the placement of the whole terrain (centred or cornered) and its tiling.
// Each operation changes a few fields and raises the flags through which the
// drawing picks the change up in the next frame.
#include "engine3d/objects/terrain.h"

#include <algorithm>

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/objects/particles.h"

namespace {

// The stop mode of a particle system that stops emitting and goes once its
// particles have died.
constexpr std::uint8_t StopWhenDone = 1;

}  // namespace

// A cell outside the grid is ignored without a report. The two flags serve different lists:
// ResortCells because the sort key in RebuildCellOrder is built from TextureIndex, IndexListDirty
// because Render rebuilds the body's index list on it.
void TD3DTerrain::SetCellData(TPos cell, std::int32_t material, std::int32_t texture,
                              std::int32_t normalMap, std::int32_t heightMap, std::int32_t cubeMap,
                              std::int32_t secondTexture, std::int8_t tag) {
    if (!InGrid(cell)) return;
    TTerrainCell& c = Cells[std::size_t(cell.X)][std::size_t(cell.Y)];
    c.MaterialIndex = material;
    c.TextureIndex = texture;
    c.NormalMapIndex = normalMap;
    c.HeightMapIndex = heightMap;
    c.CubeMapIndex = cubeMap;
    c.SecondTextureIndex = secondTexture;
    c.Tag = tag;
    // The cell may have joined or left the terrain body.
    ResortCells = true;
    IndexListDirty = true;
}

// ---- Marks and their effects ----------------------------------------------------

void TD3DTerrain::StopCellEffect(TTerrainCell& cell) {
    // -1 means the cell has no effect, so stopping twice does nothing. The slot is checked because
    // the engine may have dropped the system since; the cell forgets its index either way.
    if (cell.ParticleSystem <= -1) return;
    if (GameEngine && TEngine::IsValidSlot(&GameEngine->ParticleSystems, cell.ParticleSystem))
        GameEngine->ParticleSystems[std::size_t(cell.ParticleSystem)]->StopMode = StopWhenDone;
    cell.ParticleSystem = -1;
}

// The batched cell pass moves the effect onto its cell.
std::int32_t TD3DTerrain::StartMarkerEffect() {
    if (!GameEngine) return -1;
    return GameEngine->AddParticleSystem(D3DVECTOR{0, 0, 0}, MarkerParticleKind, 0, nullptr, -1.0f);
}

// Marking a marked cell again is allowed: its running effect is stopped first, otherwise the index
// would be overwritten and nothing could stop that effect any more. With kind 0 the mark shows
// through MarkedMaterial instead.
void TD3DTerrain::MarkCell(TPos cell) {
    if (!InGrid(cell)) return;
    TTerrainCell& c = Cells[std::size_t(cell.X)][std::size_t(cell.Y)];
    c.Marked = true;
    if (MarkerParticleKind != 0) {
        StopCellEffect(c);
        c.ParticleSystem = StartMarkerEffect();
    }
    ResortCells = true;
}

// Highlight counts only together with Marked: Update and the choice of material skip the value on
// an unmarked cell. It starts at 1, the phase in which the mark is shown.
void TD3DTerrain::HighlightCell(TPos cell) {
    if (!InGrid(cell)) return;
    Cells[std::size_t(cell.X)][std::size_t(cell.Y)].Highlight = 1;
    BlinkOn = true;
}

void TD3DTerrain::ClearMarks() {
    for (std::vector<TTerrainCell>& column : Cells)
        for (TTerrainCell& c : column) {
            c.Marked = false;
            c.Highlight = 0;
        }
    // Must follow the loop: with no cell marked any more, this call stops the running effects and
    // starts none.
    RecreateCellEffects();
    ResortCells = true;
}

void TD3DTerrain::RecreateCellEffects() {
    for (std::vector<TTerrainCell>& column : Cells)
        for (TTerrainCell& c : column) {
            StopCellEffect(c);
            if (MarkerParticleKind != 0 && c.Marked) c.ParticleSystem = StartMarkerEffect();
        }
}

// Setting the current kind again returns early, so running effects are not restarted. Kind 0 stops
// them all and leaves the marks to the material.
void TD3DTerrain::SetMarkerEffect(std::uint8_t kind) {
    if (kind == MarkerParticleKind) return;
    MarkerParticleKind = kind;
    RecreateCellEffects();
    ResortCells = true;
}

// ---- Draw order ----------------------------------------------------------------

void TD3DTerrain::RebuildCellOrder() {
    const std::size_t n = std::size_t(Cols) * std::size_t(Rows);
    CellOrder.assign(n, TTerrainCellOrderEntry{});
    TSingleArray keys(n);
    std::size_t k = 0;
    for (std::int32_t col = 0; col < Cols; ++col)
        for (std::int32_t row = 0; row < Rows; ++row, ++k) {
            const TTerrainCell& c = Cells[std::size_t(col)][std::size_t(row)];
            TTerrainCellOrderEntry& e = CellOrder[k];
            e.Col = col;
            e.Row = row;
            e.Key = c.TextureIndex;
            if (c.Marked) {
                // Keeps marked cells apart from unmarked ones of the same texture, as they need
                // another material: texture 12 gives key 12 unmarked and 100012 marked. This
                // relies on texture indices staying below 100000.
                e.Key += 100000;
                // A cell with its own effect is keyed by its position in the grid instead of its
                // texture, so the cell at k = 7 gets -7.
                if (c.ParticleSystem >= 0) e.Key = -std::int32_t(k);
            }
            keys[k] = float(e.Key);
        }
    // The sort works on the float keys; the callback makes the same swaps in CellOrder so that
    // both arrays stay in step.
    if (n > 1)
        QuickSortSingles(keys, 0, std::int32_t(n) - 1, true,
                         [this](std::int32_t a, std::int32_t b) {
                             std::swap(CellOrder[std::size_t(a)], CellOrder[std::size_t(b)]);
                         });
    ResortCells = false;
    // Batches refer to positions in CellOrder, so a new order makes the old ones meaningless.
    BatchesDirty = true;
}

// ---- Texture coordinates of a cell ----------------------------------------------

void TD3DTerrain::SetCellRotation(TPos cell, std::int32_t angle) {
    // Works on the cell's Corners in memory; SetCellTextureWindow is what copies them into the
    // vertex buffer.
    if (!InGrid(cell)) return;
    TTerrainCell& c = Cells[std::size_t(cell.X)][std::size_t(cell.Y)];
    c.RotationAngle = angle;
    // (Tu, Tv) of corners c0..c3 by the angle.
    static const float turned90[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    static const float turned180[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    static const float turned270[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    static const float upright[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    const float(*uv)[2] = upright;
    if (angle == 90 || angle == -270)
        uv = turned90;
    else if (angle == 180)
        uv = turned180;
    else if (angle == 270 || angle == -90)
        uv = turned270;
    TTerrainTangentVertex* v = c.Corners;
    const float* w = c.TextureWindow;
    for (int k = 0; k < 4; ++k) {
        // Maps the unit square into the cell's window (u0, v0, u1, v1). With window (0.5, 0, 1,
        // 0.5) and no turn, corner 0 has (0, 1) and gets Tu = 0.5 and Tv = 0.5.
        v[k].Tu = w[0] + uv[k][0] * (w[2] - w[0]);
        v[k].Tv = w[1] + uv[k][1] * (w[3] - w[1]);
    }
    auto tangent = [&](int a, int b, int d) {
        const TD3DVector n =
            VecScale(VecAdd(VecAdd(v[a].Normal, v[b].Normal), v[d].Normal), 0.33333334f);
        TD3DVector4 t;
        ComputeTriangleTangent(v[a].Position, v[b].Position, v[d].Position, t, n, v[a].Tu, v[a].Tv,
                               v[b].Tu, v[b].Tv, v[d].Tu, v[d].Tv);
        return t;
    };
    // Tangents depend on the texture coordinates, so they are made after these. The quad is two
    // triangles, 0-1-2 and 1-3-2; the shared corners keep the first one's tangent and corner 3
    // takes the second's.
    const TD3DVector4 first = tangent(0, 1, 2);
    v[0].Tangent = v[1].Tangent = v[2].Tangent = first;
    v[3].Tangent = tangent(1, 3, 2);
}

void TD3DTerrain::SetCellTextureWindow(TPos cell, float u0, float v0, float u1, float v1) {
    if (!InGrid(cell)) return;
    TTerrainCell& c = Cells[std::size_t(cell.X)][std::size_t(cell.Y)];
    const float w[4] = {u0, v0, u1, v1};
    if (std::equal(w, w + 4, c.TextureWindow)) return;
    std::copy(w, w + 4, c.TextureWindow);
    // Recomputes the corners from the new window with the turn the cell already has; it has to run
    // before the copy below.
    SetCellRotation(cell, c.RotationAngle);
    // The cell's four vertices in the cell buffer, as CreateCellBuffers lays them.
    void* data = nullptr;
    if (!CellVertexBuffer || FAILED(CellVertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
    const std::size_t first = std::size_t(c.FirstCellVertex);
    for (std::size_t k = 0; k < 4; ++k) {
        // The layout must match the one the buffer was made with, 52 bytes with tangents or 44
        // without, or the writes would land on other cells' vertices.
        if (UseNormalMap)
            static_cast<TTerrainTangentVertex*>(data)[first + k] = c.Corners[k];
        else
            static_cast<TTerrainVertex*>(data)[first + k] =
                ToPlainVertex(c.Corners[k], float(cell.X), float(cell.Y));
    }
    CellVertexBuffer->Unlock();
}

// ---- Placement and tiling ----------------------------------------------------------

void TD3DTerrain::SetCentered(bool value) {
    if (value == Centered) return;
    Centered = value;
    // Half the box in x and z, height untouched: a box of 100 by 60 moves a position of (200, 0,
    // 200) to (150, 0, 170), and back when switched off. The early return above keeps a repeated
    // call from moving it twice.
    const TD3DVector half = VecScale(VecSub(LocalBox.Max, LocalBox.Min), 0.5f);
    const TD3DVector offset(half.x, 0, half.z);
    SetPosition(value ? VecSub(Position, offset) : VecAdd(Position, offset));
    UpdateMatrix();
}

void TD3DTerrain::SetTiling(float tileU, float tileV) {
    TileU = tileU;
    TileV = tileV;
    std::size_t k = 0;
    for (std::int32_t i = 0; i <= Cols; ++i)
        for (std::int32_t j = 0; j <= Rows && k < Vertices.size(); ++j, ++k) {
            TTerrainVertex& v = Vertices[k];
            // The first pair spreads the tiling over the whole terrain: with 8 columns and TileU
            // 4, column 2 gets 2 / 8 * 4 = 1. The second pair grows by one per cell. Vertices run
            // column by column, Rows + 1 in each.
            v.Tu1 = float(i) / float(Cols) * TileU;
            v.Tv1 = 1 - float(j) / float(Rows) * TileV;
            v.Tu2 = float(i);
            v.Tv2 = float(Rows - j);
        }
    if (!Vertices.empty()) FinishGeometry();
}
