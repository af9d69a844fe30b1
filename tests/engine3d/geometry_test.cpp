/*
 * Checks the engine's geometry helpers against small cases worked out by hand: overlaps,
 * containment, planes, tangents, sorts and string splitting. The tests share no fixture or state;
 * each builds its own input. Many helpers return their result through reference arguments, so the
 * tests preload some of these with a marker, such as 9 or "stale", and then look at whether the
 * call replaced it. Boundary values matter most: a point on a surface counts as inside, while
 * shapes that merely touch do not overlap.
 */
#include "engine3d/core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <utility>

// The overlap runs from the larger minimum to the smaller maximum on each axis. In the first row x
// runs from max(0, 0.5) = 0.5 to min(1, 2) = 1. In the touching row both ends are 1, which leaves
// no width and counts as no overlap.
TEST(Geometry, RectIntersect2D) {
    struct Case {
        TRect2D a, b;
        bool overlap;
        // Compared only when overlap is true; the other rows fill them with 0.
        float minX, maxX, minY, maxY;
    };
    const Case cases[] = {
        {MakeRect2D(0, 1, 0, 1), MakeRect2D(0.5f, 2, 0.5f, 2), true, 0.5f, 1, 0.5f, 1},
        {MakeRect2D(0, 1, 0, 1), MakeRect2D(1, 2, 0, 1), false, 0, 0, 0, 0},  // touching
        {MakeRect2D(0, 1, 0, 1), MakeRect2D(0.2f, 0.4f, 5, 6), false, 0, 0, 0, 0},
        {MakeRect2D(-1, 1, -1, 1), MakeRect2D(-0.25f, 0.25f, -2, 2), true, -0.25f, 0.25f, -1, 1},
        // Bounds are kept to thousandths: 0.0004 rounds to 0 and the overlap vanishes.
        {MakeRect2D(0, 0.0004f, 0, 1), MakeRect2D(0, 1, 0, 1), false, 0, 0, 0, 0},
        {MakeRect2D(0.0006f, 1, 0, 1), MakeRect2D(0, 1, 0, 1), true, 0.001f, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // No row contains a 9, so any write to r by a call that reports no overlap would show.
        TRect2D r = MakeRect2D(9, 9, 9, 9);
        EXPECT_EQ(RectIntersect2D(c.a, c.b, r), c.overlap);
        if (c.overlap) {
            EXPECT_FLOAT_EQ(r.MinX, c.minX);
            EXPECT_FLOAT_EQ(r.MaxX, c.maxX);
            EXPECT_FLOAT_EQ(r.MinY, c.minY);
            EXPECT_FLOAT_EQ(r.MaxY, c.maxY);
        } else {
            EXPECT_EQ(r.MinX, 9);  // untouched
        }
    }
}

TEST(Geometry, PointTestsAreInclusive) {
    const TBoundingBox box = MakeBoundingBox(0, 1, 0, 1, 0, 1);
    EXPECT_TRUE(PointInBox(TD3DVector(1, 1, 1), box));
    EXPECT_TRUE(PointInBox(TD3DVector(0, 0.5f, 1), box));
    EXPECT_FALSE(PointInBox(TD3DVector(1.001f, 0.5f, 0.5f), box));

    TBoundingSphere s;
    // The surface crosses the x axis at 1 + 2 = 3, so x = 3 is still inside and 3.01 is not.
    s.Center = TD3DVector(1, 0, 0);
    s.Radius = 2;
    EXPECT_TRUE(PointInSphere(TD3DVector(3, 0, 0), s));
    EXPECT_FALSE(PointInSphere(TD3DVector(3.01f, 0, 0), s));
    // The points are sqrt(9 + 16) = 5 apart, exactly the limit.
    EXPECT_TRUE(InDistance(TD3DVector(0, 0, 0), TD3DVector(0, 3, 4), 5));
    EXPECT_FALSE(InDistance(TD3DVector(0, 0, 0), TD3DVector(0, 3, 4), 4.99f));

    // The base is the centre of the bottom disc: with height 2 the cylinder spans y 1 to 3. The
    // last point fails on the radius alone, as sqrt(0.16 + 0.16) = 0.566 exceeds 0.5.
    const TD3DVector base(0, 1, 0);
    EXPECT_TRUE(PointInCylinder(TD3DVector(0.5f, 3, 0), base, 0.5f, 2));
    EXPECT_FALSE(PointInCylinder(TD3DVector(0, 3.1f, 0), base, 0.5f, 2));
    EXPECT_FALSE(PointInCylinder(TD3DVector(0.4f, 1.5f, 0.4f), base, 0.5f, 2));

    const TRect2D r = MakeRect2D(0, 2, 0, 1);
    EXPECT_TRUE(PointInRect2D(2, 1, r));
    EXPECT_FALSE(PointInRect2D(2.1f, 0.5f, r));

    // The long edge from b to c is the line x + y = 2, so (1, 1) lies on it and (1.1, 1.1), with
    // sum 2.2, lies beyond.
    const TD3DVector a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    EXPECT_TRUE(PointInTriangle(TD3DVector(0.5f, 0.5f, 0), a, b, c));
    EXPECT_TRUE(PointInTriangle(TD3DVector(1, 1, 0), a, b, c));  // on the long edge
    EXPECT_TRUE(PointInTriangle(a, a, b, c));                    // on a corner
    EXPECT_FALSE(PointInTriangle(TD3DVector(1.1f, 1.1f, 0), a, b, c));
    EXPECT_FALSE(PointInTriangle(TD3DVector(-0.1f, 0.5f, 0), a, b, c));
}

TEST(Geometry, BoxesAndSpheres) {
    const TBoundingBox a = MakeBoundingBox(0, 1, 0, 1, 0, 1);
    const TBoundingBox touching = MakeBoundingBox(1, 2, 0, 1, 0, 1);
    // Shares x 0.9 to 1, y 0.5 to 1 and z 0 to 0.1 with a. All three axes have to overlap; the box
    // further down that is apart in y alone is rejected.
    const TBoundingBox overlapping = MakeBoundingBox(0.9f, 2, 0.5f, 3, -1, 0.1f);
    EXPECT_FALSE(BoxesIntersect(a, touching));
    EXPECT_TRUE(BoxesIntersect(a, overlapping));
    EXPECT_FALSE(BoxesIntersect(a, MakeBoundingBox(0, 1, 2, 3, 0, 1)));

    const TBoundingBox u = BoxUnion(a, overlapping);
    EXPECT_EQ(u.MinX, 0);
    EXPECT_EQ(u.MaxX, 2);
    EXPECT_EQ(u.MaxY, 3);
    EXPECT_EQ(u.MinZ, -1);
    EXPECT_EQ(u.MaxZ, 1);

    // The centre is the middle of the box and the radius half its diagonal: sqrt(4 + 4 + 4) / 2 =
    // sqrt(3).
    const TBoundingSphere s = SphereFromBox(MakeBoundingBox(0, 2, 0, 2, 0, 2));
    EXPECT_TRUE(VecEqual(s.Center, TD3DVector(1, 1, 1)));
    EXPECT_NEAR(s.Radius, std::sqrt(3.0f), 1e-6f);

    // The sphere is passed as centre in x, y, z and radius in w. The nearest point of the box is
    // (1, 0.5, 0.5), at distance 0.5, so radius 0.6 reaches it.
    EXPECT_TRUE(BoxIntersectsSphere(a, TD3DVector4(1.5f, 0.5f, 0.5f, 0.6f)));
    EXPECT_FALSE(
        BoxIntersectsSphere(a, TD3DVector4(1.5f, 0.5f, 0.5f, 0.5f)));  // exactly touching: strict
    EXPECT_TRUE(BoxIntersectsSphere(a, TD3DVector4(0.5f, 0.5f, 0.5f, 0.01f)));  // centre inside
    EXPECT_FALSE(BoxIntersectsSphere(a, TD3DVector4(2, 2, 2, 1.7f)));  // corner distance 1.732

    D3DVECTOR mn{0, 0, 0}, mx{1, 1, 1};
    // Grows the box in place, each axis by itself: x drops to -1, z rises to 3, and y keeps 0 to 1
    // because 0.5 is already within.
    ExtendBox(mn, mx, TD3DVector(-1, 0.5f, 3));
    EXPECT_TRUE(VecEqual(mn, TD3DVector(-1, 0, 0)));
    EXPECT_TRUE(VecEqual(mx, TD3DVector(1, 1, 3)));
}

TEST(Geometry, Planes) {
    // The vector gives only the direction and is scaled to length 1; the last argument becomes w
    // unchanged. This is the plane y - 2 = 0. Passing true negates all four components, which is
    // the same plane facing the other way.
    const TD3DVector4 p = PlaneFromPointNormal(TD3DVector(0, 3, 0), false, -2);
    EXPECT_FLOAT_EQ(p.y, 1);
    EXPECT_FLOAT_EQ(p.w, -2);
    const TD3DVector4 f = PlaneFromPointNormal(TD3DVector(0, 3, 0), true, -2);
    EXPECT_FLOAT_EQ(f.y, -1);
    EXPECT_FLOAT_EQ(f.w, 2);

    // Put into y - 2, these points give -2 and -1, both negative. The crossing pair gives -2 and
    // 0, so a point on the plane is enough for true.
    const TD3DVector below[2] = {TD3DVector(0, 0, 0), TD3DVector(5, 1, 0)};
    const TD3DVector crossing[2] = {TD3DVector(0, 0, 0), TD3DVector(0, 2, 0)};
    EXPECT_FALSE(PlaneSide(below, p));
    EXPECT_TRUE(PlaneSide(crossing, p));
}

TEST(Geometry, TriangleTangentFollowsTheTextureU) {
    // u grows along +x, v along +y: tangent +x, right-handed with normal -z.
    TD3DVector4 t;
    ComputeTriangleTangent(TD3DVector(0, 0, 0), TD3DVector(1, 0, 0), TD3DVector(0, 1, 0), t,
                           TD3DVector(0, 0, -1), 0, 0, 1, 0, 0, 1);
    EXPECT_NEAR(t.x, 1, 1e-6f);
    EXPECT_NEAR(t.y, 0, 1e-6f);
    EXPECT_NEAR(t.z, 0, 1e-6f);
    // N x T = (0,0,-1) x (1,0,0) = (0,-1,0); B = (0,1,0): handedness -1.
    EXPECT_EQ(t.w, -1);
    // With the normal turned round, N x T = (0,0,1) x (1,0,0) = (0,1,0), which agrees with B, so
    // the sign in w becomes +1.
    ComputeTriangleTangent(TD3DVector(0, 0, 0), TD3DVector(1, 0, 0), TD3DVector(0, 1, 0), t,
                           TD3DVector(0, 0, 1), 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(t.w, 1);
    // Degenerate texture coordinates.
    ComputeTriangleTangent(TD3DVector(0, 0, 0), TD3DVector(1, 0, 0), TD3DVector(0, 1, 0), t,
                           TD3DVector(0, 0, 1), 0, 0, 0, 0, 0, 0);
    // With all coordinates equal the texture triangle has no area and gives no direction; the
    // result has to be the +x axis, not a division by zero.
    EXPECT_EQ(t.x, 1);
    EXPECT_EQ(t.y, 0);
}

TEST(Geometry, ComputeTangentsWritesEveryVertexAndSkipsBadIndices) {
    struct Vertex {
        // The helper sees raw bytes and a stride, so this layout has to match what it expects: pad
        // puts uv at byte 28 and tangent at byte 36, and 13 floats make 52 bytes.
        float pos[3], normal[3], pad, uv[2], tangent[4];
    };
    static_assert(sizeof(Vertex) == 52);
    Vertex v[3] = {};
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const float pos[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(v[i].pos, pos[i], sizeof v[i].pos);
        v[i].normal[2] = 1;
        std::memcpy(v[i].uv, uv[i], sizeof v[i].uv);
    }
    const std::uint16_t indices[6] = {0, 1, 2,
                                      0, 1, 7};  // the second triangle points past the vertices
    TVectorarray bin, nor, tan;
    // The 3 is the vertex count and the 6 the index count. Index 7 has to drop its whole triangle
    // without failing the call, as reading it would go past v.
    ASSERT_TRUE(ComputeTangents(v, indices, 3, true, &bin, &nor, &tan, sizeof(Vertex), 6));
    ASSERT_EQ(tan.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(v[i].tangent[0], 1);
        EXPECT_FLOAT_EQ(v[i].tangent[3], 1);
        EXPECT_TRUE(VecEqual(tan[i], TD3DVector(1, 0, 0)));
        EXPECT_TRUE(VecEqual(nor[i], TD3DVector(0, 0, 1)));
        // (1,0,0) x (0,0,1) = (0,-1,0). This points opposite to N x T, from which the sign in w is
        // taken, so the two must not be mixed.
        EXPECT_TRUE(VecEqual(bin[i], TD3DVector(0, -1, 0)));  // T x N
    }
}

TEST(Geometry, QuickSorts) {
    TSingleArray keys{3, 1, 2};
    std::vector<std::pair<int, int>> swaps;
    std::vector<char> mirror{'c', 'a', 'b'};
    // Both bounds are inclusive, so 0 and 2 cover three keys. The callback hears of each exchange,
    // which lets a parallel array follow the keys: 'c' travels with 3, 'a' with 1 and 'b' with 2.
    QuickSortSingles(keys, 0, 2, true, [&](int i, int j) {
        swaps.emplace_back(i, j);
        std::swap(mirror[i], mirror[j]);
    });
    EXPECT_EQ(keys, (TSingleArray{1, 2, 3}));
    EXPECT_FALSE(swaps.empty());
    EXPECT_EQ(mirror, (std::vector<char>{'a', 'b', 'c'}));

    TSingleArray d{5, 9, 1, 9, 4, 0, 7};
    // A null callback is allowed, and the equal keys 9 and 9 both survive.
    QuickSortSingles(d, 0, 6, false, nullptr);
    EXPECT_EQ(d, (TSingleArray{9, 9, 7, 5, 4, 1, 0}));

    TSingleArray dist{4, 1, 9};
    TObjectInfoArray infos(3);
    infos[0].Name = "four";
    infos[1].Name = "one";
    infos[2].Name = "nine";
    QuickSortByDistance(dist, infos, 0, 2, false, true);  // farthest first
    EXPECT_EQ(infos[0].Name, "nine");
    EXPECT_EQ(infos[2].Name, "one");
    // Two records cannot follow three distances, so the sort must leave the distances as they are.
    TObjectInfoArray shorter(2);
    TSingleArray untouched{2, 1, 3};
    QuickSortByDistance(untouched, shorter, 0, 2, true, true);
    EXPECT_EQ(untouched, (TSingleArray{2, 1, 3}));

    TShortStringArray names{"b", "B", "a", "c"};
    TIntArray index;
    SortStringIndex(names, index, 0, 3, true, true);
    EXPECT_EQ(names, (TShortStringArray{"B", "a", "b", "c"}));  // by character code
    // Each entry gives the old position of the name now in that place: "B" was at 1, "a" at 2, "b"
    // at 0.
    EXPECT_EQ(index, (TIntArray{1, 2, 0, 3}));
    TShortStringArray empty;
    TIntArray keep{5};
    SortStringIndex(empty, keep, 0, 0, true, true);
    EXPECT_EQ(keep, (TIntArray{5}));
}

// Text with n separators gives n + 1 parts, empty ones included, so "a,b," gives three. Text
// without a separator gives none at all, not itself as a single part.
TEST(Geometry, SplitString) {
    struct Case {
        std::string text, sep;
        TStringArray parts;
    };
    const Case cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {"abc", ",", {}},
        {"", ",", {}},
        {",", ",", {"", ""}},
        {"1,2,3,4,5,6", ",", {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        // The old content has to go even when the split finds nothing.
        TStringArray parts{"stale"};
        EXPECT_EQ(SplitString(c.text, c.sep, parts), static_cast<int>(c.parts.size())) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(Geometry, LineBreakCoding) {
    // Each character is swapped for one other: carriage return for &, line feed for %.
    EXPECT_EQ(EncodeLineBreaks("x\r\ny"), "x&%y");
    EXPECT_EQ(DecodeLineBreaks("x&%y"), "x\r\ny");
    // Texts with & or % of their own do not survive the round trip.
    EXPECT_EQ(DecodeLineBreaks(EncodeLineBreaks("50% & more")), "50\n \r more");
}
