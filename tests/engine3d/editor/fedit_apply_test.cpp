// Applying the editor's boxes to the selected object: when an image array
// is made anew, when a terrain is rebuilt, the skinned model's track, where
// a texture goes, the place button, the kind tests of the panels' check
// boxes, the light source, and boxes that do not convert.
#include "tests/engine3d/editor/editscene.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/terrain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace {

class ApplyEditsTest : public EditSceneTest {};

TEST_F(ApplyEditsTest, ImageArrayIsMadeAnewOnlyForCountAreaOrBillboard) {
    TFEdit& e = StartEditor();
    struct Case {
        const char* name;
        std::function<void(TFEdit&)> edit;
        bool anew;
    };
    const Case cases[] = {
        {"unchanged", [](TFEdit&) {}, false},
        {"colour", [](TFEdit& f) { Type(f.edIArrclr, 0.25); }, false},
        {"size", [](TFEdit& f) { Type(f.edIArrSizeX, 3.0); }, false},
        {"count x", [](TFEdit& f) { Type(f.edIArrAnzX, "3"); }, true},
        {"count z", [](TFEdit& f) { Type(f.edIArrAnzZ, "1"); }, true},
        {"area from z", [](TFEdit& f) { Type(f.edIArrvonz, -3.0); }, true},
        {"area to x", [](TFEdit& f) { Type(f.edIArrbisx, 5.0); }, true},
        {"billboard", [](TFEdit& f) { f.cbIABillboard->setChecked(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t slot = engine->AddImageArray(
            TD3DVector(-2, 0, -2), TD3DVector(2, 0, 2), TD3DVector(0.01f, 0, 0.01f), 2, 2,
            D3DXVECTOR2(1, 1), 0, "", 0xFF808080, 0.3f, 0.3f, 5.0f);
        const std::int32_t number = engine->ImageArrays[std::size_t(slot)]->Info.Number;
        ASSERT_TRUE(Select(5, slot));
        ASSERT_FALSE(e.cbIABillboard->isChecked());
        c.edit(e);
        e.Ok->click();
        EXPECT_TRUE(messages.empty());
        // The new array takes the first free slot: the one just freed.
        ASSERT_TRUE(TEngine::IsValidSlot(&engine->ImageArrays, slot));
        const TImageArray& a = *engine->ImageArrays[std::size_t(slot)];
        EXPECT_EQ(a.Info.Number != number, c.anew);
        EXPECT_EQ(SelectedId, 500000 + slot);
        EXPECT_EQ(a.FadeRange, c.anew ? 0.0f : 5.0f);
        EXPECT_EQ(a.SwayRangeX, c.anew ? 0.1f : 0.3f);
        EXPECT_EQ(a.SwayRangeZ, c.anew ? 0.1f : 0.3f);
        EXPECT_EQ(e.edIArrRange->text(), FloatText(a.FadeRange));
        EXPECT_EQ(e.edIAsMaxX->text(), FloatText(a.SwayRangeX));
        const std::string name = c.name;
        if (name == "colour") {
            EXPECT_EQ(a.Colour.r, 0.25f);
        }
        if (name == "size") {
            EXPECT_EQ(a.Size.x, 3.0f);
        }
        if (name == "billboard") {
            EXPECT_TRUE(a.Flags & ArrayBillboard);
        }
        engine->RemoveObject(5, slot);
    }
}

TEST_F(ApplyEditsTest, TerrainIsRebuiltOnlyForItsGrid) {
    TFEdit& e = StartEditor();
    struct Case {
        const char* name;
        QLineEdit* TFEdit::*box;
        const char* text;
        bool rebuilt;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"cell width within 0.00001", &TFEdit::edTFelderW, "1.000001", false, nullptr},
        {"cell depth changed", &TFEdit::edTFelderH, "1.5", true, nullptr},
        {"more columns", &TFEdit::edTFelderX, "9", true, nullptr},
        {"fewer rows", &TFEdit::edTFelderZ, "4", true, nullptr},
        {"300 columns", &TFEdit::edTFelderX, "300", false, "Range check error"},
        {"-1 rows", &TFEdit::edTFelderZ, "-1", false, "Range check error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const std::int32_t slot =
            engine->AddTerrain("", TD3DVector(0, 0, 0), 8, 8, 1, 1, 1, 1, false, 5);
        ASSERT_GE(slot, 0);
        TD3DTerrain& t = *engine->Terrains[std::size_t(slot)];
        t.SetQuadTree(2, 0);
        ASSERT_TRUE(Select(9, slot));
        Type(e.edPx, 3.0);
        (e.*c.box)->setText(QString::fromUtf8(c.text));
        e.Ok->click();
        // A rebuild leaves the terrain without its quadtree.
        EXPECT_EQ(t.QuadTreeDepth, c.rebuilt ? 0 : 2);
        EXPECT_EQ(t.Cols == 8 && t.Rows == 8 && t.CellSizeZ == 1.0f, !c.rebuilt);
        EXPECT_EQ(t.Position.x, 3.0f);
        EXPECT_EQ(messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        engine->RemoveObject(9, slot);
    }
}

TEST_F(ApplyEditsTest, OkOnASkinnedModelRestartsTheTrack) {
    WriteBar("bar.x");
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("bar.x", 2);
    ASSERT_GE(slot, 0);
    TXFile& model =
        *engine->XFiles[std::size_t(engine->D3DObjects[std::size_t(slot)]->GetModelIndex())];
    model.SetTrackPosition(0, 0.5);
    ASSERT_TRUE(Select(1, slot));
    ASSERT_EQ(e.cbXTracks->currentIndex(), 0);
    Type(e.edTSpeed, 2.0);
    e.cbTPriority->setCurrentIndex(1);
    e.Ok->click();
    EXPECT_TRUE(messages.empty());
    D3DXTRACK_DESC desc{};
    ASSERT_EQ(model.GetSkinnedMesh()->AnimController->GetTrackDesc(0, &desc), S_OK);
    EXPECT_EQ(desc.Position, 0.0);
    EXPECT_EQ(desc.Speed, 2.0f);
    EXPECT_EQ(desc.Priority, D3DXPRIORITY_HIGH);
}

// A model's subsets get the texture for every subset, or for the subset the
// last editor pick hit; a pick that hit no mesh leaves them to the object's
// own texture.
TEST_F(ApplyEditsTest, TextureReachesTheSubsetsAsTheBoxAndThePickSay) {
    WriteTexture("wood.bmp");
    WriteTexture("stone.bmp", QColor(90, 90, 90));
    struct Case {
        bool allSubsets;
        std::int32_t subset;
        bool reachesSubset0;
    };
    const Case cases[] = {{false, -1, false}, {false, 0, true}, {true, -1, true}, {true, 0, true}};
    TFEdit& e = StartEditor();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.allSubsets << " " << c.subset);
        const std::string name = "box" + std::to_string(n++) + ".x";
        WriteBox(name, "wood.bmp");
        const std::int32_t slot = AddModel(name);
        ASSERT_GE(slot, 0);
        TD3DObject& object = *engine->D3DObjects[std::size_t(slot)];
        TD3DMesh& mesh = *engine->XFiles[std::size_t(object.GetModelIndex())]->GetRootFrame()->Mesh;
        const std::int32_t wood = mesh.TextureIndices[0];
        ASSERT_GE(wood, 0);
        SelectedSubset = c.subset;
        ASSERT_TRUE(Select(1, slot));
        e.cbAllSubsets->setChecked(c.allSubsets);
        Type(e.edTextureC, "stone.bmp");
        e.Ok->click();
        const std::int32_t stone = engine->FindResource(&engine->Textures, "stone.bmp");
        ASSERT_GE(stone, 0);
        EXPECT_EQ(object.TextureIndex, stone);
        EXPECT_EQ(mesh.TextureIndices[0], c.reachesSubset0 ? stone : wood);
    }
}

TEST_F(ApplyEditsTest, PlaceTakesTheFirstPickOfAnotherPoint) {
    WriteBox("box.x");
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("box.x");
    TD3DObject& object = *engine->D3DObjects[std::size_t(slot)];
    ASSERT_TRUE(Select(1, slot));
    engine->LastPick.Point = TD3DVector(1, 2, 3);
    e.bPlace->click();
    ASSERT_TRUE(e.bPlace->isChecked());
    EXPECT_EQ(PlacePoint, TD3DVector(1, 2, 3));
    // The same point again: nothing.
    e.Timer1Timer();
    EXPECT_TRUE(e.bPlace->isChecked());
    EXPECT_EQ(object.Position, TD3DVector(0, 0, 0));
    // Another: the object goes there and the button is released.
    engine->LastPick.Point = TD3DVector(4, 0, 5);
    e.Timer1Timer();
    EXPECT_FALSE(e.bPlace->isChecked());
    EXPECT_EQ(object.Position, TD3DVector(4, 0, 5));
    EXPECT_EQ(PlacePoint, TD3DVector(4, 0, 5));
    EXPECT_EQ(e.edPx->text(), FloatText(4));
    // Released, it watches no more.
    engine->LastPick.Point = TD3DVector(7, 0, 7);
    e.Timer1Timer();
    EXPECT_EQ(object.Position, TD3DVector(4, 0, 5));
}

// The terrain's and the image array's boxes act on the object of their kind
// only: with a model selected, the terrain and the array in the slots of the
// same number stay as they are.
TEST_F(ApplyEditsTest, PanelBoxesActOnlyOnTheirKind) {
    WriteBox("box.x");
    TFEdit& e = StartEditor();
    ASSERT_EQ(AddModel("box.x"), 0);
    ASSERT_EQ(engine->AddTerrain("", TD3DVector(0, 0, 0), 8, 8, 1, 1, 1, 1, false, 5), 0);
    ASSERT_EQ(engine->AddImageArray(TD3DVector(-1, 0, -1), TD3DVector(1, 0, 1), TD3DVector(0, 0, 0),
                                    2, 2, D3DXVECTOR2(1, 1), 0, "", 0xFFFFFFFF, 0.1f, 0.1f, 0),
              0);
    TD3DTerrain& t = *engine->Terrains[0];
    TImageArray& a = *engine->ImageArrays[0];
    // Its box shows flag 8 (clear) and sets the array's own flag when
    // clicked: from here a click changes it.
    a.Specular = false;
    struct Case {
        std::uint8_t kind;
        bool terrainChanges, arrayChanges;
    };
    for (const Case& c : {Case{1, false, false}, Case{9, true, false}, Case{5, false, true}}) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_TRUE(Select(c.kind, 0));
        const bool centered = t.Centered, blocks = t.ShowBlockBoxes, nodes = t.ShowNodeBoxes,
                   cells = t.DrawCells, specular = a.Specular, bounds = a.InstanceBoundsShown;
        for (QCheckBox* box : {e.cbCenter, e.cbShowBlockBounds, e.cbShowQuadBounds,
                               e.cbTRenderFields, e.cbIALighting, e.cbIAShowBounds})
            box->setChecked(!box->isChecked());
        EXPECT_EQ(t.Centered != centered, c.terrainChanges);
        EXPECT_EQ(t.ShowBlockBoxes != blocks, c.terrainChanges);
        EXPECT_EQ(t.ShowNodeBoxes != nodes, c.terrainChanges);
        EXPECT_EQ(t.DrawCells != cells, c.terrainChanges);
        EXPECT_EQ(a.Specular != specular, c.arrayChanges);
        EXPECT_EQ(a.InstanceBoundsShown != bounds, c.arrayChanges);
    }
}

TEST_F(ApplyEditsTest, LightFieldsGoToTheSelectedLightSource) {
    WriteBox("box.x");
    TFEdit& e = StartEditor();
    const std::int32_t slot = AddModel("box.x");
    D3DCOLORVALUE grey{0.5f, 0.5f, 0.5f, 1};
    engine->AddLightSource(TD3DVector(0, 0, 0), grey, grey, grey, 1, 2, 3, 1);
    engine->AddLightSource(TD3DVector(0, 0, 0), grey, grey, grey, 1, 2, 3, 1);
    engine->LightSources[1].Position = TD3DVector(1, 2, 3);
    e.SelectedLight = 1;
    ASSERT_TRUE(Select(1, slot));
    // Shown and applied unchanged: the record stays as it was (maximum 1,
    // minimum 2, radius 3).
    e.Ok->click();
    EXPECT_EQ(engine->LightSources[1].InnerAngle, 1.0f);
    EXPECT_EQ(engine->LightSources[1].OuterAngle, 2.0f);
    EXPECT_EQ(engine->LightSources[1].Range, 3.0f);
    EXPECT_EQ(engine->LightSources[1].Position, TD3DVector(1, 2, 3));
    Type(e.edLPx, 7.0);
    Type(e.edLRadius, 30.0);
    Type(e.edRMin, 4.0);
    Type(e.edRMax, 40.0);
    Type(e.edLDR, 0.25);
    Type(e.edLAG, 0.75);
    Type(e.edLSA, 0.5);
    e.Ok->click();
    EXPECT_TRUE(messages.empty());
    const TLightSource& l = engine->LightSources[1];
    EXPECT_EQ(l.Position.x, 7.0f);
    EXPECT_EQ(l.Range, 30.0f);
    EXPECT_EQ(l.OuterAngle, 4.0f);   // the minimum range
    EXPECT_EQ(l.InnerAngle, 40.0f);  // the maximum range
    EXPECT_EQ(l.Diffuse.r, 0.25f);
    EXPECT_EQ(l.Ambient.g, 0.75f);
    EXPECT_EQ(l.Specular.a, 0.5f);
    EXPECT_EQ(engine->LightSources[0].Range, 3.0f);
}

// A value beyond 1,000,000 in a particle box gets the emitter's default, as
// at its construction, and is named; the next frame's update runs.
TEST_F(ApplyEditsTest, HugeParticleValuesGetTheirDefaultsAndAreNamed) {
    struct Case {
        const char* name;
        QLineEdit* TFEdit::*box;
        const char* text;
        std::function<float(const TParticleSettings&)> field;
        float expected;
        const char* message;  // empty: none
    };
    const std::string replaced = "Out of range (beyond 1000000), set to the default: ";
    const Case cases[] = {
        {"rate 1e30", &TFEdit::edPBrate, "1e30", [](const TParticleSettings& s) { return s.EmitRate; },
         1, "Burstrate"},
        {"rate below", &TFEdit::edPBrate, "-2e6", [](const TParticleSettings& s) { return s.EmitRate; },
         1, "Burstrate"},
        {"rate 1e6 stays", &TFEdit::edPBrate, "1e6", [](const TParticleSettings& s) { return s.EmitRate; },
         1e6f, ""},
        {"radius", &TFEdit::edREmitter, "3e6", [](const TParticleSettings& s) { return s.EmitRadius; },
         1, "Radius Emitter"},
        {"spin", &TFEdit::edvRad, "-5e7", [](const TParticleSettings& s) { return s.SpinSpeed; },
         0, "vRot"},
        {"one velocity axis", &TFEdit::edvStartMaxy, "2e6",
         [](const TParticleSettings& s) { return s.MaxVelocity.y; }, 0, "vStartMax"},
        {"acceleration", &TFEdit::edaz, "1e9", [](const TParticleSettings& s) { return s.Acceleration.z; },
         0, "a"},
    };
    TFEdit& e = StartEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TParticleSettings s{};
        s.EmitRate = 5;
        s.ParticleLife = 1;
        s.MaxParticles = 0;  // no bound of its own
        const std::int32_t slot = engine->AddParticleStd(s, 3, "", 1);
        ASSERT_GE(slot, 0);
        TParticlesystem& p = *engine->ParticleSystems[std::size_t(slot)];
        ASSERT_TRUE(Select(12, slot));
        (e.*c.box)->setText(QString::fromUtf8(c.text));
        e.Ok->click();
        EXPECT_EQ(c.field(p.Settings), c.expected);
        EXPECT_EQ(messages, std::string(c.message).empty()
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{replaced + c.message});
        // The box shows what the system now has.
        EXPECT_EQ((e.*c.box)->text(), FloatText(c.expected));
        // The frame's update of the system: 1e30 a second once threw here.
        engine->FrameTime = 0.05;
        EXPECT_NO_THROW(p.Update());
        engine->RemoveObject(12, slot);
    }
}

// A box that does not convert stops the edit there with a message; what was
// done before it stays (the placement is set only after all three rows are
// read).
TEST_F(ApplyEditsTest, BadNumberIsReportedAndTheStepsBeforeItStay) {
    struct Case {
        const char* name;
        QLineEdit* TFEdit::*box;
        bool placed, radiusSet;
    };
    const Case cases[] = {
        {"scale y", &TFEdit::edScaley, false, false},
        {"particle life", &TFEdit::edPLife, true, true},
        {"start colour alpha", &TFEdit::edClrStarta, true, true},
    };
    TFEdit& e = StartEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        TParticleSettings s{};
        s.ParticleLife = 5;
        s.MaxParticles = 10;
        const std::int32_t slot = engine->AddParticleStd(s, 3, "", 1);
        ASSERT_GE(slot, 0);
        TParticlesystem& p = *engine->ParticleSystems[std::size_t(slot)];
        ASSERT_TRUE(Select(12, slot));
        Type(e.edPx, 1.0);
        Type(e.edREmitter, 2.5);
        Type(e.edPLife, 9.0);
        (e.*c.box)->setText(QStringLiteral("abc"));
        e.Ok->click();
        EXPECT_EQ(messages, std::vector<std::string>{"'abc' is not a valid floating point value"});
        EXPECT_EQ(p.Position.x == 1.0f, c.placed);
        EXPECT_EQ(p.Settings.EmitRadius == 2.5f, c.radiusSet);
        EXPECT_EQ(p.Settings.ParticleLife == 9.0f, std::string(c.name) == "start colour alpha");
        engine->RemoveObject(12, slot);
    }
}

}  // namespace
