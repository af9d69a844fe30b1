// The opaque surfaces' coarse depth that the volumes' parts behind it are
// left out by: only what lies wholly behind a covered stretch, by the
// margin, counts as hidden.
#include "engine3d/core/shadowdepth.h"
#include "engine3d/core/shadowtiles.h"
#include "engine3d/core/shadowview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct TOccluder {
    std::vector<TD3DVector> Vertices;
    std::vector<std::uint32_t> Indices;
};

// A quad at depth Z from X0 to X1 and Y0 to Y1, facing the eye at the
// origin (clockwise on the screen), as two triangles over the diagonal;
// Split gives each triangle vertices of its own at the same places.
TOccluder Quad(float x0, float x1, float y0, float y1, float z, bool split = false,
               bool facingAway = false) {
    const TD3DVector a{x0, y0, z}, b{x0, y1, z}, c{x1, y1, z}, d{x1, y0, z};
    TOccluder o;
    if (split) {
        o.Vertices = {a, b, c, a, c, d};
        o.Indices = {0, 1, 2, 3, 4, 5};
    } else {
        o.Vertices = {a, b, c, d};
        o.Indices = {0, 1, 2, 0, 2, 3};
    }
    if (facingAway)
        for (std::size_t i = 0; i < o.Indices.size(); i += 3)
            std::swap(o.Indices[i + 1], o.Indices[i + 2]);
    return o;
}

TOccluder Join(const TOccluder& a, const TOccluder& b) {
    TOccluder o = a;
    for (std::uint32_t i : b.Indices) o.Indices.push_back(i + std::uint32_t(a.Vertices.size()));
    o.Vertices.insert(o.Vertices.end(), b.Vertices.begin(), b.Vertices.end());
    return o;
}

TBoundingBox Box(float x0, float x1, float y0, float y1, float z0, float z1) {
    return MakeBoundingBox(x0, x1, y0, y1, z0, z1);
}

// The eye at the origin looking along +z (near plane 1, far 100) over a
// 256 x 192 viewport; the quad from -8 to 8 by -6 to 6 at z = 10 covers
// about the middle 60 % of it.
TOccluderDepth DepthOf(const TOccluder& o) {
    D3DXMATRIX view, projection, viewProjection;
    const D3DVECTOR eye{0, 0, 0}, at{0, 0, 1}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2, 256.0f / 192.0f, 1, 100);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DVIEWPORT9 viewport{0, 0, 256, 192, 0, 1};
    TOccluderDepth depth;
    depth.Reset(viewProjection, viewport);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    depth.AddMesh(&o, o.Vertices.data(), sizeof(TD3DVector), std::uint32_t(o.Vertices.size()),
                  o.Indices.data(), true, std::uint32_t(o.Indices.size() / 3), world);
    return depth;
}

TEST(OccluderDepthTest, OnlyWhatLiesWhollyBehindACoveredStretchIsHidden) {
    const TOccluder whole = Quad(-8, 8, -6, 6, 10);
    struct Case {
        std::string name;
        TOccluder occluder;
        TBoundingBox box;
        bool hidden;
    } cases[] = {
        // Behind the middle, across the diagonal the two triangles share.
        {"behind the middle", whole, Box(-2, 2, -2, 2, 20, 21), true},
        {"behind the middle, the triangles' vertices split", Quad(-8, 8, -6, 6, 10, true),
         Box(-2, 2, -2, 2, 20, 21), true},
        {"behind the quad's corner", whole, Box(-12, -10, 6, 8, 20, 21), true},
        // At z = 20 the quad hides x below 16: this box reaches past its edge.
        {"reaching past the edge", whole, Box(13, 17, -2, 2, 20, 21), false},
        {"behind by 0.1", whole, Box(-2, 2, -2, 2, 10.1f, 11), true},
        {"behind by less than the margin", whole, Box(-2, 2, -2, 2, 10.0001f, 11), false},
        {"in front of the quad", whole, Box(-1, 1, -1, 1, 5, 6), false},
        {"through the near plane", whole, Box(-1, 1, -1, 1, 0.5f, 20), false},
        {"behind a quad facing away", Quad(-8, 8, -6, 6, 10, false, true),
         Box(-2, 2, -2, 2, 20, 21), false},
        {"behind a gap between two quads",
         Join(Quad(-8, -0.5f, -6, 6, 10), Quad(0.5f, 8, -6, 6, 10)), Box(-2, 2, -2, 2, 20, 21),
         false},
        {"behind one of two quads", Join(Quad(-8, -0.5f, -6, 6, 10), Quad(0.5f, 8, -6, 6, 10)),
         Box(-10, -6, -2, 2, 20, 21), true},
        {"nothing drawn", TOccluder{}, Box(-2, 2, -2, 2, 20, 21), false},
    };
    for (const Case& c : cases) {
        const TOccluderDepth depth = DepthOf(c.occluder);
        EXPECT_EQ(depth.Hides(c.box), c.hidden) << c.name;
    }
}

// A face's part is kept only in the tiles where its plane can come before
// the covering surfaces: the bounds shrink to those tiles, and a part
// hidden in every tile it reaches goes.
TEST(OccluderDepthTest, APartKeepsToTheTilesWhereItCanLieBeforeTheSurfaces) {
    // The quad at z = 10 covers the tiles of columns 4 to 11 and rows 3 to 8
    // (64 to 192 by 48 to 144) at this depth.
    const TOccluderDepth depth = DepthOf(Quad(-8, 8, -6, 6, 10));
    using P = TOccluderDepth::TScreenPoint;
    // A rectangle on the screen from X0 to X1 by Y0 to Y1, its depth Z0 at
    // X0 rising by Slope a pixel to the right.
    const auto rectangle = [](double x0, double x1, double y0, double y1, double z0, double slope) {
        return std::vector<P>{{x0, y0, z0}, {x1, y0, z0 + slope * (x1 - x0)},
                              {x1, y1, z0 + slope * (x1 - x0)}, {x0, y1, z0}};
    };
    struct Case {
        std::string name;
        std::vector<P> polygon;
        double nearest;
        bool kept;
        RECT bounds;  // before, and after when kept
        RECT after;
    } cases[] = {
        {"behind the surface", rectangle(80, 170, 60, 130, 0.95, 0), 0.95, false, {79, 59, 171, 131}, {}},
        {"before it", rectangle(80, 170, 60, 130, 0.5, 0), 0.5, true, {79, 59, 171, 131}, {79, 59, 171, 131}},
        // Its depth passes the surface's at x = 127: the tiles from 144 on hide it.
        {"sloping through it", rectangle(80, 176, 64, 128, 0.85, 0.12 / 96), 0.85, true,
         {79, 63, 177, 129}, {79, 63, 144, 129}},
        {"behind it, reaching past its edge", rectangle(170, 230, 60, 130, 0.95, 0), 0.95, true,
         {169, 59, 231, 131}, {192, 59, 231, 131}},
        // Seen edge-on it has no plane: its corners' least depth holds.
        {"edge-on behind it", {{100, 60, 0.95}, {100, 130, 0.99}, {100, 90, 0.97}}, 0.95, false,
         {99, 59, 101, 131}, {}},
        {"edge-on, its nearest corner before it", {{100, 60, 0.5}, {100, 130, 0.99}, {100, 90, 0.97}},
         0.5, true, {99, 59, 101, 131}, {99, 59, 101, 131}},
    };
    for (const Case& c : cases) {
        RECT bounds = c.bounds;
        std::vector<std::uint32_t> tiles;
        EXPECT_EQ(depth.Unhidden(c.polygon, c.nearest, bounds, &tiles), c.kept) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(bounds.left, c.after.left) << c.name;
        EXPECT_EQ(bounds.top, c.after.top) << c.name;
        EXPECT_EQ(bounds.right, c.after.right) << c.name;
        EXPECT_EQ(bounds.bottom, c.after.bottom) << c.name;
        // Every tile named lies within the bounds, and none of them hides
        // the part's plane.
        for (std::uint32_t t : tiles) {
            RECT in{};
            EXPECT_TRUE(IntersectRects(depth.TileRect(t), bounds, in)) << c.name << " tile " << t;
        }
    }
}

TEST(OccluderDepthTest, NoTileNearTheQuadsBorderCounts) {
    // The quad covers x 51 to 205 and y 38 to 154 of the viewport: its border
    // leaves every tile it crosses, and those beyond, uncovered.
    const TOccluderDepth depth = DepthOf(Quad(-8, 8, -6, 6, 10));
    ASSERT_EQ(depth.Columns, 16);
    ASSERT_EQ(depth.Rows, 12);
    for (int row = 0; row < depth.Rows; ++row)
        for (int col = 0; col < depth.Columns; ++col) {
            const bool inside =
                col * 16 >= 53 && (col + 1) * 16 <= 203 && row * 16 >= 40 && (row + 1) * 16 <= 152;
            const float far = depth.Far[std::size_t(row * depth.Columns + col)];
            EXPECT_EQ(far <= 1.0f, inside) << col << ", " << row;
            // Every covered tile holds the quad's depth, no nearer.
            if (inside) {
                EXPECT_NEAR(far, 100.0 / 99.0 * (1 - 1.0 / 10), 1e-6) << col << ", " << row;
            }
        }
}

// A volume's rectangle keeps the tiles where a surface as far as its part's
// nearest point can still be seen: those the quad covers in front of it go,
// the bounds of the rest stay.
TEST(OccluderDepthTest, ARectangleKeepsTheTilesWhereItsDepthCanBeSeen) {
    // The quad at depth 100 / 99 * 0.9 covers the tiles of x 64 to 192 and
    // y 48 to 144 (NoTileNearTheQuadsBorderCounts).
    const TOccluderDepth depth = DepthOf(Quad(-8, 8, -6, 6, 10));
    const D3DVIEWPORT9 viewport{0, 0, 256, 192, 0, 1};
    const double quad = 100.0 / 99.0 * 0.9;
    struct Case {
        std::string name;
        RECT rect;
        double nearest;
        bool kept;
        RECT cut;
    } cases[] = {
        {"wholly behind the covered tiles", {70, 50, 180, 140}, 0.95, false, {}},
        {"behind them by more than the margin", {70, 50, 180, 140}, quad + 1e-4, false, {}},
        {"behind them by less than the margin", {70, 50, 180, 140}, quad + 1e-6, true, {70, 50, 180, 140}},
        {"in front of the quad", {70, 50, 180, 140}, 0.5, true, {70, 50, 180, 140}},
        {"reaching past the quad's right", {70, 50, 250, 140}, 0.95, true, {192, 50, 250, 140}},
        {"reaching below it", {70, 50, 180, 190}, 0.95, true, {70, 144, 180, 190}},
        {"open on both sides: the bounds stay", {10, 50, 250, 140}, 0.95, true, {10, 50, 250, 140}},
        {"within one tile row's open ends", {60, 60, 200, 70}, 0.95, true, {60, 60, 200, 70}},
    };
    for (const Case& c : cases) {
        RECT r = c.rect;
        ASSERT_EQ(CutToDepth(depth, viewport, c.nearest, r), c.kept) << c.name;
        if (!c.kept) continue;
        EXPECT_EQ(r.left, c.cut.left) << c.name;
        EXPECT_EQ(r.top, c.cut.top) << c.name;
        EXPECT_EQ(r.right, c.cut.right) << c.name;
        EXPECT_EQ(r.bottom, c.cut.bottom) << c.name;
    }
    // With no depth known nothing is cut.
    RECT r{70, 50, 180, 140};
    EXPECT_TRUE(CutToDepth(TOccluderDepth{}, viewport, 0.95, r));
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.bottom, 140);
}

}  // namespace
