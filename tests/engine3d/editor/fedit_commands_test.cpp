// The editor's commands with scripted file dialogs: the terrain when the
// dialog is cancelled, where a new particle system starts and what it links
// to, removing the selection, texture layers, saving a model and loading it
// back, detaching effects, and the engine's editor pick.
#include "tests/engine3d/editor/editscene.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "tests/engine3d/support/heightmaps.h"
#include "tests/engine3d/support/recording.h"

#include <QCheckBox>
#include <QPushButton>
#include <QListWidget>
#include <QTreeWidget>

#include <array>
#include <cstring>
#include <optional>

namespace {

// Object ids in these tests are kind * 100000 + slot: 900000 is the terrain in slot 0, 100001 the
// model in slot 1, 1200000 the particle system in slot 0.
class EditorCommandsTest : public EditSceneTest {
protected:
    // Every id the object tree lists under its six roots.
    std::vector<std::int32_t> TreeIds() const {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < edit->TreeView->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* root = edit->TreeView->topLevelItem(i);
            // The id is the text before the first '(' of an entry, trimmed: "100001 (...)" gives
            // 100001. Text that is no number there gives 0, which shows up as a wrong id in the
            // comparison.
            for (int j = 0; j < root->childCount(); ++j)
                ids.push_back(root->child(j)->text(0).section('(', 0, 0).trimmed().toInt());
        }
        return ids;
    }
};

TEST_F(EditorCommandsTest, CancelledTerrainDialogAddsAFlatGridAtTheOrigin) {
    TFEdit& e = StartEditor();
    // An empty queue would count as a cancel too; the check of Asked is what proves that the
    // dialog came up, and only once.
    dialogs.Answers = {std::nullopt};
    e.btAddTerrain->click();
    EXPECT_EQ(dialogs.Asked, std::vector<std::string>{e.OpenMap.Name});
    ASSERT_EQ(engine->Terrains.size(), 1u);
    const TD3DTerrain& t = *engine->Terrains[0];
    EXPECT_EQ(t.Cols, 10);
    EXPECT_EQ(t.Rows, 10);
    EXPECT_EQ(t.CellSizeX, 2.0f);
    EXPECT_EQ(t.CellSizeZ, 2.0f);
    EXPECT_FALSE(t.Centered);
    EXPECT_EQ(t.Position, TD3DVector(0, 0, 0));
    EXPECT_EQ(SelectedId, 900000);
    EXPECT_EQ(TreeIds(), std::vector<std::int32_t>{900000});
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorCommandsTest, ChosenHeightMapMakesTheTerrainFromIt) {
    std::filesystem::create_directories(folder / "Textures");
    // A ramp along x, the same in every row: 0 at x = 0 up to 160 at x = 8, so the grey values
    // stay within a byte.
    ASSERT_TRUE(fixtures::HeightMap(9, 9, [](int x, int) {
                    return x * 20;
                }).save(QString::fromStdString((folder / "Textures" / "hills.bmp").string())));
    TFEdit& e = StartEditor();
    dialogs.Answers = {(folder / "Textures" / "hills.bmp").string()};
    e.btAddTerrain->click();
    ASSERT_EQ(engine->Terrains.size(), 1u);
    const TD3DTerrain& t = *engine->Terrains[0];
    // Not the flat grid of a cancelled dialog: the picture's heights.
    EXPECT_NE(t.Cols, 10);
    // With the check above this fixes no exact size; it only rules out an empty grid and the ten
    // columns that a cancelled dialog gives.
    EXPECT_GT(t.Cols, 0);
    EXPECT_EQ(t.HeightScale, 0.01f);
    EXPECT_EQ(SelectedId, 900000);
}

// Unlinked, the new system stands at PickPoint. With cbLink set it stands at the origin, whether
// or not the object to link to still exists, and the link is made only if it does.
TEST_F(EditorCommandsTest, ParticleSystemStartsAtThePickPointOrLinked) {
    WriteBox("box.x");
    struct Case {
        const char* name;
        bool link;
        bool previousExists;
        TD3DVector pickPoint;
        TD3DVector position;
        std::size_t links;
    };
    const Case cases[] = {
        {"before any pick", false, true, TD3DVector(0, 0, 0), TD3DVector(0, 0, 0), 0},
        {"at the pick", false, true, TD3DVector(1, 2, 3), TD3DVector(1, 2, 3), 0},
        {"linked", true, true, TD3DVector(1, 2, 3), TD3DVector(0, 0, 0), 1},
        {"linked to a vanished object", true, false, TD3DVector(1, 2, 3), TD3DVector(0, 0, 0), 0},
    };
    TFEdit& e = StartEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t model = AddModel("box.x");
        ASSERT_TRUE(Select(1, model));
        // Taken away through the engine after it was selected, not with btRemove, so the click
        // below meets a selection whose object is gone.
        if (!c.previousExists) engine->RemoveObject(1, model);
        PickPoint = c.pickPoint;
        e.cbLink->setChecked(c.link);
        e.btAddPSys->click();
        // The command selects what it made, so the slot comes from the id: 1200003 would give 3.
        // The slot is checked before it is used as an index.
        const std::int32_t index = SelectedId - 1200000;
        ASSERT_TRUE(TEngine::IsValidSlot(&engine->ParticleSystems, index));
        const TParticlesystem& p = *engine->ParticleSystems[std::size_t(index)];
        EXPECT_EQ(p.Position, c.position);
        EXPECT_EQ(p.Settings.MaxParticles, 25);
        EXPECT_EQ(p.Flags, 3);
        std::size_t links = 0;
        // Counted over all models, so a link hung on the wrong one is noticed as well. Slots of
        // removed objects can be null.
        for (const TD3DObject* o : engine->D3DObjects)
            if (o) links += o->Links.size();
        EXPECT_EQ(links, c.links);
        if (c.links) {
            EXPECT_EQ(engine->D3DObjects[std::size_t(model)]->Links[0].Id, SelectedId);
        }
        // Both go, so that the next case starts without old links to count. In the last case the
        // model is already gone, and RemoveObject is called on its slot a second time.
        engine->RemoveObject(12, index);
        engine->RemoveObject(1, model);
    }
}

TEST_F(EditorCommandsTest, RemoveLeavesTheTreeAndTheNextOkClosesTheWindow) {
    WriteBox("box.x");
    TFEdit& e = StartEditor();
    const std::int32_t keep = AddModel("box.x");
    const std::int32_t gone = AddModel("box.x");
    ASSERT_TRUE(Select(1, gone));
    // The window starts hidden; it is shown here so that the check after Ok can tell that the
    // click closed it.
    e.show();
    e.btRemove->click();
    EXPECT_FALSE(TEngine::IsValidSlot(&engine->D3DObjects, gone));
    EXPECT_EQ(SelectedId, -1);
    EXPECT_EQ(e.SelectedObject(), nullptr);
    EXPECT_EQ(TreeIds(), std::vector<std::int32_t>{100000 + keep});
    // With SelectedId at -1 there is nothing to apply the boxes to. Ok then hides the window,
    // gives no message and leaves the other model alone.
    e.Ok->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(TEngine::IsValidSlot(&engine->D3DObjects, keep));
}

TEST_F(EditorCommandsTest, NewLayerNeedsBothDialogs) {
    WriteTexture("grass.bmp");
    WriteTexture("blend.bmp", QColor(255, 255, 255));
    struct Case {
        const char* name;
        std::deque<std::optional<std::string>> answers;
        std::vector<std::string> asked;
        // Layers on the terrain afterwards, 0 or 2 and never 1: a cancel at the second dialog must
        // not leave a half-made layer behind.
        std::uint8_t layers;
    };
    TFEdit& e = StartEditor();
    const std::string blend = (folder / "Textures" / "blend.bmp").string();
    const std::string grass = (folder / "Textures" / "grass.bmp").string();
    // The blend picture is asked for with OpenMap and the texture with OpenDlg, in that order. A
    // cancel at the first means that the second is not asked.
    const std::string map = e.OpenMap.Name, texture = e.OpenDlg.Name;
    const Case cases[] = {
        {"blend picture cancelled", {std::nullopt}, {map}, 0},
        {"texture cancelled", {blend, std::nullopt}, {map, texture}, 0},
        {"both chosen", {blend, grass}, {map, texture}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t slot =
            engine->AddTerrain("", TD3DVector(0, 0, 0), 8, 8, 1, 1, 1, 1, false, 5);
        TD3DTerrain& t = *engine->Terrains[std::size_t(slot)];
        ASSERT_TRUE(Select(9, slot));
        // Asked grows with each dialog, so it is emptied for every case; otherwise the questions
        // of earlier cases would be compared too.
        dialogs.Asked.clear();
        dialogs.Answers = c.answers;
        e.btAddLayer->click();
        EXPECT_EQ(dialogs.Asked, c.asked);
        // The base layer and the new one, with their blocks.
        EXPECT_EQ(t.LayerCount(), c.layers);
        EXPECT_EQ(t.Blocks.empty(), c.layers == 0);
        EXPECT_EQ(e.lbLayer->count(), int(c.layers));
        if (c.layers) {
            e.btClearLayer->click();
            EXPECT_EQ(t.LayerCount(), 0);
            EXPECT_TRUE(t.Blocks.empty());
            EXPECT_EQ(e.lbLayer->count(), 0);
        }
        engine->RemoveObject(9, slot);
    }
    EXPECT_TRUE(messages.empty());
}

// The model's vertices and materials as a loaded copy shows them.
struct TSavedMesh {
    std::vector<TD3DVector> Positions;
    std::vector<std::array<float, 4>> Diffuse;
};

// Copies the positions out of the locked vertex buffer and the diffuse colours out of the root
// frame's materials. Without a mesh or a lock the result is empty, and two empty results compare
// equal, so a caller must check the sizes before it compares.
TSavedMesh MeshOf(const TEngine& engine, std::int32_t object) {
    TSavedMesh out;
    const TXFile& model =
        *engine.XFiles[std::size_t(engine.D3DObjects[std::size_t(object)]->GetModelIndex())];
    ID3DXMesh* mesh = model.GetRootMesh();
    void* data = nullptr;
    if (!mesh || FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
        TD3DVector v;
        // The position is the first three floats, 12 bytes, of a vertex. The step is the mesh's
        // own vertex size, which skips whatever follows the position: at 32 bytes a vertex, vertex
        // 2 starts at byte 64.
        std::memcpy(&v, static_cast<const char*>(data) + i * mesh->GetNumBytesPerVertex(), 12);
        out.Positions.push_back(v);
    }
    mesh->UnlockVertexBuffer();
    for (const D3DMATERIAL9& m : model.GetRootFrame()->Mesh->Materials)
        out.Diffuse.push_back({m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a});
    return out;
}

TEST_F(EditorCommandsTest, SaveWritesTheModelThatLoadsBackTheSame) {
    WriteBox("box.x");
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("box.x");
    ASSERT_GE(slot, 0);
    const TSavedMesh before = MeshOf(*engine, slot);
    // Six sides with four corners of their own make 24 vertices. This check and the next keep the
    // comparison at the end from passing on empty results.
    ASSERT_EQ(before.Positions.size(), 24u);
    ASSERT_EQ(before.Diffuse.size(), 2u);
    ASSERT_TRUE(Select(1, slot));
    ASSERT_TRUE(e.btSave->isEnabled());
    // Into the Data folder under the model's own name.
    std::filesystem::remove(folder / "Data" / "box.x");
    // The source file was deleted just before, so a file found now can only come from the save. No
    // answer is queued, so a file dialog here would count as cancelled.
    e.btSave->click();
    ASSERT_TRUE(std::filesystem::exists(folder / "Data" / "box.x"));
    // Another name, so that the copy is read from the file.
    std::filesystem::copy_file(folder / "Data" / "box.x", folder / "Data" / "saved.x");
    const std::int32_t copy = AddModel("saved.x");
    ASSERT_GE(copy, 0);
    const TSavedMesh after = MeshOf(*engine, copy);
    // Exact, and in the same vertex order. The corners (-0.5, 0, 0.5, 1) and the colour parts (0
    // or 1) are exact as floats, so rounding is no excuse for a difference.
    EXPECT_EQ(after.Positions, before.Positions);
    EXPECT_EQ(after.Diffuse, before.Diffuse);
}

TEST_F(EditorCommandsTest, SaveOfASkinnedModelGoesToTheChosenFile) {
    WriteBar("bar.x");
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("bar.x", 2);
    ASSERT_TRUE(Select(1, slot));
    const std::string chosen = (folder / "Data" / "copy.x").string();
    // Cancelled: nothing written.
    dialogs.Answers = {std::nullopt, chosen};
    // Each click takes one answer from the front of the queue: the first is the cancel, the second
    // the path.
    e.btSaveXS->click();
    EXPECT_FALSE(std::filesystem::exists(chosen));
    e.btSaveXS->click();
    ASSERT_TRUE(std::filesystem::exists(chosen));
    const std::int32_t copy = AddModel("copy.x", 2);
    ASSERT_GE(copy, 0);
    TSMAnimInfo a, b;
    ASSERT_TRUE(engine->XFiles[std::size_t(engine->D3DObjects[std::size_t(slot)]->GetModelIndex())]
                    ->GetAnimationInfo(a));
    ASSERT_TRUE(engine->XFiles[std::size_t(engine->D3DObjects[std::size_t(copy)]->GetModelIndex())]
                    ->GetAnimationInfo(b));
    // Must stop the test on a difference: the loop indexes b by the size of a and would run past
    // its end if the copy had fewer sets. Only the names are compared, not the keys.
    ASSERT_EQ(b.Sets.size(), a.Sets.size());
    for (std::size_t i = 0; i < a.Sets.size(); ++i) EXPECT_EQ(b.Sets[i].Name, a.Sets[i].Name);
}

// "Modell" and "Skinned Mesh" load the chosen file (nothing when cancelled),
// "Tree" generates its model; each new object is lit per pixel, selected
// and listed.
TEST_F(EditorCommandsTest, AddCommandsMakeALitModelOrNothing) {
    WriteBox("box.x");
    WriteBar("bar.x");
    WriteShaders();
    TFEdit& e = StartEditor();
    struct Case {
        const char* name;
        QPushButton* TFEdit::*button;
        std::optional<std::string> file;  // the dialog's answer
        bool made;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"model cancelled", &TFEdit::btAddModell, std::nullopt, false, 0},
        {"model", &TFEdit::btAddModell, "box.x", true, 0},
        {"skinned cancelled", &TFEdit::btAddSkinnedMesh, std::nullopt, false, 0},
        {"skinned", &TFEdit::btAddSkinnedMesh, "bar.x", true, 2},
        {"tree", &TFEdit::btAddTree, std::nullopt, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that 100000 below can only come from this command and not from the case
        // before.
        SelectedId = -1;
        // The tree's queued answer is a cancel, so its model cannot have come from a chosen file.
        // Setting the whole queue also drops an answer that the last case left unused.
        dialogs.Answers = {c.file ? std::optional((folder / "Data" / *c.file).string())
                                  : std::nullopt};
        (e.*c.button)->click();
        ASSERT_EQ(engine->CountObjects(1), c.made ? 1 : 0);
        if (!c.made) continue;
        EXPECT_EQ(SelectedId, 100000);
        const TD3DObject& o = *engine->D3DObjects[0];
        EXPECT_EQ(engine->XFiles[std::size_t(o.GetModelIndex())]->Mode, c.mode);
        ASSERT_EQ(o.Effects.size(), 1u);
        // Kind 2 is the one that the next test attaches as PerPixelPointLighting.
        EXPECT_EQ(engine->Effects[std::size_t(o.Effects[0])]->GetKind(), 2);
        EXPECT_EQ(TreeIds(), std::vector<std::int32_t>{100000});
        // Frees slot 0, so that the next model made gets the id 100000 again and the count starts
        // from none.
        engine->RemoveObject(1, 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorCommandsTest, ClearDetachesEveryEffect) {
    WriteBox("box.x");
    WriteShaders();
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("box.x");
    TD3DObject& o = *engine->D3DObjects[std::size_t(slot)];
    ASSERT_TRUE(o.AddEffect(2, "PerPixelPointLighting"));
    ASSERT_TRUE(o.AddEffect(3, "NormalMappingPointLighting"));
    // Set against the value expected after the clear; together with the check that UseNormalMap is
    // on, this makes both flags show a real change.
    o.Specular = false;
    ASSERT_TRUE(o.UseNormalMap);
    ASSERT_TRUE(Select(1, slot));
    e.btClearEffects->click();
    EXPECT_TRUE(o.Effects.empty());
    EXPECT_TRUE(o.Specular);
    EXPECT_FALSE(o.UseNormalMap);
}

// An engine that holds the window hands it its picks: the middle button
// selects the hit and shows the window, the left one does not.
TEST_F(EditorCommandsTest, MiddleButtonPickSelectsTheHitAndShowsTheWindow) {
    TFEdit& e = StartEditor();
    // The window now has two owners, this pointer and the fixture's edit. TearDown releases this
    // one before it resets the other.
    engine->Editor.reset(&e);
    engine->PickKinds = 1u << 1;
    auto* o = new TRecordingD3DObject(-1, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 0, 0);
    // The object answers the ray with a fixed hit at distance 5, so the test needs no model file
    // and no aiming.
    o->RayAnswer.Set = o->RayAnswer.Hit = true;
    o->RayAnswer.Distance = 5;
    engine->D3DObjects.push_back(o);
    MouseState = TMouseState{};
    MouseState.X = 10;
    MouseState.Y = 10;
    struct Case {
        const char* name;
        bool left, middle;
        bool shown;
    };
    // Left comes first, while the window is still hidden; after the middle button it would be
    // visible already and the left case could not show that it stays closed.
    for (const Case& c : {Case{"left", true, false, false}, Case{"middle", false, true, true}}) {
        SCOPED_TRACE(c.name);
        SelectedId = -1;
        MouseState.LeftDown = c.left;
        MouseState.MiddleDown = c.middle;
        // The pick itself succeeds with either button; only what the editor does with the hit
        // differs.
        ASSERT_TRUE(engine->PickAt(true));
        EXPECT_EQ(SelectedId, c.shown ? 100000 : -1);
        EXPECT_EQ(e.isVisible(), c.shown);
    }
    e.hide();
}

}  // namespace
