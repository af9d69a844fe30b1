// The render-object base's appearance on the null device: maps, attached
// effects, the effect-parameter record and the debug displays.
#include "engine3d/core/effectbinder.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/images.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/d3d9test.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Runs a real TEngine on a null Direct3D device and watches what a render object does to itself,
// to the engine's lists and to the global EffectParams. The test object supplies a fixed box and a
// Render result of 7, with a hook that runs inside the render call. The fixture builds a separate
// data folder for the running test, and Picture turns a generated bitmap into a texture index.
// From there the tests set maps and effects, prepare the parameter record or render, then compare
// indexes, flags and object counts.
class TTestObject : public TRenderobject {
public:
    // The expected world boxes and label heights below follow from this box: x from -1 to 1, y
    // from 0 to 2. UpdateMatrix comes after the box is set, so the world values are worked out
    // from it.
    explicit TTestObject(std::int32_t index = 0) : TRenderobject(index, 1) {
        LocalBox = MakeBoundingBox(-1, 1, 0, 2, -0.5f, 0.5f);
        UpdateMatrix();
    }
    // The 7 is what RenderEffects must hand back and what the debug label must show. The hook runs
    // within the call, so a test can make rendering appear to take time.
    std::int32_t Render() override {
        if (onRender) onRender();
        return 7;
    }
    std::function<void()> onRender;
};

class AppearanceTest : public ::testing::Test {
protected:
    // The folders, the shader files and ProgramFolder are in place before the engine starts, and
    // the null device is selected before Init, which gets no window. If the final assertion fails,
    // gtest skips the test body but still calls TearDown.
    void SetUp() override {
        EngineClockTest::Reset();
        folder = fs::path(REDUDE_TEST_OUTPUT_DIR) / "appearance" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would otherwise let a load succeed that should fail.
        fs::remove_all(folder);
        fs::create_directories(folder / "Data");
        fs::create_directories(folder / "Textures");
        fs::create_directories(folder / "Shader");
        for (const char* file : {"lights.fx", "pmap.fx", "glass.fx"})
            fs::copy_file(fs::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / file,
                          folder / "Shader" / file);
        ProgramFolder = folder.string();
        D3D9UseNullDevice(&settings);
        engine = new TEngine();
        engine->Init(nullptr);
        ASSERT_TRUE(engine->Initialised);
    }
    void TearDown() override {
        // The engine goes first, while the null device is still selected. The device setting is
        // then cleared because it points at a member of this fixture, which is about to be
        // destroyed.
        delete engine;
        GameEngine = nullptr;
        D3D9UseNullDevice(nullptr);
        EngineClockTest::Reset();
    }
    // Writes a small grey bitmap where the engine looks for textures and returns the index from
    // LoadTexture. A failed save is reported without stopping the test, so callers that depend on
    // the index check it themselves.
    std::int32_t Picture(const std::string& name) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(0xFF808080);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / "Textures" / name).string())));
        return engine->LoadTexture(name);
    }
    std::int32_t SimpleObjectCount() const {
        std::int32_t n = 0;
        // Removed objects leave null slots in the list, so its size would count too many.
        for (TSimpleObj* o : engine->SimpleObjects) n += o != nullptr;
        return n;
    }

    D3D9NullSettings settings;
    fs::path folder;
    TEngine* engine = nullptr;
};

}  // namespace

// An index is kept only while its slot holds a device texture.
TEST_F(AppearanceTest, MapsKeepOnlyIndexesOfLiveTextures) {
    const std::int32_t kept = Picture("kept.bmp");
    const std::int32_t released = Picture("released.bmp");
    const std::int32_t emptied = Picture("emptied.bmp");
    ASSERT_GE(kept, 0);
    ASSERT_GE(released, 0);
    ASSERT_TRUE(engine->RemoveObject(13, emptied));
    // The entry stays in the list but loses its device texture. Clearing the pointer after Release
    // keeps the entry from using or releasing it again. This differs from the emptied slot above,
    // where the entry itself is gone.
    TTexture* r = engine->Textures[std::size_t(released)];
    r->Texture->Release();
    r->Texture = nullptr;
    struct Case {
        const char* what;
        std::int32_t index, stored;
    } cases[] = {{"none", -1, -1},
                 {"a live texture", kept, kept},
                 {"beyond the list", 40, -1},
                 {"its device texture released", released, -1},
                 {"an emptied slot", emptied, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestObject o;
        o.SetTexture(c.index);
        EXPECT_EQ(o.TextureIndex, c.stored);
        // The setter's result, the stored index and the use flag must agree: a live texture gives
        // true and its index, a dead one gives false and -1.
        EXPECT_EQ(o.SetNormalMap(c.index), c.stored > -1);
        EXPECT_EQ(o.NormalMapIndex, c.stored);
        EXPECT_EQ(o.UseNormalMap, c.stored > -1);
        EXPECT_EQ(o.SetHeightMap(c.index), c.stored > -1);
        EXPECT_EQ(o.HeightMapIndex, c.stored);
        EXPECT_EQ(o.UseHeightMap, c.stored > -1);
        o.SetEnvironmentMap(c.index);
        EXPECT_EQ(o.EnvironmentMapIndex, -1);  // no cube maps at all
    }
}

// Maps by name come from the texture cache and the cube-map factory; what
// cannot be made stores -1 and raises nothing.
TEST_F(AppearanceTest, MapsLoadByName) {
    Picture("wood.bmp");
    TTestObject o;
    o.LoadTexture("wood.bmp");
    EXPECT_EQ(o.TextureIndex, engine->FindResource(&engine->Textures, "wood.bmp"));
    EXPECT_GE(o.TextureIndex, 0);
    o.LoadNormalMap("missing.bmp");
    EXPECT_EQ(o.NormalMapIndex, -1);
    EXPECT_FALSE(o.UseNormalMap);
    o.LoadHeightMap("wood.bmp");
    // The same file name gives the same index, so the colour map and the height map share one
    // texture entry.
    EXPECT_EQ(o.HeightMapIndex, o.TextureIndex);
    EXPECT_TRUE(o.UseHeightMap);
    // A value other than -1 is planted first; without it the check below would pass even if the
    // failed load left the index alone.
    o.EnvironmentMapIndex = 5;
    EXPECT_NO_THROW(o.LoadEnvironmentMap("missing.dds"));
    EXPECT_EQ(o.EnvironmentMapIndex, -1);
}

// One entry per kind and technique; the normal-mapping kinds switch the
// normal map on; what cannot load attaches nothing.
TEST_F(AppearanceTest, EffectsAttachOncePerKindAndTechnique) {
    struct Case {
        std::uint8_t kind;
        const char* technique;
        bool attached;
        bool normalMap;
    } cases[] = {{2, "PerPixelPointLighting", true, false},
                 {3, "NormalMappingPointLighting", true, true},
                 {4, "ParallaxNormalMappingPointLighting", true, true},
                 {11, "PerPixelPointLighting", false, false},
                 {6, "Water", false, false}};  // no water2.fx here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        TTestObject o;
        EXPECT_EQ(o.AddEffect(c.kind, c.technique), c.attached);
        // The repeated call must give the same answer as the first, yet the list below holds one
        // entry, not two. A failed attach stays failed and leaves the list empty.
        EXPECT_EQ(o.AddEffect(c.kind, c.technique), c.attached);
        EXPECT_EQ(o.Effects.size(), c.attached ? 1u : 0u);
        EXPECT_EQ(o.UseNormalMap, c.normalMap);
        EXPECT_EQ(o.UseEffect(), c.attached);
    }
    TTestObject o;
    EXPECT_TRUE(o.AddEffect(2, "PerPixelPointLighting"));
    // An entry is identified by kind and technique together: the same technique under another
    // kind, and the same kind with another technique, each add one, which makes three.
    EXPECT_TRUE(o.AddEffect(3, "PerPixelPointLighting"));
    EXPECT_TRUE(o.AddEffect(2, "PerPixelPointLightingProjected"));
    EXPECT_EQ(o.Effects.size(), 3u);
    // The mirror pass draws without effects.
    engine->RenderOptions = 1 << RenderMirrorPass;
    EXPECT_FALSE(o.UseEffect());
}

// UpdateEffectState is expected to drop the attached effect and the normal map flag. Specular was
// switched off by hand before the call, so finding it on afterwards for kinds 2 and 3 shows that
// the call restored it, while Glass leaves it off.
TEST_F(AppearanceTest, GivingUpALightingEffectKeepsLightingOn) {
    struct Case {
        std::uint8_t kind;
        const char* technique;
        bool specular;
    } cases[] = {{2, "PerPixelPointLighting", true},
                 {3, "NormalMappingPointLighting", true},
                 {9, "Glass", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        TTestObject o;
        ASSERT_TRUE(o.AddEffect(c.kind, c.technique));
        o.SetSpecular(false);
        o.UseNormalMap = true;
        o.UpdateEffectState();
        EXPECT_EQ(o.Specular, c.specular);
        EXPECT_TRUE(o.Effects.empty());
        EXPECT_FALSE(o.UseNormalMap);
    }
}

// The record is filled afresh for the object; the options of the pass take
// the maps away.
TEST_F(AppearanceTest, PrepareEffectParamsFillsTheSharedRecord) {
    const std::int32_t colour = Picture("colour.bmp");
    const std::int32_t normal = Picture("normal.bmp");
    const std::int32_t height = Picture("height.bmp");
    TTestObject o;
    ASSERT_TRUE(o.AddEffect(4, "ParallaxNormalMappingPointLighting"));
    o.SetTexture(colour);
    o.SetNormalMap(normal);
    o.SetHeightMap(height);
    // Assigned directly because SetEnvironmentMap stores -1 when no cube map exists. The record
    // copies the number, so no real cube map is needed here.
    o.EnvironmentMapIndex = 2;
    o.ProjectorIndex = 3;
    o.SetCurrentMaterial(MaterialFromRGBA(0.1f, 0.2f, 0.3f, 1));
    o.SetPosition(D3DVECTOR{4, 5, 6});
    struct Case {
        const char* what;
        std::uint8_t options;
        std::int32_t normal, height, cube;
    } cases[] = {{"all maps", 0, normal, height, 2},
                 {"maps off", 16, -1, -1, 2},
                 {"environment maps off", 8, normal, height, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared record is soiled on purpose with a scalar, the skip flag and a texture
        // reference. The checks at the end of the loop then prove that PrepareEffectParams resets
        // them and does not just find them clean.
        EffectParams.Scalars[0] = 3;
        EffectParams.SkipViewParams = true;
        EffectParams.Textures[0] = engine->Textures[std::size_t(colour)]->Texture;
        engine->RenderOptions = c.options;
        o.PrepareEffectParams();
        const TEffectParams& p = EffectParams;
        EXPECT_EQ(p.EffectIndex, o.Effects[0]);
        EXPECT_EQ(p.Technique, "ParallaxNormalMappingPointLighting");
        EXPECT_TRUE(SameMaterial(p.Material, o.Material));
        EXPECT_EQ(std::memcmp(&p.World, &o.World, sizeof(D3DMATRIX)), 0);
        EXPECT_EQ(p.TextureIndex, colour);
        // Option value 16 turns the normal and height maps to -1 and keeps cube index 2; option
        // value 8 does the reverse. The colour texture index stays in all three cases.
        EXPECT_EQ(p.NormalMapIndex, c.normal);
        EXPECT_EQ(p.HeightMapIndex, c.height);
        EXPECT_EQ(p.CubeMapIndex, c.cube);
        EXPECT_EQ(p.LightIndices, o.LightIndices);
        EXPECT_EQ(p.ProjectorIndex, 3);
        EXPECT_FLOAT_EQ(p.Pairs[0].x, 0.05f);
        EXPECT_FLOAT_EQ(p.Pairs[0].y, -0.05f);
        EXPECT_EQ(p.Scalars[0], 0);
        EXPECT_FALSE(p.SkipViewParams);
        EXPECT_FALSE(p.Textures[0]);
    }
    engine->RenderOptions = 0;
}

// One cube on the world box that moves with the object, one sphere on the
// world sphere; switched off or with the object, they leave the engine.
TEST_F(AppearanceTest, BoundingDisplaysFollowTheObject) {
    // Allocated on the heap so that the test can delete it while displays are still switched on
    // and see them leave the engine.
    auto* o = new TTestObject();
    o->ShowBoundingBox(true);
    o->ShowBoundingBox(true);
    ASSERT_EQ(SimpleObjectCount(), 1);
    // DebugBoxIndex is a slot in the engine's SimpleObjects list. The pointer stays usable until
    // the box is switched off further down.
    TSimpleObj* cube = engine->SimpleObjects[std::size_t(o->DebugBoxIndex)];
    EXPECT_EQ(cube->Colour, 0xFFFFFF00u);
    EXPECT_FALSE(cube->Pickable);
    EXPECT_FALSE(cube->CastsShadow);
    EXPECT_FALSE(cube->Specular);
    o->SetPosition(D3DVECTOR{10, 0, 0});
    // The local x range -1 to 1 moved by 10 gives 9 to 11; y is not moved, so its top stays at 2.
    EXPECT_NEAR(cube->WorldBox.MinX, 9, 1e-5);
    EXPECT_NEAR(cube->WorldBox.MaxX, 11, 1e-5);
    EXPECT_NEAR(cube->WorldBox.MaxY, 2, 1e-5);

    o->ShowBoundingSphere(true);
    o->ShowBoundingSphere(true);
    ASSERT_EQ(SimpleObjectCount(), 2);
    TSimpleObj* sphere = engine->SimpleObjects[std::size_t(o->DebugSphereIndex)];
    EXPECT_NEAR(sphere->Position.x, o->WorldSphere.Center.x, 1e-5);
    // The sphere's scale is its diameter, hence twice the world radius.
    EXPECT_NEAR(sphere->Scale.x, 2 * o->WorldSphere.Radius, 1e-5);

    o->ShowBoundingBox(false);
    EXPECT_EQ(o->DebugBoxIndex, -1);
    EXPECT_FALSE(o->ShowBox);
    EXPECT_EQ(SimpleObjectCount(), 1);
    o->EnableDebugText(true);
    EXPECT_EQ(engine->CountObjects(8), 1);
    // The sphere and the text are still on at this point; the destructor has to remove both.
    delete o;
    EXPECT_EQ(SimpleObjectCount(), 0);
    EXPECT_EQ(engine->CountObjects(8), 0);
}

// The label shows the render result and the render time in microseconds,
// over the object's box, and is set again only when that changes.
TEST_F(AppearanceTest, DebugTextShowsResultAndMicroseconds) {
    // With the manual clock, time passes only when a test advances it, so the measured render time
    // is exactly what the hook adds.
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(100);
    TTestObject o;
    o.EnableDebugText(true);
    o.EnableDebugText(true);
    ASSERT_EQ(engine->CountObjects(8), 1);
    TD3DText* label = engine->Texts3D[std::size_t(o.DebugTextIndex)];
    EXPECT_EQ(label->TextInfo.Text, "Test");
    EXPECT_EQ(label->TextInfo.FontName, "Arial");
    o.onRender = [] { EngineClockTest::AdvanceManual(12.34e-6); };
    o.SetPosition(D3DVECTOR{3, 1, -2});
    EXPECT_EQ(o.RenderEffects(), 7);
    // Render's result 7, a carriage return, then 12.34 microseconds shown as the whole number 12.
    EXPECT_EQ(label->TextInfo.Text, "7\r12");
    EXPECT_NEAR(label->Position.x, 3, 1e-5);
    // The object stands at y 1 and its box reaches 2 above that, so the label sits at 3.
    EXPECT_NEAR(label->Position.y, 3, 1e-5);
    EXPECT_NEAR(label->Position.z, -2, 1e-5);

    o.SetPosition(D3DVECTOR{0, 0, 0});
    o.RenderEffects();
    EXPECT_NEAR(label->Position.x, 3, 1e-5);  // the same text: left where it was
    o.onRender = [] { EngineClockTest::AdvanceManual(40.46e-6); };
    o.RenderEffects();
    EXPECT_EQ(label->TextInfo.Text, "7\r40");
    // The time went from 12 to 40, so the text was set again and the label caught up with the
    // object's move to x 0.
    EXPECT_NEAR(label->Position.x, 0, 1e-5);

    o.EnableDebugText(false);
    EXPECT_EQ(o.DebugTextIndex, -1);
    EXPECT_EQ(engine->CountObjects(8), 0);
    // Rendering must still work once the label is gone and its index is -1.
    o.RenderEffects();
}
