/*
 * Loads frame hierarchies from .x fixtures on a null device and checks what comes out: the frame
 * tree, the meshes, the skin and the animation. A counting allocator makes every frame and
 * container, and the tests destroy the tree through that same allocator, so a count back at zero
 * shows that creation and destruction matched. The controller writes its poses straight into the
 * matrices of the loaded frames, which is why the tests read results from the frames and release
 * the controller before the tree. The last test saves a loaded tree in both file formats and loads
 * it again to compare.
 */
#include "platform/d3dx/d3dx9anim.h"
#include "platform/d3dx/d3dx9animctl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "nulldevice.h"

namespace {

// An allocator as a program writes one: copies of names and materials, a
// reference on the mesh and the skin information.
class Allocator final : public ID3DXAllocateHierarchy {
public:
    // The name is copied because the frame outlives the call. An unnamed frame keeps a null name,
    // which DestroyFrame can still hand to free. The matrix starts as identity, so a frame whose
    // transform nobody sets leaves its children where they are.
    HRESULT CreateFrame(const char* name, D3DXFRAME** out) override {
        auto* f = new D3DXFRAME{};
        f->Name = name ? strdup(name) : nullptr;
        D3DXMatrixIdentity(&f->TransformationMatrix);
        *out = f;
        ++frames;
        return S_OK;
    }
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* data, const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE*, DWORD numMaterials, const DWORD*, ID3DXSkinInfo* skin,
                                D3DXMESHCONTAINER** out) override {
        // This return comes before any allocation or AddRef, so a refused container needs no
        // clean-up and leaves the count alone.
        if (failContainers) return E_FAIL;
        auto* c = new D3DXMESHCONTAINER{};
        c->Name = name ? strdup(name) : nullptr;
        c->MeshData = *data;
        // The container holds its own reference on the mesh, which DestroyMeshContainer gives
        // back. Without it the mesh could go away once the caller releases its own.
        data->pMesh->AddRef();
        c->NumMaterials = numMaterials;
        // The array has at least one element even when there are no materials, so the pointer is
        // never null. The empty braces zero the elements, so a material without a texture has a
        // null file name, and free accepts that.
        c->pMaterials = new D3DXMATERIAL[numMaterials ? numMaterials : 1]{};
        for (DWORD i = 0; i < numMaterials; ++i) {
            c->pMaterials[i].MatD3D = materials[i].MatD3D;
            if (materials[i].pTextureFilename) c->pMaterials[i].pTextureFilename = strdup(materials[i].pTextureFilename);
        }
        c->pSkinInfo = skin;
        if (skin) skin->AddRef();
        *out = c;
        ++containers;
        return S_OK;
    }
    // Each release has to match how the memory was obtained: free for names from strdup, delete
    // for the structure from new. Only this one frame goes; its children and siblings are left to
    // whoever walks the tree.
    HRESULT DestroyFrame(D3DXFRAME* f) override {
        free(f->Name);
        delete f;
        --frames;
        return S_OK;
    }
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* c) override {
        free(c->Name);
        // The file names are separate strdup copies, so they must be freed while the array that
        // points to them still exists.
        for (DWORD i = 0; i < c->NumMaterials; ++i) free(c->pMaterials[i].pTextureFilename);
        delete[] c->pMaterials;
        c->MeshData.pMesh->Release();
        if (c->pSkinInfo) c->pSkinInfo->Release();
        delete c;
        --containers;
        return S_OK;
    }
    // These count live objects, not calls: creation adds one and destruction takes one away. A
    // tree that was fully destroyed brings both back to zero.
    int frames = 0, containers = 0;
    bool failContainers = false;
};

using HierarchyTest = NullDeviceTest;

}  // namespace

TEST_F(HierarchyTest, LoadsFramesContainersAndSkin) {
    std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/frames.x";
    Allocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = reinterpret_cast<ID3DXAnimationController*>(1);
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, &controller),
              D3D_OK);
    ASSERT_NE(root, nullptr);
    // The file's animation set plays on track 0 over the named frames.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetNumAnimationSets(), 1u);
    EXPECT_EQ(controller->GetMaxNumAnimationOutputs(), 3u);
    ID3DXAnimationSet* walk = nullptr;
    // The set comes back with a reference for the caller, which the Release below returns.
    ASSERT_EQ(controller->GetTrackAnimationSet(0, &walk), D3D_OK);
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->GetName(), "Walk");
    EXPECT_DOUBLE_EQ(walk->GetPeriod(), 1.0);  // 30 ticks at 30 per second
    walk->Release();
    // Half a second is tick 15 of the 30, so Bone1 should stand at the middle of its animation.
    // The results land in the frame's own matrix, with the translation in _41 to _43.
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    D3DXFRAME* bone = D3DXFrameFind(root, "Bone1");
    EXPECT_FLOAT_EQ(bone->TransformationMatrix._41, 0.5f);
    EXPECT_FLOAT_EQ(bone->TransformationMatrix._42, 1.0f);
    EXPECT_FLOAT_EQ(bone->TransformationMatrix._43, 1.5f);
    EXPECT_FLOAT_EQ(D3DXFrameFind(root, "Board")->TransformationMatrix._11, 2.0f);  // not animated
    // Zero shows that nothing else holds the controller. It goes before the frames because its
    // outputs point into their matrices.
    EXPECT_EQ(controller->Release(), 0u);
    EXPECT_STREQ(root->Name, "Scene_Root");
    EXPECT_FLOAT_EQ(root->TransformationMatrix._42, 2.0f);
    EXPECT_EQ(root->pFrameSibling, nullptr);
    D3DXFRAME* board = root->pFrameFirstChild;
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->Name, "Board");
    ASSERT_NE(board->pFrameSibling, nullptr);
    EXPECT_STREQ(board->pFrameSibling->Name, "Bone1");
    // The search returns the frame in the tree itself, not a copy, so it can be compared by
    // address. The next line shows that names must match in case too.
    EXPECT_EQ(D3DXFrameFind(root, "Bone1"), board->pFrameSibling);
    EXPECT_EQ(D3DXFrameFind(root, "bone1"), nullptr);
    EXPECT_EQ(alloc.frames, 3);

    D3DXMESHCONTAINER* c = board->pMeshContainer;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pNextMeshContainer, nullptr);
    EXPECT_STREQ(c->Name, "BoardMesh");
    EXPECT_EQ(c->MeshData.Type, D3DXMESHTYPE_MESH);
    EXPECT_EQ(c->MeshData.pMesh->GetNumFaces(), 3u);
    ASSERT_EQ(c->NumMaterials, 2u);
    EXPECT_STREQ(c->pMaterials[0].pTextureFilename, "red.png");
    ID3DXSkinInfo* skin = c->pSkinInfo;
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetNumBones(), 1u);
    EXPECT_STREQ(skin->GetBoneName(0), "Bone1");
    EXPECT_EQ(skin->GetNumBoneInfluences(0), 3u);  // vertices 1 and 4, and the copy of 1
    EXPECT_FLOAT_EQ(skin->GetBoneOffsetMatrix(0)->_11, 1.0f);

    // Skinning: the bone moves its vertices by its weights.
    ID3DXMesh* mesh = c->MeshData.pMesh;
    // The stride is read from the mesh, since the vertex layout comes from the file. Source and
    // destination are both sized as vertex count times stride, because skinning reads and writes
    // whole vertices.
    DWORD stride = mesh->GetNumBytesPerVertex();
    std::vector<std::uint8_t> src(mesh->GetNumVertices() * stride), dst(src.size());
    void* p;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
    std::memcpy(src.data(), p, src.size());
    mesh->UnlockVertexBuffer();
    D3DXMATRIX move;
    // Moving the bone 4 up gives easy numbers: a vertex with weight 0.25 rises by 0.25 * 4 = 1,
    // and one with weight 1 rises by the full 4.
    D3DXMatrixTranslation(&move, 0, 4, 0);
    ASSERT_EQ(skin->UpdateSkinnedMesh(&move, nullptr, src.data(), dst.data()), D3D_OK);
    auto y = [&](const std::vector<std::uint8_t>& v, DWORD i) {
        float f;
        // The position leads the vertex, with x at byte 0 and y at byte 4. Copying the bytes
        // avoids reading a float through a pointer to byte storage.
        std::memcpy(&f, v.data() + i * stride + 4, 4);
        return f;
    };
    EXPECT_FLOAT_EQ(y(dst, 0), y(src, 0));         // no influence
    EXPECT_FLOAT_EQ(y(dst, 1), y(src, 1) + 1.0f);  // weight 0.25
    EXPECT_FLOAT_EQ(y(dst, 4), y(src, 4) + 4.0f);  // weight 1
    EXPECT_FLOAT_EQ(y(dst, 5), y(src, 5) + 1.0f);  // the copy of vertex 1

    // Destroying the root takes the children, siblings and containers with it, so the mesh and
    // skin pointers borrowed from the container above must not be used after this.
    ASSERT_EQ(D3DXFrameDestroy(root, &alloc), D3D_OK);
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
}

TEST_F(HierarchyTest, FailuresLeaveNothingBehind) {
    Allocator alloc;
    alloc.failContainers = true;
    std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/frames.x";
    D3DXFRAME* root = nullptr;
    // The allocator's own error code comes back to the caller. Frames made before the container
    // was refused must have been destroyed again, hence the null root and the zero count.
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, nullptr), E_FAIL);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(alloc.frames, 0);
    // The frame's block is never closed. The size passed leaves out the string's terminating null,
    // so the parser sees the text alone.
    const char junk[] = "xof 0303txt 0032 Frame { ";
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXInMemory(junk, sizeof(junk) - 1, 0, dev, &alloc, nullptr, &root, nullptr),
              D3DXERR_INVALIDDATA);
    // The binary file: a frame with a mesh and no skin.
    alloc.failContainers = false;
    std::string tri = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/tri_binary.x";
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(tri.c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, nullptr), D3D_OK);
    EXPECT_STREQ(root->Name, "Top");
    ASSERT_NE(root->pMeshContainer, nullptr);
    EXPECT_EQ(root->pMeshContainer->pSkinInfo, nullptr);
    D3DXFrameDestroy(root, &alloc);
    EXPECT_EQ(alloc.frames, 0);
}

TEST_F(HierarchyTest, SavedHierarchyLoadsBackWithSkinAndAnimation) {
    std::string path = std::string(REDUDE_SOURCE_DIR) + "/tests/platform/d3dx/fixtures/frames.x";
    Allocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* ctl = nullptr;
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &root, &ctl), D3D_OK);
    std::filesystem::create_directories(REDUDE_TEST_OUTPUT_DIR);
    // Both formats go through the same file name; each round removes the file at its end, so the
    // second cannot read what the first wrote.
    for (DWORD format : {D3DXF_FILEFORMAT_BINARY, D3DXF_FILEFORMAT_TEXT}) {
        SCOPED_TRACE(format);
        std::string out = std::string(REDUDE_TEST_OUTPUT_DIR) + "/d3dx_hierarchy.x";
        ASSERT_EQ(D3DXSaveMeshHierarchyToFileA(out.c_str(), format, root, ctl, nullptr), D3D_OK);
        D3DXFRAME* back = nullptr;
        ID3DXAnimationController* ctl2 = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(out.c_str(), D3DXMESH_MANAGED, dev, &alloc, nullptr, &back, &ctl2),
                  D3D_OK);
        EXPECT_STREQ(back->Name, "Scene_Root");
        D3DXFRAME* board = D3DXFrameFind(back, "Board");
        ASSERT_NE(board, nullptr);
        ASSERT_NE(board->pMeshContainer, nullptr);
        // The original tree stays alive during the whole loop, so the loaded mesh is compared with
        // the source mesh and not with fixed numbers.
        ID3DXMesh* a = D3DXFrameFind(root, "Board")->pMeshContainer->MeshData.pMesh;
        ID3DXMesh* b = board->pMeshContainer->MeshData.pMesh;
        EXPECT_EQ(b->GetNumVertices(), a->GetNumVertices());
        EXPECT_EQ(b->GetNumFaces(), a->GetNumFaces());
        EXPECT_EQ(b->GetFVF(), a->GetFVF());
        EXPECT_STREQ(board->pMeshContainer->pMaterials[0].pTextureFilename, "red.png");
        ID3DXSkinInfo* skin = board->pMeshContainer->pSkinInfo;
        ASSERT_NE(skin, nullptr);
        EXPECT_STREQ(skin->GetBoneName(0), "Bone1");
        EXPECT_EQ(skin->GetNumBoneInfluences(0), 3u);
        ASSERT_NE(ctl2, nullptr);
        // The second controller drives the frames of the loaded tree. Half a second in, Bone1 has
        // a y of 1, the same as in the unsaved hierarchy, so keys and timing survived the trip.
        ctl2->AdvanceTime(0.5, nullptr);
        EXPECT_FLOAT_EQ(D3DXFrameFind(back, "Bone1")->TransformationMatrix._42, 1.0f);
        ctl2->Release();
        D3DXFrameDestroy(back, &alloc);
        std::filesystem::remove(out);
    }
    // Both trees share one allocator, so the count reaches zero only when the saved copies and the
    // original have all been destroyed.
    ctl->Release();
    D3DXFrameDestroy(root, &alloc);
    EXPECT_EQ(alloc.frames, 0);
}
