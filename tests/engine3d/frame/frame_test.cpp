// One frame on the null device: the order of the passes, which objects take
// part in which pass, far-first drawing with image-array batches, removal of
// finished objects, the frame time of a mirror frame and the statistics.
#include "framefixture.h"

#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectlist.h"
#include "engine3d/core/water.h"

namespace {

using Object = Answering<TRecordingD3DObject>;

// Object 0 is opaque and object 1 transparent; the number that ends a log entry is the index. In
// the cases with a mirror, its own Render falls between the two, after the opaque pass and before
// the transparent one. The reflection pass comes before both and draws the objects without
// updating them, so an object moves on once per frame even when it is drawn twice.
TEST_F(FrameTest, PassesRunInOrderAroundTheMirror) {
    struct Case {
        const char* name;
        bool mirror;
        // What BeginReflection returns. Only 0 opens a reflection that must be closed by
        // EndReflection; 1 and an error code both skip the reflected drawing and EndReflection,
        // and the main passes run as usual. A hidden mirror that answers 0 still gets the pair of
        // calls, with nothing drawn between them.
        std::int32_t answer;
        bool hidden;
        std::vector<std::string> calls;
    } cases[] = {
        {"no mirror", false, 0, false,
         {"TD3DObject.Update 0", "TD3DObject.Render 0", "TD3DObject.Update 1",
          "TD3DObject.Render 1"}},
        {"mirror pass", true, 0, false,
         {"TD3DEnvMirror.BeginReflection 0", "TD3DObject.Render 0", "TD3DObject.Render 1",
          "TD3DEnvMirror.EndReflection 0", "TD3DObject.Update 0", "TD3DObject.Render 0",
          "TD3DEnvMirror.Render 0", "TD3DObject.Update 1", "TD3DObject.Render 1"}},
        {"mirror out of view", true, 1, false,
         {"TD3DEnvMirror.BeginReflection 0", "TD3DObject.Update 0", "TD3DObject.Render 0",
          "TD3DEnvMirror.Render 0", "TD3DObject.Update 1", "TD3DObject.Render 1"}},
        {"mirror error", true, std::int32_t(D3DERR_INVALIDCALL), false,
         {"TD3DEnvMirror.BeginReflection 0", "TD3DObject.Update 0", "TD3DObject.Render 0",
          "TD3DEnvMirror.Render 0", "TD3DObject.Update 1", "TD3DObject.Render 1"}},
        {"hidden mirror", true, 0, true,
         {"TD3DEnvMirror.BeginReflection 0", "TD3DEnvMirror.EndReflection 0",
          "TD3DObject.Update 0", "TD3DObject.Render 0", "TD3DEnvMirror.Render 0",
          "TD3DObject.Update 1", "TD3DObject.Render 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngine& e = MakeInitialised();
        auto* opaque = AddD3DObject<Object>(10);
        AddD3DObject<Object>(10, 0.5f);
        if (c.mirror) {
            // The recording mirror answers with ReflectionAnswer, so the corners can all stay
            // zero.
            TD3DVector corners[4]{};
            auto* mirror = new TRecordingEnvMirror(corners, "");
            mirror->ReflectionAnswer = c.answer;
            mirror->Hidden = c.hidden;
            e.EnvMirror = mirror;
        }
        ResetStubs();
        EXPECT_EQ(e.RenderFrame(), 0);
        EXPECT_EQ(Calls({"Update", "Render", "BeginReflection", "EndReflection"}), c.calls);
        if (c.mirror && c.answer == 0 && !c.hidden) {
            // Mirror pass without updates; the main pass with no options.
            ASSERT_EQ(opaque->RenderOptionsSeen.size(), 2u);
            // Bits 0 and 5, together 33, are set only while the reflection is drawn.
            // Answering::Render notes the engine's options at each drawing, because by the end of
            // the frame they are back to 0 and the difference could no longer be seen.
            EXPECT_EQ(opaque->RenderOptionsSeen[0], (1u << 0) | (1u << 5));
            EXPECT_EQ(opaque->RenderOptionsSeen[1], 0u);
        }
        EXPECT_EQ(e.RenderOptions, 0u);
        // MakeInitialised overwrites the engine pointer, so the engine of this case has to be
        // deleted before the next one is made. After the last case the fixture is left set up with
        // a null engine, which the framework's own TearDown can delete without effect.
        TearDown();
        SetUp();
    }
}

TEST_F(FrameTest, TransparentObjectsComeLastFarthestFirst) {
    TEngine& e = MakeInitialised();
    // The near mesh is listed before the far one, so drawing in list order would fail the test.
    AddD3DObject<Object>(5, 0.5f);   // 0: near, transparent
    AddD3DObject<Object>(20, 0.5f);  // 1: far, transparent
    AddD3DObject<Object>(30);        // 2: opaque, drawn at once
    auto* figure = new Answering<TRecordingMD2>(-1, -1, 1.0f, 0, 0);
    figure->Transparency = 0.5f;
    // At 12 the figure lies between the transparent meshes at 5 and 20. The sorted pass therefore
    // runs 20, 12, 5, which puts the figure's second Render between object 1 and object 0. Its
    // first Render belongs to the opaque pass, after mesh 2.
    figure->SetPosition(D3DVECTOR{0, 0, 12});
    e.MD2Objects.push_back(figure);
    e.RenderFrame();
    // A transparent figure is drawn in both passes, a transparent mesh only in
    // the transparent one.
    EXPECT_EQ(Calls({"Render"}),
              (std::vector<std::string>{"TD3DObject.Render 2", "TD3DMD2.Render 0",
                                        "TD3DObject.Render 1", "TD3DMD2.Render 0",
                                        "TD3DObject.Render 0"}));
}

TEST_F(FrameTest, NeighbouringInstancesOfAnArrayDrawAsOneBatch) {
    struct Case {
        const char* name;
        std::vector<float> a, b;  // instance distances of arrays A and B
        // For each array, one draw list per Render call, holding instance indices. With A at 30,
        // 20, 10 and B at 5, the far-first order is A0 A1 A2 B0, so A draws once with {0, 1, 2}.
        // With A at 30, 10 and B at 20 it is A0 B0 A1: B comes between, so A needs two calls, {0}
        // and {1}. Merging them would draw A1 before B0, which lies behind it.
        std::vector<std::vector<TIntArray>> batches;  // of A, of B
    } cases[] = {
        {"A A A then B", {30, 20, 10}, {5}, {{{0, 1, 2}}, {{0}}}},
        {"A B A", {30, 10}, {20}, {{{0}, {1}}, {{0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEngine& e = MakeInitialised();
        BatchArray* arrays[2];
        for (int k = 0; k < 2; ++k) {
            arrays[k] = new BatchArray(k, D3DVECTOR{0, 0, 10});
            arrays[k]->TransparentFlag = true;
            // Add changes only the instance list and its count, so the bounds are set by hand,
            // around z 10 in front of the camera.
            arrays[k]->WorldBox = MakeBoundingBox(-1, 1, -1, 1, 9, 11);
            arrays[k]->WorldSphere = TBoundingSphere{{0, 0, 10}, 1.5f};
            for (float d : k == 0 ? c.a : c.b)
                arrays[k]->Add(d);
            e.ImageArrays.push_back(arrays[k]);
        }
        e.RenderFrame();
        EXPECT_EQ(arrays[0]->Batches, c.batches[0]);
        EXPECT_EQ(arrays[1]->Batches, c.batches[1]);
        // Counts drawings and not arrays: those of A plus the single one of B, so 2 in the first
        // case and 3 in the second, though both have two arrays.
        EXPECT_EQ(e.LastFrameStats.ImageArrays, std::int32_t(c.batches[0].size() + 1));
        TearDown();
        SetUp();
    }
}

TEST_F(FrameTest, FinishedObjectsGoInTheFrameTheyFinish) {
    TEngine& e = MakeInitialised();
    auto* text2d =
        new TRecordingText2D("", D3DVECTOR{0, 0, 0}, 1, 1, false, false, TextCentred, 255);
    text2d->Remove = true;
    e.Texts2D.push_back(text2d);
    auto* text3d = new TRecordingText3D(0, D3DVECTOR{0, 0, 10});
    // Each class marks its end in its own way: Remove for the 2D text, a DrawGroup of 1 here, Dead
    // for the font and Done for the sprite.
    text3d->DrawGroup = 1;
    e.Texts3D.push_back(text3d);
    auto* font = new TRecordingTextureFont("x", D3DVECTOR{0, 0, 0});
    font->Dead = true;
    e.TextureFonts.push_back(font);
    auto* sprite = new TRecordingSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{4, 4}, 0, 0xFFFFFFFF);
    sprite->Done = true;
    e.Sprites.push_back(sprite);
    auto* keeps = new TRecordingSprite(1, D3DXVECTOR2{0, 0}, D3DXVECTOR2{4, 4}, 0, 0xFFFFFFFF);
    e.Sprites.push_back(keeps);
    e.RenderFrame();
    EXPECT_EQ(e.Texts2D[0], nullptr);
    EXPECT_EQ(e.Texts3D[0], nullptr);
    EXPECT_EQ(e.TextureFonts[0], nullptr);
    // A finished object leaves a null slot and the list is not closed up, so the sprite after it
    // keeps index 1. Code that walks these lists has to expect null entries.
    EXPECT_EQ(e.Sprites[0], nullptr);
    EXPECT_EQ(e.Sprites[1], keeps);
    // Each was drawn once before it went.
    EXPECT_EQ(Calls({"Render"}).size(), 5u);
}

TEST_F(FrameTest, A3DTextIsUpdatedInBothPassesAndDrawnInTheOpaqueOne) {
    TEngine& e = MakeInitialised();
    e.Texts3D.push_back(new TRecordingText3D(0, D3DVECTOR{0, 0, 10}));
    e.RenderFrame();
    // Calls keeps the order of the log, whatever the order of the names passed to it, so the last
    // Update really follows the Render. Whatever a 3D text advances in Update moves on twice per
    // frame.
    EXPECT_EQ(Calls({"Update", "Render"}),
              (std::vector<std::string>{"TD3DText.Update 0", "TD3DText.Render 0",
                                        "TD3DText.Update 0"}));
}

TEST_F(FrameTest, AfterALongFrameTheMirrorFrameUpdatesSeeATenth) {
    TEngine& e = MakeInitialised();
    auto* o = AddD3DObject<Object>(10);
    TD3DVector corners[4]{};
    auto* mirror = new TRecordingEnvMirror(corners, "");
    mirror->ReflectionAnswer = 0;
    mirror->Hidden = false;
    e.EnvMirror = mirror;
    e.FrameTime = 3.0;
    e.RenderFrame();
    // One update although the mesh is drawn twice, since the reflection pass leaves Update out.
    ASSERT_EQ(o->FrameTimesSeen.size(), 1u);
    EXPECT_DOUBLE_EQ(o->FrameTimesSeen[0], 0.1);
}

// The unnamed namespace keeps this counter and CountUpdate apart from those of the same name in
// devicelossframe_test.cpp, so both files can be linked into one program.
int updates = 0;
void CountUpdate() {
    ++updates;
}

TEST_F(FrameTest, StatisticsCountWhatWasDrawnAndSurviveAFailedPresent) {
    TEngine& e = MakeInitialised();
    updates = 0;
    e.OnUpdate = &CountUpdate;
    AddD3DObject<Object>(10)->Result = 100;
    AddD3DObject<Object>(10)->Result = 0;  // nothing drawn: not counted
    auto* figure = new Answering<TRecordingMD2>(-1, -1, 1.0f, 0, 0);
    figure->SetPosition(D3DVECTOR{0, 0, 10});
    figure->Result = 50;
    e.MD2Objects.push_back(figure);
    auto* terrain = new Answering<TRecordingTerrain>(D3DVECTOR{0, 0, 0}, 0, 0);
    terrain->Result = 40;
    e.Terrains.push_back(terrain);
    auto* particles = new Answering<TRecordingParticleSystem>(0, D3DVECTOR{0, 0, 10}, 10, -1);
    particles->Result = 10;
    e.ParticleSystems.push_back(particles);
    auto* hidden = new Answering<TRecordingImage>(0, D3DVECTOR{0, 0, 10}, D3DVECTOR{1, 1, 1});
    hidden->Result = -1;  // hidden: not counted
    e.Images.push_back(hidden);
    e.Texts2D.push_back(
        new TRecordingText2D("", D3DVECTOR{0, 0, 0}, 1, 1, false, false, TextCentred, 255));
    e.TextureFonts.push_back(new TRecordingTextureFont("x", D3DVECTOR{0, 0, 0}));
    e.Sprites.push_back(new TRecordingSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{4, 4}, 0, 0xFFFFFFFF));

    EXPECT_EQ(e.RenderFrame(), 0);
    const TFrameStats s = e.LastFrameStats;
    // The Results of mesh, figure, terrain and particles make 200, and with 6 and 4 the total is
    // 210. The hidden image's -1 must not be added, or it would be 209.
    EXPECT_EQ(s.Primitives, 100 + 50 + 40 + 10 + 6 + 4);
    // Nine things were added. The mesh that drew 0, the hidden image, the texture font and the
    // sprite are the four left out.
    EXPECT_EQ(s.Objects, 5);  // mesh, figure, terrain, particle system, 2D text
    EXPECT_EQ(s.D3DObjects, 1);
    EXPECT_EQ(s.MD2Objects, 1);
    EXPECT_EQ(s.Terrains, 1);
    EXPECT_EQ(s.ParticleSystems, 1);
    EXPECT_EQ(s.Particles, 2);  // a quarter of 10, truncated
    EXPECT_EQ(s.Images, 0);
    EXPECT_EQ(updates, 1);

    // Makes a second set of statistics tell itself apart: if the frame on the lost device replaced
    // LastFrameStats, Primitives would no longer be 210. The cast holds because AddD3DObject
    // creates this very type.
    static_cast<Object*>(e.D3DObjects[0])->Result = 7;
    D3D9TestLoseDevice(e.Device);
    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(e.LastFrameStats.Primitives, s.Primitives);
    EXPECT_EQ(updates, 1);
}

TEST_F(FrameTest, WaterDrawsItsPassesAndCountsAsOneObject) {
    TEngine& e = MakeInitialised();
    auto* water = new TD3DWater(TD3DVector{0, 0, 10}, 10, 20, "water.jpg");
    e.Waters.push_back(water);
    const std::int32_t expected = water->RenderPasses();
    // Without this, a water that draws nothing would pass the comparison below as 0 equal to 0.
    ASSERT_GT(expected, 0);

    EXPECT_EQ(e.RenderFrame(), 0);
    EXPECT_EQ(e.LastFrameStats.Primitives, expected);
    EXPECT_EQ(e.LastFrameStats.Objects, 1);
}

TEST_F(FrameTest, ScreenTextsAccumulate) {
    TEngine& e = MakeInitialised();
    const float white[4] = {1, 1, 1, 1};
    e.AddText("fps", 2, 3, white);
    e.AddText("fps", 2, 3, white);
    EXPECT_EQ(e.ScreenTexts.size(), 2u);
    EXPECT_EQ(e.RenderFrame(), 0);
    // Equal texts are not merged and drawing does not empty the list, so a caller that adds a text
    // on every frame makes it grow by one each time.
    EXPECT_EQ(e.ScreenTexts.size(), 2u);
    EXPECT_EQ(e.ScreenTexts[1].X, 2);
    EXPECT_EQ(e.ScreenTexts[1].Y, 3);
}

TEST_F(FrameTest, ThePostProcessQuadCopiesTheSceneOnceAfterTheOverlay) {
    TEngine& e = MakeInitialised();
    std::filesystem::create_directories(folder / "Shader");
    // LoadEffect gets only the effect's name, so the file has to be in the Shader folder first.
    // Called without options, copy_file throws if the target already exists.
    std::filesystem::copy_file(
        std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "postprocess.fx",
        folder / "Shader" / "postprocess.fx");
    ASSERT_EQ(LoadEffect(e, 10, "PostProcess", true), 0);
    ASSERT_NE(e.PostEffect, nullptr);
    AddD3DObject<Object>(10);
    e.Sprites.push_back(new TRecordingSprite(0, D3DXVECTOR2{0, 0}, D3DXVECTOR2{4, 4}, 0, 0xFFFFFFFF));
    ResetStubs();
    EXPECT_EQ(e.RenderFrame(), 0);
    // The sprite is drawn before the quad, so the overlay is part of the picture the quad works
    // on.
    EXPECT_EQ(Calls({"Render"}),
              (std::vector<std::string>{"TD3DObject.Render 0", "TD3DSprite.Render 0",
                                        "TScreenQuad.Render 0"}));
    // The scene texture reached the effect.
    IDirect3DBaseTexture9* scene = nullptr;
    ASSERT_EQ(e.PostEffect->Effect->GetTexture("sceneMapTexture", &scene), D3D_OK);
    EXPECT_EQ(scene, static_cast<IDirect3DBaseTexture9*>(e.PostTexture));
    // GetTexture added a reference. The check for null matters because a failed EXPECT_EQ lets the
    // test run on to this line.
    if (scene) scene->Release();
    // The back buffer is the target again.
    IDirect3DSurface9 *target = nullptr, *back = nullptr;
    ASSERT_EQ(e.Device->GetRenderTarget(0, &target), D3D_OK);
    ASSERT_EQ(e.Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(target, back);
    // GetRenderTarget and GetBackBuffer each add a reference, also when both return the same
    // surface, so two releases are due.
    target->Release();
    back->Release();
}

TEST_F(FrameTest, NothingHappensBeforeInit) {
    D3D9UseNullDevice(&settings);
    // Made directly, as MakeInitialised would call Init. Held in the fixture's member so that
    // TearDown deletes it.
    engine = new TEngine();
    EXPECT_EQ(engine->RenderFrame(), 0);
}

TEST_F(FrameTest, DrawObjectDrawsOnlyItsKinds) {
    TEngine& e = MakeInitialised();
    AddD3DObject<Object>(10)->Result = 3;
    TObjectInfo info;
    e.D3DObjects[0]->GetObjectInfo(info);
    EXPECT_TRUE(e.DrawObject(info));
    // DrawObject adds to the running FrameStats; no RenderFrame has been called here, so
    // LastFrameStats is not the one to look at.
    EXPECT_EQ(e.FrameStats.Primitives, 3);
    // Only Kind changes and the rest still describes the mesh, so the refusal comes from the kind
    // alone.
    info.Kind = 6;
    EXPECT_FALSE(e.DrawObject(info));
}

}  // namespace
