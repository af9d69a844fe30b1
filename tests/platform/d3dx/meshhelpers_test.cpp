/*
 * Checks CleanMesh, IntersectMesh and ScaleMesh on D3DX boxes and a sphere, using the device that
 * the null-device fixture opens before a test. Expected vertex counts, hit distances and extents
 * follow from the known shapes. The fixture's teardown expects the device's last reference to go,
 * so a mesh has to be released before its test ends.
 */
#include "platform/d3dx/meshhelpers.h"

#include <gtest/gtest.h>

#include "nulldevice.h"

namespace {

using MeshHelpersTest = NullDeviceTest;

// The result comes back through references because ASSERT_EQ can only be used in a function
// returning void. Positions must come first in the vertex.
void Bounds(ID3DXMesh* m, D3DXVECTOR3& mn, D3DXVECTOR3& mx) {
    void* p;
    ASSERT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(p), m->GetNumVertices(), m->GetNumBytesPerVertex(), &mn, &mx);
    m->UnlockVertexBuffer();
}

}  // namespace

TEST_F(MeshHelpersTest, CleanMeshWeldsAndSimplifiesByQuality) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        float quality;
        DWORD maxVertices;
        DWORD minVertices;
    };
    // The box starts with 24 vertices, four for each of its six sides, and a full weld leaves its
    // 8 corners.
    const Case cases[] = {
        {"weld all", kCleanWeldAll, 1.0f, 8, 8},
        {"quality above 1 is 1", kCleanWeldAll, 5.0f, 8, 8},
        {"no weld", 0, 1.0f, 24, 24},
        {"partial matches keep the sides apart", kCleanWeldPartial, 1.0f, 24, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* box = nullptr;
        ASSERT_EQ(D3DXCreateBox(dev, 1, 1, 1, &box, nullptr), D3D_OK);
        CleanMesh(box, c.flags, c.quality);
        ASSERT_NE(box, nullptr);
        EXPECT_LE(box->GetNumVertices(), c.maxVertices);
        EXPECT_GE(box->GetNumVertices(), c.minVertices);
        EXPECT_EQ(box->GetNumFaces(), 12u);
        box->Release();
    }
    // Quality 0 counts as 0.1: a 242-vertex sphere keeps about 24.
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(dev, 1, 16, 16, &sphere, nullptr), D3D_OK);
    CleanMesh(sphere, 0, 0.0f);
    // The sphere has 16 * 15 + 2 = 242 vertices, and a tenth of that is 24.2.
    EXPECT_LE(sphere->GetNumVertices(), 24u);
    EXPECT_GT(sphere->GetNumFaces(), 8u);
    sphere->Release();
    ID3DXMesh* none = nullptr;
    CleanMesh(none, kCleanWeldAll, 0.5f);
    EXPECT_EQ(none, nullptr);
}

TEST_F(MeshHelpersTest, IntersectAndScale) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(dev, 2, 2, 2, &box, nullptr), D3D_OK);
    bool hit = true;
    float u = -1, v = -1, dist = -1;
    EXPECT_EQ(IntersectMesh(box, D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(0, 0, 1), hit, u, v, dist), 0);
    EXPECT_TRUE(hit);
    // The near side is at z = -1, four units from the start at z = -5.
    EXPECT_FLOAT_EQ(dist, 4.0f);
    EXPECT_EQ(IntersectMesh(box, D3DXVECTOR3(0, 5, -5), D3DXVECTOR3(0, 0, 1), hit, u, v, dist), -1);
    EXPECT_FALSE(hit);
    EXPECT_EQ(IntersectMesh(nullptr, D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(0, 0, 1), hit, u, v, dist), -1);

    ASSERT_TRUE(ScaleMesh(box, D3DXVECTOR3(1, 1, 2)));
    D3DXVECTOR3 mn, mx;
    Bounds(box, mn, mx);
    EXPECT_FLOAT_EQ(mx.x, 1.0f);
    EXPECT_FLOAT_EQ(mx.z, 2.0f);
    EXPECT_FLOAT_EQ(mn.z, -2.0f);
    // Normals are left as they were.
    void* p;
    box->LockVertexBuffer(D3DLOCK_READONLY, &p);
    for (DWORD i = 0; i < box->GetNumVertices(); ++i) {
        const float* n = static_cast<const float*>(p) + i * 6 + 3;
        // A normal scaled along with z would give a squared length of 4 on the z sides.
        EXPECT_FLOAT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f);
    }
    box->UnlockVertexBuffer();
    EXPECT_FALSE(ScaleMesh(nullptr, D3DXVECTOR3(1, 1, 1)));
    box->Release();
}
