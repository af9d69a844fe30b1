// The terrain body's culled index list on the null device: without a
// quadtree and through the quadtree walk against a view straight down onto
// an 8 x 8 grid, with the no-culling option, and a refused lock.
#include "terrainfixture.h"

#include <set>
#include <utility>

namespace {

using TCellSet = std::set<std::pair<std::int32_t, std::int32_t>>;

// The culled list as it stands in IndexBuffer, in the buffer's width.
std::vector<std::uint32_t> ListOf(TD3DTerrain& t, std::int32_t count) {
    std::vector<std::uint32_t> out;
    void* data = nullptr;
    if (!t.IndexBuffer || FAILED(t.IndexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return out;
    for (std::int32_t k = 0; k < count; ++k)
        out.push_back(t.IndexSize == 2 ? static_cast<const std::uint16_t*>(data)[k]
                                       : static_cast<const std::uint32_t*>(data)[k]);
    t.IndexBuffer->Unlock();
    return out;
}

// The cells of the culled list, each checked to come with its own six
// indices and only once.
TCellSet CellsOf(TD3DTerrain& t) {
    TCellSet cells;
    const std::vector<std::uint32_t> list = ListOf(t, t.CulledIndexCount);
    for (std::size_t k = 0; k + 5 < list.size(); k += 6) {
        // Index 2 of a quad is its grid point (i, j).
        const std::int32_t i = std::int32_t(list[k + 2]) / (t.Rows + 1);
        const std::int32_t j = std::int32_t(list[k + 2]) % (t.Rows + 1);
        const std::int32_t row = t.Rows - 1 - j;
        const TTerrainCell& c = t.Cells[std::size_t(i)][std::size_t(row)];
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(list[k + std::size_t(n)], t.Indices[std::size_t(c.FirstIndex + n)]);
        EXPECT_TRUE(cells.insert({i, row}).second) << "cell " << i << ", " << row << " twice";
    }
    return cells;
}

TCellSet Range(std::int32_t c0, std::int32_t c1, std::int32_t r0, std::int32_t r1) {
    TCellSet s;
    for (std::int32_t c = c0; c <= c1; ++c)
        for (std::int32_t r = r0; r <= r1; ++r) s.insert({c, r});
    return s;
}

}  // namespace

TEST_F(TerrainTest, TheCulledListHoldsTheBodyCellsOfTheVisibleNodes) {
    struct Case {
        const char* name;
        std::int32_t level;  // 0: no quadtree
        D3DVECTOR eye;       // looking straight down
        bool ownTextures;    // every cell has a texture of its own
        TCellSet cells;
    };
    const std::vector<Case> cases{
        {"without a quadtree every cell, seen or not", 0, {40, 2, 40}, false, Range(0, 7, 0, 7)},
        {"cells with their own texture never", 2, {4, 20, 4}, true, {}},
        {"one leaf takes all cells when the box meets the view",
         1,
         {1, 1, 1},
         false,
         Range(0, 7, 0, 7)},
        // The near-left leaf with the first column and row of its
        // neighbours, whose borders map to their cells.
        {"a straddling leaf takes all its cells", 2, {1, 0.5f, 1}, false, Range(0, 4, 3, 7)},
        {"cells on shared borders come once", 2, {4, 1.5f, 4}, false, Range(0, 7, 0, 7)},
        {"a node wholly inside takes its cells without its children",
         4,
         {4, 20, 4},
         false,
         Range(0, 7, 0, 7)},
        {"nothing outside the view", 2, {40, 2, 40}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD3DTerrain& t = Grid(8, 8);
        if (c.ownTextures)
            for (std::int32_t i = 0; i < 8; ++i)
                for (std::int32_t r = 0; r < 8; ++r)
                    t.SetCellData(MakePos(i, r), -1, 1, -1, -1, -1, -1, 0);
        t.SetQuadTree(c.level, 0);
        EXPECT_EQ(t.QuadTreeDepth, c.level);
        LookDown(c.eye);
        t.RebuildIndexList();
        EXPECT_FALSE(t.IndexListDirty);
        EXPECT_EQ(t.CulledIndexCount, std::int32_t(c.cells.size()) * 6);
        EXPECT_EQ(t.DrawnIndexCount, t.CulledIndexCount);
        EXPECT_EQ(CellsOf(t), c.cells);
        // The walk marks what it reached for the cell passes.
        if (c.level > 0) {
            for (const auto& [col, row] : c.cells)
                EXPECT_TRUE(t.Cells[std::size_t(col)][std::size_t(row)].Visited);
        }
    }
}

TEST_F(TerrainTest, QuadTreeLevelsHalveFromNodeToNode) {
    TD3DTerrain& t = Grid(8, 8, 1, D3DVECTOR{10, 0, 20});
    auto depth = [](const TQuadTreeNode* n) {
        int layers = 0;
        for (; n; n = n->Children[0]) ++layers;
        return layers;
    };
    for (auto [level, layers] : {std::pair{1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}}) {
        SCOPED_TRACE(level);
        t.SetQuadTree(level, 0);
        EXPECT_EQ(depth(t.QuadTreeRoot), layers);
    }
    t.SetQuadTree(2, 0);
    // Boxes in world space (translation only); child 0 is the far-left quarter.
    const TQuadTreeNode& far = *t.QuadTreeRoot->Children[0];
    EXPECT_FLOAT_EQ(far.Box.MinX, 10);
    EXPECT_FLOAT_EQ(far.Box.MaxX, 14);
    EXPECT_FLOAT_EQ(far.Box.MinZ, 24);
    EXPECT_FLOAT_EQ(far.Box.MaxZ, 28);
    EXPECT_FLOAT_EQ(far.Centre.x, 12);
    t.SetQuadTree(0, 0);
    EXPECT_EQ(t.QuadTreeRoot, nullptr);
    EXPECT_TRUE(t.IndexListDirty);
}

TEST_F(TerrainTest, WithoutCullingTheListIsTheWholeIndexListInTheBuffersWidth) {
    for (DWORD maxIndex : {DWORD(0xFFFF), DWORD(0xFFFFFF)}) {
        SCOPED_TRACE(maxIndex);
        settings.caps.MaxVertexIndex = maxIndex;
        TEngine& e = Restart();
        TD3DTerrain& t = Grid(8, 8);
        EXPECT_EQ(t.IndexSize, maxIndex > 0xFFFF ? 4 : 2);
        t.SetCellData(MakePos(3, 3), -1, 1, -1, -1, -1, -1, 0);
        t.SetQuadTree(2, 0);
        LookDown(D3DVECTOR{40, 2, 40});
        e.RenderOptions = 1u << RenderNoCulling;
        t.RebuildIndexList();
        e.RenderOptions = 0;
        ASSERT_EQ(t.CulledIndexCount, t.IndexCount);
        EXPECT_EQ(ListOf(t, t.IndexCount), t.Indices);
        EXPECT_EQ(t.MinDrawnVertex, 0);
        EXPECT_EQ(t.MaxDrawnVertex, t.VertexCount - 1);
    }
}

TEST_F(TerrainTest, ARefusedLockWritesNothingAndTheNextFrameRebuilds) {
    TStateLogDevice& log = LogDevice();
    log.Logging = false;
    log.RefusingIndexBuffers = true;
    TD3DTerrain& t = Grid(4, 4);
    t.SetTexture(Texture("ground.bmp", Qt::green));
    LookDown(D3DVECTOR{2, 10, 2});
    EXPECT_EQ(t.Render(), 96);
    EXPECT_FALSE(t.IndexListDirty);
    const std::vector<std::uint32_t> before = ListOf(t, 96);

    t.SetCellData(MakePos(0, 0), -1, 1, -1, -1, -1, -1, 0);
    *log.IndexLocksRefused = true;
    // The old list is still there and drawn (and the new cell quad); the flag
    // stays for the next try.
    EXPECT_EQ(t.Render(), 96 + 6);
    EXPECT_TRUE(t.IndexListDirty);
    EXPECT_EQ(t.CulledIndexCount, 96);
    *log.IndexLocksRefused = false;
    EXPECT_EQ(ListOf(t, 96), before);

    EXPECT_EQ(t.Render(), 90 + 6);
    EXPECT_FALSE(t.IndexListDirty);
    EXPECT_EQ(t.CulledIndexCount, 90);
}
