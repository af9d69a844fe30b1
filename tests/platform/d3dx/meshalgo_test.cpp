/*
 * Checks the mesh algorithms on plain CpuMesh values, without a device. A mesh is a byte array of
 * vertices described by a layout, three indices per face and one attribute per face. The inputs
 * are box and sphere shapes or small triangle lists from Make, with expected results worked out by
 * hand. Several algorithms change the mesh in place, so tests that need the input again work on a
 * copy.
 */
#include "platform/d3dx/meshalgo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace d3dx::meshalgo;

namespace {

// The normal sits at byte 12, right after the three position floats, so this fits only layouts
// that begin with position and normal. memcpy reads floats out of the byte array without alignment
// or aliasing trouble.
Vec3 Normal(const CpuMesh& m, std::size_t v) {
    Vec3 n;
    std::memcpy(n.data(), m.vertices.data() + v * m.layout.stride + 12, 12);
    return n;
}

// Cross product of the edges from the first corner to the second and third. It is not normalized:
// its direction shows the winding, and a face with no area gives zero.
Vec3 FaceCross(const CpuMesh& m, std::size_t f) {
    Vec3 a = m.Position(m.indices[f * 3]), b = m.Position(m.indices[f * 3 + 1]), c = m.Position(m.indices[f * 3 + 2]);
    Vec3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
}

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Builds a position-normal mesh from positions and triangles (normal +z).
CpuMesh Make(const std::vector<Vec3>& pos, const std::vector<std::uint32_t>& idx,
             std::vector<std::uint32_t> attr = {}) {
    CpuMesh m;
    m.layout = PositionNormalLayout();
    for (const Vec3& p : pos) {
        float v[6] = {p[0], p[1], p[2], 0, 0, 1};
        const auto* b = reinterpret_cast<const std::uint8_t*>(v);
        // 24 bytes are the six floats above and must match the stride of the layout, or later
        // vertices would be read from the wrong place.
        m.vertices.insert(m.vertices.end(), b, b + 24);
    }
    m.indices = idx;
    // Without a list, every face gets attribute 0. A list that is given must have one entry per
    // face.
    m.attributes = attr.empty() ? std::vector<std::uint32_t>(idx.size() / 3, 0) : attr;
    return m;
}

}  // namespace

TEST(MeshAlgo, ShapesHaveTheirCountsNormalsAndOutwardWinding) {
    struct Case {
        const char* name;
        CpuMesh mesh;
        std::size_t vertices, faces;
    };
    // A sphere has slices * (stacks - 1) + 2 vertices and 2 * slices * (stacks - 1) faces, so 8 x
    // 4 gives 26 and 48.
    Case cases[] = {
        {"box", MakeBox(2, 4, 6), 24, 12},
        {"sphere 8x4", MakeSphere(1.5f, 8, 4), 8 * 3 + 2, 2 * 8 * 3},
        {"sphere 16x16", MakeSphere(1.0f, 16, 16), 16 * 15 + 2, 2 * 16 * 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.VertexCount(), c.vertices);
        EXPECT_EQ(c.mesh.FaceCount(), c.faces);
        for (std::size_t f = 0; f < c.mesh.FaceCount(); ++f) {
            // The face's corners and normals agree with its winding.
            Vec3 cr = FaceCross(c.mesh, f);
            // Strictly greater than zero, so a face without area fails as well as one wound the
            // wrong way.
            for (int k = 0; k < 3; ++k) EXPECT_GT(Dot(cr, Normal(c.mesh, c.mesh.indices[f * 3 + std::size_t(k)])), 0) << f;
        }
        for (std::size_t v = 0; v < c.mesh.VertexCount(); ++v)
            EXPECT_NEAR(std::sqrt(Dot(Normal(c.mesh, v), Normal(c.mesh, v))), 1.0f, 1e-5f);
    }
    Vec3 mn, mx;
    CpuMesh box = MakeBox(2, 4, 6);
    ComputeBoundingBox(box.vertices.data(), box.VertexCount(), box.layout.stride, mn, mx);
    EXPECT_EQ(mn, (Vec3{-1, -2, -3}));
    EXPECT_EQ(mx, (Vec3{1, 2, 3}));
    CpuMesh sphere = MakeSphere(1.5f, 8, 4);
    EXPECT_FLOAT_EQ(sphere.Position(0)[2], 1.5f);  // the pole on +z
    for (std::size_t v = 0; v < sphere.VertexCount(); ++v) {
        Vec3 p = sphere.Position(v), n = Normal(sphere, v);
        // On a sphere around the origin, each position is its unit normal times the radius.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[std::size_t(k)], 1.5f * n[std::size_t(k)], 1e-5f);
    }
}

TEST(MeshAlgo, AdjacencyFollowsSharedEdgesAndCoincidentPositions) {
    // Two triangles sharing the edge 1-2.
    CpuMesh quad = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    // Entry k of a face belongs to the edge from corner k to the next. Edge 1-2 is the second edge
    // of face 0 and, as 2-1, the first of face 1, so each names the other there and the outer
    // edges stay kNone.
    EXPECT_EQ(GenerateAdjacency(quad, 0), (std::vector<std::uint32_t>{kNone, 1, kNone, 0, kNone, kNone}));
    // Every edge of the box meets another face once positions are compared.
    auto adj = GenerateAdjacency(MakeBox(1, 1, 1), 0);
    for (std::size_t i = 0; i < adj.size(); ++i) EXPECT_NE(adj[i], kNone) << i;
    // Copies of a vertex a little apart join only within epsilon.
    CpuMesh split = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.001f, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 4, 3, 5});
    EXPECT_EQ(GenerateAdjacency(split, 0)[1], kNone);
    EXPECT_EQ(GenerateAdjacency(split, 0.01f)[1], 1u);
}

TEST(MeshAlgo, IntersectHandComputed) {
    CpuMesh tri = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {0, 1, 2, 3, 4, 5});
    RayHit hit{};
    // This ray travels along +z and meets the triangle from behind its normal. The next one comes
    // from the front along -z.
    auto hits = IntersectMesh(tri, {0.25f, 0.5f, -2}, {0, 0, 2}, &hit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hit.face, 0u);
    EXPECT_FLOAT_EQ(hit.u, 0.25f);  // weight of the second corner
    EXPECT_FLOAT_EQ(hit.v, 0.5f);   // weight of the third corner
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);  // in units of the direction's length
    // Both sides count; the nearest of several is reported.
    hits = IntersectMesh(tri, {5.2f, 5.2f, 10}, {0, 0, -1}, &hit);
    // Only the second triangle is under this ray: its offsets 0.2 + 0.2 stay below 1, and z falls
    // from 10 to 5.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hit.face, 1u);
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    EXPECT_TRUE(IntersectMesh(tri, {0.25f, 0.25f, 1}, {0, 0, 1}, &hit).empty());  // behind the origin
    EXPECT_TRUE(IntersectMesh(tri, {2, 2, -1}, {0, 0, 1}, &hit).empty());         // beside it

    CpuMesh box = MakeBox(2, 2, 2);
    // The ray enters at z = -1 after 4 units and leaves at z = 1 after 6, so both sides are listed
    // and the nearer is reported. Its x and y differ in size to stay off the diagonals, where two
    // triangles of one side meet.
    hits = IntersectMesh(box, {0.1f, 0.2f, -5}, {0, 0, 1}, &hit);
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_GE(hit.face, 10u);  // the -z side
}

TEST(MeshAlgo, WeldCases) {
    struct Case {
        const char* name;
        CpuMesh mesh;
        std::uint32_t flags;
        std::size_t verticesAfter;
    };
    // The quad drawn with six vertices, all pairs equal.
    auto dup = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 5});
    // The same with a different normal on vertex 3.
    auto dupNormal = dup;
    // Byte 3 * 24 + 12 is the normal of vertex 3. It now differs from its twin, vertex 2, so only
    // the pair 1 and 4 can merge and five vertices remain.
    float up[3] = {0, 1, 0};
    std::memcpy(dupNormal.vertices.data() + 3 * 24 + 12, up, 12);
    auto nearNormal = dup;
    // Off by just 1e-7, which the default tolerances must accept when partial matches are allowed.
    float nearUp[3] = {0, 1e-7f, 1};
    std::memcpy(nearNormal.vertices.data() + 3 * 24 + 12, nearUp, 12);
    Case cases[] = {
        {"equal copies", dup, 0, 4},
        {"normals differ", dupNormal, 0, 5},
        {"normals differ, weld all", dupNormal, weld::WeldAll, 4},
        {"box, weld all", MakeBox(1, 1, 1), weld::WeldAll, 8},
        {"box, normals differ", MakeBox(1, 1, 1), 0, 24},
        {"near normal, partial", nearNormal, weld::PartialMatches, 4},
        {"keep vertices", dup, weld::DoNotRemoveVertices, 6},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t faces = c.mesh.FaceCount();
        std::vector<std::uint32_t> remap;
        // The mesh shrinks in place, and the remap has one entry for each vertex that is left.
        WeldVertices(c.mesh, c.flags, WeldTolerances{}, &remap);
        EXPECT_EQ(c.mesh.VertexCount(), c.verticesAfter);
        EXPECT_EQ(remap.size(), c.verticesAfter);
        EXPECT_EQ(c.mesh.FaceCount(), faces);
        // An index left pointing at a removed vertex would show up here.
        for (auto i : c.mesh.indices) EXPECT_LT(i, c.mesh.VertexCount());
    }
    // After welding, the quad's triangles share their edge.
    WeldVertices(dup, 0, WeldTolerances{}, nullptr);
    // The cases worked on copies, so dup still had six vertices. The lower-numbered twin survives
    // and the gaps close: 3 becomes 2, 4 becomes 1 and 5 becomes 3.
    EXPECT_EQ(dup.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
}

TEST(MeshAlgo, CleanSplitsBackFacingTwins) {
    CpuMesh m = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 0, 1, 3, 2});
    // Face 1 is face 0 reversed. It gets its own copies of the three corners, so the count
    // returned is 3 and the vertices go from 4 to 7.
    EXPECT_EQ(CleanBackFacing(m), 3u);
    EXPECT_EQ(m.FaceCount(), 3u);
    EXPECT_EQ(m.VertexCount(), 7u);
    std::set<std::uint32_t> first(m.indices.begin(), m.indices.begin() + 3), second(m.indices.begin() + 3,
                                                                                   m.indices.begin() + 6);
    for (auto v : second) EXPECT_EQ(first.count(v), 0u);
    // The copy keeps the corner order: face 1 began at vertex 2, which lies at (0, 1, 0).
    EXPECT_EQ(m.Position(m.indices[3]), (Vec3{0, 1, 0}));
    // Same winding twice, or no twins at all: nothing to do.
    CpuMesh same = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 1, 2, 0});
    // 1, 2, 0 is 0, 1, 2 rotated, so both faces look the same way and no split is needed.
    EXPECT_EQ(CleanBackFacing(same), 0u);
    CpuMesh box = MakeBox(1, 1, 1);
    EXPECT_EQ(CleanBackFacing(box), 0u);
}

TEST(MeshAlgo, OptimizeSortsAttributesCompactsAndKeepsTriangles) {
    // Four triangles with attributes 1 0 1 0 and an unused vertex 6.
    CpuMesh m = Make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {9, 9, 9}},
                     {0, 1, 2, 2, 1, 3, 1, 4, 3, 3, 4, 5}, {1, 0, 1, 0});
    std::vector<std::uint32_t> faceRemap, vertexRemap;
    CpuMesh sorted = m;
    Optimize(sorted, opt::AttrSort, &faceRemap, &vertexRemap);
    // New face to old face. The sort keeps the order within an attribute: faces 1 and 3 have
    // attribute 0, faces 0 and 2 have attribute 1.
    EXPECT_EQ(faceRemap, (std::vector<std::uint32_t>{1, 3, 0, 2}));
    EXPECT_EQ(sorted.attributes, (std::vector<std::uint32_t>{0, 0, 1, 1}));
    EXPECT_EQ(sorted.VertexCount(), 7u);  // vertices untouched without compaction
    auto table = BuildAttributeTable(sorted);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].attribId, 0u);
    EXPECT_EQ(table[0].faceStart, 0u);
    EXPECT_EQ(table[0].faceCount, 2u);
    EXPECT_EQ(table[1].faceStart, 2u);
    EXPECT_EQ(table[1].vertexStart, 0u);
    // Old faces 0 and 2 use vertices 0, 1, 2 and 1, 4, 3, so the range starts at 0 and covers
    // five.
    EXPECT_EQ(table[1].vertexCount, 5u);

    for (std::uint32_t flags : {opt::Compact | opt::AttrSort, opt::Compact | opt::AttrSort | opt::VertexCache}) {
        CpuMesh c = m;
        Optimize(c, flags, &faceRemap, &vertexRemap);
        // Compaction drops vertex 6, which no face uses. The cache option may reorder faces within
        // an attribute, so the check below follows both remaps and doesn't expect a fixed order.
        EXPECT_EQ(c.VertexCount(), 6u);
        EXPECT_EQ(c.attributes, (std::vector<std::uint32_t>{0, 0, 1, 1}));
        // Each new face is its old face through the vertex remap.
        for (std::size_t f = 0; f < c.FaceCount(); ++f)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(vertexRemap[c.indices[f * 3 + std::size_t(k)]], m.indices[faceRemap[f] * 3 + std::size_t(k)]);
    }
}

TEST(MeshAlgo, SimplifyReachesTheVertexCountAndKeepsTheShape) {
    CpuMesh s = MakeSphere(1.0f, 16, 16);
    std::size_t before = s.VertexCount();
    // From 16 x 15 + 2 = 242 vertices down to at most 121.
    SimplifyToVertexCount(s, std::uint32_t(before / 2));
    EXPECT_LE(s.VertexCount(), before / 2);
    EXPECT_GT(s.FaceCount(), 20u);
    Vec3 mn, mx;
    ComputeBoundingBox(s.vertices.data(), s.VertexCount(), s.layout.stride, mn, mx);
    for (int k = 0; k < 3; ++k) {
        // The unit sphere must still reach past 0.8 on both sides of each axis, so a result that
        // is small enough but has shrunk or lost a side fails.
        EXPECT_GT(mx[std::size_t(k)], 0.8f);
        EXPECT_LT(mn[std::size_t(k)], -0.8f);
    }
    for (auto i : s.indices) EXPECT_LT(i, s.VertexCount());
    // Asking for more vertices than there are changes nothing.
    CpuMesh box = MakeBox(1, 1, 1);
    SimplifyToVertexCount(box, 100);
    EXPECT_EQ(box.VertexCount(), 24u);
    EXPECT_EQ(box.FaceCount(), 12u);
}

TEST(MeshAlgo, NormalsFromFaces) {
    CpuMesh m = Make({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
    // Make stored +z normals, so the -z expected below shows that they are replaced and follow the
    // winding.
    ASSERT_TRUE(ComputeNormals(m));
    EXPECT_EQ(Normal(m, 0), (Vec3{0, 0, -1}));  // clockwise seen from -z
    Vec3 c;
    float r;
    ComputeBoundingSphere(m.vertices.data(), 3, 24, c, r);
    // The centre is the mean of the vertices, (1/3, 1/3, 0), not that of the smallest enclosing
    // sphere. The farthest vertex, (1, 0, 0), is 2/3 and 1/3 away in x and y, which gives sqrt(5)
    // / 3.
    EXPECT_FLOAT_EQ(c[0], 1.0f / 3);
    EXPECT_NEAR(r, std::sqrt(5.0f) / 3, 1e-6f);
}
