// The terrain's surface and grid queries and its ray test, on generated
// height maps (null device).
#include "terrainfixture.h"

#include "platform/base/gui/messagebox.h"

#include <cmath>
#include <cstring>

using fixtures::HeightMap;

namespace {

// 4 x 4 cells of size 1: grid point (i, j) at height 0.1 * (10 i + 20 j),
// with a bump of 5 at (2, 2), placed at (10, 1, 20).
const D3DVECTOR SlopePosition{10, 1, 20};

// The expected world height, worked out apart from the terrain code; the final 1 is
// SlopePosition.y. Around the bent cell it gives 12 at (2, 2), 9 at (2, 3), 8 at (3, 2) and 10 at
// (3, 3).
float SlopeHeight(int i, int j) {
    return 0.1f * float(10 * i + 20 * j + (i == 2 && j == 2 ? 50 : 0)) + 1;
}

// Five pixels a side make four cells. Picture rows run from the top while j counts from the near
// edge, so y = 0 is j = 4. The largest value is 120, which fits a grey level.
QImage Slope() {
    return HeightMap(5, 5, [](int x, int y) {
        const int j = 4 - y;
        return 10 * x + 20 * j + (x == 2 && j == 2 ? 50 : 0);
    });
}

}  // namespace

// Columns count from the left, rows from the far edge. For (12.5, 21.5) the offsets are 2.5 and
// 1.5, so column 2 and quad 1 from the front, which is row 3 - 1 = 2. Not-a-number in x gives
// column 0 and leaves the row unaffected.
TEST_F(TerrainTest, WorldToCellClampsToTheBorder) {
    TD3DTerrain& t = FromPicture(Slope(), 0.1f, 1, SlopePosition);
    struct Case {
        float x, z;
        std::int32_t col, row;
    } cases[] = {
        {12.5f, 21.5f, 2, 2}, {11.5f, 29, 1, 0},  // beyond the far edge: row 0
        {11.5f, 15, 1, 3},                        // in front of the near edge: the last row
        {100, 23.9f, 3, 0},   {-100, 20, 0, 3},  {std::nanf(""), 22, 0, 1},
    };
    for (const Case& c : cases) {
        const TPos p = t.WorldToCell(c.x, c.z);
        EXPECT_EQ(p.X, c.col) << c.x << "," << c.z;
        EXPECT_EQ(p.Y, c.row) << c.x << "," << c.z;
    }
}

TEST_F(TerrainTest, HeightsOnASlopedMap) {
    TD3DTerrain& t = FromPicture(Slope(), 0.1f, 1, SlopePosition);
    // GetHeight must leave its output alone when it returns false; this value shows whether it
    // did.
    const float untouched = 123;
    struct Case {
        const char* name;
        float x, z;
        bool found;
        float height;
    } cases[] = {
        {"near corner", 10, 20, true, SlopeHeight(0, 0)},
        {"far corner", 14, 24, true, SlopeHeight(4, 4)},
        {"near border", 13.5f, 20, true, (SlopeHeight(3, 0) + SlopeHeight(4, 0)) / 2},
        {"far border", 10.25f, 24, true, 0.75f * SlopeHeight(0, 4) + 0.25f * SlopeHeight(1, 4)},
        {"just outside in x", 9.99f, 22, false, untouched},
        {"just outside in z", 12, 24.01f, false, untouched},
        // The bent cell (2, 2): its diagonal runs from (2, 3) to (3, 2).
        {"on the diagonal", 12.5f, 22.5f, true, (SlopeHeight(2, 3) + SlopeHeight(3, 2)) / 2},
        {"bent corner C", 12, 22, true, SlopeHeight(2, 2)},
        {"bent corner A", 12, 23, true, SlopeHeight(2, 3)},
        {"bent corner B", 13, 22, true, SlopeHeight(3, 2)},
        {"bent corner D", 13, 23, true, SlopeHeight(3, 3)},
        // Inside the first triangle, a third of the way from C along each edge.
        {"first triangle", 12 + 1.0f / 3, 22 + 1.0f / 3, true,
         (SlopeHeight(2, 2) + SlopeHeight(2, 3) + SlopeHeight(3, 2)) / 3},
        {"second triangle", 13 - 1.0f / 3, 23 - 1.0f / 3, true,
         (SlopeHeight(3, 3) + SlopeHeight(2, 3) + SlopeHeight(3, 2)) / 3},
    };
    // The bump makes the cell's split visible. At the centre the diagonal from (2, 3) to (3, 2)
    // gives (9 + 8) / 2 = 8.5, where the other diagonal would give (12 + 10) / 2 = 11. The
    // triangle points are centroids, so each expects the mean of its three corners: 29 / 3 and 27
    // / 3. The border itself still counts as inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float h = untouched;
        EXPECT_EQ(t.GetHeight(c.x, c.z, h), c.found);
        EXPECT_NEAR(h, c.height, 1e-4f);
    }
    // The y of the point passed in has no influence; only x and z select the surface point.
    EXPECT_TRUE(
        VecEqual(t.GetSurfacePoint(TD3DVector(12, 50, 22)), TD3DVector(12, SlopeHeight(2, 2), 22)));
    // Outside the terrain the answer is the zero vector, not the point passed in.
    EXPECT_TRUE(VecEqual(t.GetSurfacePoint(TD3DVector(9, 50, 22)), TD3DVector(0, 0, 0)));
}

TEST_F(TerrainTest, AFlatTerrainIsAtItsPositionEverywhere) {
    // With a height factor of 0 the random picture must have no effect. Its 7 x 5 points span x
    // -2..4 and z 1..5, so the loops below include the corners.
    TD3DTerrain& t = FromPicture(fixtures::RandomHeightMap(7, 5, 2), 0, 1, D3DVECTOR{-2, 3.5f, 1});
    for (float x : {-2.0f, -1.3f, 0.5f, 4.0f})
        for (float z : {1.0f, 2.7f, 5.0f}) {
            float h = 0;
            ASSERT_TRUE(t.GetHeight(x, z, h)) << x << "," << z;
            EXPECT_FLOAT_EQ(h, 3.5f);
            EXPECT_TRUE(VecEqual(t.GetNormal(x, z), TD3DVector(0, 1, 0)));
        }
}

TEST_F(TerrainTest, PointsRectanglesAndBoxesOfCells) {
    TD3DTerrain& t = FromPicture(Slope(), 0.1f, 1, SlopePosition);
    // Cell (1, 0) is quad (1, 3): x 11..12 and z 23..24, row 0 at the far edge.
    const TD3DVector far = t.GetCellPoint(MakePos(1, 0), 13);
    EXPECT_TRUE(VecEqual(far, TD3DVector(11.5f, (SlopeHeight(1, 4) + SlopeHeight(2, 4)) / 2, 24)));
    const TD3DVector centre = t.GetCellPoint(MakePos(1, 0), 1);
    EXPECT_FLOAT_EQ(centre.x, 11.5f);
    EXPECT_FLOAT_EQ(centre.z, 23.5f);
    // Column 4 is one past the last. For such a cell GetCellPoint returns the terrain's position,
    // while the rectangle and box checked below are zero in the field that is compared.
    EXPECT_TRUE(VecEqual(t.GetCellPoint(MakePos(4, 0), 1), SlopePosition));
    // The rectangle lies on the ground: its Y fields hold world z.
    const TRect2D r = t.GetCellRect(MakePos(1, 0));
    EXPECT_FLOAT_EQ(r.MinX, 11);
    EXPECT_FLOAT_EQ(r.MaxX, 12);
    EXPECT_FLOAT_EQ(r.MinY, 23);
    EXPECT_FLOAT_EQ(r.MaxY, 24);
    EXPECT_EQ(t.GetCellRect(MakePos(0, -1)).MaxX, 0);
    // The map rises along both axes here, so the lowest corner is (1, 3) at 8 and the highest is
    // (2, 4) at 11.
    const TBoundingBox b = t.GetCellBox(MakePos(1, 0));
    EXPECT_FLOAT_EQ(b.MinY, SlopeHeight(1, 3));
    EXPECT_FLOAT_EQ(b.MaxY, SlopeHeight(2, 4));
    EXPECT_EQ(t.GetCellBox(MakePos(0, 4)).MaxY, 0);
}

// A ridge of two cells: the ray meets both, the nearer one is reported,
// with the distance in world units.
TEST_F(TerrainTest, PickReportsTheNearerOfTwoCells) {
    // Grid heights are 0, 1 and 0 at x = 10, 11 and 12. A level ray at y = 0.5 cuts the slopes at
    // 10.5 and 11.5.
    const QImage ridge = HeightMap(3, 2, [](int x, int) { return x == 1 ? 10 : 0; });
    TD3DTerrain& t = FromPicture(ridge, 0.1f, 1, D3DVECTOR{10, 0, 20});
    ASSERT_EQ(t.Cols, 2);
    ASSERT_EQ(t.Rows, 1);
    struct Case {
        float fromX, towardX;
        std::int32_t col;
        float hitX;
    } cases[] = {{9, 20, 0, 10.5f}, {13, 0, 1, 11.5f}};
    // Shooting from both sides shows that the nearer cell wins whatever the order of the cells.
    // From 9 to 10.5 and from 13 to 11.5 are both 1.5, although the two segments are 11 and 13
    // long, so a fraction of the segment would not pass. At z = 20.3 the hits stay off the
    // diagonals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromX);
        float u = 0, v = 0, distance = 0;
        TD3DVector hit;
        std::int32_t col = -1, row = -1;
        ASSERT_TRUE(t.Pick(TD3DVector(c.fromX, 0.5f, 20.3f), TD3DVector(c.towardX, 0.5f, 20.3f), u,
                           v, distance, hit, col, row));
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, 0);
        EXPECT_NEAR(distance, 1.5f, 1e-4f);
        EXPECT_TRUE(VecEqual(hit, TD3DVector(c.hitX, 0.5f, 20.3f)));
    }
    float u = 0, v = 0, distance = 0;
    TD3DVector hit;
    std::int32_t col = -1, row = -1;
    // A ray at y = 2 passes over the crest at 1. A miss sets the distance to -1.
    EXPECT_FALSE(
        t.Pick(TD3DVector(9, 2, 20.5f), TD3DVector(20, 2, 20.5f), u, v, distance, hit, col, row));
    EXPECT_EQ(distance, -1);
    // The next ray would cross the ridge at y = 0.5, so only the flag can make it fail.
    t.Pickable = false;
    EXPECT_FALSE(t.Pick(TD3DVector(9, 0.5f, 20.5f), TD3DVector(20, 0.5f, 20.5f), u, v, distance,
                        hit, col, row));
}

TEST_F(TerrainTest, ARotatedTerrainIsPickedWhereItIsDrawn) {
    TD3DTerrain& t = Grid(4, 2, 1, D3DVECTOR{5, 0, 5});
    // A quarter turn about y. It has to come before the loop, which takes the rotated positions
    // from World.
    t.SetRotation(TD3DVector(0, 1.5707964f, 0));
    struct Case {
        float x, z;  // a local point off the cells' diagonals
        std::int32_t col, row;
    } cases[] = {{0.3f, 0.4f, 0, 1}, {3.6f, 1.2f, 3, 0}, {2.2f, 0.7f, 2, 1}};
    for (const Case& c : cases) {
        D3DVECTOR w;
        const D3DVECTOR local{c.x, 0, c.z};
        // The expected cell is known in local space, so the point is carried into the world for
        // the ray. Local z 1.2 is quad 1 of two rows, hence row 0; z 0.4 is row 1.
        D3DXVec3TransformCoord(&w, &local, &t.World);
        float u = 0, v = 0, distance = 0;
        TD3DVector hit;
        std::int32_t col = -1, row = -1;
        ASSERT_TRUE(t.Pick(TD3DVector(w.x, 10, w.z), TD3DVector(w.x, 0, w.z), u, v, distance, hit,
                           col, row))
            << c.x << "," << c.z;
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
        EXPECT_TRUE(VecEqual(hit, w));
        // The ray starts at y = 10 and the grid lies at 0, so the distance is the full drop.
        EXPECT_NEAR(distance, 10, 1e-4f);
    }
}

TEST_F(TerrainTest, AVertexOutsideTheArrayShowsOneMessage) {
    TD3DTerrain& t = Grid(2, 2);
    int shown = 0;
    std::string text;
    // The handler refers to local variables, so it is removed again before they go out of scope,
    // and no fatal assertion stands in between that could return early.
    SetMessageBoxHandler([&](std::string_view s) {
        ++shown;
        text = s;
    });
    TTerrainVertex v;
    // A 2 x 2 grid has 3 x 3 points, so index 4 is the middle one. A valid index shows no message.
    t.GetVertex(4, v);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(VecEqual(v.Position, TD3DVector(1, 0, 1)));
    // Filled with a non-zero pattern first, so the comparison at the end proves that GetVertex
    // clears its output.
    std::memset(&v, 0x7F, sizeof v);
    // VertexCount is the first index past the end.
    t.GetVertex(t.VertexCount, v);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(text, "TD3DTerrain.GetVertex: iIndex out of range");
    const TTerrainVertex zero{};
    EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0);
}
