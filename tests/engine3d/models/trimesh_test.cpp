// The growable triangle mesh on the null device.
#include "engine3d/objects/trimesh.h"

#include "modelfixture.h"

namespace {

// Runs a growable mesh through its life: vertices and faces gather in its own buffers, CreateMesh
// turns them into a D3DX mesh, and GenerateAdjacency then works on that mesh. The calls depend on
// their order: Start gives the device, Init fixes the vertex format and index size, and CreateMesh
// fails until there are faces. Data goes in and comes back through untyped pointers, so the tests
// cast to the layout they gave Init.
class TriMeshTest : public ModelTest {};

constexpr DWORD PositionOnly = D3DFVF_XYZ;

struct Vertex {
    float x, y, z;
};

}  // namespace

TEST_F(TriMeshTest, VerticesGrowByHundredsAndKeepWhatTheyHold) {
    Start();
    TTriMesh t;
    t.Init(PositionOnly, 2);
    const Vertex first{1, 2, 3};
    std::vector<Vertex> more(250, Vertex{9, 9, 9});
    struct Step {
        std::uint32_t Count;
        const void* Data;
        std::int32_t Index;
        std::uint32_t Capacity;
    } steps[] = {
        {1, &first, 0, 100},         // one vertex: room for 100
        {250, more.data(), 1, 300},  // 250 more: 300 in one growth
        {10, nullptr, 251, 300},     // nil data still reserves and counts
    };
    for (const Step& s : steps) {
        // The steps run on one mesh, so the counts add up: 1 + 250 = 251 is rounded up to 300, and
        // 251 + 10 = 261 still fits. The result is the index of the first vertex added.
        EXPECT_EQ(t.AddVertices(s.Count, s.Data), s.Index);
        EXPECT_EQ(t.VertexCapacity, s.Capacity);
    }
    EXPECT_EQ(t.VertexCount, 261u);
    // The reserved vertices are written through the pointer, read again
    // after any growth.
    auto* v = static_cast<Vertex*>(t.GetVertexPointer());
    v[251] = Vertex{5, 6, 7};
    // 261 + 100 = 361 passes the 300 in hand, so the buffer grows to 400 and the pointer taken
    // above must not be used again.
    EXPECT_EQ(t.AddVertices(100, nullptr), 261);
    EXPECT_EQ(t.VertexCapacity, 400u);
    v = static_cast<Vertex*>(t.GetVertexPointer());
    EXPECT_EQ(v[0].x, 1);
    EXPECT_EQ(v[0].z, 3);
    EXPECT_EQ(v[1].y, 9);
    EXPECT_EQ(v[251].y, 6);
}

TEST_F(TriMeshTest, FacesOfOneCallShareTheirAttribute) {
    Start();
    TTriMesh t;
    t.Init(PositionOnly, 2);
    const std::uint16_t a[] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(t.AddFaces(2, a, 7), 0);
    EXPECT_EQ(t.AddFaces(1, a, 4), 2);
    EXPECT_EQ(t.FaceCount, 3u);
    EXPECT_EQ(t.FaceCapacity, 100u);
    const auto* ids = static_cast<const DWORD*>(t.Attributes->GetBufferPointer());
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(ids[1], 7u);
    EXPECT_EQ(ids[2], 4u);
    EXPECT_EQ(static_cast<const std::uint16_t*>(t.GetIndexPointer())[5], 3);
}

TEST_F(TriMeshTest, CreatesTheMeshWithItsIndexSizeAndAdjacency) {
    Start();
    const Vertex quad[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    struct Case {
        std::uint32_t IndexSize;
        bool ThirtyTwoBit;
    } cases[] = {{2, false}, {4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.IndexSize);
        TTriMesh t;
        t.Init(PositionOnly, c.IndexSize);
        // No face yet: no mesh.
        ASSERT_EQ(t.AddVertices(4, quad), 0);
        EXPECT_FALSE(t.CreateMesh(D3DXMESH_MANAGED, false));
        EXPECT_EQ(t.GenerateAdjacency(0.001f), E_FAIL);
        // The element type has to match the index size given to Init, as AddFaces sees just a
        // pointer.
        if (c.IndexSize == 2) {
            const std::uint16_t f[] = {0, 1, 2, 0, 2, 3};
            ASSERT_EQ(t.AddFaces(2, f, 1), 0);
        } else {
            const std::uint32_t f[] = {0, 1, 2, 0, 2, 3};
            ASSERT_EQ(t.AddFaces(2, f, 1), 0);
        }
        ASSERT_TRUE(t.CreateMesh(D3DXMESH_MANAGED, true));
        EXPECT_EQ(t.VertexCount, 0u);
        EXPECT_EQ(t.FaceCapacity, 0u);
        EXPECT_EQ(t.GetVertexPointer(), nullptr);
        // The caller releases this reference; the adjacency made after that release shows that the
        // TTriMesh holds one of its own.
        ID3DXMesh* mesh = t.GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ((mesh->GetOptions() & D3DXMESH_32BIT) != 0, c.ThirtyTwoBit);
        EXPECT_EQ(mesh->GetNumFaces(), 2u);
        EXPECT_EQ(Positions(mesh)[2].x, 1);
        DWORD* ids = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids), D3D_OK);
        EXPECT_EQ(ids[1], 1u);
        mesh->UnlockAttributeBuffer();
        mesh->Release();
        // The two triangles of the quad share the edge 0-2 and nothing else.
        ASSERT_EQ(t.GenerateAdjacency(0.001f), S_OK);
        ID3DXBuffer* adjacency = t.GetAdjacency();
        ASSERT_NE(adjacency, nullptr);
        // Two faces with three edges each, one DWORD an edge: 2 * 3 * 4 = 24 bytes. The counts
        // below leave open which of a face's edges comes first.
        ASSERT_EQ(adjacency->GetBufferSize(), 24u);
        const auto* n = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        EXPECT_EQ(std::count(n, n + 3, 1u), 1);
        EXPECT_EQ(std::count(n, n + 3, UNUSED32), 2);
        EXPECT_EQ(std::count(n + 3, n + 6, 0u), 1);
        EXPECT_EQ(std::count(n + 3, n + 6, UNUSED32), 2);
        adjacency->Release();
    }
}
