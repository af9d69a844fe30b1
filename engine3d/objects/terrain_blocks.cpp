// Texture splatting (only the scene editor makes it): layers with a byte
// blend map at 15 pixels per cell edge, and about 4 x 4 blocks, each with a
// vertex buffer of its own and, per layer that touches it, a splat: the
// block's cells the layer covers and the layer's blend map over the block
// as a 4-bit alpha texture.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/pictures.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/pascal.h"

#include <QImage>

#include <cmath>
#include <memory>

namespace {

// Blend-map pixels per cell edge.
constexpr std::int32_t Resolution = 15;

IDirect3DDevice9* Device() {
    return GameEngine ? GameEngine->Device : nullptr;
}

// Callers return its result directly, so a failed device call is shown to the user and reported as
// false in one statement.
bool Fail(const char* message) {
    ShowMessage(message);
    return false;
}

}  // namespace

// ---- Layers -----------------------------------------------------------------------

TTerrainLayer::TTerrainLayer(std::int32_t textureIndex, const D3DXMATRIX& textureMatrix,
                             const QImage& bitmap)
    : Width(bitmap.width()),
      Height(bitmap.height()),
      TextureIndex(textureIndex),
      TextureMatrix(textureMatrix) {
    // RGB32 gives four bytes per pixel whatever the source format was, and the cast to QRgb below
    // depends on that.
    const QImage picture = bitmap.convertToFormat(QImage::Format_RGB32);
    // Indexed column first, [x][y], unlike the picture's scan lines.
    Blend.assign(std::size_t(Width), std::vector<std::uint8_t>(std::size_t(Height)));
    for (std::int32_t y = 0; y < Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(Height - 1 - y));
        for (std::int32_t x = 0; x < Width; ++x) {
            const int v = qRed(line[x]);
            // Only red is used, so the picture is expected to be grey. Near-black and near-white
            // snap to the ends: 14 becomes 0, 15 stays 15, 220 stays 220 and 221 becomes 255. This
            // matters because coverage is tested as "> 0" and full cover as "> 254", and a
            // slightly dirty black would otherwise create splats.
            Blend[std::size_t(x)][std::size_t(y)] = std::uint8_t(v < 15 ? 0 : v > 220 ? 255 : v);
        }
    }
}

// Outside the map the answer is 255, so CountLayerPixels and GenerateSplatLevel treat a pixel
// beyond a layer's map as covered.
std::uint8_t TTerrainLayer::GetBlend(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 255;
    return Blend[std::size_t(x)][std::size_t(y)];
}

// Changes the byte map only, without the snapping of the constructor. The blocks hold copies made
// when they were generated, so an edit reaches their index lists and blend textures only when
// those are built again.
bool TTerrainLayer::SetBlend(std::int32_t x, std::int32_t y, std::uint8_t value) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return false;
    Blend[std::size_t(x)][std::size_t(y)] = value;
    return true;
}

// Averages the pixel with its four edge neighbours and leaves out those beyond the map, so a
// corner pixel averages three values. Four pixels of 255 and one of 220 give 1240 / 5 = 248, which
// AddLayer does not take as full cover.
std::uint8_t TTerrainLayer::GetBlendSmoothed(std::int32_t x, std::int32_t y) const {
    static const std::int32_t around[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    std::int32_t sum = 0, count = 0;
    for (const auto& d : around) {
        const std::int32_t px = x + d[0], py = y + d[1];
        if (px < 0 || py < 0 || px >= Width || py >= Height) continue;
        sum += Blend[std::size_t(px)][std::size_t(py)];
        ++count;
    }
    // The count is 0 only when the pixel and all its neighbours lie outside the map.
    return count ? std::uint8_t(Round(double(sum) / count)) : 0;
}

bool TD3DTerrain::CreateBaseLayer() {
    // Existing layers are left alone, so callers may ask for the base layer without losing
    // anything.
    if (!Layers.empty()) return true;
    QImage black(Cols * Resolution, Rows * Resolution, QImage::Format_RGB16);
    black.fill(Qt::black);
    D3DXMATRIX matrix;
    // The first texture coordinates of a block are grid coordinates, so this spreads TileU by
    // TileV repeats over the whole terrain: with Cols 64 and TileU 8, x = 64 maps to 64 * 8 / 64 =
    // 8.
    D3DXMatrixScaling(&matrix, TileU / float(Cols), TileV / float(Rows), 1);
    Layers.emplace_back(TextureIndex, matrix, black);
    return true;
}

bool TD3DTerrain::AddLayer(const std::string& textureName, const std::string& bitmapName) {
    if (!GameEngine || Cols < 1 || Rows < 1) return false;
    // The base layer must come first: index 0 is treated as the base, and GenerateBlendMaps gives
    // it no blend texture.
    if (Layers.empty()) CreateBaseLayer();
    QImage* picture = nullptr;
    if (!LoadBitmapFile(picture, bitmapName, false, 0) || !picture) return false;
    // Takes ownership of the loaded picture, so the early return below frees it too.
    const std::unique_ptr<QImage> owned(picture);
    // The 16-bit bitmap of the blend map, the picture stretched over it.
    const QImage stretched = picture
                                 ->scaled(Cols * Resolution, Rows * Resolution,
                                          Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                 .convertToFormat(QImage::Format_RGB16);
    // Loaded before the layer is appended, so a missing texture adds no layer for it.
    const std::int32_t texture = GameEngine->LoadTexture(textureName);
    if (texture == -1) return false;
    // With the identity matrix the grid coordinates are used as they are, which makes the texture
    // span one cell per repeat.
    Layers.emplace_back(texture, IdentityMatrix, stretched);
    // A pixel that a higher layer covers fully is not drawn below it.
    for (std::size_t l = 0; l < Layers.size(); ++l) {
        TTerrainLayer& layer = Layers[l];
        for (std::int32_t x = 0; x < layer.Width; ++x)
            for (std::int32_t y = 0; y < layer.Height; ++y) {
                if (layer.Blend[std::size_t(x)][std::size_t(y)] == 0) continue;
                for (std::size_t above = l + 1; above < Layers.size(); ++above) {
                    const TTerrainLayer& a = Layers[above];
                    if (x >= a.Width || y >= a.Height) continue;
                    // The smoothed value keeps the lower layer under the rim of the upper one. A
                    // pixel of 255 beside a partly covered one usually averages below 255, so the
                    // layer below is still there where the edge fades.
                    if (a.GetBlendSmoothed(x, y) > 254) {
                        layer.Blend[std::size_t(x)][std::size_t(y)] = 0;
                        break;
                    }
                }
            }
    }
    return true;
}

// The blocks must go as well, because their splats refer to layers by index.
void TD3DTerrain::FreeLayers() {
    Layers.clear();
    FreeBlocks();
}

// ---- Blocks -----------------------------------------------------------------------

void TD3DTerrain::FreeBlocks() {
    // Destroying the blocks releases their device buffers and removes their bounding-box cubes
    // from the engine.
    Blocks.clear();
}

bool TD3DTerrain::CreateBlocks() {
    FreeBlocks();
    // Fewer than 4 cells would give blocks of no cell.
    if (Cols < 4 || Rows < 4) return false;
    // Cells per block along each side, at least 1 thanks to the test above. The number of blocks
    // follows from it and need not be 4: 64 columns give bx = 16 and 4 blocks, 10 columns give bx
    // = 2 and 5 blocks.
    const std::int32_t bx = Cols / 4, bz = Rows / 4;
    if (Layers.empty()) CreateBaseLayer();
    const std::int32_t nX = Cols / bx, nZ = Rows / bz;
    for (std::int32_t p = 0; p < nX; ++p) {
        Blocks.emplace_back();
        for (std::int32_t q = 0; q < nZ; ++q) {
            Blocks.back().push_back(std::make_unique<TTerrainBlock>());
            TTerrainBlock& block = *Blocks.back().back();
            // One more vertex than cells on each side: neighbouring blocks each hold their own
            // copy of the shared border vertices. On failure the blocks made so far stay in Blocks
            // until the next FreeBlocks.
            if (!block.GenerateBlock(*this, p * bx, q * bz, bx + 1, bz + 1)) return false;
            // Needs the LocalBox that GenerateBlock has just gathered.
            block.UpdateWorldBounds(World);
        }
    }
    SetShowBlockBoxes(ShowBlockBoxes);
    return true;
}

TTerrainSplat::~TTerrainSplat() {
    ReleaseAndClear(IndexBuffer);
    ReleaseAndClear(BlendTexture);
}

// The cube drawn around the block belongs to the engine, not to the block, so it has to be removed
// explicitly or it would outlive the block.
TTerrainBlock::~TTerrainBlock() {
    Splats.clear();
    LayerPixelCount.clear();
    ReleaseAndClear(VertexBuffer);
    ShowBoundingBox(false);
}

// Fills the vertex buffer, then runs three steps that build on one another: the pixel counts
// decide which layers get a splat, and the splats decide which blend textures are made. The first
// step that fails ends the chain.
bool TTerrainBlock::GenerateBlock(const TD3DTerrain& terrain, std::int32_t x0, std::int32_t z0,
                                  std::int32_t vertsX, std::int32_t vertsZ) {
    // Only the address is kept, and later steps read the layers through it, so the terrain must
    // outlive the block.
    Terrain = &terrain;
    TerrainIndex = terrain.Info.Index;
    X0 = x0;
    Z0 = z0;
    VertsX = vertsX;
    VertsZ = vertsZ;
    CellsX = vertsX - 1;
    CellsZ = vertsZ - 1;
    IDirect3DDevice9* d = Device();
    ReleaseAndClear(VertexBuffer);
    if (!d || FAILED(d->CreateVertexBuffer(UINT(VertsX * VertsZ) * sizeof(TTerrainVertex),
                                           D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &VertexBuffer,
                                           nullptr))) {
        VertexBuffer = nullptr;
        return Fail("TTerrainBlock.GenerateBlock: CreateVertexBuffer failed");
    }
    void* data = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, &data, 0)) || !data)
        return Fail("TTerrainBlock.GenerateBlock: VertexBuffer.Lock failed");
    auto* out = static_cast<TTerrainVertex*>(data);
    bool first = true;
    // Vertices are written row by row along x, so vertex (x, z) of the block has index z * VertsX
    // + x. GenerateSplatLevel relies on this order.
    for (std::int32_t z = Z0; z < Z0 + VertsZ; ++z)
        for (std::int32_t x = X0; x < X0 + VertsX; ++x) {
            TTerrainVertex v;
            // The terrain numbers its vertices the other way, column by column with Rows + 1 in
            // each: with Rows 64, x = 2 and z = 3 give 65 * 2 + 3 = 133.
            terrain.GetVertex((terrain.Rows + 1) * x + z, v);
            if (first) {
                // The first vertex starts the box. Growing it from a default could wrongly include
                // the origin.
                LocalBox.Min = LocalBox.Max = v.Position;
                first = false;
            } else {
                ExtendBox(LocalBox.Min, LocalBox.Max, v.Position);
            }
            // Grid coordinates for the layer's texture matrix, 0..1 across the
            // block for its blend map.
            v.Tu1 = float(x);
            v.Tv1 = float(z);
            // In a block of 16 cells, the fifth vertex gets 4 / 16 = 0.25. Each side must have at
            // least one cell, or this divides by zero.
            v.Tu2 = float(x - X0) / float(CellsX);
            v.Tv2 = float(z - Z0) / float(CellsZ);
            *out++ = v;
        }
    VertexBuffer->Unlock();
    const bool counted = CountLayerPixels();
    const bool splats = counted && GenerateSplatLevels();
    return splats && GenerateBlendMaps();
}

// Visits the blend pixels of the block's own cells; the upper bounds are exclusive, so neighbours
// do not share pixels. With X0 = 16 and 16 cells, x runs from 240 to 479.
bool TTerrainBlock::CountLayerPixels() {
    if (!Terrain) return false;
    const std::vector<TTerrainLayer>& layers = Terrain->Layers;
    LayerPixelCount.assign(layers.size(), 0);
    for (std::int32_t y = Z0 * Resolution; y < (Z0 + CellsZ) * Resolution; ++y)
        for (std::int32_t x = X0 * Resolution; x < (X0 + CellsX) * Resolution; ++x)
            for (std::size_t l = 0; l < layers.size(); ++l)
                if (layers[l].GetBlend(x, y) > 0) ++LayerPixelCount[l];
    return true;
}

bool TTerrainBlock::GenerateSplatLevels() {
    Splats.clear();
    // One slot per layer, left null where the layer does not touch the block, so the slot number
    // is the layer number.
    Splats.resize(LayerPixelCount.size());
    for (std::size_t l = 0; l < LayerPixelCount.size(); ++l)
        if (LayerPixelCount[l] > 0 && !GenerateSplatLevel(std::int32_t(l))) return false;
    return true;
}

// Builds the triangle list of one layer from the cells where its map has any value above 0. The
// vertex buffer is shared by all splats of the block; only the indices differ.
bool TTerrainBlock::GenerateSplatLevel(std::int32_t layer) {
    if (!Terrain || layer < 0 || std::size_t(layer) >= Splats.size() ||
        std::size_t(layer) >= Terrain->Layers.size())
        return false;
    Splats[std::size_t(layer)] = std::make_unique<TTerrainSplat>();
    TTerrainSplat& splat = *Splats[std::size_t(layer)];
    // Kept in a byte, like the parameter of DrawSplat, so layer numbers have to stay below 256.
    splat.LayerIndex = std::uint8_t(layer);
    IDirect3DDevice9* d = Device();
    // Sized for every cell of the block; uncovered cells just leave the tail unused, and
    // PrimitiveCount limits what is drawn. Indices are 16-bit, so the block's vertex numbers must
    // not exceed 65535.
    if (!d || FAILED(d->CreateIndexBuffer(UINT(CellsX * CellsZ * 6) * 2, D3DUSAGE_WRITEONLY,
                                          D3DFMT_INDEX16, D3DPOOL_MANAGED, &splat.IndexBuffer,
                                          nullptr))) {
        splat.IndexBuffer = nullptr;
        return Fail("TTerrainBlock.GenerateSplatLevel: CreateIndexBuffer failed");
    }
    void* data = nullptr;
    if (FAILED(splat.IndexBuffer->Lock(0, 0, &data, 0)) || !data)
        return Fail("TTerrainBlock.GenerateSplatLevel: IndexBuffer.Lock failed");
    auto* out = static_cast<std::uint16_t*>(data);
    const TTerrainLayer& blend = Terrain->Layers[std::size_t(layer)];
    // A single non-zero pixel among the cell's 15 x 15 is enough to draw the whole cell; the blend
    // texture then hides the rest of it.
    auto covered = [&](std::int32_t cx, std::int32_t cz) {
        for (std::int32_t y = (Z0 + cz) * Resolution; y < (Z0 + cz + 1) * Resolution; ++y)
            for (std::int32_t x = (X0 + cx) * Resolution; x < (X0 + cx + 1) * Resolution; ++x)
                if (blend.GetBlend(x, y) > 0) return true;
        return false;
    };
    for (std::int32_t cz = 0; cz < CellsZ; ++cz)
        for (std::int32_t cx = 0; cx < CellsX; ++cx) {
            if (!covered(cx, cz)) continue;
            // Two triangles over the diagonal (cx, cz) - (cx + 1, cz + 1), facing +y.
            const std::int32_t a = cz * VertsX + cx, b = (cz + 1) * VertsX + cx;
            for (std::int32_t v : {a, b, b + 1, a, b + 1, a + 1}) *out++ = std::uint16_t(v);
            splat.IndexCount += 6;
            splat.PrimitiveCount += 2;
        }
    splat.IndexBuffer->Unlock();
    return true;
}

bool TTerrainBlock::GenerateBlendMaps() {
    if (!Terrain || Splats.empty()) return false;
    IDirect3DDevice9* d = Device();
    // One texel per blend pixel, matching Tu2 and Tv2, which run from 0 to 1 over the block.
    const std::int32_t w = CellsX * Resolution, h = CellsZ * Resolution;
    for (const std::unique_ptr<TTerrainSplat>& splat : Splats) {
        // The base layer has no blend texture.
        if (!splat || splat->LayerIndex == 0) continue;
        ReleaseAndClear(splat->BlendTexture);
        if (!d || FAILED(d->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                          &splat->BlendTexture, nullptr))) {
            splat->BlendTexture = nullptr;
            return Fail("TTerrainBlock.GenerateBlendMaps: CreateTexture failed");
        }
        D3DLOCKED_RECT rect{};
        if (FAILED(splat->BlendTexture->LockRect(0, &rect, nullptr, 0)) || !rect.pBits)
            return Fail("TTerrainBlock.GenerateBlendMaps: LockRect failed");
        const TTerrainLayer& layer = Terrain->Layers[splat->LayerIndex];
        for (std::int32_t y = 0; y < h; ++y) {
            // Pitch is in bytes and may be larger than w * 2, so each row is located by it rather
            // than by the width.
            auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(rect.pBits) +
                                                         std::ptrdiff_t(y) * rect.Pitch);
            // Keeps the top four bits as alpha and leaves colour at 0: 0xB7 becomes 0xB000, alpha
            // 11 of 15. A value of 15 ends up as alpha 0.
            for (std::int32_t x = 0; x < w; ++x)
                row[x] = std::uint16_t(
                    (std::uint32_t(layer.GetBlend(X0 * Resolution + x, Z0 * Resolution + y)) << 8) &
                    0xF000);
        }
        splat->BlendTexture->UnlockRect(0);
    }
    return true;
}

// Sets only the indices and the blend texture of stage 1. The caller must already have bound this
// block's vertex buffer, the vertex format, the layer's own texture and the render states. Returns
// the number of indices drawn, 0 where the layer has no splat here.
std::int32_t TTerrainBlock::DrawSplat(std::uint8_t layer) {
    IDirect3DDevice9* d = Device();
    if (!d || layer >= Splats.size() || !Splats[layer]) return 0;
    const TTerrainSplat& splat = *Splats[layer];
    if (splat.PrimitiveCount <= 0 || !splat.IndexBuffer) return 0;
    try {
        d->SetIndices(splat.IndexBuffer);
        d->SetTexture(1, splat.BlendTexture);
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(VertsX * VertsZ), 0,
                                UINT(splat.PrimitiveCount));
    } catch (...) {
        return 0;
    }
    return splat.PrimitiveCount * 3;
}

// Transforms all eight corners of the local box, since under a rotation any of them can become the
// outermost. Call it again whenever the world matrix changes.
void TTerrainBlock::UpdateWorldBounds(const D3DXMATRIX& world) {
    const TBoundingBox& b = LocalBox;
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: k = 5 takes MaxX, MinY and MaxZ.
        const D3DVECTOR corner{(k & 1) ? b.MaxX : b.MinX, (k & 2) ? b.MaxY : b.MinY,
                               (k & 4) ? b.MaxZ : b.MinZ};
        D3DVECTOR w;
        D3DXVec3TransformCoord(&w, &corner, &world);
        if (k == 0) {
            WorldBox.Min = WorldBox.Max = w;
        } else {
            ExtendBox(WorldBox.Min, WorldBox.Max, w);
        }
    }
    WorldSphere = SphereFromBox(WorldBox);
    // Passing the current flag changes nothing about visibility but refits a visible cube to the
    // new box.
    ShowBoundingBox(BoxShown);
}

// A negative BoxObject means there is no cube. Showing creates it once and refits it on each
// further call; hiding removes it and resets the slot, so repeated calls either way do no harm.
void TTerrainBlock::ShowBoundingBox(bool show) {
    BoxShown = show;
    if (!GameEngine) return;
    if (show) {
        if (BoxObject < 0) {
            BoxObject = GameEngine->AddCube(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                            D3DVECTOR{0, 0, 0}, 0xFFFFFFFF, false);
            // The slot is checked before every access, as adding the cube may not have given a
            // valid one.
            if (TEngine::IsValidSlot(&GameEngine->SimpleObjects, BoxObject)) {
                TSimpleObj* cube = GameEngine->SimpleObjects[std::size_t(BoxObject)];
                cube->CastsShadow = false;
                cube->Pickable = false;
                cube->SetSpecular(false);
            }
        }
        if (TEngine::IsValidSlot(&GameEngine->SimpleObjects, BoxObject))
            FitObjectToBoxRec(GameEngine->SimpleObjects[std::size_t(BoxObject)], WorldBox);
    } else if (BoxObject >= 0) {
        GameEngine->RemoveObject(11, BoxObject);
        BoxObject = -1;
    }
}
