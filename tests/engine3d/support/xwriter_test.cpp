// The X writer's files read back through the D3DX layer: boxes of every
// subdivision with outward clockwise faces, one subset per side, and frame
// trees with their names and matrices.
#include "tests/engine3d/support/testfolder.h"
#include "tests/engine3d/support/xwriter.h"

#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/d3dx9xof.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace fixtures;

namespace {

// Gives every test a null device and a folder, so that text from the writer can be loaded back as
// a mesh. Tests release the meshes they get from Load themselves.
class XWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3D9UseNullDevice(&settings);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.BackBufferWidth = pp.BackBufferHeight = 64;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  D3D_OK);
        folder = MakeTestProgramFolder("support");
    }
    void TearDown() override {
        // Releases in reverse order of creation. The null device is switched off last but still
        // before settings, which was handed over by address, dies with the fixture.
        if (device) device->Release();
        if (d3d) d3d->Release();
        D3D9UseNullDevice(nullptr);
    }
    // Goes through a real file, Data/m.x, which the next call overwrites. A failed load is
    // recorded without stopping the test, so callers must check the mesh for null.
    ID3DXMesh* Load(const std::string& text, DWORD* materials = nullptr) {
        const std::string path = (folder / "Data" / "m.x").string();
        EXPECT_TRUE(WriteBytes(path, text));
        ID3DXMesh* mesh = nullptr;
        DWORD n = 0;
        EXPECT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr,
                                     nullptr, &n, &mesh),
                  D3D_OK);
        if (materials) *materials = n;
        return mesh;
    }

    D3D9NullSettings settings;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::filesystem::path folder;
};

TEST_F(XWriterTest, BoxesLoadWithOutwardClockwiseFaces) {
    struct Case {
        int side;
        bool subsets;
        // The sizes follow from side: 6 x (side + 1) x (side + 1) vertices and 12 x side x side
        // faces, so 16 gives 1734 and 3072.
        DWORD vertices, faces, materials, subsetCount;
    } cases[] = {
        {1, false, 24, 12, 1, 1}, {16, false, 6 * 17 * 17, 3072, 1, 1}, {2, true, 6 * 9, 48, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        std::vector<XMaterial> mats{ColourMaterial(0xFFFF0000)};
        if (c.subsets)
            mats = {ColourMaterial(0xFFFF0000), ColourMaterial(0x8000FF00),
                    ColourMaterial(0xFF0000FF, "t.bmp")};
        DWORD n = 0;
        ID3DXMesh* mesh =
            Load(XMeshFile(XBox({-1, -2, -3}, {1, 2, 3}, mats, c.side, c.subsets)), &n);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(mesh->GetNumFaces(), c.faces);
        EXPECT_EQ(n, c.materials);
        DWORD* attributes = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
        // The buffer holds one subset number per face, and the set keeps the distinct ones. Three
        // materials over six sides leave three, sides s and s + 3 sharing one.
        std::set<DWORD> subsets(attributes, attributes + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        EXPECT_EQ(subsets.size(), std::size_t(c.subsetCount));
        // A ray from outside each side hits it at the box's surface.
        const D3DXVECTOR3 from[] = {{-5, 0.1f, 0.2f}, {0.1f, 7, 0.2f}, {0.1f, 0.2f, -9}};
        // Unit directions, so d is a length: from x = -5 to the side at -1 is 4, from y = 7 to 2
        // is 5, from z = -9 to -3 is 6. The offsets 0.1 and 0.2 keep the rays off the middle of a
        // side, where triangle edges meet.
        const D3DXVECTOR3 dir[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
        const float distance[] = {4, 5, 6};
        for (int k = 0; k < 3; ++k) {
            BOOL hit = FALSE;
            float u, v, d = 0;
            D3DXIntersect(mesh, &from[k], &dir[k], &hit, nullptr, &u, &v, &d, nullptr, nullptr);
            EXPECT_TRUE(hit);
            EXPECT_NEAR(d, distance[k], 1e-4f);
        }
        // Faces wound so that (b - a) x (c - a) points away from the centre.
        struct V {
            float p[3], n[3], uv[2];
        };
        // The cast below holds only if a loaded vertex is exactly these eight floats, 32 bytes.
        ASSERT_EQ(mesh->GetNumBytesPerVertex(), sizeof(V));
        void* vb = nullptr;
        void* ib = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb);
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
        const V* verts = static_cast<const V*>(vb);
        const auto* idx = static_cast<const std::uint16_t*>(ib);
        int outward = 0;
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            D3DXVECTOR3 a(verts[idx[3 * f]].p[0], verts[idx[3 * f]].p[1], verts[idx[3 * f]].p[2]);
            D3DXVECTOR3 b(verts[idx[3 * f + 1]].p[0], verts[idx[3 * f + 1]].p[1],
                          verts[idx[3 * f + 1]].p[2]);
            D3DXVECTOR3 cc(verts[idx[3 * f + 2]].p[0], verts[idx[3 * f + 2]].p[1],
                           verts[idx[3 * f + 2]].p[2]);
            // The box is centred on the origin, so a triangle's centre also serves as the
            // direction outward from the middle of the box. A positive dot product adds 1 to the
            // count.
            D3DXVECTOR3 n, e1 = b - a, e2 = cc - a, centre = (a + b + cc) * (1.0f / 3);
            D3DXVec3Cross(&n, &e1, &e2);
            outward += D3DXVec3Dot(&n, &centre) > 0;
        }
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
        EXPECT_EQ(DWORD(outward), c.faces);
        mesh->Release();
    }
}

TEST_F(XWriterTest, FrameTreesKeepNamesMatricesAndFileOrder) {
    XFrame root{"Scene", {}, {}};
    // Row 4, column 2 is float 3 x 4 + 1 = 13 of the matrix, the one read back below.
    root.Matrix._42 = 2;
    XFrame a{"A", {XBox({0, 0, 0}, {1, 1, 1}, {ColourMaterial(0xFFFFFFFF)})}, {}};
    XFrame b{"", {}, {}};
    // Copies both frames, so they must be complete by now.
    root.Children = {a, b};
    const std::string text = XFrameFile({root});
    ID3DXFile* file = nullptr;
    ASSERT_EQ(D3DXFileCreate(&file), D3D_OK);
    // Points into text rather than copying it, so text must stay alive while the file is read.
    D3DXF_FILELOADMEMORY mem{text.data(), text.size()};
    ID3DXFileEnumObject* e = nullptr;
    ASSERT_EQ(file->CreateEnumObject(&mem, D3DXF_FILELOAD_FROMMEMORY, &e), D3D_OK);
    SIZE_T n = 0;
    e->GetChildren(&n);
    ASSERT_EQ(n, 1u);
    ID3DXFileData* top = nullptr;
    ASSERT_EQ(e->GetChild(0, &top), D3D_OK);
    top->GetChildren(&n);
    ASSERT_EQ(n, 3u);  // matrix, A, the unnamed frame
    ID3DXFileData* m = nullptr;
    top->GetChild(0, &m);
    SIZE_T size = 0;
    const void* data = nullptr;
    ASSERT_EQ(m->Lock(&size, &data), D3D_OK);
    EXPECT_FLOAT_EQ(static_cast<const float*>(data)[13], 2.0f);
    m->Unlock();
    ID3DXFileData* second = nullptr;
    top->GetChild(1, &second);
    char name[8] = {};
    SIZE_T len = sizeof name;
    second->GetName(name, &len);
    EXPECT_STREQ(name, "A");
    ID3DXFileData* third = nullptr;
    top->GetChild(2, &third);
    len = 0;
    // Without a buffer the call just asks for the length, which has to be 0 for an unnamed frame.
    third->GetName(nullptr, &len);
    EXPECT_EQ(len, 0u);
    // Children go before their parent, then the enumerator and the file they came from.
    for (IUnknown* u :
         {static_cast<IUnknown*>(third), static_cast<IUnknown*>(second), static_cast<IUnknown*>(m),
          static_cast<IUnknown*>(top), static_cast<IUnknown*>(e), static_cast<IUnknown*>(file)})
        u->Release();
}

}  // namespace
