// The terrain's construction, its two builders, the derived geometry (face
// normals, cell records), the height scale, the world matrix and destruction.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/base/pascal.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Vertex colour of terrains made by BuildFromHeightMap; BuildGrid uses DarkGrey instead.
constexpr D3DCOLOR OpaqueWhite = 0xFFFFFFFF;
constexpr D3DCOLOR DarkGrey = 0xFF404040;

// At least one cell, and few enough that the largest buffer per cell (four
// 52-byte corners) still has a 32-bit size.
bool GridFits(std::int64_t cols, std::int64_t rows) {
    // The limit per axis comes first, so the 64-bit product below stays far from overflow.
    if (cols < 1 || rows < 1 || cols > 0xFFFF || rows > 0xFFFF) return false;
    // One cell takes 208 bytes here, so about 20.6 million cells fit: 4544 x 4544 passes, 4545 x
    // 4545 is refused.
    return cols * rows * 4 * 52 <= std::int64_t(std::numeric_limits<std::uint32_t>::max());
}

// The finite test is needed for infinity, which would pass the comparison alone; NaN fails either
// way.
bool PositiveSize(float v) {
    return std::isfinite(v) && v > 0;
}

// Grows a box point by point. The caller passes first for the initial point of a set, which
// discards the old bounds; without that a box could grow but never shrink when geometry is
// rebuilt.
void ExtendLocalBox(TBoundingBox& box, const D3DVECTOR& p, bool first) {
    if (first) {
        box.Min = p;
        box.Max = p;
        return;
    }
    box.MinX = std::min(box.MinX, p.x);
    box.MinY = std::min(box.MinY, p.y);
    box.MinZ = std::min(box.MinZ, p.z);
    box.MaxX = std::max(box.MaxX, p.x);
    box.MaxY = std::max(box.MaxY, p.y);
    box.MaxZ = std::max(box.MaxZ, p.z);
}

// Tu1, Tv1, Tu2, Tv2 of a grid point.
struct TexCoords {
    float Tu1, Tv1, Tu2, Tv2;
};

// The vertices of grid points (i, j), i outer and j inner, at HeightScale
// times their sample, which is kept unscaled. The local box starts afresh:
// a smaller grid must not keep the old bounds.
template <class Sample, class Coords>
void FillVertices(TD3DTerrain& t, Sample&& sample, D3DCOLOR colour, Coords&& coords) {
    // Vertices must be empty on entry (StartBuild clears it), and Cols, Rows, the cell sizes and
    // HeightScale must already be set: the growing size of Vertices serves both as the index into
    // Samples and as the sign of the first point.
    const std::size_t count = std::size_t(t.Cols + 1) * std::size_t(t.Rows + 1);
    t.Vertices.reserve(count);
    t.Samples.assign(count, 0);
    // With j as the inner loop, point (i, j) lands at i * (Rows + 1) + j, the numbering that
    // FillCells and VertexIndexAt compute. Swapping the loops would break both.
    for (std::int32_t i = 0; i <= t.Cols; ++i)
        for (std::int32_t j = 0; j <= t.Rows; ++j) {
            const float s = sample(i, j);
            t.Samples[t.Vertices.size()] = s;
            const TD3DVector p(float(i) * t.CellSizeX, t.HeightScale * s, float(j) * t.CellSizeZ);
            ExtendLocalBox(t.LocalBox, p, t.Vertices.empty());
            const TexCoords c = coords(i, j);
            t.Vertices.push_back(
                MakeTerrainVertex(p, TD3DVector(0, 1, 0), colour, c.Tu1, c.Tv1, c.Tu2, c.Tv2));
        }
}

// The simple object fitted to a cell, or null without an engine or when the cell's index is no
// valid slot; callers have to test the result.
TSimpleObj* MarkerOf(const TTerrainCell& cell) {
    if (!GameEngine || !TEngine::IsValidSlot(&GameEngine->SimpleObjects, cell.MarkerObject))
        return nullptr;
    return GameEngine->SimpleObjects[std::size_t(cell.MarkerObject)];
}

}  // namespace

// ---- Vertices --------------------------------------------------------------------

TTerrainVertex MakeTerrainVertex(const D3DVECTOR& position, const D3DVECTOR& normal,
                                 D3DCOLOR colour, float tu1, float tv1, float tu2, float tv2) {
    // The values are matched to the fields by position, so the order here has to follow the
    // declaration of TTerrainVertex.
    return TTerrainVertex{position, normal, colour, tu1, tv1, tu2, tv2};
}

TTerrainTangentVertex ToTangentVertex(const TTerrainVertex& v) {
    TTerrainTangentVertex t{};
    // 36 bytes are position (12), normal (12), colour (4) and the first texture pair (8), laid out
    // alike in both vertex types. The second texture pair is lost, which is why ToPlainVertex has
    // to be given one.
    std::memcpy(&t, &v, 36);
    t.Tangent = TD3DVector4(0, 0, 0, 0);
    return t;
}

TTerrainVertex ToPlainVertex(const TTerrainTangentVertex& v, float tu2, float tv2) {
    TTerrainVertex p{};
    std::memcpy(&p, &v, 36);
    p.Tu2 = tu2;
    p.Tv2 = tv2;
    return p;
}

// ---- Life cycle ------------------------------------------------------------------

TD3DTerrain::TD3DTerrain(const D3DVECTOR& position, std::uint8_t infoTag, std::int32_t index)
    : TRenderobject(index, 9) {
    Info.Category = infoTag;
    TextureIndex = -1;
    // Without an engine the index stays -1, so a terrain can be constructed with no engine
    // present.
    SelectTexture = GameEngine ? GameEngine->LoadTexture("select.tga") : -1;
    SetPosition(position);
    const D3DCOLORVALUE black = MakeColorValue(0, 0, 0, 1), white = MakeColorValue(1, 1, 1, 1);
    const D3DCOLORVALUE blue = MakeColorValue(0.2f, 0.2f, 1, 1);
    const D3DCOLORVALUE grey = MakeColorValue(0.8f, 0.8f, 0.8f, 1);
    MarkedMaterial = MakeMaterial(blue, blue, white, black, 200);
    TerrainMaterial = MakeMaterial(white, white, white, black, 200);
    CellMaterial = MakeMaterial(grey, grey, white, black, 50);
    RecordStateBlocks();
    if (GameEngine && GameEngine->Device) {
        // The offsets mirror TTerrainTangentVertex: the tangent starts at 36 and its four floats
        // end at 52, the size of that vertex. A change to the struct needs the same change here.
        static const D3DVERTEXELEMENT9 layout[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 36, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
            D3DDECL_END()};
        // A failure is not raised; the null pointer records that there is no declaration, and the
        // destructor tests for it.
        if (FAILED(GameEngine->Device->CreateVertexDeclaration(layout, &VertexDeclaration)))
            VertexDeclaration = nullptr;
    }
}

// Each interface is released only if it was made, since a terrain may never have been built or may
// have had no device. Freeing the quadtree also removes its debug boxes from the engine while one
// exists.
TD3DTerrain::~TD3DTerrain() {
    Vertices.clear();
    Indices.clear();
    ReleaseStateBlocks();
    ReleaseBuffers();
    if (CellVertexBuffer) CellVertexBuffer->Release();
    if (CellIndexBuffer) CellIndexBuffer->Release();
    if (VertexDeclaration) VertexDeclaration->Release();
    CellVertexBuffer = nullptr;
    CellIndexBuffer = nullptr;
    VertexDeclaration = nullptr;
    FreeQuadTree(QuadTreeRoot);
    FreeLayers();
    FreeBlocks();
}

// ---- Builders --------------------------------------------------------------------

bool TD3DTerrain::BuildFromHeightMap(const QImage* bitmap, std::int32_t textureIndex, float tileU,
                                     float tileV, float heightScale, float scaleX, float scaleZ,
                                     std::int32_t stepX, std::int32_t stepZ, bool fixedGrid,
                                     bool centered) {
    // Everything that could leave no cell is refused before anything changes.
    if (!bitmap || bitmap->isNull() || stepX < 1 || stepZ < 1) return false;
    const std::int32_t w = bitmap->width(), h = bitmap->height();
    // In a fixed grid the steps are cell counts; otherwise they are pixels per cell. A picture 64
    // pixels wide at step 4 gives 16 - 1 = 15 cells, whose 16 grid points read columns 0, 4, up to
    // 60, so the last point stays inside the picture.
    const std::int64_t cols = fixedGrid ? stepX : Round(double(w) / stepX) - 1;
    const std::int64_t rows = fixedGrid ? stepZ : Round(double(h) / stepZ) - 1;
    if (!GridFits(cols, rows)) return false;
    // A scale of exactly 0 stands for 1; other values are taken as given, negative ones included.
    const float sx = scaleX == 0 ? 1.0f : scaleX;
    const float sz = scaleZ == 0 ? 1.0f : scaleZ;

    // Has to run before SizeX and SizeZ change, because it undoes an earlier centring with the old
    // extent.
    StartBuild(textureIndex, tileU, tileV, heightScale);
    // The size is that of the whole picture. A fixed grid is stretched to fill it, while a stepped
    // grid ends at Cols * CellSizeX: 64 pixels at step 4 and scale 1 give a size of 64 and a last
    // vertex at 60.
    SizeX = float(w) * sx;
    SizeZ = float(h) * sz;
    Cols = std::int32_t(cols);
    Rows = std::int32_t(rows);
    if (fixedGrid) {
        CellSizeX = SizeX / float(Cols);
        CellSizeZ = SizeZ / float(Rows);
    } else {
        CellSizeX = float(stepX) * sx;
        CellSizeZ = float(stepZ) * sz;
    }

    // The low byte of the colour value, the red component; picture row 0 is
    // the far edge.
    const QImage picture = bitmap->format() == QImage::Format_RGB32
                               ? *bitmap
                               : bitmap->convertToFormat(QImage::Format_RGB32);
    // The samples of every pixel are kept, not just those the grid uses, because a later BuildGrid
    // reads its heights from here.
    Heights.assign(std::size_t(w), std::vector<float>(std::size_t(h)));
    for (std::int32_t y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (std::int32_t x = 0; x < w; ++x)
            Heights[std::size_t(x)][std::size_t(y)] = float(qRed(line[x]));
    }
    // Maps a grid point to a pixel, with j = 0 at the bottom picture row. In a fixed grid the
    // points spread over the full picture: for a width of 257 and 16 cells, i = 1 reads column 16
    // and i = 16 reads column 256.
    auto sample = [&](std::int32_t i, std::int32_t j) -> float {
        std::int64_t x, y;
        if (fixedGrid) {
            x = Round(double(w - 1) * i / stepX);
            y = (h - 1) - Round(double(h - 1) * j / stepZ);
        } else {
            x = std::int64_t(i) * stepX;
            y = (h - 1) - std::int64_t(j) * stepZ;
        }
        if (x < 0 || x >= w || y < 0 || y >= h) return 0;
        return Heights[std::size_t(x)][std::size_t(y)];
    };

    // The first texture pair runs from 0 to TileU and TileV across the terrain. The second repeats
    // once every four cells, with v counted from the far edge.
    FillVertices(*this, sample, OpaqueWhite, [this](std::int32_t i, std::int32_t j) {
        return TexCoords{float(i) / float(Cols) * TileU, float(j) / float(Rows) * TileV,
                         float(i) / 4, float(Rows - j) / 4};
    });
    FillCells(false);
    FinishBuild(centered);
    return true;
}

bool TD3DTerrain::BuildGrid(std::uint8_t cols, std::uint8_t rows, float cellSizeX, float cellSizeZ,
                            std::int32_t textureIndex, float tileU, float tileV, bool centered,
                            float heightScale) {
    // The byte-sized counts stay far below the buffer limit, so GridFits refuses only a count of 0
    // here. As in the other builder, nothing has changed yet when this returns false.
    if (!GridFits(cols, rows) || !PositiveSize(cellSizeX) || !PositiveSize(cellSizeZ)) return false;
    StartBuild(textureIndex, tileU, tileV, heightScale);
    Cols = cols;
    Rows = rows;
    CellSizeX = cellSizeX;
    CellSizeZ = cellSizeZ;
    SizeX = float(Cols) * CellSizeX;
    SizeZ = float(Rows) * CellSizeZ;

    // Heights of an earlier height map, 0 where it has none.
    auto index = [](double v, std::size_t size) -> std::int64_t {
        // The range is tested before rounding, so a huge coordinate is never converted to an
        // integer. The result can still be one past the end or more, hence the second check at
        // each use.
        return v > -1 && v < double(size) + 1 ? Round(v) : -1;
    };
    // One unit of x or z corresponds to one column or row of Heights: with CellSizeX 2, grid
    // column 3 reads Heights[6].
    auto sample = [&](std::int32_t i, std::int32_t j) -> float {
        const std::int64_t ix = index(double(i) * CellSizeX, Heights.size());
        if (ix < 0 || std::size_t(ix) >= Heights.size()) return 0;
        const std::vector<float>& column = Heights[std::size_t(ix)];
        const std::int64_t iz = index(double(j) * CellSizeZ, column.size());
        if (iz < 0 || std::size_t(iz) >= column.size()) return 0;
        return column[std::size_t(iz)];
    };
    // The second texture pair advances by 1 per cell, so that texture repeats in each cell, where
    // BuildFromHeightMap spreads it over four.
    FillVertices(*this, sample, DarkGrey, [this](std::int32_t i, std::int32_t j) {
        return TexCoords{float(i) / float(Cols) * TileU, 1 - float(j) / float(Rows) * TileV,
                         float(i), float(Rows - j)};
    });
    // Passing true leaves highlights on when a grid of the same size is built again; a height map
    // build clears them.
    FillCells(true);
    FinishBuild(centered);
    return true;
}

void TD3DTerrain::StartBuild(std::int32_t textureIndex, float tileU, float tileV,
                             float heightScale) {
    Vertices.clear();
    Indices.clear();
    VertexCount = IndexCount = 0;
    TextureIndex = textureIndex;
    TileU = tileU;
    TileV = tileV;
    HeightScale = heightScale;
    SetCentered(false);  // the old extent undoes an earlier centring
}

void TD3DTerrain::FillCells(bool keepHighlight) {
    const std::int32_t stride = Rows + 1;
    Indices.reserve(std::size_t(Cols) * std::size_t(Rows) * 6);
    for (std::int32_t i = 0; i < Cols; ++i)
        for (std::int32_t j = 0; j < Rows; ++j) {
            // With Rows = 2 the stride is 3, and quad (0, 0) has a = 1, b = 3, c = 0, d = 4,
            // giving the indices 1, 3, 0 and 1, 4, 3. FinishGeometry picks corners by their place
            // in this sequence.
            const std::uint32_t a = std::uint32_t(i * stride + j + 1);
            const std::uint32_t b = std::uint32_t((i + 1) * stride + j);
            const std::uint32_t c = std::uint32_t(i * stride + j);
            const std::uint32_t d = std::uint32_t((i + 1) * stride + j + 1);
            for (std::uint32_t k : {a, b, c, a, d, b}) Indices.push_back(k);
        }
    // A grid of the same size keeps its records (and what the builders do
    // not reset in them); another size starts with fresh ones.
    if (Cells.size() != std::size_t(Cols) || Cells.empty() || Cells[0].size() != std::size_t(Rows))
        Cells.assign(std::size_t(Cols), std::vector<TTerrainCell>(std::size_t(Rows)));
    for (std::int32_t i = 0; i < Cols; ++i)
        for (std::int32_t j = 0; j < Rows; ++j) {
            const std::int32_t first = 6 * (i * Rows + j);
            // Quads count rows from the near edge and cells from the far edge. With Rows = 2, quad
            // (0, 0) belongs to Cells[0][1], yet its FirstIndex is 0.
            TTerrainCell& cell = Cells[std::size_t(i)][std::size_t(Rows - 1 - j)];
            cell.FirstIndex = first;
            cell.FirstCellVertex = 0;
            // Starting at the largest value and at 0 makes the first index replace the minimum.
            // The quad (0, 0) above ends with the range 0 to 4.
            cell.MinVertex = std::numeric_limits<std::int32_t>::max();
            cell.MaxVertex = 0;
            for (std::int32_t k = 0; k < 6; ++k) {
                const auto v = std::int32_t(Indices[std::size_t(first + k)]);
                cell.MinVertex = std::min(cell.MinVertex, v);
                cell.MaxVertex = std::max(cell.MaxVertex, v);
            }
            // TextureWindow is not among the fields reset here, so in records that are kept it
            // survives a rebuild.
            cell.Marked = false;
            cell.MarkerObject = -1;
            if (!keepHighlight) cell.Highlight = 0;
            cell.Tag = 0;
            cell.MaterialIndex = cell.TextureIndex = cell.NormalMapIndex = cell.HeightMapIndex =
                cell.CubeMapIndex = cell.SecondTextureIndex = cell.ParticleSystem = -1;
            cell.RotationAngle = 0;
            cell.Visited = false;
        }
    VertexCount = std::int32_t(Vertices.size());
    IndexCount = std::int32_t(Indices.size());
    VertexStride = 44;
}

// The order matters: FinishGeometry makes the local boxes that UpdateMatrix transforms, and
// centring needs the new extent. The quadtree is dropped, not rebuilt, since its nodes describe
// the old grid; blocks are cut again only if the terrain had some.
void TD3DTerrain::FinishBuild(bool centered) {
    RebuildCellOrder();
    ResortCells = true;
    FinishGeometry();
    SetCentered(centered);
    FreeQuadTree(QuadTreeRoot);
    UpdateMatrix();
    if (!Blocks.empty()) CreateBlocks();
}

// ---- Derived geometry ------------------------------------------------------------

void TD3DTerrain::FinishGeometry() {
    // Normals come first because the corner records below copy them from the vertices.
    ComputeNormals();
    for (std::int32_t i = 0; i < Cols; ++i)
        for (std::int32_t r = Rows - 1; r >= 0; --r) {
            TTerrainCell& cell = Cells[std::size_t(i)][std::size_t(r)];
            for (std::int32_t k = 0; k < 6; ++k)
                ExtendLocalBox(cell.LocalBox,
                               Vertices[Indices[std::size_t(cell.FirstIndex + k)]].Position,
                               k == 0);
            // WorldBox still dates from the last UpdateMatrix at this point. FinishBuild and
            // SetHeightScale both call UpdateMatrix afterwards, which fits the marker again if the
            // box changes.
            if (TSimpleObj* marker = MarkerOf(cell)) FitObjectToBoxRec(marker, cell.WorldBox);
            // Positions within the cell's six indices A, B, C, A, D, B, chosen to give the strip
            // order of Corners.
            static const int corner[4] = {2, 0, 1, 4};  // C, A, B, D of the quad
            for (int c = 0; c < 4; ++c)
                cell.Corners[c] =
                    ToTangentVertex(Vertices[Indices[std::size_t(cell.FirstIndex + corner[c])]]);
            // The corners were just overwritten with unturned texture coordinates, so the stored
            // angle is applied again.
            SetCellRotation(MakePos(i, r), cell.RotationAngle);
        }
    CreateBuffers();
    // The cell drawing makes the cell buffers again from the new corners
    // (and for a grid of another size).
    ReleaseCellBuffers();
    // The collision mesh is made from the CPU geometry, so an existing one has to follow it; a
    // terrain without one does not gain one here.
    if (Physics.Geom) CreateTriMeshPhysics(false);
    IndexListDirty = true;
}

void TD3DTerrain::ComputeNormals() {
    // Adding to t instead of subtracting from the unsigned size keeps the loop from running on an
    // empty list.
    for (std::size_t t = 0; t + 2 < Indices.size(); t += 3) {
        TTerrainVertex& v0 = Vertices[Indices[t]];
        TTerrainVertex& v1 = Vertices[Indices[t + 1]];
        TTerrainVertex& v2 = Vertices[Indices[t + 2]];
        // The winding makes normals point up: for a flat unit cell, A = (0, 0, 1), B = (1, 0, 0),
        // C = (0, 0, 0) gives (0, 1, 0).
        const TD3DVector n = VecNormalize(
            VecCross(VecSub(v1.Position, v0.Position), VecSub(v2.Position, v0.Position)));
        v0.Normal = v1.Normal = v2.Normal = n;
    }
}

void TD3DTerrain::SetHeightScale(float value) {
    HeightScale = value;
    // Before the first build only the value is stored, and the builder replaces it with its own
    // argument.
    if (Vertices.empty()) return;
    // Heights are computed from Samples, not from the current y, so repeated changes add no
    // rounding error: sample 200 at scale 0.1 gives 20 whatever the scale was before.
    for (std::size_t k = 0; k < Vertices.size() && k < Samples.size(); ++k)
        Vertices[k].Position.y = value * Samples[k];
    for (std::size_t k = 0; k < Vertices.size(); ++k)
        ExtendLocalBox(LocalBox, Vertices[k].Position, k == 0);
    // Changed heights alter normals, cell boxes, buffers and the physics mesh, so all of these are
    // derived again before the world boxes.
    FinishGeometry();
    UpdateMatrix();
}

std::uint32_t TD3DTerrain::VertexIndexAt(std::int32_t col, std::int32_t row) const {
    // Only the upper side is clamped, so col and row must not be negative. With Cols = 4 and Rows
    // = 2, (9, 1) becomes 3 * 4 + 1 = 13.
    return std::uint32_t((Rows + 1) * std::min(col, Cols) + std::min(row, Rows));
}

bool TD3DTerrain::ContainsPoint(float x, float z) const {
    return Position.x <= x && x <= Position.x + SizeX && Position.z <= z && z <= Position.z + SizeZ;
}

// Frees the children before their parent. The pointer is taken by reference so that the root or
// the parent's slot ends up null, which makes a second call harmless. The depth returns to 0 even
// when only a subtree is freed.
void TD3DTerrain::FreeQuadTree(TQuadTreeNode*& node) {
    if (!node) return;
    // Testing the first child is enough because a node has either four children or none.
    if (node->Children[0])
        for (TQuadTreeNode*& child : node->Children) FreeQuadTree(child);
    if (node->DebugBox >= 0 && GameEngine) GameEngine->RemoveObject(11, node->DebugBox);
    delete node;
    node = nullptr;
    QuadTreeDepth = 0;
}

// ---- World matrix ----------------------------------------------------------------

void TD3DTerrain::UpdateMatrix() {
    // The base class goes first, since the corners below are transformed by World.
    TRenderobject::UpdateMatrix();
    for (std::vector<TTerrainCell>& column : Cells)
        for (TTerrainCell& cell : column) {
            // A copy, not a reference, because the loop below overwrites WorldBox.
            const TBoundingBox before = cell.WorldBox;
            const TBoundingBox& b = cell.LocalBox;
            // The bits of k choose the maximum of x, y and z: k = 5 is (MaxX, MinY, MaxZ). All
            // eight corners are needed, since under a rotation any of them can become an extreme
            // of the world box.
            for (int k = 0; k < 8; ++k) {
                const D3DVECTOR corner{(k & 1) ? b.MaxX : b.MinX, (k & 2) ? b.MaxY : b.MinY,
                                       (k & 4) ? b.MaxZ : b.MinZ};
                D3DVECTOR w;
                D3DXVec3TransformCoord(&w, &corner, &World);
                ExtendLocalBox(cell.WorldBox, w, k == 0);
            }
            // Markers are fitted again only where the box changed, which spares the work when the
            // matrix is recomputed without moving the terrain.
            if (std::memcmp(&before, &cell.WorldBox, sizeof before) != 0)
                if (TSimpleObj* marker = MarkerOf(cell))
                    FitObjectToBox(marker, cell.WorldBox.Min, cell.WorldBox.Max);
        }
}
