// The shadow volume builder: silhouettes, rebuild rules, wide volumes and the
// hashed edge search against a plain scan of the edge list.
#include "shadowfixture.h"

#include "engine3d/core/shadow.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>

namespace {

// The edge list as a plain scan keeps it: search from the start, take out a
// match by moving the last entry into its place, else append.
std::vector<TShadowEdge> ScannedSilhouette(const TTestMesh& m, const TD3DVector& light) {
    std::vector<TShadowEdge> list;
    auto add = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if ((list[i].first == a && list[i].second == b) ||
                (list[i].first == b && list[i].second == a)) {
                list[i] = list.back();
                list.pop_back();
                return;
            }
        }
        list.emplace_back(a, b);
    };
    for (std::int32_t f = 0; f < m.Faces(); ++f) {
        const std::uint32_t a = m.Indices[std::size_t(f) * 3], b = m.Indices[std::size_t(f) * 3 + 1],
                            c = m.Indices[std::size_t(f) * 3 + 2];
        const TD3DVector &A = m.Vertices[a], &B = m.Vertices[b], &C = m.Vertices[c];
        const TD3DVector n = VecCross(B - A, C - A);
        if (VecDot(n, light - (A + B + C) * (1.0f / 3.0f)) >= 0) {
            add(a, b);
            add(b, c);
            add(c, a);
        }
    }
    return list;
}

// Every face's normal points away from the centre: the winding is Direct3D's.
void ExpectOutwardFaces(const TTestMesh& m) {
    for (std::int32_t f = 0; f < m.Faces(); ++f) {
        const TD3DVector &A = m.Vertices[m.Indices[std::size_t(f) * 3]],
                         &B = m.Vertices[m.Indices[std::size_t(f) * 3 + 1]],
                         &C = m.Vertices[m.Indices[std::size_t(f) * 3 + 2]];
        ASSERT_GT(VecDot(VecCross(B - A, C - A), A + B + C), 0) << "face " << f;
    }
}

using ShadowVolumeTest = ShadowEngineTest;

TEST_F(ShadowVolumeTest, SilhouetteAndSideFacesOfSimpleMeshes) {
    MakeInitialised();
    TTestMesh triangle;
    triangle.Vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};  // front side towards -z
    triangle.Indices = {0, 1, 2};
    const TTestMesh cube = UnitCube();
    ExpectOutwardFaces(cube);

    struct Case {
        const char* name;
        const TTestMesh* mesh;
        TD3DVector light;
        std::size_t edges;
    } cases[] = {
        {"lit triangle", &triangle, {0.3f, 0.3f, -5}, 3},
        {"triangle lit from behind", &triangle, {0.3f, 0.3f, 5}, 0},
        {"cube lit from one side", &cube, {10, 0, 0}, 4},
        {"cube lit over an edge", &cube, {10, 10, 0}, 6},
        {"cube lit over a corner", &cube, {10, 10, 10}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD3DShadowVolume volume;
        const auto idx = c.mesh->Indices16();
        EXPECT_TRUE(volume.Build(c.mesh->Vertices.data(), idx.data(), 12, c.mesh->Faces(), c.light,
                                 100, false));
        EXPECT_EQ(volume.Edges.size(), c.edges);
        // No edge shared by two lit faces stays: each silhouette edge appears once.
        for (const TShadowEdge& e : volume.Edges)
            EXPECT_EQ(std::count_if(volume.Edges.begin(), volume.Edges.end(),
                                    [&](const TShadowEdge& o) {
                                        return std::minmax(o.first, o.second) ==
                                               std::minmax(e.first, e.second);
                                    }),
                      1);
        if (c.edges == 0) {
            EXPECT_EQ(volume.Mesh, nullptr);
            continue;
        }
        ASSERT_NE(volume.Mesh, nullptr);
        EXPECT_EQ(volume.Mesh->GetNumFaces(), 2 * c.edges);  // two side triangles per edge
        EXPECT_EQ(volume.Mesh->GetFVF(), DWORD(D3DFVF_XYZ));
        // The far ends lie a million units from the light.
        void* data = nullptr;
        ASSERT_TRUE(SUCCEEDED(volume.Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)));
        const auto* p = static_cast<const TD3DVector*>(data);
        float farthest = 0;
        for (DWORD i = 0; i < volume.Mesh->GetNumVertices(); ++i)
            farthest = std::max(farthest, VecLength(p[i] - c.light));
        volume.Mesh->UnlockVertexBuffer();
        EXPECT_NEAR(farthest, 1e6f, 1.0f);
        // Drawable only once the owner marks it so.
        EXPECT_EQ(volume.Render(), 0);
        volume.Active = true;
        EXPECT_EQ(volume.Render(), std::int32_t(2 * c.edges));
    }
}

TEST_F(ShadowVolumeTest, RebuildsOnlyWhenTheLightMovesOrWhenForced) {
    MakeInitialised();
    const TTestMesh cube = UnitCube();
    const auto idx = cube.Indices16();
    TD3DShadowVolume volume;
    const TD3DVector light{10, 3, 2};
    ASSERT_TRUE(volume.Build(cube.Vertices.data(), idx.data(), 12, cube.Faces(), light, 0, false));
    ID3DXMesh* first = volume.Mesh;
    ASSERT_NE(first, nullptr);

    struct Step {
        TD3DVector move;
        bool force, rebuilt;
    } steps[] = {
        {{0.005f, 0, 0}, false, false},
        {{0, 0, 0}, false, false},
        {{0.02f, 0, 0}, false, true},
        {{0.02f, 0, 0}, true, true},  // no move since the last build, but forced
    };
    for (const Step& s : steps) {
        ID3DXMesh* before = volume.Mesh;
        const TD3DVector last = volume.LastLight;
        EXPECT_EQ(volume.Build(cube.Vertices.data(), idx.data(), 12, cube.Faces(), light + s.move, 0,
                               s.force),
                  s.rebuilt);
        if (!s.rebuilt) {
            EXPECT_EQ(volume.Mesh, before);
            EXPECT_EQ(volume.LastLight, last);
        } else {
            EXPECT_EQ(volume.LastLight, light + s.move);
            EXPECT_NE(volume.Mesh, nullptr);
        }
    }
}

TEST_F(ShadowVolumeTest, VolumesBeyondSixteenBitIndicesTakeThirtyTwoBitOnes) {
    MakeInitialised();
    // 23,334 separate triangles: 70,002 vertices, every one lit from -z.
    TTestMesh m;
    for (std::uint32_t t = 0; t < 23334; ++t) {
        const float x = float(t % 200) * 2, y = float(t / 200) * 2;
        m.Vertices.insert(m.Vertices.end(), {TD3DVector{x, y, 0}, TD3DVector{x, y + 1, 0},
                                             TD3DVector{x + 1, y, 0}});
        m.Indices.insert(m.Indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    ASSERT_GT(m.Vertices.size(), 70000u);
    TD3DShadowVolume volume;
    ASSERT_TRUE(volume.Build(m.Vertices.data(), m.Indices.data(), 12, m.Faces(),
                             TD3DVector{200, 120, -50}, 0, true, nullptr, nullptr, true));
    EXPECT_EQ(volume.Edges.size(), 3u * 23334u);
    ASSERT_NE(volume.Mesh, nullptr);
    EXPECT_TRUE(volume.Mesh->GetOptions() & D3DXMESH_32BIT);
    EXPECT_EQ(volume.Mesh->GetNumFaces(), 2u * 3u * 23334u);
    EXPECT_GT(volume.Mesh->GetNumVertices(), 65535u);
}

// Vertices at one place count as one: a cube whose faces each have their
// own corners (split at every edge, as for flat normals) has the silhouette
// of the shared-corner cube. Whether the side quads and the lit faces close
// the volume: a fin folded over its base edge (two lit faces that run along
// that edge the same way) leaves it open.
TEST(ShadowSilhouetteTest, SplitVerticesWeldAndFoldsLeaveTheVolumeOpen) {
    const TTestMesh cube = UnitCube();
    TTestMesh split;
    for (std::uint32_t i : cube.Indices) {
        split.Indices.push_back(std::uint32_t(split.Vertices.size()));
        split.Vertices.push_back(cube.Vertices[i]);
    }
    TTestMesh fin;
    fin.Vertices = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, 2, 0.5f}};
    fin.Indices = {0, 1, 2, 0, 1, 3};
    struct Case {
        const char* name;
        const TTestMesh* mesh;
        TD3DVector light;
        std::size_t edges;
        bool closed;
    } cases[] = {
        {"cube", &cube, {10, 0, 0}, 4, true},
        {"split cube lit from one side", &split, {10, 0, 0}, 4, true},
        {"split cube lit over a corner", &split, {10, 10, 10}, 6, true},
        {"folded fin", &fin, {0.5f, 0.5f, 5}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = !c.closed;
        const auto edges = FindSilhouetteEdges(c.mesh->Vertices.data(), c.mesh->Indices.data(), true,
                                               12, c.mesh->Faces(), c.light, nullptr, nullptr, &closed);
        EXPECT_EQ(edges.size(), c.edges);
        EXPECT_EQ(closed, c.closed);
        // Each edge joins two places: none has no length.
        for (const TShadowEdge& e : edges)
            EXPECT_FALSE(c.mesh->Vertices[e.first] == c.mesh->Vertices[e.second]);
    }
}

TEST(ShadowSilhouetteTest, HashedSearchKeepsTheScannedEdgeList) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> coord(-20, 20);
    for (int round = 0; round < 12; ++round) {
        const TTestMesh m = RandomClosedMesh(rng, 6 + round * 3, 4 + round);
        ExpectOutwardFaces(m);
        for (int l = 0; l < 4; ++l) {
            const TD3DVector light{coord(rng), coord(rng), coord(rng)};
            const auto idx = m.Indices16();
            const auto hashed =
                FindSilhouetteEdges(m.Vertices.data(), idx.data(), false, 12, m.Faces(), light);
            const auto wide =
                FindSilhouetteEdges(m.Vertices.data(), m.Indices.data(), true, 12, m.Faces(), light);
            const auto scanned = ScannedSilhouette(m, light);
            EXPECT_EQ(hashed, scanned) << "round " << round << " light " << l;
            EXPECT_EQ(wide, scanned);
            EXPECT_FALSE(scanned.empty());
        }
    }
}

}  // namespace
