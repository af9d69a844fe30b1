// The terrain's draw: the body (every cell without a texture of its own)
// from the culled index list through the first effect or with fixed
// function, the splat passes of a terrain cut into blocks, the cells with a
// texture, material or mark of their own as quads (one by one or in batches
// of equal key), and the blinking of highlighted marks.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/particles.h"

#include <algorithm>
#include <exception>
#include <string>

namespace {

// Position, normal, colour and two coordinate pairs: the 44-byte vertex.
constexpr DWORD PlainFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// What a cell binds of the effect record: material and maps.
const TEffectCodes CellCodes = EffectCodes({32, 33, 34, 35, 36, 54, 55, 56, 64});

// The option is a bit number, not a mask: option 3 tests the value 8. Without an engine every
// option counts as off.
bool OptionSet(std::uint8_t option) {
    return GameEngine && (GameEngine->RenderOptions & (1u << option));
}

// The LogAndShow of the draw must not raise out of Render itself.
void Report(const std::string& text) {
    // Render calls this from inside its catch block, so an exception leaving here would skip the
    // restoring of the device state that follows.
    try {
        if (GameEngine) GameEngine->LogAndShow(text);
    } catch (...) {
    }
}

// The passes of one Render call.
class TTerrainPasses {
public:
    // Holds references and owns nothing; Render makes one on the stack per call.
    TTerrainPasses(TD3DTerrain& terrain, TEngine& engine, IDirect3DDevice9* device)
        : t(terrain), e(engine), d(device) {}

    bool EffectPath();
    void FixedFunctionPath();

private:
    // Does no range check, so InGrid has to be asked first.
    TTerrainCell& CellOf(const TTerrainCellOrderEntry& entry) {
        return t.Cells[std::size_t(entry.Col)][std::size_t(entry.Row)];
    }
    // CellOrder is a list apart from the grid, so an entry is tested against the counts and
    // against the real sizes of the vectors.
    bool InGrid(const TTerrainCellOrderEntry& entry) const {
        return entry.Col >= 0 && entry.Col < t.Cols && entry.Row >= 0 && entry.Row < t.Rows &&
               std::size_t(entry.Col) < t.Cells.size() &&
               std::size_t(entry.Row) < t.Cells[std::size_t(entry.Col)].size();
    }
    // FVF 0x252 for 44-byte vertices, the declaration for 52-byte ones.
    void SetVertexInput(bool tangents) {
        if (tangents && t.VertexDeclaration)
            d->SetVertexDeclaration(t.VertexDeclaration);
        else
            d->SetFVF(PlainFVF);
    }
    // The cell vertices carry tangents exactly when the terrain has its
    // normal map (they follow it whenever they are made).
    bool CellTangents() const { return t.UseNormalMap; }
    UINT CellStride() const { return CellTangents() ? 52 : 44; }
    // An empty culled list is normal when the body is out of view; the draw call is then left out.
    bool BodyReady() const { return t.VertexBuffer && t.IndexBuffer && t.CulledIndexCount > 0; }

    void DrawBody(UINT minVertex, UINT vertexCount) {
        // Assigned, not added, so several effect passes count the body once. The cell passes add
        // to it afterwards, which is why the body has to come first.
        t.DrawnIndexCount = t.CulledIndexCount;
        d->SetStreamSource(0, t.VertexBuffer, 0, UINT(t.VertexStride));
        d->SetIndices(t.IndexBuffer);
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, minVertex, vertexCount, 0,
                                UINT(t.CulledIndexCount / 3));
    }
    void DrawFixedBody();

    const D3DMATERIAL9& CellMaterialOf(const TTerrainCell& c) const {
        // A mark wins over the cell's own material, but only while Highlight is 0 (steady) or 1
        // (lit phase). At -1 the cell falls through to its usual material, and that alternation is
        // the blinking.
        if (c.Marked && c.Highlight >= 0) return t.MarkedMaterial;
        if (TEngine::IsValidSlot(&e.Materials, c.MaterialIndex))
            return e.Materials[std::size_t(c.MaterialIndex)]->Material;
        return t.CellMaterial;
    }
    void MapsIntoRecord(const TTerrainCell& c) {
        const bool noMaps = OptionSet(RenderNoNormalMaps);
        EffectParams.TextureIndex = c.TextureIndex;
        // -1 stands for no map. The option for normal maps switches off height maps as well; the
        // colour texture is not affected by either option.
        EffectParams.NormalMapIndex = noMaps ? -1 : c.NormalMapIndex;
        EffectParams.HeightMapIndex = noMaps ? -1 : c.HeightMapIndex;
        EffectParams.CubeMapIndex = OptionSet(RenderNoEnvironmentMaps) ? -1 : c.CubeMapIndex;
    }

    bool EffectCellPass(ID3DXEffect* fx, D3DXHANDLE technique, const TArrEffectParam& codes);
    bool EffectCellsOneByOne(ID3DXEffect* fx, const TArrEffectParam& codes);
    bool EffectCellBatches(ID3DXEffect* fx, const TArrEffectParam& codes);
    void MoveMarkerEffect(const TTerrainCell& c);
    void FixedFunctionCellPass();

    TD3DTerrain& t;
    TEngine& e;
    IDirect3DDevice9* d;
};

// ---- Effect path ------------------------------------------------------------------

// True when the effect was used: the body pass ran (whatever it drew), or
// the cell pass drew a cell or a batch.
bool TTerrainPasses::EffectPath() {
    TEffectFile* file = EffectFileAt(e, t.Effects[0]);
    ID3DXEffect* fx = file ? file->Effect : nullptr;
    // False here sends Render to the fixed-function path.
    if (!fx) return false;
    // The record is shared, so it is emptied before it is filled; values of the object drawn
    // before would otherwise reach this effect.
    EffectParams = TEffectParams{};
    t.PrepareEffectParams();
    EffectParams.Material = t.TerrainMaterial;
    const D3DXHANDLE technique = fx->GetTechniqueByName(EffectParams.Technique.c_str());
    TArrEffectParam codes;
    // Looked up once per frame; the cells then bind only these parameters instead of the whole
    // record.
    file->GetParamsOfCodes(CellCodes, codes);
    bool used = false;
    if (t.TextureIndex >= 0) {
        SetVertexInput(t.VertexStride == 52);
        BindEffectParams(e, &EffectParams, nullptr, false);
        UINT passes = 0;
        if (technique && SUCCEEDED(fx->SetTechnique(technique)) &&
            SUCCEEDED(fx->Begin(&passes, 0))) {
            for (UINT p = 0; p < passes; ++p) {
                if (FAILED(fx->BeginPass(p))) continue;
                if (BodyReady()) DrawBody(0, UINT(t.VertexCount));
                fx->EndPass();
            }
            fx->End();
        }
        used = true;
    }
    // The call stands left of the || on purpose: the other way round, a drawn body would suppress
    // the cells. With a quadtree it runs even when cells are not drawn, because it also resets
    // their Visited flags.
    if (t.DrawCells || t.QuadTreeRoot) used = EffectCellPass(fx, technique, codes) || used;
    return used;
}

bool TTerrainPasses::EffectCellPass(ID3DXEffect* fx, D3DXHANDLE technique,
                                    const TArrEffectParam& codes) {
    SetVertexInput(CellTangents());
    // The order comes first, since batches are cut from CellOrder and RebuildCellOrder marks them
    // dirty.
    if (t.DrawCells && t.SortedCellDrawing && t.ResortCells) t.RebuildCellOrder();
    // The batches are made before the effect begins: making the cell
    // buffers may raise.
    if (t.SortedCellDrawing &&
        (t.BatchesDirty || t.QuadTreeRoot || !t.CellVertexBuffer || !t.CellIndexBuffer))
        t.BuildCellBatches();
    if (t.DrawCells) {
        d->SetStreamSource(0, t.CellVertexBuffer, 0, CellStride());
        // Single cells are drawn as strips without indices; the batches set their index buffer
        // themselves.
        d->SetIndices(nullptr);
    }
    BindEffectParams(e, &EffectParams, nullptr, false);
    if (!technique || FAILED(fx->SetTechnique(technique))) return false;
    return t.SortedCellDrawing ? EffectCellBatches(fx, codes) : EffectCellsOneByOne(fx, codes);
}

// One Begin spans all cells. Each cell's parameters are bound between passes, before BeginPass, so
// they take effect without a CommitChanges.
bool TTerrainPasses::EffectCellsOneByOne(ID3DXEffect* fx, const TArrEffectParam& codes) {
    UINT passes = 0;
    if (FAILED(fx->Begin(&passes, 0))) return false;
    bool used = false;
    for (const TTerrainCellOrderEntry& entry : t.CellOrder) {
        if (!InGrid(entry)) continue;
        TTerrainCell& c = CellOf(entry);
        const bool empty = c.MaterialIndex < 0 && c.TextureIndex < 0 && c.NormalMapIndex < 0 &&
                           c.SecondTextureIndex < 0 && !c.Marked;
        // With a quadtree, a cell that was not visited lies outside the view. An empty cell is
        // part of the body and is drawn here only if DrawEmptyCells asks for it.
        if (t.DrawCells && !(t.QuadTreeRoot && !c.Visited) && !(empty && !t.DrawEmptyCells)) {
            MapsIntoRecord(c);
            EffectParams.Material = CellMaterialOf(c);
            BindEffectParams(e, &EffectParams, &codes, false);
            for (UINT p = 0; p < passes; ++p) {
                if (FAILED(fx->BeginPass(p))) continue;
                t.DrawCell(entry.Col, entry.Row);
                fx->EndPass();
                t.DrawnIndexCount += 6;
            }
            used = true;
        }
        // Cleared for skipped cells too, so that a flag from this frame cannot make the cell count
        // as visible in the next.
        c.Visited = false;
    }
    fx->End();
    return used;
}

// The marker effect stands on the cell's centre at the cell's lowest height.
void TTerrainPasses::MoveMarkerEffect(const TTerrainCell& c) {
    // The system may be gone while the cell still holds its index, so the slot is checked before
    // use.
    if (!TEngine::IsValidSlot(&e.ParticleSystems, c.ParticleSystem)) return;
    const TBoundingBox& b = c.WorldBox;
    e.ParticleSystems[std::size_t(c.ParticleSystem)]->SetPosition(
        D3DVECTOR{b.MinX + (b.MaxX - b.MinX) / 2, b.MinY, b.MinZ + (b.MaxZ - b.MinZ) / 2});
}

// The effect begins once per batch, each batch's record bound before its
// passes.
bool TTerrainPasses::EffectCellBatches(ID3DXEffect* fx, const TArrEffectParam& codes) {
    bool used = false;
    for (const TTerrainCellBatch& batch : t.CellBatches) {
        if (!t.DrawCells || batch.FirstEntry < 0 ||
            std::size_t(batch.FirstEntry) >= t.CellOrder.size())
            continue;
        // The batch is drawn with the maps and material of its first entry; the shared key is what
        // lets one cell speak for the rest.
        const TTerrainCellOrderEntry& entry = t.CellOrder[std::size_t(batch.FirstEntry)];
        if (!InGrid(entry)) continue;
        const TTerrainCell& c = CellOf(entry);
        if (!(c.TextureIndex >= 0 || c.NormalMapIndex >= 0 || c.SecondTextureIndex >= 0 ||
              (c.Marked && c.Highlight >= 0)))
            continue;
        MapsIntoRecord(c);
        // Three cases: an unmarked cell, or a mark in its dark phase without an effect, takes the
        // usual choice of material; a mark shown by particles only has its effect moved; any other
        // mark gets MarkedMaterial.
        if (!c.Marked || (c.Highlight < 0 && c.ParticleSystem < 0))
            EffectParams.Material = CellMaterialOf(c);
        else if (t.MarkerParticleKind != 0)
            MoveMarkerEffect(c);  // the effect shows the mark; the material stays
        else
            EffectParams.Material = t.MarkedMaterial;
        BindEffectParams(e, &EffectParams, &codes, false);
        used = true;
        UINT passes = 0;
        if (FAILED(fx->Begin(&passes, 0))) continue;
        for (UINT p = 0; p < passes; ++p) {
            if (FAILED(fx->BeginPass(p))) continue;
            d->SetStreamSource(0, t.CellVertexBuffer, 0, CellStride());
            d->SetIndices(t.CellIndexBuffer);
            // The indices count from the start of the vertex buffer, so base vertex is 0 and the
            // range only tells the device which vertices are touched. Cells starting at vertices 8
            // and 16 give 8 to 19, that is 12 vertices, with 12 indices for 4 triangles.
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(batch.MinVertex),
                                    UINT(batch.MaxVertex - batch.MinVertex + 1),
                                    UINT(batch.StartIndex), UINT(batch.IndexCount / 3));
            fx->EndPass();
            t.DrawnIndexCount += batch.IndexCount;
        }
        fx->End();
    }
    return used;
}

// ---- Fixed-function path -------------------------------------------------------------

void TTerrainPasses::FixedFunctionPath() {
    // StageTextures remembers which texture index each stage holds, -1 for unknown. It is reset
    // because an effect path that was tried first may have bound other textures.
    std::fill(std::begin(t.StageTextures), std::end(t.StageTextures), -1);
    d->SetMaterial(&t.TerrainMaterial);
    if (t.TextureIndex >= 0) {
        // Under the splats of a terrain cut into blocks the body shows the
        // base layer, which has no splat of its own.
        DrawFixedBody();
    } else if (t.Blocks.empty()) {
        d->SetTexture(0, nullptr);
    }
    // The splats go over the base layer, and the cells over both, so this order has to stay.
    if (!t.Blocks.empty()) t.RenderBlocks();
    if (t.DrawCells || t.QuadTreeRoot) FixedFunctionCellPass();
}

void TTerrainPasses::DrawFixedBody() {
    SetVertexInput(t.VertexStride == 52);
    d->SetTexture(0, EngineTexture(t.TextureIndex));
    // A texture that repeats across the terrain needs its coordinates wrapped.
    const DWORD address = t.TileU > 1 || t.TileV > 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    for (DWORD s : {0u, 1u}) {
        d->SetSamplerState(s, D3DSAMP_ADDRESSU, address);
        d->SetSamplerState(s, D3DSAMP_ADDRESSV, address);
    }
    if (!BodyReady()) return;
    // Only the span of vertices that the culled list uses is named: from 120 to 400 is 281
    // vertices.
    DrawBody(UINT(t.MinDrawnVertex), UINT(t.MaxDrawnVertex - t.MinDrawnVertex + 1));
}

void TTerrainPasses::FixedFunctionCellPass() {
    if (!t.DrawCells) {
        // Nothing is drawn, but the flags of this frame's culling still have to go, as they do in
        // the loop below.
        for (std::vector<TTerrainCell>& column : t.Cells)
            for (TTerrainCell& c : column) c.Visited = false;
        return;
    }
    if (t.SortedCellDrawing && t.ResortCells) t.RebuildCellOrder();
    SetVertexInput(CellTangents());
    d->SetStreamSource(0, t.CellVertexBuffer, 0, CellStride());
    d->SetIndices(nullptr);
    const bool noCubeMaps = OptionSet(RenderNoEnvironmentMaps);
    auto clearStage = [&](DWORD s) {
        d->SetTexture(s, nullptr);
        if (s < 5) t.StageTextures[s] = -1;  // the memory follows the stage
    };
    for (const TTerrainCellOrderEntry& entry : t.CellOrder) {
        if (!InGrid(entry)) continue;
        TTerrainCell& c = CellOf(entry);
        const bool empty =
            c.MaterialIndex < 0 && c.TextureIndex < 0 && c.SecondTextureIndex < 0 && !c.Marked;
        // A cube map or normal map alone does not make a cell worth drawing here; it needs a
        // material, one of the two textures or a mark.
        if ((t.QuadTreeRoot && !c.Visited) || (empty && !t.DrawEmptyCells)) {
            c.Visited = false;
            continue;
        }
        // s is the next free texture stage. The cell's texture, cube map and second texture take
        // stages in this order, and a missing one leaves no gap.
        DWORD s = 0;
        if (c.Marked && c.Highlight >= 0)
            d->SetMaterial(&t.MarkedMaterial);
        else if (!e.ApplyMaterial(c.MaterialIndex))
            d->SetMaterial(&t.TerrainMaterial);
        if (c.TextureIndex >= 0) {
            // Neighbours in the sorted order often share a texture, so the bind is skipped when
            // the stage already holds it. This holds only as long as whoever changes a stage also
            // updates StageTextures.
            if (t.StageTextures[s] != c.TextureIndex) {
                t.StageTextures[s] = c.TextureIndex;
                e.ApplyTexture(std::int32_t(s), c.TextureIndex);
            }
            ++s;
        }
        if (c.CubeMapIndex >= 0 && !noCubeMaps) {
            d->SetTexture(s, EngineCubeMap(c.CubeMapIndex));
            // The coordinates come from the reflection vector in camera space, three components,
            // instead of the vertex; the result is multiplied with the stage before.
            d->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX,
                                    D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
            d->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
            d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
            // A cube map is not a texture index, so the stage counts as unknown and the next cell
            // binds its texture afresh.
            t.StageTextures[s] = -1;
            ++s;
        }
        // Removes what a cell with more maps left behind. After one that used stages 0 to 2, a
        // cell with just a texture has s = 1 and clears stages 1 and 2.
        clearStage(s);
        clearStage(s + 1);
        if (c.SecondTextureIndex >= 0) {
            t.StageTextures[s] = c.SecondTextureIndex;
            e.ApplyTexture(std::int32_t(s), c.SecondTextureIndex);
            ++s;
        }
        if (s == 0) clearStage(0);
        t.DrawCell(entry.Col, entry.Row);
        t.DrawnIndexCount += 6;
        c.Visited = false;
    }
}

}  // namespace

// ---- Render -------------------------------------------------------------------------

std::int32_t TD3DTerrain::Render() {
    DrawnIndexCount = 0;
    // -1 tells the caller that the terrain was not visible; 0 means that no device was there or
    // nothing was drawn.
    if (!Visible || !IsVisible()) return -1;
    IDirect3DDevice9* d = GameEngine ? GameEngine->Device : nullptr;
    if (!d) return 0;
    try {
        std::fill(std::begin(StageTextures), std::end(StageTextures), -1);
        d->SetTransform(D3DTS_WORLD, &World);
        // What a quadtree lets through depends on the view, so the list is rebuilt each frame;
        // without one, only after a change. This must come before the passes, which draw from the
        // culled list.
        if (QuadTreeRoot || IndexListDirty) RebuildIndexList();
        // From here on the count is what is drawn: the body's list, the cells.
        DrawnIndexCount = 0;
        TTerrainPasses passes(*this, *GameEngine, d);
        const bool effect = !Effects.empty() && !OptionSet(RenderNoEffects) &&
                            EffectFileAt(*GameEngine, Effects[0]);
        // The fixed-function path also steps in when the effect is there but reports that it drew
        // nothing.
        if (!effect || !passes.EffectPath()) passes.FixedFunctionPath();
    } catch (const std::exception&) {
        Report(std::string("Exception in Terrain.Render: \nEffect=") +
               (Effects.empty() ? "False" : "True") + ", QuadTree=" +
               (QuadTreeRoot ? "True" : "False") + "\nAnzVertices: " + std::to_string(VertexCount) +
               " AnzIndizes: " + std::to_string(DrawnIndexCount));
    }
    // The device as it was, whatever path ran.
    if (RestoreStateBlock) RestoreStateBlock->Apply();
    // The state block need not cover the bound textures, so both stages are emptied for the object
    // drawn next.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Counts the body and the cells. The splats are left out, as the result of RenderBlocks is not
    // added.
    return DrawnIndexCount;
}

// Draws block by block, and within a block its layers in ascending order, each with its own
// texture and texture matrix. Returns the sum of what DrawSplat reports.
std::int32_t TD3DTerrain::RenderBlocks() {
    IDirect3DDevice9* d = GameEngine ? GameEngine->Device : nullptr;
    if (!d) return 0;
    if (SplatStateBlock) SplatStateBlock->Apply();
    d->SetFVF(PlainFVF);
    std::int32_t drawn = 0;
    for (auto& column : Blocks)
        for (auto& block : column) {
            if (!block || !block->VertexBuffer || !GameEngine->BoxInFrustum(block->WorldBox))
                continue;
            d->SetStreamSource(0, block->VertexBuffer, 0, sizeof(TTerrainVertex));
            // Bounded by both lists, as a block may hold counts for fewer layers than the terrain
            // has.
            for (std::size_t l = 0; l < Layers.size() && l < block->LayerPixelCount.size(); ++l) {
                // A layer that covers no pixel of this block costs no draw call.
                if (block->LayerPixelCount[l] <= 0) continue;
                d->SetTexture(0, EngineTexture(Layers[l].TextureIndex));
                d->SetTransform(D3DTS_TEXTURE0, &Layers[l].TextureMatrix);
                drawn += block->DrawSplat(std::uint8_t(l));
            }
        }
    if (RestoreStateBlock) RestoreStateBlock->Apply();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The matrix of the last layer would otherwise stay on stage 0 for the cells drawn after this.
    d->SetTransform(D3DTS_TEXTURE0, &IdentityMatrix);
    return drawn;
}

// ---- Cells ------------------------------------------------------------------------------

void TD3DTerrain::SortCells() {
    // Switches the terrain to sorted drawing for good, which in the effect path also means batches
    // instead of single cells.
    SortedCellDrawing = true;
    RebuildCellOrder();
}

// Cuts CellOrder into runs of equal key and writes the indices of their cells one after another.
// Keys 3, 3, 7 with all cells visible give a batch with StartIndex 0 and 12 indices, then one with
// StartIndex 12 and 6. False means there is no usable index buffer; true does not promise new
// batches.
bool TD3DTerrain::BuildCellBatches() {
    if (!CellIndexBuffer || !CellVertexBuffer) CreateCellBuffers();
    if (!CellIndexBuffer) return false;
    D3DINDEXBUFFER_DESC desc{};
    void* data = nullptr;
    // A refused lock keeps the old batches and tries again next frame.
    if (FAILED(CellIndexBuffer->GetDesc(&desc)) ||
        FAILED(CellIndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return true;
    if (IndexSize != 4 && IndexSize != 2) {
        CellIndexBuffer->Unlock();
        return false;
    }
    // Through the buffer's own size; 16-bit indices reach the first 16384
    // cells' vertices only.
    const std::size_t room = desc.Size / UINT(IndexSize);
    const std::int64_t maxVertex = IndexSize == 2 ? 0xFFFF : 0xFFFFFFFFll;
    CellBatches.clear();
    std::size_t s = 0, e = 0;
    while (e < CellOrder.size()) {
        TTerrainCellBatch batch;
        batch.StartIndex = std::int32_t(s);
        batch.FirstEntry = std::int32_t(e);
        // Start values at the far ends, so the first cell added sets both.
        std::int32_t lowest = 2147483647, highest = 0;
        const std::int32_t key = CellOrder[e].Key;
        // Takes at least one entry per round, so the outer loop always moves on, even over entries
        // outside the grid.
        do {
            const TTerrainCellOrderEntry& entry = CellOrder[e];
            if (InGrid(MakePos(entry.Col, entry.Row))) {
                TTerrainCell& cell = Cells[std::size_t(entry.Col)][std::size_t(entry.Row)];
                const std::int64_t v = cell.FirstCellVertex;
                // v + 3 is the cell's last vertex. With 16-bit indices a cell starting at 65532
                // just fits, ending at 65535, and the next one is left out instead of wrapping
                // round to low vertices.
                if ((!QuadTreeRoot || cell.Visited) && s + 6 <= room && v + 3 <= maxVertex) {
                    // The same two triangles with the same winding as the strip in DrawCell, so
                    // culling treats both ways alike. For v = 8 they are 9, 10, 8 and 10, 9, 11.
                    const std::uint32_t six[6] = {std::uint32_t(v + 1), std::uint32_t(v + 2),
                                                  std::uint32_t(v),     std::uint32_t(v + 2),
                                                  std::uint32_t(v + 1), std::uint32_t(v + 3)};
                    for (int k = 0; k < 6; ++k) {
                        if (IndexSize == 4)
                            static_cast<std::uint32_t*>(data)[s + std::size_t(k)] = six[k];
                        else
                            static_cast<std::uint16_t*>(data)[s + std::size_t(k)] =
                                std::uint16_t(six[k]);
                    }
                    lowest = std::min(lowest, std::int32_t(v));
                    highest = std::max(highest, std::int32_t(v + 3));
                    s += 6;
                    batch.IndexCount += 6;
                }
                // The flag has been used up here, so the drawing of batches must not ask for it.
                cell.Visited = false;
            }
            ++e;
        } while (e < CellOrder.size() && CellOrder[e].Key == key);
        // A run without a visible cell leaves no batch; its vertex range would still hold the
        // start values.
        if (batch.IndexCount > 0) {
            batch.MinVertex = lowest;
            batch.MaxVertex = highest;
            CellBatches.push_back(batch);
        }
    }
    CellIndexBuffer->Unlock();
    BatchesDirty = false;
    return true;
}

// The caller has to set the vertex format and, when there is a buffer, the stream. Four vertices
// make a strip of two triangles; without a buffer they come straight from the cell's Corners.
void TD3DTerrain::DrawCell(std::int32_t col, std::int32_t row) {
    IDirect3DDevice9* d = GameEngine ? GameEngine->Device : nullptr;
    if (!d || !InGrid(MakePos(col, row))) return;
    const TTerrainCell& cell = Cells[std::size_t(col)][std::size_t(row)];
    if (CellVertexBuffer)
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, UINT(cell.FirstCellVertex), 2);
    else
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, cell.Corners, sizeof(TTerrainTangentVertex));
}

// ---- Blinking -----------------------------------------------------------------------------

void TD3DTerrain::Update() {
    TRenderobject::Update();
    if (!BlinkOn || !GameEngine) return;
    const double now = GameEngine->GetFrameTime();
    // The time is set to now rather than moved on by 1.0, so a long pause causes one change of
    // phase and not a burst of them.
    if (now - LastBlinkTime <= 1.0) return;
    LastBlinkTime = now;
    for (std::vector<TTerrainCell>& column : Cells)
        for (TTerrainCell& c : column) {
            if (!c.Marked) continue;
            // Only 1 and -1 trade places. A marked cell with 0 was never highlighted and shows its
            // mark steadily.
            if (c.Highlight == 1)
                c.Highlight = -1;
            else if (c.Highlight == -1)
                c.Highlight = 1;
        }
    ResortCells = true;
}
