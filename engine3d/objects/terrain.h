// The height-field render object (kind 9): a grid of Cols x Rows cells built
// from a height-map picture or as a flat grid, held twice (CPU arrays for the
// queries, picking, cell records and the physics mesh; device buffers for
// drawing), with the cell records the game uses as the squares of its board.
//
// Grid conventions: grid point (i, j), i = 0..Cols, j = 0..Rows, is vertex
// i * (Rows + 1) + j at (i * CellSizeX, height, j * CellSizeZ); quad (i, j)
// owns indices 6 * (i * Rows + j) .. + 5, the triangles A-B-C and A-D-B with
// A = (i, j+1), B = (i+1, j), C = (i, j), D = (i+1, j+1). Cells[i][r] is quad
// (i, Rows - 1 - r): rows are counted from the far edge.
#pragma once

#include "engine3d/core/renderobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DStateBlock9;
struct IDirect3DTexture9;

// The 44-byte vertex of the CPU array and of the body's buffer without a
// normal map (FVF XYZ | NORMAL | DIFFUSE | TEX2).
struct TTerrainVertex {
    TD3DVector Position;
    TD3DVector Normal;
    D3DCOLOR Diffuse;
    float Tu1, Tv1;
    float Tu2, Tv2;
};
static_assert(sizeof(TTerrainVertex) == 44);

// The 52-byte normal-mapping vertex: the body's buffer with a normal map and
// the four corners of every cell.
struct TTerrainTangentVertex {
    TD3DVector Position;
    TD3DVector Normal;
    D3DCOLOR Diffuse;
    float Tu, Tv;
    TD3DVector4 Tangent;
};
static_assert(sizeof(TTerrainTangentVertex) == 52);

// The first 36 bytes copied, the tangent zero.
TTerrainTangentVertex ToTangentVertex(const TTerrainVertex& v);
// The first 36 bytes copied, Tu2 and Tv2 given.
TTerrainVertex ToPlainVertex(const TTerrainTangentVertex& v, float tu2, float tv2);
TTerrainVertex MakeTerrainVertex(const D3DVECTOR& position, const D3DVECTOR& normal,
                                 D3DCOLOR colour, float tu1, float tv1, float tu2, float tv2);

struct TTerrainCell {
    std::int32_t FirstIndex = 0;       // the cell's six indices in Indices
    std::int32_t FirstCellVertex = 0;  // its four vertices in CellVertexBuffer
    std::int32_t MinVertex = 0, MaxVertex = 0;
    // Grid points (i, j), (i, j+1), (i+1, j), (i+1, j+1): strip order.
    TTerrainTangentVertex Corners[4]{};
    TBoundingBox LocalBox{};
    TBoundingBox WorldBox{};
    std::int32_t MarkerObject = -1;  // engine simple object fitted to the cell
    bool Marked = false;
    std::int32_t Highlight = 0;  // 0 off, 1 and -1 the two blink phases
    std::int8_t Tag = 0;
    std::int32_t MaterialIndex = -1;
    std::int32_t TextureIndex = -1;  // not -1: drawn as a quad of its own, not in the body
    std::int32_t NormalMapIndex = -1;
    std::int32_t HeightMapIndex = -1;
    std::int32_t CubeMapIndex = -1;
    std::int32_t SecondTextureIndex = -1;
    std::int32_t ParticleSystem = -1;  // the marker effect
    std::int32_t RotationAngle = 0;    // degrees: 90, 180, 270 (or -90, -270) turn the texture
    // The part of the texture the cell shows (u0, v0, u1, v1), before the turn.
    float TextureWindow[4] = {0, 0, 1, 1};
    bool Visited = false;
};

struct TTerrainCellOrderEntry {
    std::int32_t Col = 0;
    std::int32_t Row = 0;
    std::int32_t Key = 0;
};

struct TTerrainCellBatch {
    std::int32_t StartIndex = 0;
    std::int32_t IndexCount = 0;
    std::int32_t MinVertex = 0;
    std::int32_t MaxVertex = 0;
    std::int32_t FirstEntry = 0;
};

struct TQuadTreeNode {
    TBoundingBox Box{};
    TD3DVector Centre{};
    float Radius = 0;
    std::int32_t DebugBox = -1;
    TQuadTreeNode* Children[4]{};  // all four set, or none in a leaf
};

// Texture-splatting layers and the blocks that carry them: only the scene
// editor makes them, the game's terrains have none.
struct TTerrainLayer {
    TTerrainLayer() = default;
    // Blend[x][y] from the red component of pixel (x, Height - 1 - y): the
    // picture's bottom row is the near edge. Values below 15 become 0, above
    // 220 become 255.
    TTerrainLayer(std::int32_t textureIndex, const D3DXMATRIX& textureMatrix, const QImage& bitmap);
    // 255 outside the map.
    std::uint8_t GetBlend(std::int32_t x, std::int32_t y) const;
    // False outside the map.
    bool SetBlend(std::int32_t x, std::int32_t y, std::uint8_t value);
    // The mean of the pixel and its neighbours inside the map, rounded half
    // to even; (X, Y) must lie inside.
    std::uint8_t GetBlendSmoothed(std::int32_t x, std::int32_t y) const;

    std::int32_t Width = 0, Height = 0;
    std::int32_t TextureIndex = -1;
    std::vector<std::vector<std::uint8_t>> Blend;  // [x][y], y = 0 the near edge
    D3DXMATRIX TextureMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The cells of one block that a layer covers (16-bit indices over the
// block's vertices) and the layer's blend map over the block as alpha.
struct TTerrainSplat {
    TTerrainSplat() = default;
    TTerrainSplat(const TTerrainSplat&) = delete;
    TTerrainSplat& operator=(const TTerrainSplat&) = delete;
    ~TTerrainSplat();

    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    IDirect3DTexture9* BlendTexture = nullptr;
    std::int32_t IndexCount = 0;
    std::int32_t PrimitiveCount = 0;
    std::uint8_t LayerIndex = 0;
};

class TD3DTerrain;

// About a sixteenth of the terrain with a vertex buffer of its own, and per
// layer the splat of the cells the layer covers there. Failures are shown
// in a message box and answered False.
struct TTerrainBlock {
    TTerrainBlock() = default;
    TTerrainBlock(const TTerrainBlock&) = delete;
    TTerrainBlock& operator=(const TTerrainBlock&) = delete;
    // Splats, vertex buffer and debug box go.
    ~TTerrainBlock();

    // The block's vertices from the terrain's, grid coordinates in the first
    // texture pair and 0..1 across the block in the second; then the layer
    // counts, splats and blend maps.
    bool GenerateBlock(const TD3DTerrain& terrain, std::int32_t x0, std::int32_t z0,
                       std::int32_t vertsX, std::int32_t vertsZ);
    bool CountLayerPixels();
    bool GenerateSplatLevels();
    bool GenerateSplatLevel(std::int32_t layer);
    // True also when no splat needs a blend map.
    bool GenerateBlendMaps();
    // Indices drawn; the caller has set the vertex buffer, the layer's
    // texture on stage 0 and its texture matrix.
    std::int32_t DrawSplat(std::uint8_t layer);
    void UpdateWorldBounds(const D3DXMATRIX& world);
    void ShowBoundingBox(bool show);

    TBoundingBox LocalBox{};
    TBoundingBox WorldBox{};
    TBoundingSphere WorldSphere{};
    bool BoxShown = false;
    std::int32_t BoxObject = -1;  // engine simple object of the debug box
    std::int32_t X0 = 0, Z0 = 0;  // first cell column and grid z-row (from the near edge)
    std::int32_t VertsX = 0, VertsZ = 0;
    std::int32_t CellsX = 0, CellsZ = 0;
    std::int32_t TerrainIndex = -1;
    std::vector<std::int32_t> LayerPixelCount;           // per layer, blend pixels above 0
    std::vector<std::unique_ptr<TTerrainSplat>> Splats;  // per layer, or null
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;

private:
    const TD3DTerrain* Terrain = nullptr;
};

class TD3DTerrain : public TRenderobject {
public:
    // Empty until a builder runs; Index is the slot in the engine's terrain list.
    TD3DTerrain(const D3DVECTOR& position, std::uint8_t infoTag, std::int32_t index);
    ~TD3DTerrain() override;

    // ---- Overrides of the render object ----------------------------------
    // -1 when hidden or outside the view, else the indices drawn from the
    // culled list and by the cell passes (terrain_draw.cpp).
    std::int32_t Render() override;
    // The blinking of highlighted marks: once a second of the engine's clock.
    void Update() override;
    // The cells' world boxes (and their marker objects) follow the matrix.
    void UpdateMatrix() override;
    // The ODE triangle mesh of the CPU geometry, border vertices 0.001
    // inside; nothing over 65535 vertices or indices.
    void BuildTriMesh() override;
    HRESULT Release() override;
    // S_OK, the failing HRESULT of the state blocks, or E_FAIL.
    HRESULT Restore() override;
    bool AddEffect(std::uint8_t kind, const std::string& technique) override;
    void UpdateEffectState() override;
    // The terrain casts no shadow volume.
    std::int32_t RenderShadowVolume() override;
    bool BuildShadowMesh() { return false; }

    // ---- Builders ---------------------------------------------------------
    // The builders and the three point tests are virtual so that the tests'
    // recording terrain can answer in their place. A build that can make no
    // cell (an empty picture, one smaller than its step, a step below 1)
    // gives False and leaves the terrain as it was; buffer failures raise.
    virtual bool BuildFromHeightMap(const QImage* bitmap, std::int32_t textureIndex, float tileU,
                                    float tileV, float heightScale, float scaleX, float scaleZ,
                                    std::int32_t stepX, std::int32_t stepZ, bool fixedGrid,
                                    bool centered);
    virtual bool BuildGrid(std::uint8_t cols, std::uint8_t rows, float cellSizeX, float cellSizeZ,
                           std::int32_t textureIndex, float tileU, float tileV, bool centered,
                           float heightScale);
    void FinishGeometry();
    // Face normals, not averaged: a shared vertex keeps the last triangle's.
    void ComputeNormals();
    // Every height from its unscaled sample, so a scale of 0 can be undone.
    void SetHeightScale(float value);
    std::uint32_t VertexIndexAt(std::int32_t col, std::int32_t row) const;
    // Position.x <= X <= Position.x + SizeX and the same in z; translation only.
    virtual bool ContainsPoint(float x, float z) const;
    void FreeQuadTree(TQuadTreeNode*& node);

    // ---- Device buffers and state blocks --------------------------------------
    void CreateBuffers();
    void CreateCellBuffers();
    HRESULT RecordStateBlocks();

    // ---- Queries (translation only, except Pick) ------------------------------
    // Always a cell of the grid: points outside clamp to the border.
    TPos WorldToCell(float x, float z) const;
    // False outside the terrain, Height then untouched.
    virtual bool GetHeight(float x, float z, float& height) const;
    TD3DVector GetSurfacePoint(const D3DVECTOR& p) const;
    // Anchor 1 the centre, 4 / 8 the low / high x edge, 12 / 13 the low / high
    // z edge (others: the centre), at terrain height.
    TD3DVector GetCellPoint(TPos cell, std::uint8_t anchor) const;
    TRect2D GetCellRect(TPos cell) const;
    TBoundingBox GetCellBox(TPos cell) const;
    TD3DVector GetNormal(float x, float z) const;
    void GetVertex(std::int32_t index, TTerrainVertex& vertex) const;
    std::uint8_t LayerCount() const { return std::uint8_t(Layers.size()); }
    // The nearest cell triangle hit by the ray from Origin through Through
    // (through the inverse world matrix); Distance in world units.
    virtual bool Pick(const D3DVECTOR& origin, const D3DVECTOR& through, float& u, float& v,
                      float& distance, TD3DVector& hitPoint, std::int32_t& col, std::int32_t& row);

    // ---- Cell data, marks and placement ---------------------------------------
    // Cells outside the grid are ignored by all of these.
    void SetCellData(TPos cell, std::int32_t material, std::int32_t texture, std::int32_t normalMap,
                     std::int32_t heightMap, std::int32_t cubeMap, std::int32_t secondTexture,
                     std::int8_t tag);
    void MarkCell(TPos cell);
    void HighlightCell(TPos cell);
    void ClearMarks();
    void SetMarkerEffect(std::uint8_t kind);
    void RecreateCellEffects();
    void SetCellRotation(TPos cell, std::int32_t angle);
    // The cell shows only the window (u0, v0) .. (u1, v1) of its textures,
    // so that one texture can span a block of cells; (0, 0, 1, 1) the whole.
    void SetCellTextureWindow(TPos cell, float u0, float v0, float u1, float v1);
    void SetCentered(bool value);
    void SetTiling(float tileU, float tileV);
    // Cells of one texture together, marked cells after the others, a marked
    // cell with an effect on its own ahead of them.
    void RebuildCellOrder();

    // ---- Cell drawing (terrain_draw.cpp) -----------------------------------------
    // Cells drawn in batches of equal key from now on.
    void SortCells();
    // The cell index list of the visible cells, a batch per run of equal
    // key; False (the old batches kept) without usable index buffer.
    bool BuildCellBatches();
    // From the cell vertex buffer, else from the corner records.
    void DrawCell(std::int32_t col, std::int32_t row);
    // The splat passes of a terrain cut into blocks: the indices they drew.
    std::int32_t RenderBlocks();

    // ---- Quadtree and culled index list (terrain_quadtree.cpp) -------------------
    // Level 2 or 3: a root with four leaves; the node layers are
    // floor(log2(Level)) + 1. Level 0 removes the tree.
    void SetQuadTree(std::int32_t level, std::uint8_t mode);
    void BuildNode(TQuadTreeNode* node, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                   std::int32_t z1, std::int32_t level);
    // The cells of the visible nodes into the locked list (each cell once);
    // all indices while the engine's no-culling option is set.
    void CreateIndexList(TQuadTreeNode* node, std::int32_t& minIndex, std::int32_t& maxIndex,
                         bool reset);
    // The culled list in IndexBuffer; a refused lock writes nothing and
    // leaves IndexListDirty set.
    void RebuildIndexList();
    void ShowQuadTreeBoxes(bool show);
    void UpdateNodeBoxes(TQuadTreeNode* node);
    // The debug boxes of every block (the operation to the ShowBlockBoxes flag).
    void SetShowBlockBoxes(bool show);

    // ---- Blocks and layers (terrain_blocks.cpp) ----------------------------------
    // About 4 x 4 blocks; False (and no blocks) with fewer than 4 cells along
    // x or z, or when a block fails (the blocks made until then stay).
    bool CreateBlocks();
    // Layer 0 from the terrain's texture, its blend map all 0.
    bool CreateBaseLayer();
    // A layer of TextureName with the blend picture BitmapName stretched over
    // the terrain; pixels that a higher layer covers fully are cleared.
    bool AddLayer(const std::string& textureName, const std::string& bitmapName);
    void FreeLayers();
    void FreeBlocks();

    // ---- Fields, in declaration order ------------------------------------------
    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    std::int32_t DrawnIndexCount = 0;
    std::int32_t BlendResolution = 15;
    std::vector<std::vector<float>> Heights;  // [column][picture row], 0..255
    std::vector<std::vector<std::unique_ptr<TTerrainBlock>>> Blocks;  // [block column][block row]
    void* LockedIndices = nullptr;
    void* IndexCursor = nullptr;
    std::int32_t MinDrawnVertex = 0, MaxDrawnVertex = 0;
    std::int32_t VertexStride = 0;
    std::int32_t IndexSize = 0;
    std::vector<TTerrainVertex> Vertices;
    std::vector<std::uint32_t> Indices;
    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DVertexBuffer9* CellVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* IndexBuffer = nullptr;
    IDirect3DIndexBuffer9* CellIndexBuffer = nullptr;
    IDirect3DVertexDeclaration9* VertexDeclaration = nullptr;
    std::int32_t SelectTexture = -1;
    std::uint8_t MarkerParticleKind = 0;
    IDirect3DStateBlock9* RestoreStateBlock = nullptr;
    IDirect3DStateBlock9* SplatStateBlock = nullptr;
    std::vector<std::vector<TTerrainCell>> Cells;  // [column][row from the far edge]
    std::vector<TTerrainCellOrderEntry> CellOrder;
    std::vector<TTerrainCellBatch> CellBatches;
    bool ShowNodeBoxes = false, ShowBlockBoxes = false;
    bool Centered = false;
    bool SortedCellDrawing = false;
    bool ResortCells = false;
    bool IndexListDirty = false;
    bool BatchesDirty = false;
    float CellSizeX = 0, CellSizeZ = 0;
    float SizeX = 0, SizeZ = 0;
    std::int32_t Cols = 0, Rows = 0;
    float HeightScale = 0;
    float TileU = 1, TileV = 1;
    std::int32_t QuadTreeDepth = 0;
    TQuadTreeNode* QuadTreeRoot = nullptr;
    bool BlinkOn = false;
    std::uint8_t QuadTreeMode = 0;
    // Seconds of the engine's absolute clock; a double, since a float of
    // the clock's value loses whole seconds after some months of uptime.
    double LastBlinkTime = 0;
    D3DMATERIAL9 MarkedMaterial{}, TerrainMaterial{}, CellMaterial{};
    bool DrawCells = true, DrawEmptyCells = false;
    std::vector<TTerrainLayer> Layers;
    // The height sample of every vertex before HeightScale (0..255).
    std::vector<float> Samples;
    // Indices in the culled list, kept across frames (DrawnIndexCount starts
    // at 0 in every Render): the body draws this many.
    std::int32_t CulledIndexCount = 0;
    // The engine texture last bound to stages 0..4 by the fixed-function cell
    // pass (-1 none); reset in every Render.
    std::int32_t StageTextures[5]{-1, -1, -1, -1, -1};

protected:
    // The tangents of the locked 52-byte vertices; tests make it fail.
    virtual bool ComputeBufferTangents(void* vertices, const void* indices, bool indices16);

private:
    // Writes the six indices of a cell at IndexCursor within the locked
    // list's room; False when there is none left.
    bool WriteCellIndices(const TTerrainCell& cell);
    void ClearVisited();

    bool InGrid(TPos cell) const;
    void StopCellEffect(TTerrainCell& cell);
    std::int32_t StartMarkerEffect();
    void ReleaseBuffers();
    // Both cell buffers go; the cell drawing makes them again on demand.
    void ReleaseCellBuffers();
    void ReleaseStateBlocks();
    // The arrays emptied, the values stored, an earlier centring undone.
    void StartBuild(std::int32_t textureIndex, float tileU, float tileV, float heightScale);
    // The cell records of the grid just built: Highlight kept when KeepHighlight.
    void FillCells(bool keepHighlight);
    // Shared tail of both builders.
    void FinishBuild(bool centered);

    // Room of the locked culled list, in indices.
    std::int32_t LockedCapacity = 0;
};
