// The terrain's device side: the whole-terrain and per-cell buffers, the two
// state blocks of the splat passes, device loss, the effect hooks, the
// shadow stubs and the ODE triangle mesh.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/physics.h"

#include <cstring>
#include <stdexcept>

namespace {

IDirect3DDevice9* Device() {
    return GameEngine ? GameEngine->Device : nullptr;
}

// 32-bit indices only where the device can address more than 65536 vertices.
bool WideIndices() {
    return GameEngine && GameEngine->Caps.MaxVertexIndex > 0xFFFF;
}

// Clearing the pointer makes a second release harmless and lets other methods use null as "not
// created".
template <class T>
void ReleaseInto(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Border vertices move this far inwards, so that ODE never sees a triangle
// edge exactly on the terrain's extent.
constexpr float BorderInset = 0.001f;

// With an extent of 0 to 100, 0 becomes 0.001, 100 becomes 99.999 and 50 stays as it is.
float Inset(float v, float min, float max) {
    if (v - min < BorderInset) return v + BorderInset;
    if (max - v < BorderInset) return v - BorderInset;
    return v;
}

}  // namespace

// ---- Whole-terrain buffers -------------------------------------------------------

void TD3DTerrain::ReleaseBuffers() {
    ReleaseInto(VertexBuffer);
    ReleaseInto(IndexBuffer);
}

// Rebuilds both buffers from Vertices and Indices. Without a device it only drops the old ones; if
// the device refuses a buffer it throws, so callers such as AddEffect can throw too.
void TD3DTerrain::CreateBuffers() {
    ReleaseBuffers();
    // The stride of the tangent layout or of the plain one. These numbers must match the sizes of
    // TTerrainTangentVertex and TTerrainVertex.
    VertexStride = UseNormalMap ? 52 : 44;
    IDirect3DDevice9* device = Device();
    if (!device) return;
    LastResult = device->CreateVertexBuffer(UINT(VertexCount) * UINT(VertexStride), 0, 0,
                                            D3DPOOL_MANAGED, &VertexBuffer, nullptr);
    if (FAILED(LastResult)) {
        VertexBuffer = nullptr;
        throw std::runtime_error("Create Vertexbuffer for Terrain failed");
    }
    IndexSize = WideIndices() ? 4 : 2;
    if (FAILED(device->CreateIndexBuffer(UINT(IndexCount) * UINT(IndexSize), 0,
                                         IndexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &IndexBuffer, nullptr))) {
        IndexBuffer = nullptr;
        throw std::runtime_error("Create Indexbuffer for Terrain failed");
    }
    void* vertices = nullptr;
    void* indices = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, &vertices, 0)) || !vertices) return;
    if (FAILED(IndexBuffer->Lock(0, 0, &indices, 0)) || !indices) {
        // The vertex buffer is already locked at this point and must not be left so.
        VertexBuffer->Unlock();
        return;
    }
    // The indices are written before the vertices because the tangent computation below reads them
    // from the locked buffer.
    if (IndexSize == 4) {
        std::memcpy(indices, Indices.data(), Indices.size() * 4);
    } else {
        auto* out = static_cast<std::uint16_t*>(indices);
        // Indices are kept as 32-bit values and narrowed here, which is only right while each is
        // at most 65535.
        for (std::size_t k = 0; k < Indices.size(); ++k) out[k] = std::uint16_t(Indices[k]);
    }
    bool plain = !UseNormalMap;
    if (UseNormalMap) {
        auto* out = static_cast<TTerrainTangentVertex*>(vertices);
        for (std::size_t k = 0; k < Vertices.size(); ++k) out[k] = ToTangentVertex(Vertices[k]);
        // Works in place on the locked memory, so the vertices must have been converted before and
        // the buffers unlocked only afterwards.
        if (!ComputeBufferTangents(vertices, indices, IndexSize == 2)) {
            // The terrain goes on without its normal map; the larger buffer stays.
            UseNormalMap = false;
            NormalMapIndex = HeightMapIndex = -1;
            VertexStride = 44;
            plain = true;
        }
    }
    // Also the fallback after failed tangents: it overwrites the converted vertices from the start
    // of the buffer with the plain layout, matching the stride just set to 44.
    if (plain) std::memcpy(vertices, Vertices.data(), Vertices.size() * sizeof(TTerrainVertex));
    VertexBuffer->Unlock();
    IndexBuffer->Unlock();
    IndexListDirty = true;
}

// The stride is fixed at 52, so this may only be called on vertices in the tangent layout.
bool TD3DTerrain::ComputeBufferTangents(void* vertices, const void* indices, bool indices16) {
    return ComputeTangents(vertices, indices, VertexCount, indices16, nullptr, nullptr, nullptr, 52,
                           IndexCount);
}

// ---- Cell buffers ----------------------------------------------------------------

void TD3DTerrain::ReleaseCellBuffers() {
    ReleaseInto(CellVertexBuffer);
    ReleaseInto(CellIndexBuffer);
    BatchesDirty = true;
}

// Gives each cell four vertices of its own instead of sharing them with its neighbours. The index
// buffer is only allocated here, not filled.
void TD3DTerrain::CreateCellBuffers() {
    IDirect3DDevice9* device = Device();
    if (!device) return;
    const UINT cells = UINT(Cols) * UINT(Rows);
    // Its size depends on the grid and not on the vertex layout, so it survives when AddEffect
    // drops the cell vertices. After a change of Cols or Rows, ReleaseCellBuffers has to come
    // first.
    if (!CellIndexBuffer) {
        IndexSize = WideIndices() ? 4 : 2;
        if (FAILED(device->CreateIndexBuffer(cells * 6 * UINT(IndexSize), 0,
                                             IndexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                             D3DPOOL_MANAGED, &CellIndexBuffer, nullptr))) {
            CellIndexBuffer = nullptr;
            SortedCellDrawing = false;
            throw std::runtime_error("Create Indexbufferfelder for Terrain failed");
        }
    }
    ReleaseInto(CellVertexBuffer);
    // Room for the larger layout in both cases: 10 x 10 cells take 100 * 4 * 52 = 20800 bytes, of
    // which the plain layout uses only the first 17600.
    if (FAILED(device->CreateVertexBuffer(cells * 4 * 52, 0, 0, D3DPOOL_MANAGED, &CellVertexBuffer,
                                          nullptr))) {
        CellVertexBuffer = nullptr;
        throw std::runtime_error("Create Vertexbuffer for Terrain failed");
    }
    void* data = nullptr;
    if (FAILED(CellVertexBuffer->Lock(0, 0, &data, 0)) || !data) return;
    // Two views of the same memory; UseNormalMap decides which one is written, and drawing must
    // use the matching stride.
    auto* tangent = static_cast<TTerrainTangentVertex*>(data);
    auto* plain = static_cast<TTerrainVertex*>(data);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < Cols; ++i)
        for (std::int32_t r = 0; r < Rows; ++r, ++n) {
            TTerrainCell& cell = Cells[std::size_t(i)][std::size_t(r)];
            // Cells are numbered column by column: with Rows 64, cell (2, 3) is n = 131 and starts
            // at vertex 524.
            cell.FirstCellVertex = 4 * n;
            for (int c = 0; c < 4; ++c) {
                if (UseNormalMap)
                    tangent[4 * n + c] = cell.Corners[c];
                else
                    plain[4 * n + c] = ToPlainVertex(cell.Corners[c], float(i), float(r));
            }
        }
    CellVertexBuffer->Unlock();
}

// ---- State blocks and device loss --------------------------------------------------

void TD3DTerrain::ReleaseStateBlocks() {
    ReleaseInto(RestoreStateBlock);
    ReleaseInto(SplatStateBlock);
}

// Records one block that sets up splat drawing and one that puts the usual states back. Between
// BeginStateBlock and EndStateBlock the calls are only recorded and do not change the device.
HRESULT TD3DTerrain::RecordStateBlocks() {
    ReleaseStateBlocks();
    IDirect3DDevice9* d = Device();
    if (!d) return S_OK;  // nothing to record without a device
    // Shared by both recordings. Wrapping lets a tiled layer texture repeat where its coordinates
    // go beyond 1.
    auto wrap = [d] {
        for (DWORD s : {0u, 1u}) {
            d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
            d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        }
    };
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    wrap();
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // Undoes the texture matrix that the splat block switches on for stage 0; otherwise objects
    // drawn later would have their coordinates transformed as well.
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    for (DWORD s : {0u, 1u}) {
        d->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    d->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Ends the texture cascade after the first two stages.
    d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    hr = d->EndStateBlock(&RestoreStateBlock);
    if (FAILED(hr)) {
        RestoreStateBlock = nullptr;
        return hr;
    }

    if (FAILED(hr = d->BeginStateBlock())) return hr;
    wrap();
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The new layer is weighted by its alpha and the picture below by the rest: alpha 11 of 15
    // gives 11/15 of the layer and 4/15 of what is already drawn.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0 makes the colour, the layer's texture times the lit diffuse colour.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    // Stage 1 passes that colour on unchanged and takes only alpha from its texture, the block's
    // blend map. That is why the blend textures can leave their colour bits at 0.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Sends the two grid coordinates through the stage's texture matrix, which is where a layer's
    // tiling comes in.
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    hr = d->EndStateBlock(&SplatStateBlock);
    if (FAILED(hr)) SplatStateBlock = nullptr;
    return hr;
}

// The managed buffers survive a reset; only the state blocks go.
HRESULT TD3DTerrain::Release() {
    // Direct3D 9 refuses to reset a device while state blocks exist, so they must be released
    // first and are recorded again in Restore.
    ReleaseStateBlocks();
    return TRenderobject::Release();
}

HRESULT TD3DTerrain::Restore() {
    // The base class is restored only after the recording has worked; a recording error is
    // returned as it is, while a failure of the base becomes E_FAIL.
    const HRESULT recorded = RecordStateBlocks();
    if (FAILED(recorded)) return recorded;
    return SUCCEEDED(TRenderobject::Restore()) ? S_OK : E_FAIL;
}

// ---- Effects and shadows ---------------------------------------------------------

// The vertex layout may change with the normal map: the buffers follow.
bool TD3DTerrain::AddEffect(std::uint8_t kind, const std::string& technique) {
    // The base class goes first, since the rebuild reads UseNormalMap. Buffers that were never
    // created are not created here.
    const bool attached = TRenderobject::AddEffect(kind, technique);
    if (VertexBuffer) CreateBuffers();
    // The cell vertices are dropped rather than rebuilt; CreateCellBuffers makes them again in the
    // new layout and keeps the cell index buffer.
    ReleaseInto(CellVertexBuffer);
    return attached;
}

void TD3DTerrain::UpdateEffectState() {
    TRenderobject::UpdateEffectState();
    // Same order as in AddEffect: base class first, then the buffers.
    if (VertexBuffer) CreateBuffers();
    ReleaseInto(CellVertexBuffer);
}

std::int32_t TD3DTerrain::RenderShadowVolume() {
    return 0;
}

// ---- Physics ---------------------------------------------------------------------

void TD3DTerrain::BuildTriMesh() {
    // Beyond either limit no mesh is built. At six indices per cell, 104 x 104 cells need 64896
    // and still fit, while 105 x 105 need 66150 and do not.
    if (!GameEngine || !GameEngine->World || !GameEngine->Space || VertexCount == 0 ||
        VertexCount > 65535 || IndexCount > 65535)
        return;
    // Drops the earlier geometry and its arrays before the fields below are overwritten.
    FreePhysics();
    Physics.VertexCount = VertexCount;
    Physics.IndexCount = IndexCount;
    Physics.ShapeIndex = -1;
    const dTriMeshDataID data = dGeomTriMeshDataCreate();
    Physics.MeshData = data;
    // Four floats per vertex, all zeroed at first; the fourth is padding and stays 0.
    auto* positions = new float[std::size_t(VertexCount) * 4]();
    auto* indices = new dTriIndex[std::size_t(IndexCount)];
    // ODE keeps pointers to these arrays instead of copying them, so they are stored in Physics
    // and must live as long as the geometry.
    Physics.Vertices = positions;
    Physics.Indices = indices;
    for (std::int32_t k = 0; k < VertexCount; ++k) {
        const TD3DVector& p = Vertices[std::size_t(k)].Position;
        // Only x and z are pulled in from the border; the height stays exact.
        positions[4 * k] = Inset(p.x, LocalBox.MinX, LocalBox.MaxX);
        positions[4 * k + 1] = p.y;
        positions[4 * k + 2] = Inset(p.z, LocalBox.MinZ, LocalBox.MaxZ);
    }
    for (std::int32_t k = 0; k < IndexCount; ++k) indices[k] = dTriIndex(Indices[std::size_t(k)]);
    // The strides are in bytes: 16 from one vertex to the next, and three indices from one
    // triangle to the next.
    dGeomTriMeshDataBuildSingle(data, positions, 4 * sizeof(float), VertexCount, indices,
                                IndexCount, 3 * sizeof(dTriIndex));
    Physics.Geom = dCreateTriMesh(GameEngine->Space, data, nullptr, nullptr, nullptr);
    // Lets code that receives the geometry from ODE get back to this terrain. It points into the
    // object, so the terrain must stay at its address while the geometry exists.
    if (Physics.Geom) dGeomSetData(Physics.Geom, &Info);
}
