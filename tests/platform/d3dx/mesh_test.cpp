/*
 * Drives the D3DX mesh functions through their public interface on the device that the
 * NullDeviceTest fixture supplies as dev. Each test creates a mesh or loads one from X file text,
 * runs operations on it, and reads the result back through locked buffers, mostly with the Floats
 * and Indices helpers. The objects are reference counted and released by hand, so a pointer taken
 * from a buffer is good only until that buffer is unlocked or released.
 */
#include "platform/d3dx/d3dx9mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "nulldevice.h"

namespace {

using MeshTest = NullDeviceTest;

// Copies the vertex buffer out as floats, so the result outlives the lock. All vertex formats used
// here have strides that are multiples of 4. A packed colour comes through as raw bits, so only
// position, normal and texture floats are meaningful as numbers.
std::vector<float> Floats(ID3DXMesh* m) {
    void* p = nullptr;
    EXPECT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    std::vector<float> v(m->GetNumVertices() * m->GetNumBytesPerVertex() / 4);
    std::memcpy(v.data(), p, v.size() * 4);
    m->UnlockVertexBuffer();
    return v;
}

// Widens 16-bit indices to 32 bits, so meshes with different index sizes can be compared directly.
// The mesh's own option flag decides how the locked memory is read, and reading it at the wrong
// width would run past the buffer or merge pairs of indices.
std::vector<std::uint32_t> Indices(ID3DXMesh* m) {
    void* p = nullptr;
    EXPECT_EQ(m->LockIndexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    std::vector<std::uint32_t> out(m->GetNumFaces() * 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (m->GetOptions() & D3DXMESH_32BIT) ? static_cast<std::uint32_t*>(p)[i] : static_cast<std::uint16_t*>(p)[i];
    m->UnlockIndexBuffer();
    return out;
}

// Reads in binary mode so the bytes arrive unchanged. A file that can't be opened gives an empty
// string, which shows up as a failure in the caller's load.
std::string Fixture(const char* name) {
    std::ifstream f(std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST_F(MeshTest, BoxAndSphereCountsAndFormat) {
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adj = nullptr;
    ASSERT_EQ(D3DXCreateBox(dev, 1, 2, 3, &box, &adj), D3D_OK);
    // Six sides with four vertices each, because the corners of a side carry that side's normal
    // and can't be shared with its neighbours.
    EXPECT_EQ(box->GetNumVertices(), 24u);
    EXPECT_EQ(box->GetNumFaces(), 12u);
    EXPECT_EQ(box->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(box->GetNumBytesPerVertex(), 24u);
    // Adjacency holds one 4-byte entry for each of a face's three edges.
    EXPECT_EQ(adj->GetBufferSize(), 12u * 3 * 4);
    adj->Release();
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(dev, 2, 10, 5, &sphere, nullptr), D3D_OK);
    // Ten slices and five stacks give four inner rings of 10 vertices plus two poles, 42. The caps
    // take 10 triangles each and the three bands between rings 20 each, 80 in all.
    EXPECT_EQ(sphere->GetNumVertices(), 10u * 4 + 2);
    EXPECT_EQ(sphere->GetNumFaces(), 2u * 10 * 4);
    auto v = Floats(sphere);
    // Steps one vertex at a time, three position floats and three normal floats, and checks the
    // distance from the centre against the radius.
    for (std::size_t i = 0; i < v.size(); i += 6)
        EXPECT_NEAR(std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]), 2.0f, 1e-5f);
    D3DXVECTOR3 mn, mx;
    void* p;
    ASSERT_EQ(box->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    ASSERT_EQ(D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(p), 24, 24, &mn, &mx), D3D_OK);
    box->UnlockVertexBuffer();
    // The box is centred on the origin, so height 2 reaches down to -1 and depth 3 reaches up to
    // 1.5.
    EXPECT_FLOAT_EQ(mn.y, -1.0f);
    EXPECT_FLOAT_EQ(mx.z, 1.5f);
    // One slice can't form a sphere. The pointer passed here still owns the earlier sphere, which
    // the next line releases, so this call must not overwrite it.
    EXPECT_TRUE(FAILED(D3DXCreateSphere(dev, 1, 1, 5, &sphere, nullptr)));
    sphere->Release();
    box->Release();
}

TEST_F(MeshTest, CloneToAnotherFormatKeepsPositionsAndIndices) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(dev, 2, 2, 2, &box, nullptr), D3D_OK);
    struct Case {
        DWORD options, fvf, stride;
    };
    // Strides add up as position 12, normal 12, diffuse 4 and each texture coordinate pair 8: 12 +
    // 12 + 8 = 32, 12 alone, and 12 + 4 + 16 = 32.
    for (Case c : {Case{D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
                   Case{D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, 12},
                   Case{D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 32}}) {
        ID3DXMesh* clone = nullptr;
        ASSERT_EQ(box->CloneMeshFVF(c.options, c.fvf, dev, &clone), D3D_OK);
        EXPECT_EQ(clone->GetFVF(), c.fvf);
        EXPECT_EQ(clone->GetNumBytesPerVertex(), c.stride);
        EXPECT_EQ(clone->GetOptions(), c.options);
        auto a = Floats(box), b = Floats(clone);
        // Position comes first in each format, so only the stride differs: 6 floats in the box and
        // c.stride / 4 in the clone.
        for (DWORD v = 0; v < 24; ++v)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a[v * 6 + k], b[v * c.stride / 4 + k]);
        if (c.fvf & D3DFVF_NORMAL) {
            // The clone that keeps its normals has a stride of 8 floats, with the normal at float
            // 3 as in the box.
            for (DWORD v = 0; v < 24; ++v) EXPECT_EQ(a[v * 6 + 3], b[v * 8 + 3]);
        }
        EXPECT_EQ(Indices(box), Indices(clone));
        clone->Release();
    }
    box->Release();
}

TEST_F(MeshTest, IntersectGivesFaceDistanceAndBarycentrics) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, dev, &mesh), D3D_OK);
    // A unit quad in z = 3 of two triangles.
    const float pos[] = {0, 0, 3, 0, 1, 3, 1, 0, 3, 1, 1, 3};
    const std::uint16_t idx[] = {0, 1, 2, 2, 1, 3};
    void* p;
    mesh->LockVertexBuffer(0, &p);
    std::memcpy(p, pos, sizeof(pos));
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &p);
    std::memcpy(p, idx, sizeof(idx));
    mesh->UnlockIndexBuffer();
    D3DXVECTOR3 origin(0.75f, 0.5f, -1), dir(0, 0, 2);
    BOOL hit = 0;
    DWORD face = 99, count = 0;
    float u = 0, v = 0, dist = 0;
    ID3DXBuffer* all = nullptr;
    ASSERT_EQ(D3DXIntersect(mesh, &origin, &dir, &hit, &face, &u, &v, &dist, &all, &count), D3D_OK);
    EXPECT_TRUE(hit);
    EXPECT_EQ(face, 1u);  // (0.75, 0.5) lies in the second triangle
    EXPECT_FLOAT_EQ(dist, 2.0f);  // 4 units away along a direction of length 2
    // Hit = P2 + u (P1 - P2) + v (P3 - P2) with P2 = (1,0), P1 = (0,1), P3 = (1,1).
    EXPECT_FLOAT_EQ(u, 0.25f);
    // With those corners x = 1 - u = 0.75 gives u = 0.25, and y = u + v = 0.5 leaves v = 0.25.
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_EQ(count, 1u);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetBufferSize(), sizeof(D3DXINTERSECTINFO));
    all->Release();
    D3DXVECTOR3 away(0, 0, -1);
    // The list of all hits is optional, but the count must still be written, here replacing the 1
    // from the call before. The face and distance are not looked at after a miss.
    ASSERT_EQ(D3DXIntersect(mesh, &origin, &away, &hit, &face, &u, &v, &dist, nullptr, &count), D3D_OK);
    EXPECT_FALSE(hit);
    EXPECT_EQ(count, 0u);
    // The box has no depth, so the probe must cope with equal minimum and maximum on an axis.
    D3DXVECTOR3 mn(0, 0, 3), mx(1, 1, 3);
    EXPECT_TRUE(D3DXBoxBoundProbe(&mn, &mx, &origin, &dir));
    EXPECT_FALSE(D3DXBoxBoundProbe(&mn, &mx, &origin, &away));
    mesh->Release();
}

TEST_F(MeshTest, CleanWeldOptimizeAndSimplify) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(dev, 1, 1, 1, &box, nullptr), D3D_OK);
    // Three entries for each of the 12 faces. The two arrays swap roles from call to call: each
    // operation reads the adjacency the previous one wrote, and passing a stale array would
    // describe another mesh.
    std::vector<DWORD> adj(36), adjOut(36);
    ASSERT_EQ(box->GenerateAdjacency(0, adj.data()), D3D_OK);
    ID3DXMesh* clean = nullptr;
    // A box has no back-to-back faces, so the result is a separate mesh with the same counts.
    ASSERT_EQ(D3DXCleanMesh(D3DXCLEAN_BACKFACING, box, adj.data(), &clean, adjOut.data(), nullptr), D3D_OK);
    EXPECT_EQ(clean->GetNumFaces(), 12u);
    EXPECT_EQ(clean->GetNumVertices(), 24u);
    // Welding everything ignores the differing normals, so the three copies at each corner merge
    // and 24 vertices become 8. Faces are kept.
    ASSERT_EQ(D3DXWeldVertices(clean, D3DXWELDEPSILONS_WELDALL, nullptr, adjOut.data(), adj.data(), nullptr, nullptr),
              D3D_OK);
    EXPECT_EQ(clean->GetNumVertices(), 8u);
    EXPECT_EQ(clean->GetNumFaces(), 12u);

    // Attributes 1 and 0 alternating: sorting gives two ranges of six faces.
    DWORD* attr = nullptr;
    ASSERT_EQ(clean->LockAttributeBuffer(0, &attr), D3D_OK);
    for (DWORD f = 0; f < 12; ++f) attr[f] = f % 2 ? 0 : 1;
    clean->UnlockAttributeBuffer();
    std::vector<DWORD> faceRemap(12);
    ID3DXBuffer* vertexRemap = nullptr;
    ASSERT_EQ(clean->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj.data(),
                                     adjOut.data(), faceRemap.data(), &vertexRemap),
              D3D_OK);
    DWORD n = 0;
    // The first call passes no table and only asks for the count. It must be checked before the
    // second call, which writes that many entries into an array of two.
    ASSERT_EQ(clean->GetAttributeTable(nullptr, &n), D3D_OK);
    ASSERT_EQ(n, 2u);
    D3DXATTRIBUTERANGE table[2];
    clean->GetAttributeTable(table, &n);
    EXPECT_EQ(table[0].AttribId, 0u);
    EXPECT_EQ(table[0].FaceCount, 6u);
    EXPECT_EQ(table[1].FaceStart, 6u);
    // The remap goes from new face to old face. Attribute 0 was given to the odd faces, so the
    // first six entries must be odd.
    for (DWORD f = 0; f < 6; ++f) EXPECT_EQ(faceRemap[f] % 2, 1u);
    ASSERT_NE(vertexRemap, nullptr);
    EXPECT_EQ(vertexRemap->GetBufferSize(), 8u * 4);
    vertexRemap->Release();
    for (DWORD a : adjOut) EXPECT_LT(a, 12u);  // a closed box: every edge has a neighbour

    ID3DXMesh* sphere = nullptr;
    // 16 x 15 + 2 = 242 vertices, well above the target of 100. The lower bound on faces catches a
    // result that has collapsed.
    ASSERT_EQ(D3DXCreateSphere(dev, 1, 16, 16, &sphere, nullptr), D3D_OK);
    ID3DXMesh* simple = nullptr;
    ASSERT_EQ(D3DXSimplifyMesh(sphere, nullptr, nullptr, nullptr, 100, D3DXMESHSIMP_VERTEX, &simple), D3D_OK);
    EXPECT_LE(simple->GetNumVertices(), 100u);
    EXPECT_GT(simple->GetNumFaces(), 50u);
    simple->Release();
    sphere->Release();
    clean->Release();
    box->Release();
}

TEST_F(MeshTest, SixteenAndThirtyTwoBitIndices) {
    ID3DXMesh* m = nullptr;
    // A 16-bit index reaches only 65535, so 70000 vertices need the 32-bit option and creation
    // must fail without it.
    EXPECT_TRUE(FAILED(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, dev, &m)));
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, dev, &m), D3D_OK);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(m->GetIndexBuffer(&ib), D3D_OK);
    D3DINDEXBUFFER_DESC desc;
    ib->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    // GetIndexBuffer hands out its own reference, which has to be given back apart from the
    // mesh's.
    ib->Release();
    void* p;
    m->LockIndexBuffer(0, &p);
    // 69999 doesn't fit in 16 bits. A narrowing copy anywhere on the way would turn it into 69999
    // - 65536 = 4463.
    std::uint32_t tri[3] = {0, 69999, 1};
    std::memcpy(p, tri, 12);
    m->UnlockIndexBuffer();
    ID3DXMesh* c = nullptr;
    ASSERT_EQ(m->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL, dev, &c), D3D_OK);
    EXPECT_EQ(Indices(c), (std::vector<std::uint32_t>{0, 69999, 1}));
    c->Release();
    m->Release();
}

TEST_F(MeshTest, XFilesLoadWithMaterialsAndSaveBack) {
    const std::string text = Fixture("frames.x");
    ID3DXBuffer *adj = nullptr, *mats = nullptr, *fx = nullptr;
    DWORD numMaterials = 0;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), DWORD(text.size()), D3DXMESH_SYSTEMMEM, dev, &adj, &mats, &fx,
                                        &numMaterials, &mesh),
              D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 7u);  // five positions, two split for their second normal
    EXPECT_EQ(mesh->GetNumFaces(), 3u);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    ASSERT_EQ(numMaterials, 2u);
    auto* m = static_cast<D3DXMATERIAL*>(mats->GetBufferPointer());
    EXPECT_STREQ(m[0].pTextureFilename, "red.png");
    // A material without a texture has a null name, not an empty string.
    EXPECT_EQ(m[1].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m[0].MatD3D.Power, 20.0f);
    EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
    DWORD* attr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
    // A face's attribute is its index into the material array.
    EXPECT_EQ(attr[0], 1u);
    EXPECT_EQ(attr[2], 0u);
    mesh->UnlockAttributeBuffer();
    // The frames' transforms are applied: x * 2 + 1, then y + 2.
    auto f = Floats(mesh);
    // A vertex is 3 + 3 + 2 = 8 floats, so vertex 2 starts at float 16.
    EXPECT_FLOAT_EQ(f[2 * 8 + 0], 3.0f);
    EXPECT_FLOAT_EQ(f[2 * 8 + 1], 4.0f);

    std::filesystem::create_directories(REDUDE_TEST_OUTPUT_DIR);
    for (DWORD format : {D3DXF_FILEFORMAT_BINARY, D3DXF_FILEFORMAT_TEXT}) {
        SCOPED_TRACE(format);
        std::string path = std::string(REDUDE_TEST_OUTPUT_DIR) + "/d3dx_saved.x";
        // The material array m points into the buffer owned by mats, so mats can be released only
        // after this loop.
        ASSERT_EQ(D3DXSaveMeshToXA(path.c_str(), mesh, static_cast<DWORD*>(adj->GetBufferPointer()), m, nullptr,
                                   numMaterials, format),
                  D3D_OK);
        ID3DXBuffer* mats2 = nullptr;
        DWORD n2 = 0;
        ID3DXMesh* back = nullptr;
        ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, dev, nullptr, &mats2, nullptr, &n2, &back), D3D_OK);
        EXPECT_EQ(back->GetNumVertices(), mesh->GetNumVertices());
        EXPECT_EQ(back->GetNumFaces(), mesh->GetNumFaces());
        EXPECT_EQ(back->GetFVF(), mesh->GetFVF());
        // Exact comparison for both formats: the text form must write enough digits to restore
        // each float, and loading must neither reorder vertices nor split them again.
        EXPECT_EQ(Floats(back), Floats(mesh));
        EXPECT_EQ(Indices(back), Indices(mesh));
        ASSERT_EQ(n2, 2u);
        auto* m2 = static_cast<D3DXMATERIAL*>(mats2->GetBufferPointer());
        EXPECT_STREQ(m2[0].pTextureFilename, "red.png");
        EXPECT_FLOAT_EQ(m2[1].MatD3D.Diffuse.a, 0.5f);
        EXPECT_FLOAT_EQ(m2[0].MatD3D.Specular.g, 0.5f);
        mats2->Release();
        back->Release();
        std::filesystem::remove(path);
    }
    adj->Release();
    mats->Release();
    fx->Release();
    mesh->Release();

    // The mesh announces three vertices but supplies one. The length leaves out the terminating
    // zero.
    const char bad[] = "xof 0303txt 0032 Mesh { 3; 0;0;0;; }";
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(bad, sizeof(bad) - 1, D3DXMESH_MANAGED, dev, nullptr, nullptr, nullptr, nullptr,
                                        &mesh),
              D3DXERR_INVALIDDATA);
    // The pointer still held the mesh released above, so a failed load has to clear it.
    EXPECT_EQ(mesh, nullptr);
}
