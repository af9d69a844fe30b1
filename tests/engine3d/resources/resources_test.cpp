/*
 * Exercises the engine's add, replace and remove calls for models, materials, cube maps and scene
 * objects, and checks the lists behind them. An add returns an index into its list, or -1 when
 * nothing was made; models are found again by name and counted per user, whereas materials get a
 * new entry each time. Removing an object gives back its share of a model, and the last user frees
 * it. Freed entries become null in place, so the indexes held by others remain valid. Each test
 * gets its engine from Start and inspects the lists directly.
 */
#include <gtest/gtest.h>

#include "enginefixture.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/simpleobj.h"

using namespace fixtures;

namespace {

using SharedModels = EngineTest;
using Removal = EngineTest;
using MaterialsAndCubeMaps = EngineTest;

// Origin serves as position and as rotation.
const TD3DVector Origin(0, 0, 0), One(1, 1, 1);

// Fixes the arguments the tests do not vary and returns the new object's index, or -1 if the model
// cannot be loaded.
std::int32_t AddX(TEngine& e, const char* name, std::uint8_t mode = 0, TD3DVector scale = One) {
    return e.AddD3DObject(name, Origin, Origin, scale, 5, mode, 0, 1.0f, "");
}

// A DDS cube map of 4 x 4 faces, face f filled with 0xFF000000 | (f + 1) * 0x10.
QByteArray DdsCube() {
    QByteArray f("DDS ");
    // Appends a value with its low byte first, as DDS files store numbers: put(124) gives 7C 00 00
    // 00.
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f.append(char((v >> (8 * i)) & 0xFF));
    };
    // The header is 124 bytes, or 31 values: 18 up to the end of the reserved block, 8 for the
    // pixel format and 5 for the capabilities. Adding or dropping one put would shift the pixels
    // that follow.
    put(124);
    put(0x1007);
    put(4);
    put(4);
    put(0);
    put(0);
    put(1);
    for (int i = 0; i < 11; ++i) put(0);
    // The pixel format block, itself 32 bytes long: 32 bits per pixel with alpha, followed by the
    // red, green, blue and alpha masks.
    put(32);
    put(0x41);
    put(0);
    put(32);
    put(0x00FF0000);
    put(0x0000FF00);
    put(0x000000FF);
    put(0xFF000000);
    put(0x1008);
    put(0xFE00);  // cube map with all six faces
    put(0);
    put(0);
    put(0);
    // Faces follow one another, 16 texels each, so face 2 is filled with 0xFF000030. The whole
    // file is 4 + 124 + 6 * 64 = 512 bytes.
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16; ++i) put(0xFF000000u | std::uint32_t(face + 1) * 0x10);
    return f;
}

// The callback receives nothing but the kind, so the log lives outside the tests. It outlasts each
// of them, and a test that reads it must clear it first.
std::vector<std::uint8_t> removed;
void RecordRemoval(std::uint8_t kind) {
    removed.push_back(kind);
}

}  // namespace

TEST_F(SharedModels, ObjectsOfOneXFileShareTheModel) {
    TEngine& e = Start();
    removed.clear();
    e.OnObjectRemoved = RecordRemoval;
    ASSERT_EQ(AddX(e, "Models\\tree.x"), 0);
    ASSERT_EQ(AddX(e, "MODELS\\TREE.X"), 1);
    // Names are compared without case, so the second add only raised the count.
    ASSERT_EQ(e.XFiles.size(), 1u);
    EXPECT_EQ(e.XFiles[0]->RefCount(), 2);
    EXPECT_EQ(e.D3DObjects[1]->GetModelIndex(), 0);

    // The first removal lowers the count and the second frees the model. The repeated removal
    // finds an empty slot, returns false and is not reported to the callback.
    EXPECT_TRUE(e.RemoveObject(1, 0));
    ASSERT_NE(e.XFiles[0], nullptr);
    EXPECT_EQ(e.XFiles[0]->RefCount(), 1);
    EXPECT_TRUE(e.RemoveObject(1, 1));
    EXPECT_EQ(e.XFiles[0], nullptr);
    EXPECT_FALSE(e.RemoveObject(1, 1));
    EXPECT_EQ(removed, (std::vector<std::uint8_t>{1, 1}));
}

TEST_F(SharedModels, LoadingAgainRescalesForEveryUser) {
    TEngine& e = Start();
    ASSERT_EQ(AddX(e, "box.x"), 0);
    e.XFiles[0]->InitialScale = TD3DVector(2, 4, 0);
    // The current scale is the requested size divided by the model's initial one, per axis: 4 / 2
    // = 2, 2 / 4 = 0.5, and 3 / 0 is taken as 0. Both scale and detail sit on the shared model, so
    // the first object changes with it. Mode 1 here still shares with the mode 0 entry.
    ASSERT_EQ(e.AddD3DObject("box.x", Origin, Origin, TD3DVector(4, 2, 3), 5, 1, 0, 0.5f, ""), 1);
    ASSERT_EQ(e.XFiles.size(), 1u);
    EXPECT_TRUE(
        VecEqual(e.XFiles[0]->CurrentScale, TD3DVector(2, 0.5f, 0)));  // division by zero gives 0
    EXPECT_FLOAT_EQ(e.XFiles[0]->MeshDetail, 0.5f);
    EXPECT_EQ(e.XFiles[0]->RefCount(), 2);
}

TEST_F(SharedModels, SkinnedAndTreeMeshesAreNeverShared) {
    TEngine& e = Start();
    for (std::uint8_t mode : {2, 3}) {
        SCOPED_TRACE(int(mode));
        std::size_t before = e.XFiles.size();
        AddX(e, "skin.x", mode);
        AddX(e, "skin.x", mode);
        // Two adds of one name must give two models; the difference is used because the list keeps
        // growing over the loop.
        EXPECT_EQ(e.XFiles.size(), before + 2);
    }
    // A speed not above 0 becomes 1.0.
    ASSERT_GE(e.AddD3DObjectEx(Origin, Origin, One, "editor.x", ""), 0);
    EXPECT_FLOAT_EQ(e.XFiles.back()->MeshDetail, 1.0f);
    EXPECT_EQ(e.XFiles.back()->Mode, 3);
    EXPECT_EQ(e.D3DObjects.back()->Info.Category, 5);
}

TEST_F(SharedModels, UnreadableModelsGiveMinusOneAndNoEntry) {
    TEngine& e = Start();
    ASSERT_EQ(AddX(e, "good.x"), 0);
    ASSERT_EQ(e.AddMD2Object("good.md2", "", Origin, Origin, 0.14f, 0), 0);
    // From here the stub refuses to load models, which is why the good ones had to be added first.
    StubSwitches().ModelsLoad = false;
    EXPECT_EQ(AddX(e, "bad.x"), -1);
    EXPECT_EQ(LastObjectIndex, -1);
    EXPECT_EQ(e.AddMD2Object("bad.md2", "", Origin, Origin, 0.14f, 0), -1);
    EXPECT_EQ(LastObjectIndex, -1);
    // Neither the model lists nor the object lists may keep anything from a failed add.
    EXPECT_EQ(e.XFiles.size(), 1u);
    EXPECT_EQ(e.MD2Models.size(), 1u);
    EXPECT_EQ(e.D3DObjects.size(), 1u);
    EXPECT_EQ(e.MD2Objects.size(), 1u);
    // A model that is there already is shared whatever a new load would say.
    EXPECT_EQ(e.AddMD2Object("GOOD.md2", "", Origin, Origin, 0.01f, 0), 1);
    EXPECT_EQ(e.MD2Models[0]->RefCount(), 2);
}

TEST_F(SharedModels, MD2ObjectsShareAndFreeTheirModel) {
    TEngine& e = Start();
    ASSERT_EQ(e.AddMD2Object("knight.md2", "", TD3DVector(1, 2, 3), Origin, 0.14f, 7), 0);
    ASSERT_EQ(e.AddMD2Object("knight.md2", "", Origin, Origin, 0.01f, 7), 1);
    ASSERT_EQ(e.MD2Models.size(), 1u);
    EXPECT_TRUE(e.MD2Models[0]->Loaded);
    // Scale belongs to the object, not to the model: the second add with 0.01 has left the first
    // object's 0.14 alone.
    EXPECT_FLOAT_EQ(e.MD2Objects[0]->Scale.x, 0.14f);
    EXPECT_TRUE(VecEqual(e.MD2Objects[0]->Position, TD3DVector(1, 2, 3)));
    EXPECT_TRUE(e.RemoveObject(2, 0));
    EXPECT_NE(e.MD2Models[0], nullptr);
    EXPECT_TRUE(e.RemoveObject(2, 1));
    EXPECT_EQ(e.MD2Models[0], nullptr);
}

TEST_F(Removal, KindsWithoutRemovalAndOutOfRangeIndexes) {
    TEngine& e = Start();
    ASSERT_EQ(AddX(e, "a.x"), 0);
    ASSERT_EQ(e.AddMaterial("m", MaterialFromColor(0xFFFF0000)), 0);
    ASSERT_EQ(e.AddCubicEnv("rt", true), 0);
    // Index 0 exists in the material and cube map lists, so these refusals come from the kind and
    // not from a bad index.
    for (std::uint8_t kind : {14, 15, 16, 17, 24, 26, 255})
        EXPECT_FALSE(e.RemoveObject(kind, 0)) << int(kind);
    EXPECT_NE(e.XFiles[0], nullptr);
    EXPECT_NE(e.Materials[0], nullptr);
    EXPECT_NE(e.CubeMaps[0], nullptr);
    // With one object in the list, -1 and 1 are the nearest indexes outside it on either side.
    EXPECT_FALSE(e.RemoveObject(1, -1));
    EXPECT_FALSE(e.RemoveObject(1, 1));
    EXPECT_FALSE(e.RemoveObject(11, 0));
    EXPECT_NE(e.D3DObjects[0], nullptr);
}

TEST_F(Removal, SingleObjectsIgnoreTheIndex) {
    TEngine& e = Start();
    removed.clear();
    e.OnObjectRemoved = RecordRemoval;
    // There is one sky dome at most, so index 7 does no harm; false here only means that no dome
    // exists yet.
    EXPECT_FALSE(e.RemoveObject(22, 7));
    ASSERT_TRUE(e.AddSkyDome("sky.jpg"));
    EXPECT_TRUE(e.RemoveObject(22, 7));
    EXPECT_EQ(e.SkyDome, nullptr);
    EXPECT_FALSE(e.RemoveObject(18, 0));
    // Failed removals do not reach the callback.
    EXPECT_EQ(removed, std::vector<std::uint8_t>{22});
}

TEST_F(Removal, ProjectorRemovalClearsTheObjectsFirst) {
    TEngine& e = Start();
    e.Projectors = {new TProjector(), new TProjector()};
    ASSERT_EQ(AddX(e, "a.x"), 0);
    ASSERT_EQ(e.AddCube(Origin, Origin, One, 0xFFFFFFFF, true), 0);
    ASSERT_EQ(e.AddCube(Origin, Origin, One, 0xFFFFFFFF, true), 1);
    ASSERT_EQ(e.AddTerrain("", Origin, 2, 2, 1, 1, 1, 1, false, 0), 0);
    // One object of each list points at projector 1, while the second cube uses projector 0 to
    // show that other links are left alone.
    e.D3DObjects[0]->ProjectorIndex = 1;
    e.SimpleObjects[0]->ProjectorIndex = 1;
    e.SimpleObjects[1]->ProjectorIndex = 0;
    e.Terrains[0]->ProjectorIndex = 1;
    EXPECT_TRUE(e.RemoveObject(23, 1));
    // The slot is emptied rather than erased, so index 0 still names the other projector.
    EXPECT_EQ(e.Projectors[1], nullptr);
    EXPECT_EQ(e.D3DObjects[0]->ProjectorIndex, -1);
    EXPECT_EQ(e.SimpleObjects[0]->ProjectorIndex, -1);
    EXPECT_EQ(e.Terrains[0]->ProjectorIndex, -1);
    EXPECT_EQ(e.SimpleObjects[1]->ProjectorIndex, 0);
    EXPECT_FALSE(e.RemoveObject(23, 1));
    EXPECT_FALSE(e.RemoveObject(23, 2));
}

TEST_F(Removal, ById) {
    TEngine& e = Start();
    ASSERT_EQ(e.AddCube(Origin, Origin, One, 0xFFFFFFFF, true), 0);
    ASSERT_EQ(e.AddCube(Origin, Origin, One, 0xFFFFFFFF, true), 1);
    // This id leads to the simple object at index 1. Using it again fails because that slot is now
    // empty.
    EXPECT_TRUE(e.RemoveObjectById(1100001));
    EXPECT_EQ(e.SimpleObjects[1], nullptr);
    EXPECT_FALSE(e.RemoveObjectById(1100001));
    EXPECT_FALSE(e.RemoveObjectById(-5));
    EXPECT_NE(e.SimpleObjects[0], nullptr);
}

TEST_F(MaterialsAndCubeMaps, MaterialsAreNeverShared) {
    TEngine& e = Start();
    const D3DMATERIAL9 red = MaterialFromColor(0xFFFF0000);
    // A material of all zeros and an empty name are both refused without using up an index, so the
    // first good one gets 0.
    EXPECT_EQ(e.AddMaterial("zero", D3DMATERIAL9{}), -1);
    EXPECT_EQ(e.AddMaterial("", red), -1);
    EXPECT_EQ(e.AddMaterial("red", red), 0);
    EXPECT_EQ(e.AddMaterial("red", red), 1);
    EXPECT_EQ(e.Materials[1]->RefCount(), 1);
    EXPECT_TRUE(SameMaterial(e.Materials[1]->Material, red));
    // Looking a material up by name finds nothing even though two entries are called "red".
    EXPECT_EQ(e.FindResource(&e.Materials, "red"), -1);
}

TEST_F(MaterialsAndCubeMaps, CubeMapsFromThePackAndAsRenderTargets) {
    PakWriter().Add("env.dds", DdsCube()).Save(folder.PakPath());
    TEngine& e = Start();
    ASSERT_EQ(e.AddCubicEnv("env.dds", false), 0);
    IDirect3DCubeTexture9* cube = e.CubeMaps[0]->CubeTexture;
    ASSERT_NE(cube, nullptr);
    // Every face is read, since a loader that repeated or swapped faces would still give a valid
    // cube. The low byte runs from 0x10 for face 0 to 0x60 for face 5.
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &lr, nullptr, D3DLOCK_READONLY),
                  D3D_OK);
        std::uint32_t c = 0;
        D3DXReadTexel(D3DFMT_A8R8G8B8, lr.pBits, lr.Pitch, 1, 1, &c);
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
        EXPECT_EQ(c & 0xFF, std::uint32_t(face + 1) * 0x10) << face;
    }
    // An existing name comes back whatever RenderTarget says.
    EXPECT_EQ(e.AddCubicEnv("ENV.DDS", true), 0);
    EXPECT_EQ(e.CubeMaps.size(), 1u);

    // A render target needs no picture: "mirror" is not in the pack, and the texture is made empty
    // with sides of 256.
    ASSERT_EQ(e.AddCubicEnv("mirror", true), 1);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(e.CubeMaps[1]->CubeTexture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Width, 256u);
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, DWORD(D3DUSAGE_RENDERTARGET));

    // A missing file leaves no entry behind, and an empty name is refused even for a render
    // target.
    EXPECT_EQ(e.AddCubicEnv("missing.dds", false), -1);
    EXPECT_EQ(e.CubeMaps.size(), 2u);
    EXPECT_EQ(e.AddCubicEnv("", true), -1);
}

TEST_F(MaterialsAndCubeMaps, ReplacingACubeMap) {
    PakWriter().Add("a.dds", DdsCube()).Add("b.dds", DdsCube()).Save(folder.PakPath());
    TEngine& e = Start();
    ASSERT_EQ(e.AddCubicEnv("a.dds", false), 0);
    // Replacing keeps the index and renames the entry, so whoever uses cube map 0 now gets the new
    // one.
    EXPECT_EQ(e.ReplaceCubicEnv("b.dds", 0, false), 0);
    EXPECT_EQ(e.CubeMaps[0]->GetName(), "b.dds");
    EXPECT_EQ(e.ReplaceCubicEnv("gone.dds", 0, false), -1);
    ASSERT_NE(e.CubeMaps[0], nullptr);  // the entry stays, without texture
    EXPECT_EQ(e.CubeMaps[0]->CubeTexture, nullptr);
    // Index 3 lies outside the list, so a valid picture does not help.
    EXPECT_EQ(e.ReplaceCubicEnv("b.dds", 3, false), -1);
}
