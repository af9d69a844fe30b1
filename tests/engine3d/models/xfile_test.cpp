// The model resource: where a model is found, the frame tree a file gives,
// the initial and later scales, the mesh detail and freeing a frame chain.
#include "modelfixture.h"

using namespace fixtures;

namespace {

using ModelResourceTest = ModelTest;

std::string Box(float size = 1, std::uint32_t colour = 0xFFFF0000) {
    return XMeshFile(XBox({-size / 2, -size / 2, -size / 2}, {size / 2, size / 2, size / 2},
                          {ColourMaterial(colour)}));
}

XMesh Named(XMesh m, const std::string& name) {
    m.Name = name;
    return m;
}

TEST_F(ModelResourceTest, ModelsAreFoundInTheDataFolderThenThePack) {
    WriteData("box.x", Box());
    PakWriter()
        .Add("packed.x", QByteArray::fromStdString(Box(2)))
        .Add("Models\\cube.x", QByteArray::fromStdString(Box(3)))
        .Save((folder / "Data" / "data.pak").string());
    TEngine& e = Start();
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool loads;
        float size;
    } cases[] = {
        // clang-format off
        {"box.x", 0, true, 1},
        {"packed.x", 0, true, 2},
        {"Models\\cube.x", 0, true, 3},  // used as it is: not a file, so the pack's
        {"missing.x", 0, false, 0},
        {"missing.x", 1, false, 0},      // a frame tree found nowhere
        {"box.x", 2, true, 0},           // a skinned model: the zero box
        {"box.x", 3, true, 0},           // a tree: the name is not used
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        const std::size_t models = e.XFiles.size(), objects = e.D3DObjects.size();
        const std::int32_t index = AddObject(c.name, c.mode);
        EXPECT_EQ(LastObjectIndex, index);
        if (!c.loads) {
            EXPECT_EQ(index, -1);
            EXPECT_EQ(e.XFiles.size(), models);
            EXPECT_EQ(e.D3DObjects.size(), objects);
            continue;
        }
        ASSERT_GE(index, 0);
        TXFile& model = ModelOf(index);
        EXPECT_TRUE(model.Loaded);
        EXPECT_EQ(model.Root->Name, "root");
        if (c.mode >= 2)
            EXPECT_NE(model.GetSkinnedMesh(), nullptr);
        else
            ASSERT_NE(model.GetRootMesh(), nullptr);
        TBoundingBox box;
        model.GetBoundingBox(box);
        EXPECT_NEAR(box.MaxX - box.MinX, c.size, 1e-5f);
        EXPECT_NEAR(Object(index).LocalBox.MaxY, c.size / 2, 1e-5f);
    }
}

TEST_F(ModelResourceTest, AFrameTreeKeepsChildrenInReverseFileOrderAndTheFirstMesh) {
    XFrame a{"A",
             {Named(XBox({0, 0, 0}, {1, 1, 1}, {ColourMaterial(0xFFFF0000)}), "first"),
              Named(XBox({0, 0, 0}, {2, 2, 2}, {ColourMaterial(0xFF00FF00)}), "second")},
             {XFrame{"A1", {}, {}}, XFrame{"A2", {}, {}}}};
    a.Matrix._41 = 5;
    const XFrame b{"B", {}, {}}, c{"", {}, {}};
    WriteData("tree.x", XFrameFile({a, b, c}));
    Start();
    const std::int32_t index = AddObject("tree.x", 1, {1, 1, 2});
    ASSERT_GE(index, 0);
    TXFile& model = ModelOf(index);
    EXPECT_EQ(model.Mode, 1);
    TD3DFrame* root = model.GetRootFrame();
    std::vector<std::string> top;
    for (TD3DFrame* f = root->FirstChild; f; f = f->NextSibling) top.push_back(f->Name);
    EXPECT_EQ(top, (std::vector<std::string>{"", "B", "A"}));
    TD3DFrame* frameA = root->FindFrame("A");
    ASSERT_NE(frameA, nullptr);
    ASSERT_NE(frameA->FirstChild, nullptr);
    EXPECT_EQ(frameA->FirstChild->Name, "A2");
    EXPECT_EQ(root->FindFrame("Root"), nullptr);
    EXPECT_EQ(root->FindFrame("root"), root);
    EXPECT_EQ(Object(index).FindModelFrame("A1"), frameA->FirstChild->NextSibling);
    // The first of the two meshes, scaled by the initial (1, 1, 2); the
    // frame's matrix is kept as the file gives it.
    ASSERT_NE(frameA->Mesh, nullptr);
    EXPECT_EQ(frameA->Mesh->FileName, "first");
    const TBoundingBox box = BoxOf(frameA->Mesh->Mesh);
    EXPECT_NEAR(box.MaxX, 1, 1e-5f);
    EXPECT_NEAR(box.MaxZ, 2, 1e-5f);
    EXPECT_FLOAT_EQ(frameA->Matrix._41, 5);
    EXPECT_FLOAT_EQ(frameA->Matrix._33, 1);
    TD3DVector current, initial;
    model.GetScale(false, current);
    model.GetScale(true, initial);
    EXPECT_EQ(current, TD3DVector(1, 1, 1));
    EXPECT_EQ(initial, TD3DVector(1, 1, 2));
    // Only the root's own mesh would give the model's box: it has none.
    TBoundingBox rootBox;
    model.GetBoundingBox(rootBox);
    EXPECT_EQ(rootBox.MaxX, 0);
    // The object's box takes every mesh where it is drawn: in the model's
    // own space, without the frame's matrix.
    EXPECT_NEAR(Object(index).LocalBox.MinX, 0, 1e-5f);
    EXPECT_NEAR(Object(index).LocalBox.MaxX, 1, 1e-5f);
}

TEST_F(ModelResourceTest, ScalingChangesTheMeshesOnlyForANewScale) {
    WriteData("box.x", Box(2));
    TEngine& e = Start();
    const std::int32_t index = AddObject("box.x", 0, {1, 1, 2});
    ASSERT_GE(index, 0);
    TXFile& model = ModelOf(index);
    TD3DMesh& mesh = *model.Root->Mesh;
    ID3DXMesh* drawn = mesh.Mesh;
    EXPECT_NEAR(BoxOf(mesh.SourceMesh).MaxZ, 2, 1e-5f);
    struct Case {
        const char* name;
        TD3DVector scale;
        bool rebuilt;
        float maxX, maxZ;
    } cases[] = {
        {"the current scale", {1, 1, 1}, false, 1, 2},
        {"doubled", {2, 2, 2}, true, 2, 4},
        {"doubled again: the same scale", {2, 2, 2}, false, 2, 4},
        {"back", {1, 1, 1}, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.SetScale(c.scale);
        EXPECT_EQ(mesh.Mesh != drawn, c.rebuilt);
        drawn = mesh.Mesh;
        const TBoundingBox box = BoxOf(mesh.SourceMesh);
        EXPECT_NEAR(box.MaxX, c.maxX, 1e-5f);
        EXPECT_NEAR(box.MaxZ, c.maxZ, 1e-5f);
        TD3DVector current, initial;
        model.GetScale(false, current);
        model.GetScale(true, initial);
        EXPECT_EQ(current, c.scale);
        EXPECT_EQ(initial, TD3DVector(1, 1, 2));
    }
    // Asked for again with a scale, the shared model takes scale / initial.
    ASSERT_EQ(AddObject("box.x", 0, {3, 3, 6}), index + 1);
    EXPECT_EQ(e.XFiles.size(), 1u);
    EXPECT_NEAR(BoxOf(mesh.SourceMesh).MaxZ, 6, 1e-4f);
}

TEST_F(ModelResourceTest, ANewMeshDetailRebuildsOnceAtTheNextRender) {
    WriteData("box.x", XMeshFile(XBox({-1, -1, -1}, {1, 1, 1}, {ColourMaterial(0xFFFFFFFF)}, 8)));
    TEngine& e = Start();
    const std::int32_t index = AddObject("box.x");
    ASSERT_GE(index, 0);
    TXFile& model = ModelOf(index);
    TD3DMesh& mesh = *model.Root->Mesh;
    const DWORD faces = mesh.Mesh->GetNumFaces();
    auto render = [&] { model.Render(false, -1, -1, -1, -1, nullptr, nullptr); };
    for (float ratio : {0.0f, -0.5f, 1.0f}) {
        SCOPED_TRACE(ratio);
        ID3DXMesh* before = mesh.Mesh;
        model.SetMeshDetail(ratio);
        EXPECT_FALSE(model.DetailChanged);
        render();
        EXPECT_EQ(mesh.Mesh, before);
        EXPECT_FLOAT_EQ(model.MeshDetail, 1.0f);
    }
    // Each mesh held while the next render runs, so that a rebuild shows
    // as another mesh.
    ID3DXMesh* before = mesh.Mesh;
    before->AddRef();
    model.SetMeshDetail(0.5f);
    EXPECT_TRUE(model.DetailChanged);
    EXPECT_EQ(mesh.Mesh, before);  // not at once
    render();
    EXPECT_FALSE(model.DetailChanged);
    ID3DXMesh* reduced = mesh.Mesh;
    reduced->AddRef();
    EXPECT_NE(reduced, before);
    EXPECT_LT(reduced->GetNumFaces(), faces);
    render();
    EXPECT_EQ(mesh.Mesh, reduced);
    before->Release();
    reduced->Release();
    (void)e;
}

// A mesh whose source copy the test can watch through a reference of its own.
ID3DXMesh* WatchedMesh(TD3DFrame& frame, IDirect3DDevice9* device) {
    ID3DXMesh* m = nullptr;
    EXPECT_EQ(D3DXCreateBox(device, 1, 1, 1, &m, nullptr), D3D_OK);
    frame.Mesh = new TD3DMesh();
    frame.Mesh->SourceMesh = m;
    m->AddRef();
    return m;
}

TEST_F(ModelResourceTest, FreeingAFrameFreesItsSubtreeAndTheSiblingsAfterIt) {
    TEngine& e = Start();
    // before -> middle -> last, middle with a child.
    auto* before = new TD3DFrame("before");
    auto* middle = new TD3DFrame("middle");
    auto* last = new TD3DFrame("last");
    auto* child = new TD3DFrame("child");
    before->NextSibling = middle;
    middle->NextSibling = last;
    middle->FirstChild = child;
    ID3DXMesh* kept = WatchedMesh(*before, e.Device);
    std::vector<ID3DXMesh*> freed{WatchedMesh(*middle, e.Device), WatchedMesh(*last, e.Device),
                                  WatchedMesh(*child, e.Device)};
    before->NextSibling = nullptr;
    delete middle;
    for (ID3DXMesh* m : freed) EXPECT_EQ(m->Release(), 0u);
    EXPECT_EQ(kept->Release(), 1u);
    delete before;
}

}  // namespace
