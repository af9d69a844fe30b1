// The terrain's builders on the null device: grid size and height samples
// from generated pictures, face normals, cell records kept over a rebuild,
// the extent, refused builds and the height scale.
#include "terrainfixture.h"

#include <QColor>
#include <cstring>
#include <vector>

using fixtures::HeightMap;
using fixtures::RandomHeightMap;

namespace {

int Ramp(int x, int y) {
    return (x * 7 + y * 3) % 256;
}

struct Sample {
    std::int32_t i, j;
    float y;
};

// Picture pixels (x, y) -> red; every other pixel 0.
QImage Corners(int w, int h) {
    return HeightMap(w, h, [w, h](int x, int y) {
        if (y == h - 1) return x == 0 ? 30 : x == w - 1 ? 40 : 100 + x;  // bottom row
        if (y == 0) return x == 0 ? 10 : x == w - 1 ? 20 : 0;            // top row
        return 0;
    });
}

// Columns of pure blue, pure red and white.
QImage Colours() {
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        image.setPixelColor(0, y, QColor(0, 0, 255));
        image.setPixelColor(1, y, QColor(255, 0, 0));
        image.setPixelColor(2, y, QColor(255, 255, 255));
    }
    return image;
}

}  // namespace

TEST_F(TerrainTest, BuildersSampleThePictureAsTheGridSays) {
    struct Case {
        const char* name;
        QImage picture;
        std::int32_t stepX, stepZ;
        bool fixedGrid;
        float heightScale;
        std::int32_t cols, rows;
        std::vector<Sample> samples;
    } cases[] = {
        // Round(128.5) is 128: 127 columns, column i at picture column 2i;
        // grid row j at picture row 8 - 2j.
        {"257 pixels at step 2",
         HeightMap(257, 9, Ramp),
         2,
         2,
         false,
         1,
         127,
         3,
         {{0, 0, float(Ramp(0, 8))},
          {1, 0, float(Ramp(2, 8))},
          {63, 2, float(Ramp(126, 4))},
          {127, 3, float(Ramp(254, 2))}}},
        // Any picture spread over the fixed grid: corners at the corner
        // pixels, grid row 0 at the bottom row.
        {"fixed grid",
         Corners(10, 7),
         3,
         2,
         true,
         0.5f,
         3,
         2,
         {{0, 0, 15}, {3, 0, 20}, {0, 2, 5}, {3, 2, 10}, {1, 0, 51.5f}, {2, 0, 53}}},
        {"the red byte is the height",
         Colours(),
         1,
         1,
         false,
         1,
         2,
         1,
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 255}, {1, 1, 255}, {2, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD3DTerrain& t = Make();
        ASSERT_TRUE(t.BuildFromHeightMap(&c.picture, -1, 1, 1, c.heightScale, 1, 1, c.stepX,
                                         c.stepZ, c.fixedGrid, false));
        EXPECT_EQ(t.Cols, c.cols);
        EXPECT_EQ(t.Rows, c.rows);
        EXPECT_EQ(t.VertexCount, (c.cols + 1) * (c.rows + 1));
        EXPECT_EQ(t.IndexCount, c.cols * c.rows * 6);
        for (const Sample& s : c.samples) {
            EXPECT_FLOAT_EQ(At(t, s.i, s.j).Position.y, s.y) << s.i << "," << s.j;
            EXPECT_FLOAT_EQ(At(t, s.i, s.j).Position.x, float(s.i) * t.CellSizeX);
            EXPECT_FLOAT_EQ(At(t, s.i, s.j).Position.z, float(s.j) * t.CellSizeZ);
        }
    }
    TD3DTerrain& fixed = *engine->Terrains[1];
    EXPECT_FLOAT_EQ(fixed.SizeX, 10);
    EXPECT_FLOAT_EQ(fixed.CellSizeX, 10.0f / 3);
    EXPECT_FLOAT_EQ(fixed.CellSizeZ, 3.5f);
}

TEST_F(TerrainTest, AHeightScaleOfZeroIsFlatWithUprightNormals) {
    TD3DTerrain& t = FromPicture(RandomHeightMap(9, 9, 1), 0);
    for (const TTerrainVertex& v : t.Vertices) {
        EXPECT_EQ(v.Position.y, 0);
        EXPECT_TRUE(VecEqual(v.Normal, TD3DVector(0, 1, 0)));
    }
}

// Normals are not averaged: an inner grid point lies in six triangles and
// keeps the normal of the last, the first triangle of its own quad.
TEST_F(TerrainTest, AVertexKeepsTheNormalOfItsLastTriangle) {
    TD3DTerrain& t = FromPicture(RandomHeightMap(6, 6, 7));
    for (std::int32_t i = 1; i < t.Cols; ++i)
        for (std::int32_t j = 1; j < t.Rows; ++j) {
            const TD3DVector a = At(t, i, j + 1).Position, b = At(t, i + 1, j).Position,
                             c = At(t, i, j).Position;
            const TD3DVector last = VecNormalize(VecCross(VecSub(b, a), VecSub(c, a)));
            EXPECT_TRUE(VecEqual(At(t, i, j).Normal, last)) << i << "," << j;
        }
}

TEST_F(TerrainTest, ARebuildOfTheSameGridKeepsWhatTheBuilderDoesNotReset) {
    TD3DTerrain& t = Grid(4, 3);
    t.HighlightCell(MakePos(1, 2));
    t.SetCellData(MakePos(1, 2), 4, 5, -1, -1, -1, -1, 1);
    ASSERT_TRUE(t.BuildGrid(4, 3, 2, 2, -1, 1, 1, false, 1));
    const TTerrainCell& kept = t.Cells[1][2];
    EXPECT_EQ(kept.Highlight, 1);
    EXPECT_EQ(kept.TextureIndex, -1);  // cell data is reset
    EXPECT_EQ(kept.MaterialIndex, -1);
    EXPECT_EQ(kept.Tag, 0);
    EXPECT_FLOAT_EQ(kept.LocalBox.MaxX, 4);  // column 1 of 2-wide cells
    // Another grid size, or the height-map builder, start the records afresh.
    ASSERT_TRUE(t.BuildGrid(5, 3, 2, 2, -1, 1, 1, false, 1));
    EXPECT_EQ(t.Cells[1][2].Highlight, 0);
    t.HighlightCell(MakePos(0, 0));
    const QImage picture = RandomHeightMap(6, 4, 1);
    ASSERT_TRUE(t.BuildFromHeightMap(&picture, -1, 1, 1, 1, 1, 1, 1, 1, false, false));
    EXPECT_EQ(t.Cells[0][0].Highlight, 0);
}

TEST_F(TerrainTest, ASmallerRebuildHasTheSmallerBox) {
    TD3DTerrain& t = FromPicture(HeightMap(9, 9, [](int, int) { return 200; }));
    EXPECT_FLOAT_EQ(t.LocalBox.MaxY, 200);
    ASSERT_TRUE(t.BuildGrid(2, 3, 0.5f, 0.5f, -1, 1, 1, false, 0));
    EXPECT_FLOAT_EQ(t.LocalBox.MaxX, 1);
    EXPECT_FLOAT_EQ(t.LocalBox.MaxZ, 1.5f);
    EXPECT_FLOAT_EQ(t.LocalBox.MaxY, 0);
    EXPECT_FLOAT_EQ(t.WorldBox.MaxX, 1);
}

TEST_F(TerrainTest, TheFarEdgeBelongsToTheTerrain) {
    TD3DTerrain& t = Grid(4, 2, 2, D3DVECTOR{10, 0, -3});
    EXPECT_TRUE(t.ContainsPoint(18, 1));   // x on the far edge
    EXPECT_TRUE(t.ContainsPoint(10, -3));  // the near corner
    EXPECT_FALSE(t.ContainsPoint(18.01f, 1));
    EXPECT_FALSE(t.ContainsPoint(12, 1.01f));
}

// A build that can make no cell is refused and leaves the terrain as it was.
TEST_F(TerrainTest, BuildsWithoutACellFailCleanly) {
    TD3DTerrain& t = FromPicture(RandomHeightMap(5, 5, 3));
    const std::vector<TTerrainVertex> before = t.Vertices;
    const QImage one = HeightMap(1, 1, [](int, int) { return 9; });
    const QImage five = RandomHeightMap(5, 5, 4);
    struct Case {
        const char* name;
        const QImage* picture;
        std::int32_t stepX, stepZ;
        bool fixedGrid;
    } cases[] = {{"1 x 1 at step 2", &one, 2, 2, false},
                 {"step 0", &five, 0, 1, false},
                 {"fixed grid of 0 rows", &five, 2, 0, true},
                 {"narrower than its step", &five, 11, 1, false},
                 {"no picture", nullptr, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(t.BuildFromHeightMap(c.picture, -1, 1, 1, 1, 1, 1, c.stepX, c.stepZ,
                                          c.fixedGrid, false));
        EXPECT_EQ(t.Cols, 4);
        EXPECT_EQ(t.VertexCount, 25);
        ASSERT_EQ(t.Vertices.size(), before.size());
        EXPECT_EQ(std::memcmp(t.Vertices.data(), before.data(), before.size() * sizeof before[0]),
                  0);
    }
    EXPECT_FALSE(t.BuildGrid(0, 3, 1, 1, -1, 1, 1, false, 1));
    EXPECT_FALSE(t.BuildGrid(3, 3, 0, 1, -1, 1, 1, false, 1));
    EXPECT_EQ(t.VertexCount, 25);
}

// The heights are kept unscaled: a scale of 0 can be undone.
TEST_F(TerrainTest, SetHeightScaleZeroThenOneRestoresTheHeights) {
    TD3DTerrain& t = FromPicture(RandomHeightMap(6, 6, 5), 0.5f);
    const std::vector<TTerrainVertex> before = t.Vertices;
    const float top = t.LocalBox.MaxY;
    t.SetHeightScale(0);
    for (const TTerrainVertex& v : t.Vertices) EXPECT_EQ(v.Position.y, 0);
    EXPECT_EQ(t.LocalBox.MaxY, 0);
    t.SetHeightScale(1);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_FLOAT_EQ(t.Vertices[k].Position.y, 2 * before[k].Position.y);
    t.SetHeightScale(0.5f);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_FLOAT_EQ(t.Vertices[k].Position.y, before[k].Position.y);
    EXPECT_FLOAT_EQ(t.LocalBox.MaxY, top);  // the box follows the heights
}
