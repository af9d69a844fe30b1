// Showing the selection: the pages over the kinds, the skinned model's
// panel, the terrain's layers, the light list, the timer's track bar, the
// object tree, and the selection held by id.
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3dx/d3dx9animctl.h"
#include "tests/engine3d/editor/editorfixture.h"
#include "tests/engine3d/support/recording.h"
#include "tests/engine3d/support/xskinwriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

namespace {

using namespace fixtures;

// Supplies files, objects and read-outs for the tests. The Add helpers put one object of a kind
// into the engine and return its index, Id turns that index into an object id, and Show selects
// the id and lets the window refresh itself. The usual order is WriteModels, StartEditor, the Add
// helpers, then Show.
class EditorShowTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::create_directories(folder / "Textures");
    }
    void WriteData(const std::string& name, const std::string& bytes) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(WriteBytes((folder / "Data" / name).string(), bytes));
    }
    void Picture(const std::string& name, QRgb colour) {
        QImage p(4, 4, QImage::Format_RGB32);
        p.fill(colour);
        ASSERT_TRUE(p.save(QString::fromStdString((folder / "Textures" / name).string()), "BMP"));
    }
    // The kind stands above the last five decimal digits and the index within them: kind 12 with
    // index 3 gives 1200003. Dividing by 100000 gives the kind back and the remainder gives the
    // index.
    std::int32_t Id(std::uint8_t kind, std::int32_t index) { return kind * 100000 + index; }

    // Writes the fixtures' files; call before StartEditor.
    void WriteModels() {
        WriteData("box.x", XMeshFile(XBox({-1, -1, -1}, {1, 1, 1}, {ColourMaterial(0xFF00FF00)})));
        WriteData("bar.x", XSkinnedBar());
        Picture("sand.bmp", qRgb(200, 180, 90));
        Picture("blend.bmp", qRgb(255, 255, 255));
        Picture("white.bmp", qRgb(255, 255, 255));
    }
    // The result is the position in the engine's object list, not an id; a negative value means
    // that nothing was added, so tests check it before use.
    std::int32_t AddBox() {
        return engine->AddD3DObject("box.x", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 5, 0, 0, -1.0f, "");
    }
    std::int32_t AddSkinned() {
        return engine->AddD3DObject("bar.x", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 5, 2, 0, -1.0f, "");
    }
    // The emission rate is a parameter so that a test can choose a value such as 0.1f, whose
    // widened digits show how the page formats numbers.
    std::int32_t AddParticles(float emitRate = 3.0f) {
        TParticleSettings s;
        s.EmitRate = emitRate;
        s.ParticleLife = 5;
        s.MaxParticles = 25;
        return engine->AddParticleStd(s, 3, "", 1);
    }
    std::int32_t AddTerrainWithLayers(int layers) {
        const std::int32_t t =
            engine->AddTerrain("", {0, 0, 0}, 4, 4, 1.0f, 1.0f, 1.0f, 1.0f, false, 5);
        // A failed add is handed back before the index is used on the terrain list. The layer
        // count includes the base layer, so asking for 3 adds two here.
        if (t < 0) return t;
        // The terrain starts with its base layer.
        for (int i = 1; i < layers; ++i)
            EXPECT_TRUE(engine->Terrains[std::size_t(t)]->AddLayer("sand.bmp", "blend.bmp"));
        return t;
    }
    std::int32_t AddArray() {
        return engine->AddImageArray({0, 0, 0}, {4, 0, 4}, {0.1f, 0, 0.1f}, 2, 2, D3DXVECTOR2(1, 1),
                                     32, "", 0xFFFFFFFF, 0.1f, 0.1f, 0);
    }
    // The return value is the window's own answer: true when it has a page for the object, false
    // when it hid or closed instead.
    bool Show(std::int32_t id) {
        SelectedId = id;
        return edit->ShowSelectedObject();
    }
    std::vector<std::string> Items(QListWidget* list) {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i)
            items.push_back(list->item(i)->text().toStdString());
        return items;
    }
    // Panels shown on the Parameter page, by name.
    std::vector<std::string> Panels() {
        std::vector<std::string> shown;
        // isHidden reads the widget's own hidden state. isVisible would also be false for a panel
        // whose tab page is not the current one, so it could not be used here. The order of this
        // list is the order in which expected names must be written.
        for (QWidget* w : {edit->PParticle, edit->PTerrain, edit->PImageArray, edit->PXFile})
            if (!w->isHidden()) shown.push_back(w->objectName().toStdString());
        return shown;
    }
    bool TransformRowsShown() {
        // A row counts as shown only when each widget checked for it is shown. The three rows must
        // switch together, so after the two comparisons one of them can answer for all.
        const bool scale = !edit->edScalex->isHidden() && !edit->lbScale->isHidden();
        const bool rotation = !edit->edRotz->isHidden() && !edit->lbRotation->isHidden();
        const bool normalMap = !edit->Label5->isHidden() && !edit->edTextureN->isHidden() &&
                               !edit->bLoadNormalMap->isHidden();
        EXPECT_EQ(scale, rotation);
        EXPECT_EQ(scale, normalMap);
        return scale;
    }
};

TEST_F(EditorShowTest, EachKindFillsItsPageAndTheParticlesHideTheirRows) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t particles = AddParticles();
    const std::int32_t box = AddBox();
    const std::int32_t skinned = AddSkinned();
    const std::int32_t terrain = AddTerrainWithLayers(1);
    const std::int32_t array = AddArray();
    const std::int32_t image =
        engine->AddImage({0, 0, 0}, {0, 0, 0}, {MakeAnimInfo("white.bmp", 0, 0, 0, 1, 1, 1, 0)}, 1,
                         1, 0, 0, false, false, true, 1, 0, 1, 1, 0xFFFFFFFF);
    // A negative index must not reach Id, as it would slip into the kind below: Id(12, -1) is
    // 1199999, which reads as kind 11.
    ASSERT_GE(particles, 0);
    ASSERT_GE(box, 0);
    ASSERT_GE(skinned, 0);
    ASSERT_GE(terrain, 0);
    ASSERT_GE(array, 0);
    ASSERT_GE(image, 0);
    struct Case {
        std::int32_t id;
        const char* objekt;
        std::vector<std::string> panels;
        bool rows;         // scale, rotation and normal-map rows shown
        bool allSubsets;   // cbAllSubsets shown
        bool saveEnabled;  // btSave
    };
    // The particles come twice, each time before a model. That way the rows they hide must come
    // back for the next kind, and their panel must go away again.
    const Case cases[] = {
        {Id(12, particles), "D3DParticles", {"PParticle"}, false, false, false},
        {Id(1, box), "D3DObject", {}, true, true, true},
        {Id(12, particles), "D3DParticles", {"PParticle"}, false, false, false},
        {Id(1, skinned), "D3DObject", {"PXFile"}, true, true, true},
        {Id(9, terrain), "D3DTerrain", {"PTerrain"}, true, false, false},
        {Id(5, array), "D3DImageArray", {"PImageArray"}, true, false, false},
        {Id(4, image), "D3DImage", {}, true, false, false},
    };
    SelectedId = Id(12, particles);
    e.show();
    for (const Case& c : cases) {
        // Adds the id to each failure message in this round, including those raised inside
        // TransformRowsShown.
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Show(c.id));
        EXPECT_FALSE(e.isHidden());
        EXPECT_EQ(e.lbObjekt->text().toStdString(), c.objekt);
        EXPECT_EQ(e.lbIdentifier->text().toStdString(), std::to_string(c.id));
        EXPECT_EQ(e.lbIndex->text().toStdString(), std::to_string(c.id % 100000));
        EXPECT_EQ(Panels(), c.panels);
        EXPECT_EQ(TransformRowsShown(), c.rows);
        EXPECT_EQ(!e.cbAllSubsets->isHidden(), c.allSubsets);
        EXPECT_EQ(e.btSave->isEnabled(), c.saveEnabled);
        // The window's lookup must lead to the same object as the engine's own lookup by id.
        EXPECT_EQ(e.SelectedObject(), engine->GetRenderObject(c.id));
    }
    // The box's file and placement.
    engine->GetRenderObject(Id(1, box))->SetPosition(D3DVECTOR{1.5f, -2, 0.25f});
    ASSERT_TRUE(Show(Id(1, box)));
    EXPECT_EQ(e.lbDatei->text().toStdString(), "box.x");
    EXPECT_EQ(e.edPx->text().toStdString(), "1.5");
    EXPECT_EQ(e.edPy->text().toStdString(), "-2");
    EXPECT_EQ(e.edPz->text().toStdString(), "0.25");
    EXPECT_EQ(e.edScaley->text().toStdString(), "1");
}

// The window refuses in two ways. An existing object of a kind without a page only hides it, while
// an id that leads to no object closes it, which also empties the animation record. That record is
// what tells the two apart here, as both hide the window and stop the timer.
TEST_F(EditorShowTest, AnIdWithoutObjectClosesAndAKindWithoutPageHides) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t skinned = AddSkinned();
    const std::int32_t cube = engine->AddCube({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, true);
    ASSERT_GE(skinned, 0);
    ASSERT_GE(cube, 0);
    SelectedId = Id(1, skinned);
    e.show();
    ASSERT_TRUE(e.Timer1->isActive());
    ASSERT_TRUE(Show(Id(1, skinned)));
    // The record must be filled at this point, or the later checks on whether it was kept or
    // emptied would say nothing.
    ASSERT_FALSE(AnimationInfo.Sets.empty());
    // Kind 11 has no page: hidden, not closed (the animation record stays).
    EXPECT_FALSE(Show(Id(11, cube)));
    EXPECT_TRUE(e.isHidden());
    EXPECT_FALSE(e.Timer1->isActive());
    EXPECT_FALSE(AnimationInfo.Sets.empty());
    // The last id is written out because its kind does not fit the 8-bit parameter of Id: 300
    // would wrap to 44 and give 4400000 instead of 30000000.
    struct Case {
        std::int32_t id;
        const char* what;
    } gone[] = {{Id(1, 7), "an empty index"},
                {-1, "no id"},
                {Id(3, 0), "a kind with no list entry"},
                {300 * 100000, "no kind"}};
    for (const Case& c : gone) {
        // Each round selects a valid object and opens the window again, because the case before
        // left it hidden with its timer stopped, and the checks below would hold without anything
        // having happened.
        SelectedId = Id(1, skinned);
        e.show();
        ASSERT_TRUE(e.Timer1->isActive()) << c.what;
        EXPECT_FALSE(Show(c.id)) << c.what;
        EXPECT_TRUE(e.isHidden()) << c.what;
        EXPECT_FALSE(e.Timer1->isActive()) << c.what;
        EXPECT_TRUE(AnimationInfo.Sets.empty()) << c.what;  // closed
        EXPECT_EQ(e.SelectedObject(), nullptr) << c.what;
    }
}

TEST_F(EditorShowTest, TheTrackStaysWhileTheNewModelHasThatManyTracks) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t a = AddSkinned();
    const std::int32_t b = AddSkinned();
    const std::int32_t oneTrack = AddSkinned();
    ASSERT_GE(oneTrack, 0);
    // The third model's controller with a single track.
    TXFile& third =
        *engine->XFiles[std::size_t(engine->D3DObjects[std::size_t(oneTrack)]->GetModelIndex())];
    TD3DSkinnedMesh& mesh = *third.GetSkinnedMesh();
    ID3DXAnimationController* old = mesh.AnimController;
    ID3DXAnimationController* single = nullptr;
    // The new controller copies the old one's limits for outputs, sets and events; only the number
    // of tracks differs.
    ASSERT_TRUE(SUCCEEDED(D3DXCreateAnimationController(old->GetMaxNumAnimationOutputs(),
                                                        old->GetMaxNumAnimationSets(), 1,
                                                        old->GetMaxNumEvents(), &single)));
    ID3DXAnimationSet* set = nullptr;
    // GetAnimationSet hands out a reference of its own. It is released once the new controller has
    // registered the set, and the old controller is let go only after that, so the set stays alive
    // throughout.
    ASSERT_TRUE(SUCCEEDED(old->GetAnimationSet(0, &set)));
    single->RegisterAnimationSet(set);
    set->Release();
    old->Release();
    // The mesh takes over the reference from the creation, so it is not released here. The track
    // count stored beside the pointer has to change with it, or the mesh would still report two
    // tracks.
    mesh.AnimController = single;
    mesh.MaxNumTracks = 1;

    ASSERT_TRUE(Show(Id(1, a)));
    ASSERT_EQ(e.cbXTracks->count(), 2);
    EXPECT_EQ(e.cbXTracks->currentIndex(), 0);
    ASSERT_EQ(e.cbXAnimationset->count(), 1);
    EXPECT_EQ(e.cbXAnimationset->itemText(0).toStdString(), "Bend");
    EXPECT_TRUE(e.cbXAnimationset->isEnabled());
    EXPECT_EQ(e.cbXAnimations->currentIndex(), 0);
    EXPECT_EQ(e.cbTPriority->count(), 2);
    // Track 1 is chosen because 0 is also the starting value; keeping 0 would not show that the
    // choice was carried over.
    e.cbXTracks->setCurrentIndex(1);
    // The choice of track 1 survives a refresh and a change to another model with two tracks. The
    // model with a single track forces it to 0, and returning to a model with two leaves it at 0:
    // the earlier choice is not remembered.
    struct Step {
        std::int32_t id;
        int count, track;
    } steps[] = {{Id(1, a), 2, 1}, {Id(1, b), 2, 1}, {Id(1, oneTrack), 1, 0}, {Id(1, b), 2, 0}};
    for (const Step& s : steps) {
        ASSERT_TRUE(Show(s.id));
        EXPECT_EQ(e.cbXTracks->count(), s.count) << s.id;
        EXPECT_EQ(e.cbXTracks->currentIndex(), s.track) << s.id;
        EXPECT_FALSE(e.btPause->isChecked());
    }
}

TEST_F(EditorShowTest, ANonSkinnedModelLeavesTheParameterPageEmpty) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t skinned = AddSkinned();
    const std::int32_t box = AddBox();
    // The skinned model comes first so that its panel is really on the page; only then does the
    // empty page after the box show that the panel was taken away.
    ASSERT_TRUE(Show(Id(1, skinned)));
    EXPECT_EQ(Panels(), std::vector<std::string>{"PXFile"});
    ASSERT_TRUE(Show(Id(1, box)));
    EXPECT_TRUE(Panels().empty());
    EXPECT_TRUE(e.PXFile->isHidden());
}

TEST_F(EditorShowTest, AThreeLayerTerrainListsItsLayersOnceAfterRefreshes) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t t = AddTerrainWithLayers(3);
    ASSERT_GE(t, 0);
    // The three layers are the base layer and the two added ones, which the list numbers from 1.
    ASSERT_EQ(engine->Terrains[std::size_t(t)]->LayerCount(), 3);
    const std::vector<std::string> layers{"Baselayer", "Layer 1", "Layer 2"};
    // Showing the same terrain repeatedly must replace the list. If rows were appended, the second
    // round would find six entries and the third nine.
    for (int refresh = 0; refresh < 3; ++refresh) {
        ASSERT_TRUE(Show(Id(9, t)));
        EXPECT_EQ(Items(e.lbLayer), layers) << refresh;
    }
    EXPECT_EQ(e.edTFelderX->text().toStdString(), "4");
    EXPECT_EQ(e.edTFelderW->text().toStdString(), "1");
    EXPECT_EQ(e.edTQuadPattern->text().toStdString(), "0");
}

TEST_F(EditorShowTest, TheLightFieldsKeepTheirTextWithoutALightToShow) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t box = AddBox();
    const std::vector<QLineEdit*> fields{e.edLPx,  e.edLRadius, e.edRMin,
                                         e.edRMax, e.edLDR,     e.edLSA};
    // The marker is a text that no light value would produce, so any field the window writes to
    // can be recognised.
    for (QLineEdit* f : fields) f->setText(QStringLiteral("kept"));
    auto kept = [&] {
        for (QLineEdit* f : fields)
            if (f->text() != QStringLiteral("kept")) return false;
        return true;
    };
    // Index 0 is already out of range here, because the engine has no lights yet.
    e.SelectedLight = 0;
    ASSERT_TRUE(Show(Id(1, box)));
    EXPECT_TRUE(Items(e.lbLights).empty());
    EXPECT_TRUE(kept());

    engine->AddLightSource({1, 2, 3}, {0.5f, 0.25f, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 0.1f}, 0.5f,
                           0.75f, 20, 1);
    engine->AddLightSource({4, 5, 6}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, 0, 0, 30, 1);
    // With two lights the valid indices are 0 and 1. The loop tries no selection, the first index
    // past the end and one far beyond it; the list is still filled, but no row is current and the
    // fields stay as they were.
    for (std::int32_t light : {-1, 2, 9}) {
        e.SelectedLight = light;
        ASSERT_TRUE(Show(Id(1, box)));
        EXPECT_EQ(Items(e.lbLights), (std::vector<std::string>{"Light0", "Light1"})) << light;
        EXPECT_EQ(e.lbLights->currentRow(), -1) << light;
        EXPECT_TRUE(kept()) << light;
    }
    e.SelectedLight = 0;
    ASSERT_TRUE(Show(Id(1, box)));
    EXPECT_EQ(e.lbLights->currentRow(), 0);
    // The values are those of the first light: 3 is the last component of its position and 20 its
    // radius. The 0.1f further down appears widened, as on the other pages.
    EXPECT_EQ(e.edLPz->text().toStdString(), "3");
    EXPECT_EQ(e.edLRadius->text().toStdString(), "20");
    // The light's maximum range 0.5, its minimum 0.75.
    EXPECT_EQ(e.edRMin->text().toStdString(), "0.75");
    EXPECT_EQ(e.edRMax->text().toStdString(), "0.5");
    EXPECT_EQ(e.edLDG->text().toStdString(), "0.25");
    EXPECT_EQ(e.edLSA->text().toStdString(), "0.100000001490116");
}

TEST_F(EditorShowTest, TheTimersTrackBarChangeLeavesTheAnimationAlone) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t skinned = AddSkinned();
    ASSERT_TRUE(Show(Id(1, skinned)));
    TXFile& model =
        *engine->XFiles[std::size_t(engine->D3DObjects[std::size_t(skinned)]->GetModelIndex())];
    ID3DXAnimationController* ctl = model.GetSkinnedMesh()->AnimController;
    // Reads the position from the animation controller itself, so the checks do not depend on what
    // the window displays.
    auto position = [&] {
        D3DXTRACK_DESC d{};
        ctl->GetTrackDesc(0, &d);
        return d.Position;
    };
    // A quarter of the one-second period.
    model.SetTrackPosition(0, 0.25);
    // The timer's handler is called directly, so the result does not depend on elapsed time or a
    // running event loop.
    e.Timer1Timer();
    // The bar has 10000 steps for a full period: 0.25 of a one-second period is step 2500.
    EXPECT_EQ(e.tbAnimation->value(), 2500);
    EXPECT_DOUBLE_EQ(position(), 0.25);
    EXPECT_EQ(e.tbAnimationTag, 0);
    EXPECT_EQ(e.lbAPeriod->text().toStdString(), "Period: 0.25");
    // The user's change moves track 0 to that share of the set's period.
    e.tbAnimation->setValue(5000);
    EXPECT_DOUBLE_EQ(position(), 0.5);
    EXPECT_EQ(e.tbAnimationTag, 0);
}

TEST_F(EditorShowTest, TheObjectTreeListsItsSixRootsWithTheirChildren) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t box = AddBox();
    const std::int32_t particles = AddParticles();
    const std::int32_t terrain = AddTerrainWithLayers(1);
    ASSERT_GE(box, 0);
    e.FillObjectTree();
    struct Root {
        const char* text;
        std::vector<std::string> children;
    };
    // Roots without objects are still listed, so their positions are fixed. A child's text starts
    // with the id, and for a model the file name follows in brackets.
    const std::vector<Root> roots{
        {"D3DObject", {std::to_string(Id(1, box)) + " (box.x)"}},
        {"D3DMD2", {}},
        {"D3DParticles", {std::to_string(Id(12, particles))}},
        {"D3DTerrain", {std::to_string(Id(9, terrain))}},
        {"D3DImage", {}},
        {"D3DImageArray", {}},
    };
    // The second round checks the tree after a refill. Without clearing first, there would be
    // twelve roots or doubled children.
    for (int refill = 0; refill < 2; ++refill) {
        ASSERT_EQ(e.TreeView->topLevelItemCount(), 6);
        for (int i = 0; i < 6; ++i) {
            QTreeWidgetItem* node = e.TreeView->topLevelItem(i);
            EXPECT_EQ(node->text(0).toStdString(), roots[std::size_t(i)].text);
            std::vector<std::string> children;
            for (int c = 0; c < node->childCount(); ++c)
                children.push_back(node->child(c)->text(0).toStdString());
            EXPECT_EQ(children, roots[std::size_t(i)].children) << roots[std::size_t(i)].text;
        }
        e.FillObjectTree();
    }
    // Choosing a child selects its object.
    SelectedId = 0;
    e.TreeView->setCurrentItem(e.TreeView->topLevelItem(3)->child(0));
    EXPECT_EQ(SelectedId, Id(9, terrain));
    EXPECT_EQ(e.lbObjekt->text().toStdString(), "D3DTerrain");
}

TEST_F(EditorShowTest, NumbersOnThePagesFollowTheLocale) {
    TFEdit& e = StartEditor();
    const std::int32_t particles = AddParticles(0.1f);
    for (const auto& [locale, text] :
         {std::pair{"C", "0.100000001490116"}, std::pair{"de_DE", "0,100000001490116"}}) {
        // The object does not change between the rounds; only the locale does, so the page has to
        // format its numbers again on each Show. The whole number 25 has no separator and looks
        // the same in both.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        ASSERT_TRUE(Show(Id(12, particles)));
        EXPECT_EQ(e.edPBrate->text().toStdString(), text) << locale;
        EXPECT_EQ(e.edPMax->text().toStdString(), "25") << locale;
    }
}

// The game removes the shown object while the window is open: the window
// holds only its id, so nothing touches the freed object.
TEST_F(EditorShowTest, AnObjectRemovedWhileShownIsNoLongerTouched) {
    WriteModels();
    TFEdit& e = StartEditor();
    const std::int32_t particles = AddParticles();
    const std::int32_t skinned = AddSkinned();
    for (std::int32_t id : {Id(12, particles), Id(1, skinned)}) {
        // The window is opened again in each round because OkClick hid it at the end of the one
        // before.
        e.show();
        ASSERT_TRUE(Show(id));
        ASSERT_NE(e.SelectedObject(), nullptr);
        // The marker shows whether a timer tick still writes to the label after the object is
        // gone.
        e.lbVertices->setText(QStringLiteral("before"));
        ASSERT_TRUE(engine->RemoveObjectById(id));
        EXPECT_EQ(e.SelectedObject(), nullptr);
        for (int tick = 0; tick < 10; ++tick) e.Timer1Timer();
        EXPECT_EQ(e.lbVertices->text().toStdString(), "before");
        // The box is set to the opposite of its present state, because setChecked emits no toggle
        // signal when nothing changes and the handler would not run.
        e.cbBounds->setChecked(!e.cbBounds->isChecked());
        e.OkClick();
        EXPECT_TRUE(e.isHidden());
    }
}

// PickAt hands the nearest hit to the editor the engine holds; only a
// held middle button selects it.
TEST_F(EditorShowTest, AMiddleButtonPickSelectsTheHitAndShowsTheWindow) {
    // The engine is started without the editor helper, since this test builds the window itself
    // and stores it in the engine, where PickAt looks for it.
    Start();
    engine->PresentParams.BackBufferWidth = 200;
    engine->PresentParams.BackBufferHeight = 100;
    // The projection depends on the back buffer's size, so it is updated after that is set. At 200
    // by 100 the mouse position used below, 100 and 50, is the centre of the picture.
    engine->UpdateProjection();
    engine->UpdateCamera();
    auto* image = new TRecordingImage(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1});
    // The recording image answers the ray test with a fixed hit at distance 5, so the outcome does
    // not depend on real geometry.
    image->RayAnswer.Set = image->RayAnswer.Hit = true;
    image->RayAnswer.Distance = 5;
    engine->Images.push_back(image);
    // The mask has one bit per kind. Bit 4 admits only images, which is why the id expected below
    // is Id(4, 0), or 400000.
    engine->PickKinds = 1u << 4;
    engine->Editor = std::make_unique<TFEdit>(*engine);
    auto& e = static_cast<TFEdit&>(*engine->Editor);
    MouseState = TMouseState{};
    MouseState.X = 100;
    MouseState.Y = 50;
    SelectedId = -1;

    // With the left button the pick still finds the image and returns true, but the selection
    // stays at -1 and the window remains hidden.
    MouseState.LeftDown = true;
    ASSERT_TRUE(engine->PickAt(true));
    EXPECT_EQ(SelectedId, -1);
    EXPECT_TRUE(e.isHidden());

    MouseState.LeftDown = false;
    MouseState.MiddleDown = true;
    ASSERT_TRUE(engine->PickAt(true));
    EXPECT_EQ(SelectedId, Id(4, 0));
    EXPECT_FALSE(e.isHidden());
    EXPECT_EQ(e.lbObjekt->text().toStdString(), "D3DImage");
    // Showing clears the held buttons.
    EXPECT_FALSE(MouseState.MiddleDown);
    // The reference e dangles from here on. The mouse state is global and is reset so that the
    // next test starts with no button held.
    engine->Editor.reset();
    MouseState = TMouseState{};
}

}  // namespace

namespace {

// A handler that raises (here the tree's conversion of a child's text) is
// stopped at the event's boundary and reported as a message.
TEST_F(EditorShowTest, AHandlersErrorIsReportedAndLeavesNoEventHandler) {
    TFEdit& e = StartEditor();
    const std::int32_t particles = AddParticles();
    e.FillObjectTree();
    // Root 2 is the particle root. The added item has the usual form of an id followed by
    // brackets, but its first part is not a number.
    QTreeWidgetItem* root = e.TreeView->topLevelItem(2);
    auto* bad = new QTreeWidgetItem(root, QStringList(QStringLiteral("abc (x)")));
    SelectedId = Id(12, particles);
    // setCurrentItem runs the handler before it returns, so an exception that got past the
    // handler's boundary would surface right here.
    EXPECT_NO_THROW(e.TreeView->setCurrentItem(bad));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("'abc' is not a valid integer value"), std::string::npos)
        << messages[0];
    // The conversion fails before the selection is written, so the earlier id stays in place.
    EXPECT_EQ(SelectedId, Id(12, particles));
    // A root selects nothing.
    e.TreeView->setCurrentItem(e.TreeView->topLevelItem(0));
    EXPECT_EQ(SelectedId, Id(12, particles));
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
