// Texture splatting on the null device: the layers' blend maps, the cut
// into blocks, the splats of the cells each layer covers and their 4-bit
// blend textures.
#include "terrainfixture.h"

#include <cstring>

namespace {

class TerrainBlockTest : public TerrainTest {
protected:
    // A picture in the textures folder.
    void Save(const QImage& picture, const std::string& name) {
        ASSERT_TRUE(
            picture.save(QString::fromStdString((folder / "Textures" / name).string()), "BMP"));
    }
    // Red values from left to right, one pixel each, one row.
    static QImage Row(std::initializer_list<int> reds) {
        QImage row(int(reds.size()), 1, QImage::Format_RGB32);
        int x = 0;
        for (int v : reds) row.setPixel(x++, 0, qRgb(v, 0, 0));
        return row;
    }
    // The alpha nibble of texel (X, Y) of a splat's blend texture.
    static int Alpha(const TTerrainSplat& splat, int x, int y) {
        D3DLOCKED_RECT rect{};
        if (!splat.BlendTexture || FAILED(splat.BlendTexture->LockRect(0, &rect, nullptr, 0)))
            return -1;
        const auto* row = reinterpret_cast<const std::uint16_t*>(
            static_cast<const std::uint8_t*>(rect.pBits) + std::ptrdiff_t(y) * rect.Pitch);
        const int a = row[x] >> 12;
        splat.BlendTexture->UnlockRect(0);
        return a;
    }
};

}  // namespace

TEST_F(TerrainBlockTest, ALayerReadsTheRedOfItsPictureFromTheBottomRowUp) {
    QImage picture(4, 2, QImage::Format_RGB32);
    const int top[4] = {14, 15, 220, 221}, bottom[4] = {0, 255, 100, 30};
    for (int x = 0; x < 4; ++x) {
        picture.setPixel(x, 0, qRgb(top[x], 7, 7));
        picture.setPixel(x, 1, qRgb(bottom[x], 7, 7));
    }
    const TTerrainLayer layer(3, IdentityMatrix, picture);
    EXPECT_EQ(layer.Width, 4);
    EXPECT_EQ(layer.Height, 2);
    const std::vector<std::uint8_t> near{0, 255, 100, 30}, far{0, 15, 220, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(layer.GetBlend(x, 0), near[std::size_t(x)]) << x;
        EXPECT_EQ(layer.GetBlend(x, 1), far[std::size_t(x)]) << x;
    }
    EXPECT_EQ(layer.GetBlend(4, 0), 255) << "outside";
    EXPECT_EQ(layer.GetBlend(0, -1), 255) << "outside";
    // Corner (0, 0): itself and two neighbours, (0 + 255 + 0) / 3 = 85.
    EXPECT_EQ(layer.GetBlendSmoothed(0, 0), 85);
    TTerrainLayer copy = layer;
    EXPECT_TRUE(copy.SetBlend(1, 1, 9));
    EXPECT_FALSE(copy.SetBlend(1, 2, 9));
    EXPECT_EQ(copy.GetBlend(1, 1), 9);
}

TEST_F(TerrainBlockTest, BlocksCutTheTerrainIntoAboutFourByFour) {
    struct Case {
        std::uint8_t cols, rows;
        std::size_t blocksX, blocksZ;
        std::int32_t cellsX, cellsZ;
    };
    const std::vector<Case> cases{
        {16, 16, 4, 4, 4, 4},
        // 127 columns: blocks of 31, four a row, covering 124.
        {127, 8, 4, 4, 31, 2},
        {7, 4, 7, 4, 1, 1},
    };
    Save(fixtures::Picture(2, 2, Qt::white, Qt::white), "all.bmp");
    Texture("sand.bmp", Qt::yellow);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
        TD3DTerrain& t = Grid(c.cols, c.rows);
        ASSERT_TRUE(t.AddLayer("sand.bmp", "all.bmp"));
        ASSERT_TRUE(t.CreateBlocks());
        ASSERT_EQ(t.Blocks.size(), c.blocksX);
        for (std::size_t p = 0; p < c.blocksX; ++p) {
            ASSERT_EQ(t.Blocks[p].size(), c.blocksZ);
            for (std::size_t q = 0; q < c.blocksZ; ++q) {
                const TTerrainBlock& b = *t.Blocks[p][q];
                EXPECT_EQ(b.X0, std::int32_t(p) * c.cellsX);
                EXPECT_EQ(b.Z0, std::int32_t(q) * c.cellsZ);
                EXPECT_EQ(b.CellsX, c.cellsX);
                EXPECT_EQ(b.CellsZ, c.cellsZ);
                D3DVERTEXBUFFER_DESC desc{};
                ASSERT_EQ(b.VertexBuffer->GetDesc(&desc), D3D_OK);
                EXPECT_EQ(desc.Size, UINT((c.cellsX + 1) * (c.cellsZ + 1)) * 44);
                // The base layer has no splat; the sand layer one over every
                // cell with a blend texture of 15 texels per cell edge.
                ASSERT_EQ(b.Splats.size(), 2u);
                EXPECT_EQ(b.Splats[0], nullptr);
                ASSERT_NE(b.Splats[1], nullptr);
                EXPECT_EQ(b.Splats[1]->PrimitiveCount, 2 * c.cellsX * c.cellsZ);
                D3DSURFACE_DESC level{};
                ASSERT_EQ(b.Splats[1]->BlendTexture->GetLevelDesc(0, &level), D3D_OK);
                EXPECT_EQ(level.Format, D3DFMT_A4R4G4B4);
                EXPECT_EQ(level.Width, UINT(c.cellsX * 15));
                EXPECT_EQ(level.Height, UINT(c.cellsZ * 15));
            }
        }
        const TTerrainBlock& last = *t.Blocks.back().back();
        EXPECT_EQ(last.X0 + last.CellsX, std::int32_t(c.blocksX) * c.cellsX);
        // A block's vertices: grid coordinates, then 0..1 across the block.
        TTerrainVertex v{};
        void* data = nullptr;
        ASSERT_EQ(last.VertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(&v, static_cast<const TTerrainVertex*>(data) + (c.cellsX + 1) * c.cellsZ + 1,
                    sizeof v);
        last.VertexBuffer->Unlock();
        EXPECT_FLOAT_EQ(v.Tu1, float(last.X0 + 1));
        EXPECT_FLOAT_EQ(v.Tv1, float(last.Z0 + c.cellsZ));
        EXPECT_FLOAT_EQ(v.Tu2, 1.0f / float(c.cellsX));
        EXPECT_FLOAT_EQ(v.Tv2, 1.0f);
        EXPECT_TRUE(Engine().RemoveObject(9, t.Info.Index));
    }
}

TEST_F(TerrainBlockTest, FewerThanFourCellsAlongASideMakeNoBlocks) {
    for (auto [cols, rows] : {std::pair{3, 3}, {3, 8}, {8, 3}}) {
        TD3DTerrain& t = Grid(std::uint8_t(cols), std::uint8_t(rows));
        EXPECT_FALSE(t.CreateBlocks());
        EXPECT_TRUE(t.Blocks.empty());
    }
}

TEST_F(TerrainBlockTest, ALayerSplatsOnlyTheCellsItsBlendMapTouches) {
    // The left half white, the right half black: splats on the left blocks.
    QImage half(2, 1, QImage::Format_RGB32);
    half.setPixel(0, 0, qRgb(255, 255, 255));
    half.setPixel(1, 0, qRgb(0, 0, 0));
    Save(half, "half.bmp");
    Texture("sand.bmp", Qt::yellow);
    TD3DTerrain& t = Grid(16, 16);
    ASSERT_TRUE(t.AddLayer("sand.bmp", "half.bmp"));
    ASSERT_TRUE(t.CreateBlocks());
    for (std::size_t p = 0; p < 4; ++p) {
        const TTerrainBlock& b = *t.Blocks[p][1];
        EXPECT_EQ(b.LayerPixelCount[1], p < 2 ? 60 * 60 : 0) << p;
        EXPECT_EQ(b.Splats[1] != nullptr, p < 2) << p;
    }
    // 255 becomes alpha 15; a stored 15 alpha 0.
    const TTerrainSplat& splat = *t.Blocks[0][0]->Splats[1];
    EXPECT_EQ(Alpha(splat, 0, 0), 15);
    t.Layers[1].SetBlend(3, 2, 15);
    t.Layers[1].SetBlend(4, 2, 16);
    ASSERT_TRUE(t.CreateBlocks());
    const TTerrainSplat& again = *t.Blocks[0][0]->Splats[1];
    EXPECT_EQ(Alpha(again, 3, 2), 0);
    EXPECT_EQ(Alpha(again, 4, 2), 1);
    EXPECT_EQ(Alpha(again, 5, 2), 15);
}

TEST_F(TerrainBlockTest, AFullyCoveringLayerClearsTheLayersBelow) {
    // 132 survives the 16-bit blend bitmap unchanged.
    Save(fixtures::Picture(2, 2, QColor(132, 0, 0), QColor(132, 0, 0)), "some.bmp");
    Save(fixtures::Picture(2, 2, Qt::black, Qt::black), "none.bmp");
    Texture("sand.bmp", Qt::yellow);
    TD3DTerrain& t = Grid(4, 4);
    ASSERT_TRUE(t.AddLayer("sand.bmp", "some.bmp"));
    ASSERT_TRUE(t.AddLayer("sand.bmp", "none.bmp"));
    ASSERT_EQ(t.Layers.size(), 3u);
    EXPECT_EQ(t.Layers[1].GetBlend(10, 10), 132);
    // Layer 2 covers (10, 10) and its neighbours fully (smoothed 255), and
    // (30, 30) with one neighbour at 250 (smoothed 254).
    TTerrainLayer& top = t.Layers[2];
    for (auto [x, y] : {std::pair{10, 10}, {30, 30}})
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            top.SetBlend(x + dx, y + dy, 255);
    top.SetBlend(31, 30, 250);
    // The next layer added applies the rule to all of them.
    ASSERT_TRUE(t.AddLayer("sand.bmp", "none.bmp"));
    EXPECT_EQ(t.Layers[1].GetBlend(10, 10), 0);
    EXPECT_EQ(t.Layers[1].GetBlend(30, 30), 132);
    EXPECT_EQ(t.Layers[1].GetBlend(11, 10), 132);
}

TEST_F(TerrainBlockTest, ALayerWithoutItsPictureOrTextureIsNotAdded) {
    Save(fixtures::Picture(2, 2, Qt::white, Qt::white), "all.bmp");
    Texture("sand.bmp", Qt::yellow);
    TD3DTerrain& t = Grid(4, 4);
    EXPECT_FALSE(t.AddLayer("sand.bmp", "missing.bmp"));
    EXPECT_FALSE(t.AddLayer("missing.bmp", "all.bmp"));
    // The base layer alone: the terrain's texture, repeated TileU times.
    ASSERT_EQ(t.Layers.size(), 1u);
    EXPECT_EQ(t.Layers[0].Width, 60);
    EXPECT_FLOAT_EQ(t.Layers[0].TextureMatrix._11, 0.25f);
    // Blocks of the base layer alone have no splat and are no failure.
    EXPECT_TRUE(t.CreateBlocks());
    EXPECT_EQ(t.Blocks[0][0]->Splats[0], nullptr);
    t.FreeLayers();
    EXPECT_TRUE(t.Layers.empty());
    EXPECT_TRUE(t.Blocks.empty());
}
