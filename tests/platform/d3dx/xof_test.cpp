/*
 * The fixture is walked through the ID3DXFile interfaces: an enum object opens the source,
 * GetChild steps down the tree, Lock exposes an object's raw data, and D3DXLoadMeshFromXof builds
 * a mesh from a mesh object. Templates are registered before anything is opened. The same walk
 * runs once from a path and once from memory and must find the same things. Each object obtained
 * is released by hand, and the error codes for bad sources are checked at the end.
 */
#include "platform/d3dx/d3dx9xof.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "nulldevice.h"
#include "platform/d3dx/d3dx9mesh.h"

namespace {

using XofTest = NullDeviceTest;

// Asks for the size first and for the characters second. The size includes the terminating zero:
// Bone1 reports 6, and the resize cuts the string to 5. A size of 0 means no name and must return
// early, as n - 1 would wrap around.
std::string Name(ID3DXFileData* d) {
    SIZE_T n = 0;
    EXPECT_EQ(d->GetName(nullptr, &n), D3D_OK);
    if (n == 0) return {};
    std::string s(n, '\0');
    EXPECT_EQ(d->GetName(s.data(), &n), D3D_OK);
    s.resize(n - 1);
    return s;
}

// The GUID starts as zeros, so it is never read uninitialised if GetType writes nothing.
GUID Type(ID3DXFileData* d) {
    GUID g{};
    d->GetType(&g);
    return g;
}

}  // namespace

// The walk a frame-tree model does: frames, their matrices, nested meshes.
TEST_F(XofTest, WalksFramesTransformsAndMeshes) {
    std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/frames.x";
    std::ifstream f(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(f), {});
    ID3DXFile* file = nullptr;
    ASSERT_EQ(D3DXFileCreate(&file), D3D_OK);
    ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), D3D_OK);
    for (DWORD source : {D3DXF_FILELOAD_FROMFILE, D3DXF_FILELOAD_FROMMEMORY}) {
        SCOPED_TRACE(source);
        // Holds only a pointer and a size, so bytes must stay alive and unchanged while the loop
        // runs.
        D3DXF_FILELOADMEMORY mem{bytes.data(), bytes.size()};
        // The flag decides how the untyped pointer is read: as a path or as a pointer to the
        // memory descriptor.
        const void* src = source == D3DXF_FILELOAD_FROMFILE ? static_cast<const void*>(path.c_str()) : &mem;
        ID3DXFileEnumObject* e = nullptr;
        ASSERT_EQ(file->CreateEnumObject(src, source, &e), D3D_OK);
        SIZE_T n = 0;
        e->GetChildren(&n);
        ASSERT_EQ(n, 4u);  // Material, Frame, AnimTicksPerSecond, AnimationSet
        ID3DXFileData* top = nullptr;
        ASSERT_EQ(e->GetChild(1, &top), D3D_OK);
        EXPECT_TRUE(Type(top) == TID_D3DRMFrame);
        EXPECT_EQ(Name(top), "Scene_Root");
        top->GetChildren(&n);
        // The transform matrix counts as a child, so the two frames Board and Bone1 are at 1 and
        // 2.
        ASSERT_EQ(n, 3u);
        ID3DXFileData* matrix = nullptr;
        ASSERT_EQ(top->GetChild(0, &matrix), D3D_OK);
        EXPECT_TRUE(Type(matrix) == TID_D3DRMFrameTransformMatrix);
        SIZE_T size = 0;
        const void* data = nullptr;
        ASSERT_EQ(matrix->Lock(&size, &data), D3D_OK);
        // A 4 by 4 matrix of 4-byte floats: 16 * 4 = 64.
        ASSERT_EQ(size, 64u);
        EXPECT_FLOAT_EQ(static_cast<const float*>(data)[13], 2.0f);
        // The data pointer belongs to the lock, so it is read before this call.
        matrix->Unlock();
        matrix->Release();
        ID3DXFileData* board = nullptr;
        ASSERT_EQ(top->GetChild(1, &board), D3D_OK);
        EXPECT_EQ(Name(board), "Board");
        ID3DXFileData* mesh = nullptr;
        ASSERT_EQ(board->GetChild(1, &mesh), D3D_OK);
        EXPECT_TRUE(Type(mesh) == TID_D3DRMMesh);
        EXPECT_EQ(Name(mesh), "BoardMesh");
        ID3DXMesh* m = nullptr;
        ID3DXBuffer* mats = nullptr;
        DWORD numMaterials = 0;
        ASSERT_EQ(D3DXLoadMeshFromXof(mesh, D3DXMESH_SYSTEMMEM, dev, nullptr, &mats, nullptr, &numMaterials, &m), D3D_OK);
        // The quad becomes two triangles, and the file's own triangle makes three.
        EXPECT_EQ(m->GetNumFaces(), 3u);
        EXPECT_EQ(numMaterials, 2u);
        // Without its frames: the file's own coordinates.
        void* p;
        m->LockVertexBuffer(D3DLOCK_READONLY, &p);
        // A vertex is eight floats here, so 2 * 8 is the x of vertex 2. The frame transforms would
        // have made it 3.
        EXPECT_FLOAT_EQ(static_cast<float*>(p)[2 * 8], 1.0f);
        m->UnlockVertexBuffer();
        m->Release();
        // Board is a frame with a mesh inside it; the loader wants the mesh object itself and does
        // not search for one.
        EXPECT_EQ(D3DXLoadMeshFromXof(board, D3DXMESH_SYSTEMMEM, dev, nullptr, nullptr, nullptr, nullptr, &m),
                  D3DXFERR_BADTYPE);
        mats->Release();
        ID3DXFileData* unnamed = nullptr;
        ASSERT_EQ(top->GetChild(2, &unnamed), D3D_OK);
        EXPECT_EQ(Name(unnamed), "Bone1");
        unnamed->Release();
        // The material list's reference leads to the top-level material.
        ID3DXFileData* list = nullptr;
        ASSERT_EQ(mesh->GetChild(2, &list), D3D_OK);
        ID3DXFileData* ref = nullptr;
        ASSERT_EQ(list->GetChild(0, &ref), D3D_OK);
        EXPECT_TRUE(ref->IsReference());
        EXPECT_EQ(Name(ref), "Red");
        ref->Release();
        list->Release();
        EXPECT_EQ(mesh->GetChild(99, &ref), D3DXFERR_NOTFOUND);
        mesh->Release();
        board->Release();
        top->Release();
        e->Release();
    }
    ID3DXFileEnumObject* e = nullptr;
    // A path that does not exist and bytes that do not parse have different codes, and after both
    // failures e is still null.
    EXPECT_EQ(file->CreateEnumObject("/nonexistent.x", D3DXF_FILELOAD_FROMFILE, &e), D3DXFERR_NOTFOUND);
    const char junk[] = "not an x file at all";
    D3DXF_FILELOADMEMORY mem{junk, sizeof(junk)};
    EXPECT_EQ(file->CreateEnumObject(&mem, D3DXF_FILELOAD_FROMMEMORY, &e), D3DXFERR_PARSEERROR);
    EXPECT_EQ(e, nullptr);
    file->Release();
}
