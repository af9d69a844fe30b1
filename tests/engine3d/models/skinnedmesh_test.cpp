// Loading skinned models: the allocator, bone binding, the compressed sets
// and saving, on the null device.
#include "engine3d/objects/skinnedmesh.h"

#include "modelfixture.h"
#include "platform/base/gui/messagebox.h"
#include "tests/engine3d/support/xskinwriter.h"

#include <cmath>

namespace {

using fixtures::XBarOptions;
using fixtures::XSkinnedBar;

// Collects the text of message boxes, so that a test can check what a failed load reports, and
// finds containers and frames by name for the checks on binding.
class SkinnedLoadTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetMessageBoxHandler([this](std::string_view text) { messages.emplace_back(text); });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is taken away before the base class
        // tears down and the fixture goes.
        SetMessageBoxHandler(nullptr);
        ModelTest::TearDown();
    }
    static TSkinnedMeshContainer* Container(const TD3DSkinnedMesh& m, const char* frame = "Body") {
        // The casts here and in Frame are unchecked. They hold because the hierarchy was built by
        // the mesh's own allocator, which makes these derived types. A name that is not found
        // gives null, as does a frame without a container.
        D3DXFRAME* f = D3DXFrameFind(m.FrameRoot, frame);
        return f ? static_cast<TSkinnedMeshContainer*>(f->pMeshContainer) : nullptr;
    }
    static TSkinnedFrame* Frame(const TD3DSkinnedMesh& m, const char* name) {
        return static_cast<TSkinnedFrame*>(D3DXFrameFind(m.FrameRoot, name));
    }
    std::vector<std::string> messages;
};

// The normal of each vertex (the 12 bytes after the position).
std::vector<TD3DVector> Normals(ID3DXMesh* mesh) {
    std::vector<TD3DVector> out;
    void* data = nullptr;
    // A null mesh or a failed lock gives an empty list.
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        TD3DVector n;
        // The stride is asked of the mesh, so the copy works whatever follows the normal, such as
        // texture coordinates. The 12 bytes skipped are the three floats of the position.
        std::memcpy(&n, p + i * mesh->GetNumBytesPerVertex() + 12, 12);
        out.push_back(n);
    }
    mesh->UnlockVertexBuffer();
    return out;
}

// Two containers of a and b bones on one chain of the larger count.
std::string TwoContainers(int a, int b) {
    auto names = [](int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back("Bone" + std::to_string(i));
        return v;
    };
    fixtures::XFrame first, second;
    first.Name = "First";
    first.Meshes.push_back(fixtures::XSkinnedRibbon(std::uint32_t(a), names(a)));
    second.Name = "Second";
    second.Meshes.push_back(fixtures::XSkinnedRibbon(std::uint32_t(b), names(b)));
    // The chain is as long as the larger count, so each bone name finds a frame. With 20 and 35 it
    // runs from Bone0 to Bone34, and the first 20 bones serve both containers.
    return fixtures::XSceneFile({first, second, fixtures::XBoneChain(std::max(a, b))}, {}, 100);
}

}  // namespace

TEST_F(SkinnedLoadTest, LoadsTheFixturesAsTheyAre) {
    Start();
    XBarOptions noNormals, noMaterials, strayBone;
    noNormals.Normals = false;
    noMaterials.Materials = false;
    // The chain has no frame called Elbow, so this bone can't be bound.
    strayBone.SecondBone = "Elbow";
    WriteData("bar.x", XSkinnedBar());
    WriteData("nonormals.x", XSkinnedBar(noNormals));
    WriteData("nomaterials.x", XSkinnedBar(noMaterials));
    WriteData("stray.x", XSkinnedBar(strayBone));
    // This copy lies beside the Data folder, not in it, so it loads only if the path is used
    // unchanged. The slashes are turned because the backslash is what tells the loader so.
    const std::string elsewhere = (folder / "bar.x").string();
    ASSERT_TRUE(fixtures::WriteBytes(elsewhere, XSkinnedBar()));
    std::string backslashed = elsewhere;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

    // Hierarchy says whether frames are left after loading, Bound whether the bones found their
    // frames. The stray bone keeps them apart: its frames stay although the load reports a
    // failure.
    struct Case {
        std::string Name;
        bool Hierarchy, Bound;
        std::size_t Messages;
    } cases[] = {
        {"bar.x", true, true, 0},      // a plain name is read from Data
        {backslashed, true, true, 0},  // a name with a backslash is used as it is
        {"nonormals.x", true, true, 0}, {"nomaterials.x", true, true, 0},
        {"stray.x", true, false, 1},  // a bone named after no frame
        {"missing.x", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case counts its own messages, so those of the case before are dropped.
        messages.clear();
        TD3DSkinnedMesh m(c.Name);
        EXPECT_EQ(m.FrameRoot != nullptr, c.Hierarchy);
        ASSERT_EQ(messages.size(), c.Messages);
        if (c.Messages) { EXPECT_EQ(messages[0], "D3DXLoadMeshHierarchyFromX failed!"); }
        if (!c.Hierarchy) continue;
        TSkinnedMeshContainer* body = Container(m);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->pSkinInfo, nullptr);
        ASSERT_EQ(body->BoneMatrixPtrs.size(), 2u);
        // The deformable copy with one range of all its faces to draw.
        ASSERT_EQ(body->AttributeRangeCount, 1u);
        EXPECT_EQ(body->AttributeRanges[0].FaceCount, body->MeshData.pMesh->GetNumFaces());
        // The skinned vertices go to a mesh of their own. Written over the source, each frame
        // would bend what the last one had already bent.
        EXPECT_NE(body->MeshData.pMesh, body->SourceMesh);
        if (c.Bound) {
            // The container points at the frame's matrix and keeps no copy, so a new pose is seen
            // without binding again. The frames must therefore live as long as the container is
            // used.
            EXPECT_EQ(body->BoneMatrixPtrs[0], &Frame(m, "Bone0")->CombinedMatrix);
            EXPECT_EQ(body->BoneMatrixPtrs[1], &Frame(m, "Bone1")->CombinedMatrix);
            // The offset takes a vertex from the mesh's space to the bone's. Bone1 sits at x = 1,
            // so it shifts by -1: the bar's end at x = 2 becomes 1 from the joint.
            EXPECT_FLOAT_EQ(body->BoneOffsets[1]._41, -1.0f);
        } else {
            // Binding again by hand fails in the same way, which shows that the load failed over
            // the stray bone and not over the file.
            EXPECT_EQ(m.SetupBoneMatrixPointers(m.FrameRoot), E_FAIL);
        }
    }
}

TEST_F(SkinnedLoadTest, NormalsAndMaterialsAreMadeWhereTheFileHasNone) {
    Start();
    XBarOptions noNormals, noMaterials;
    noNormals.Normals = false;
    noMaterials.Materials = false;
    WriteData("bar.x", XSkinnedBar());
    WriteData("nonormals.x", XSkinnedBar(noNormals));
    WriteData("nomaterials.x", XSkinnedBar(noMaterials));
    {
        TD3DSkinnedMesh with("bar.x"), without("nonormals.x");
        for (TD3DSkinnedMesh* m : {&with, &without}) {
            TSkinnedMeshContainer* c = Container(*m);
            ASSERT_NE(c, nullptr);
            EXPECT_NE(c->SourceMesh->GetFVF() & D3DFVF_NORMAL, 0u);
            for (const TD3DVector& n : Normals(c->SourceMesh)) {
                // The bar is flat in the xy plane, so a normal must lie along z. Computed normals
                // may point either way, hence the absolute value, while those in the file are -1.
                EXPECT_NEAR(n.x, 0, 1e-5);
                EXPECT_NEAR(std::fabs(n.z), 1, 1e-5);
                // The file's own normals stay as written.
                if (m == &with) { EXPECT_FLOAT_EQ(n.z, -1); }
            }
        }
    }
    TD3DSkinnedMesh grey("nomaterials.x");
    TSkinnedMeshContainer* c = Container(grey);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->NumMaterials, 1u);
    // A mesh without materials still gets one, with diffuse and specular of half grey, black
    // ambient and an alpha of 0. Having no texture shows as a null name and the index -1.
    const D3DMATERIAL9& m = c->pMaterials[0].MatD3D;
    EXPECT_EQ(m.Diffuse.r, 0.5f);
    EXPECT_EQ(m.Diffuse.g, 0.5f);
    EXPECT_EQ(m.Diffuse.b, 0.5f);
    EXPECT_EQ(m.Diffuse.a, 0.0f);
    EXPECT_EQ(m.Specular.r, 0.5f);
    EXPECT_EQ(m.Ambient.r, 0.0f);
    EXPECT_EQ(c->pMaterials[0].pTextureFilename, nullptr);
    EXPECT_EQ(c->TextureIndices[0], -1);
}

TEST_F(SkinnedLoadTest, ThePaletteHoldsTheLargestBoneCountInEitherOrder) {
    Start();
    WriteData("small_first.x", TwoContainers(20, 35));
    WriteData("large_first.x", TwoContainers(35, 20));
    for (const char* name : {"small_first.x", "large_first.x"}) {
        SCOPED_TRACE(name);
        // The palette is shared by all meshes, so it is emptied first. Otherwise the 35 of the
        // first file would still stand and the second case would prove nothing.
        BonePalette.clear();
        BonePaletteSize = 0;
        TD3DSkinnedMesh m(name);
        ASSERT_NE(m.FrameRoot, nullptr);
        // The larger count must win in both orders: the second container may raise the size from
        // 20 to 35 but not lower it from 35 to 20.
        EXPECT_EQ(BonePaletteSize, 35u);
        EXPECT_EQ(BonePalette.size(), 35u);
    }
}

TEST_F(SkinnedLoadTest, ContainersOfMoreThanTheTablesHoldFail) {
    Start();
    CAllocateHierarchy alloc;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateBox(engine->Device, 1, 1, 1, &mesh, nullptr), D3D_OK);
    D3DXMESHDATA data{};
    data.Type = D3DXMESHTYPE_MESH;
    data.pMesh = mesh;
    // As many entries as the larger case asks for, so that neither call can read past the array.
    std::vector<D3DXMATERIAL> materials(102, D3DXMATERIAL{});
    struct Case {
        DWORD Materials;
        // 101 materials are the most a container takes, and 102 are refused.
        HRESULT Result;
    } cases[] = {{101, S_OK}, {102, E_FAIL}};
    for (const Case& c : cases) {
        // The pointer starts as a value that is not null, so the check below proves that a failed
        // call sets it to null and does not just leave it alone.
        D3DXMESHCONTAINER* out = reinterpret_cast<D3DXMESHCONTAINER*>(1);
        EXPECT_EQ(alloc.CreateMeshContainer("Box", &data, materials.data(), nullptr, c.Materials,
                                            nullptr, nullptr, &out),
                  c.Result);
        EXPECT_EQ(out != nullptr, c.Result == S_OK);
        if (out) alloc.DestroyMeshContainer(out);
    }
    // The mesh is the same as before. The type alone, a progressive mesh, makes the call fail.
    data.Type = D3DXMESHTYPE_PMESH;
    D3DXMESHCONTAINER* out = nullptr;
    EXPECT_EQ(alloc.CreateMeshContainer("Box", &data, nullptr, nullptr, 0, nullptr, nullptr, &out),
              E_FAIL);
    // The test gives up the reference it got from D3DXCreateBox. The container was destroyed on
    // its own above.
    mesh->Release();
}

TEST_F(SkinnedLoadTest, EachSetBecomesACompressedSetPlayedOnceWithAnEndKey) {
    Start();
    WriteData("bar.x", XSkinnedBar());
    TD3DSkinnedMesh m("bar.x");
    ASSERT_NE(m.AnimController, nullptr);
    EXPECT_EQ(m.NumAnimationSets, 1);
    EXPECT_EQ(m.MaxNumTracks, 2);
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(m.AnimController->GetTrackAnimationSet(0, &set), D3D_OK);
    ASSERT_NE(set, nullptr);
    auto* packed = dynamic_cast<ID3DXCompressedAnimationSet*>(set);
    ASSERT_NE(packed, nullptr);
    EXPECT_STREQ(packed->GetName(), "Bend");
    EXPECT_EQ(packed->GetPlaybackType(), D3DXPLAY_ONCE);
    EXPECT_DOUBLE_EQ(packed->GetPeriod(), 1.0);
    // GetCallbackKeys writes as many keys as there are, and there is room for one, so the count is
    // asserted first.
    ASSERT_EQ(packed->GetNumCallbackKeys(), 1u);
    D3DXKEY_CALLBACK key{};
    packed->GetCallbackKeys(&key);
    // Key times are in ticks and the period is in seconds: 100 ticks against a period of 1 puts
    // the key at the very end of the set.
    EXPECT_FLOAT_EQ(key.Time, 100.0f);
    // The key carries the mesh's address, so the mesh must stay where it is while the set can
    // still play.
    EXPECT_EQ(key.pCallbackData, &m);
    // The compressed set stands in place of the one from the file: a count of 2 would mean both
    // were kept.
    EXPECT_EQ(m.AnimController->GetNumAnimationSets(), 1u);
    set->Release();
}

TEST_F(SkinnedLoadTest, SavesTheHierarchyAndReadsItBack) {
    Start();
    WriteData("bar.x", XSkinnedBar());
    const std::filesystem::path empty = folder / "empty.x", saved = folder / "saved.x";
    {
        TD3DSkinnedMesh none;
        // With no frames there is nothing to save: the call returns false before a file is
        // created.
        EXPECT_FALSE(none.SaveToFile(empty.string()));
        EXPECT_FALSE(std::filesystem::exists(empty));
    }
    {
        TD3DSkinnedMesh m("bar.x");
        ASSERT_TRUE(m.SaveToFile(saved.string()));
    }
    std::string path = saved.string();
    // The backslashes make the loader take the path as it is and not look in Data.
    std::replace(path.begin(), path.end(), '/', '\\');
    TD3DSkinnedMesh back(path);
    ASSERT_NE(back.FrameRoot, nullptr);
    EXPECT_NE(Frame(back, "Bone0"), nullptr);
    EXPECT_NE(Frame(back, "Bone1"), nullptr);
    TSkinnedMeshContainer* c = Container(back);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->pSkinInfo, nullptr);
    EXPECT_EQ(c->pSkinInfo->GetNumBones(), 2u);
    // The bones must be bound to the frames of the mesh just read. The one that wrote the file is
    // already destroyed.
    EXPECT_EQ(c->BoneMatrixPtrs[1], &Frame(back, "Bone1")->CombinedMatrix);
    EXPECT_EQ(back.NumAnimationSets, 1);
}
