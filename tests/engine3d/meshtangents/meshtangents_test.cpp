/*
 * Runs ComputeMeshTangents on a small mesh whose answer is known by geometry, once with 16-bit and
 * once with 32-bit indices. The fixture opens a device on the null Direct3D; the test fills the
 * mesh's locked buffers, calls the function and reads the outcome twice, from the returned arrays
 * and from the vertex buffer itself. A separate test covers a null mesh, which needs no device.
 */
#include "engine3d/core/meshtangents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx/d3dx9mesh.h"

namespace {

// Position, normal, colour, u v, tangent: the 52-byte normal-mapping vertex.
struct Vertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
    float u, v;
    float t[4];
};
// kDecl gives the byte offsets by hand: the last element starts at 36 and takes 16 bytes, so it
// ends at 52. Padding here would shift the fields that memcpy puts into the buffer.
static_assert(sizeof(Vertex) == 52);

const D3DVERTEXELEMENT9 kDecl[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END(),
};

// The parameter is true for 32-bit indices.
class MeshTangentsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        d3d = D3D9CreateNullDirect3D(settings);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &dev),
                  D3D_OK);
    }
    void TearDown() override {
        // A failed assertion in SetUp still leads here, so either pointer may be null. The device
        // goes before the object that created it.
        if (dev) dev->Release();
        if (d3d) d3d->Release();
    }
    D3D9NullSettings settings;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

// A quad in the xz plane facing up, u growing with x: every tangent is +x.
TEST_P(MeshTangentsTest, QuadGetsItsTangentsWithEitherIndexSize) {
    const bool use32 = GetParam();
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, use32 ? D3DXMESH_32BIT : 0, kDecl, dev, &mesh), D3D_OK);
    // The tangents start as zeros, so the 1 read back from the vertex buffer below must have been
    // written by the call.
    const Vertex quad[4] = {
        {0, 0, 0, 0, 1, 0, 0, 0, 1, {}},
        {0, 0, 1, 0, 1, 0, 0, 0, 0, {}},
        {1, 0, 1, 0, 1, 0, 0, 1, 0, {}},
        {1, 0, 0, 0, 1, 0, 0, 1, 1, {}},
    };
    void* p = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &p), D3D_OK);
    std::memcpy(p, quad, sizeof quad);
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(mesh->LockIndexBuffer(0, &p), D3D_OK);
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    if (use32) {
        std::memcpy(p, idx, sizeof idx);
    } else {
        // A 16-bit buffer holds 12 bytes for six indices; copying the 24 bytes of idx would
        // overrun it, so each index is narrowed.
        for (int i = 0; i < 6; ++i) static_cast<std::uint16_t*>(p)[i] = static_cast<std::uint16_t>(idx[i]);
    }
    mesh->UnlockIndexBuffer();

    TVectorarray normals, tangents, binormals;
    ASSERT_TRUE(ComputeMeshTangents(mesh, normals, tangents, binormals));
    ASSERT_EQ(tangents.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(tangents[k].x, 1.0f, 1e-5f);
        EXPECT_NEAR(tangents[k].y, 0.0f, 1e-5f);
        EXPECT_NEAR(tangents[k].z, 0.0f, 1e-5f);
        EXPECT_NEAR(normals[k].y, 1.0f, 1e-5f);
    }
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const Vertex* out = static_cast<const Vertex*>(p);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k].t[0], 1.0f, 1e-5f) << k;
    mesh->UnlockVertexBuffer();
    mesh->Release();
}

INSTANTIATE_TEST_SUITE_P(IndexSizes, MeshTangentsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Indices32" : "Indices16"; });

TEST(MeshTangents, NullMeshGivesFalse) {
    TVectorarray n, t, b;
    EXPECT_FALSE(ComputeMeshTangents(nullptr, n, t, b));
}

}  // namespace
