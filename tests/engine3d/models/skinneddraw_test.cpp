// Skinned models every frame on the null device: the clock, skinning, the
// combined mesh, the part cubes, the track operations and the drawing paths.
#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/simpleobj.h"
#include "engine3d/objects/skinnedmesh.h"
#include "engine3d/objects/treemesh.h"

#include "modelfixture.h"
#include "tests/engine3d/support/pictures.h"
#include "tests/engine3d/support/xskinwriter.h"

#include <cmath>

namespace {

using namespace fixtures;

// Gives the tests the sums and scenes they share. BentEnd works out by hand where bent vertices
// must land, TwoParts writes a scene of two skinned parts on one bone chain, and TrackPosition
// reads the controller's own clock.
class SkinnedDrawTest : public ModelTest {
protected:
    // Bone1's vertices of the bar turned by Degrees about z at x = 1.
    static TD3DVector BentEnd(float y, float degrees) {
        // The joint lies at (1, 0) and the bar's end one unit beyond it, so the offset (1, y) is
        // turned and the joint added back. For y = 0.25 this gives about (1.530, 0.884) at 45
        // degrees and (0.75, 1) at 90.
        const float a = degrees * 3.14159265f / 180;
        return TD3DVector(1 + std::cos(a) - y * std::sin(a), std::sin(a) + y * std::cos(a), 0);
    }
    static std::vector<std::string> TwoBones() { return {"Bone0", "Bone1"}; }
    // Parts of 100 and 250 vertices on the bar's two bones.
    static std::string TwoParts() {
        // The vertex counts fit two vertices at each of n + 1 columns: 49 gives 100 and 124 gives
        // 250. The different sizes make a part that is skipped or joined twice show up in the
        // total of 350.
        XFrame small, large;
        small.Name = "Small";
        small.Meshes.push_back(XSkinnedRibbon(49, TwoBones()));
        large.Name = "Large";
        large.Meshes.push_back(XSkinnedRibbon(124, TwoBones()));
        return XSceneFile({small, large, XBoneChain(2)}, {XBendSet("Bend", "Bone1", 90, 100)}, 100);
    }
    static D3DXMATRIX Translation(float x, float y, float z) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
    // Reads the position in seconds from the controller itself. The mesh must have a controller,
    // so callers assert AnimController first.
    static double TrackPosition(const TD3DSkinnedMesh& m, UINT track = 0) {
        D3DXTRACK_DESC d{};
        m.AnimController->GetTrackDesc(track, &d);
        return d.Position;
    }
};

}  // namespace

TEST_F(SkinnedDrawTest, PartsAreSkinnedJoinedAndBoxedEveryFrame) {
    WriteData("parts.x", TwoParts());
    Start();
    // A frame of no length keeps the bar in its rest pose, so the world's shift is the one thing
    // that changes the boxes below.
    engine->FrameTime = 0;
    // Declared outside the block so that the slots are still known after the mesh is destroyed and
    // can be looked up once more.
    std::vector<std::int32_t> cubes;
    {
        TD3DSkinnedMesh m("parts.x");
        ASSERT_NE(m.FrameRoot, nullptr);
        // Each shift replaces the one before and is not added to it: the last step puts the joined
        // box at x from -2 to 0, not from 1 to 3.
        struct Step {
            float X;  // the world's shift for this frame
        } steps[] = {{0}, {3}, {-2}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.X);
            m.SetWorldMatrix(Translation(s.X, 0, 0));
            // Update returns the number of vertices drawn, here 100 + 250.
            EXPECT_EQ(m.Update(-1, nullptr), 350);
            EXPECT_EQ(m.DrawnCount, 2);
            ASSERT_NE(m.CombinedMesh, nullptr);
            EXPECT_EQ(m.CombinedMesh->GetNumVertices(), 350u);
            const TBoundingBox joined = BoxOf(m.CombinedMesh);
            EXPECT_NEAR(joined.Min.x, s.X, 1e-5);
            EXPECT_NEAR(joined.Max.x, s.X + 2, 1e-5);
            // The first frame makes the cubes, later ones fit the same cubes.
            if (cubes.empty()) cubes = {m.PartCubes[0], m.PartCubes[1]};
            // The slots must stay the same from frame to frame. New cubes in every frame would
            // make the engine's list grow without end, which the size check of 2 below would also
            // catch.
            EXPECT_EQ(m.PartCubes[0], cubes[0]);
            EXPECT_EQ(m.PartCubes[1], cubes[1]);
            // Slots past the last part hold -1, the mark for no cube.
            EXPECT_EQ(m.PartCubes[2], -1);
            EXPECT_EQ(engine->SimpleObjects.size(), 2u);
            for (std::int32_t c : cubes) {
                TSimpleObj* cube = engine->SimpleObjects[std::size_t(c)];
                ASSERT_NE(cube, nullptr);
                // The cube is fitted to its part's box: the position is the middle and the scale
                // the full width. With a shift of 3 the box runs from 3 to 5, so the middle is 4
                // and the scale 2.
                EXPECT_NEAR(cube->GetPosition().x, s.X + 1, 1e-5);
                EXPECT_NEAR(cube->Scale.x, 2, 1e-5);
            }
            EXPECT_NEAR(m.PartBoxes[1].Max.y, 0.25f, 1e-5);
            // GetMesh hands out the combined mesh with a reference added, so the caller has to
            // release it, even though the pointer equals CombinedMesh.
            ID3DXMesh* mesh = m.GetMesh();
            EXPECT_EQ(mesh, m.CombinedMesh);
            if (mesh) mesh->Release();
        }
    }
    // Freeing the mesh removes its cubes.
    for (std::int32_t c : cubes)
        EXPECT_TRUE(std::size_t(c) >= engine->SimpleObjects.size() ||
                    engine->SimpleObjects[std::size_t(c)] == nullptr);
}

TEST_F(SkinnedDrawTest, TheBarBendsByTheClockOfTheLastFrames) {
    WriteData("bar.x", XSkinnedBar());
    Start();
    TD3DSkinnedMesh m("bar.x");
    ASSERT_NE(m.AnimController, nullptr);
    // An engine frame as the engine counts it: its length added to the total.
    auto frame = [&](double seconds) {
        engine->FrameTime = seconds;
        engine->TotalTime += seconds;
    };
    // The uptime is not the step: two frames of 20 ms are 40 ms of animation.
    engine->TotalTime = 1000;
    frame(0.02);
    m.Update(-1, nullptr);
    frame(0.02);
    m.Update(-1, nullptr);
    // 0.02 + 0.02. Had the step been taken from TotalTime, the position would have jumped by about
    // a thousand seconds.
    EXPECT_NEAR(TrackPosition(m), 0.04, 1e-9);
    // Drawn twice in each of three frames (the scene and its mirror): each
    // frame counts once.
    for (int f = 0; f < 3; ++f) {
        frame(0.05);
        m.Update(-1, nullptr);
        m.Update(-1, nullptr);
    }
    // 0.04 + 3 x 0.05 = 0.19. Counting both draws of a frame would give 0.34.
    EXPECT_NEAR(TrackPosition(m), 0.19, 1e-9);
    // Half the period: the second arm at 45 degrees.
    frame(0.31);
    EXPECT_EQ(m.Update(-1, nullptr), 6);
    EXPECT_NEAR(m.GetAnimationProgress(0), 0.5, 1e-9);
    const std::vector<TD3DVector> p = Positions(m.CombinedMesh);
    ASSERT_EQ(p.size(), 6u);
    for (std::size_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const float y = v % 2 ? 0.25f : -0.25f;
        // Vertices come in pairs, the even one at y = -0.25 and the odd one at 0.25, with v / 2 as
        // the column. Columns 0 and 1 stay where they were, and vertices 4 and 5 turn with Bone1:
        // vertex 5 lands at about (1.530, 0.884).
        const TD3DVector expected = v < 4 ? TD3DVector(float(v / 2), y, 0) : BentEnd(y, 45);
        EXPECT_NEAR(p[v].x, expected.x, 1e-4);
        EXPECT_NEAR(p[v].y, expected.y, 1e-4);
        EXPECT_NEAR(p[v].z, expected.z, 1e-4);
    }
    // Paused, the pose stays while the world still moves the whole bar.
    m.Paused = true;
    m.SetWorldMatrix(Translation(0, 5, 0));
    frame(0.3);
    m.Update(-1, nullptr);
    // The paused 0.3 seconds are not added, so the track still stands at 0.5.
    EXPECT_NEAR(TrackPosition(m), 0.5, 1e-9);
    const std::vector<TD3DVector> moved = Positions(m.CombinedMesh);
    ASSERT_EQ(moved.size(), 6u);
    // Vertex 5 keeps its 45 degree pose and is just lifted by the world's 5, to y of about 5.884.
    // Skinning therefore has to run in paused frames too.
    EXPECT_NEAR(moved[5].x, BentEnd(0.25f, 45).x, 1e-4);
    EXPECT_NEAR(moved[5].y, BentEnd(0.25f, 45).y + 5, 1e-4);
    // Played once: past the end the last pose holds.
    m.Paused = false;
    // Two more seconds carry the track past the period of 1. A looping set would start the bend
    // again, while this one stays at 90 degrees, with vertex 5 at x = 0.75.
    frame(2);
    m.Update(-1, nullptr);
    EXPECT_NEAR(Positions(m.CombinedMesh)[5].x, BentEnd(0.25f, 90).x, 1e-4);
}

TEST_F(SkinnedDrawTest, TrackOperationsStayInRange) {
    XFrame body;
    body.Name = "Body";
    body.Meshes.push_back(XSkinnedRibbon(2, TwoBones()));
    WriteData("blank.x", XSceneFile({body, XBoneChain(2)}, {XBendSet("", "Bone1", 90, 100)}, 100));
    Start();
    TD3DSkinnedMesh m("blank.x");
    ASSERT_NE(m.AnimController, nullptr);
    auto onTrack = [&](UINT track) {
        // The controller adds a reference to the set it returns, which is released at once. After
        // that the pointer is compared with null and not followed.
        ID3DXAnimationSet* s = nullptr;
        m.AnimController->GetTrackAnimationSet(track, &s);
        if (s) s->Release();
        return s != nullptr;
    };
    // The arguments are the track and then the set. Both count from 0, so NumAnimationSets and
    // MaxNumTracks are the first values out of range, and such calls must leave the tracks as they
    // are.
    m.SelectAnimation(1, m.NumAnimationSets);  // a set index past the sets
    m.SelectAnimation(m.MaxNumTracks, 0);      // a track past the tracks
    EXPECT_FALSE(onTrack(1));
    m.SelectAnimation(1, 0);
    EXPECT_TRUE(onTrack(1));

    TSMAnimInfo info;
    m.GetAnimationInfo(info);
    ASSERT_EQ(info.Sets.size(), 1u);
    EXPECT_EQ(info.Sets[0].Name, "unnamed");
    EXPECT_DOUBLE_EQ(info.Sets[0].Period, 1.0);
    ASSERT_EQ(info.Sets[0].Animations.size(), 1u);
    EXPECT_EQ(info.Sets[0].Animations[0].Name, "Bone1");
    // Both tracks are listed, and both name set 0: track 0 got it on loading, track 1 from the
    // SelectAnimation call above.
    ASSERT_EQ(info.Tracks.size(), 2u);
    EXPECT_EQ(info.Tracks[0].SetIndex, 0);
    EXPECT_EQ(info.Tracks[1].SetIndex, 0);
    EXPECT_EQ(info.Tracks[0].Desc.Enable, TRUE);

    // The fields are priority, weight, speed, position and enable. Position 0.5 in a set with a
    // period of 1 is a progress of 0.5.
    const D3DXTRACK_DESC slow{D3DXPRIORITY_HIGH, 0.5f, 0.25f, 0.5, TRUE};
    m.SetTrackDesc(0, &slow);
    EXPECT_NEAR(m.GetAnimationProgress(0), 0.5, 1e-9);
    m.SetTrackPosition(0, 0.25);
    EXPECT_NEAR(m.GetAnimationProgress(0), 0.25, 1e-9);
    EXPECT_EQ(m.GetAnimationProgress(1), 0.0);  // no such set

    // Without a controller nothing is animated or listed.
    TD3DSkinnedMesh empty;
    // A mesh made without a file has no controller, so these calls must return quietly, and Update
    // reports 0 vertices.
    empty.SelectAnimation(0, 0);
    TSMAnimInfo none;
    empty.GetAnimationInfo(none);
    EXPECT_TRUE(none.Sets.empty());
    EXPECT_EQ(empty.Update(-1, nullptr), 0);
}

TEST_F(SkinnedDrawTest, ARigidPartTakesTheObjectsTextureOnlyInFixedFunction) {
    std::filesystem::create_directories(folder / "Shader");
    std::filesystem::copy_file(
        std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
        folder / "Shader" / "lights.fx");
    for (const char* name : {"t0.bmp", "t1.bmp", "t2.bmp", "t3.bmp", "skin.bmp"})
        ASSERT_TRUE(WriteBytes((folder / "Textures" / name).string(),
                               Bmp(4, 4, QColor(200, 100, 50)).toStdString()));
    XFrame box;
    box.Name = "Box";
    box.Meshes.push_back(XBox({-1, -1, -1}, {1, 1, 1}, {ColourMaterial(0xFF00FF00, "skin.bmp")}));
    WriteData("rigid.x", XSceneFile({box}, {}, 100));
    Start();
    // These four are loaded before the model, so they take texture slots 0 to 3 and skin.bmp lands
    // at 4 or later. Slot 3 can then not be mistaken for the part's own texture.
    for (const char* name : {"t0.bmp", "t1.bmp", "t2.bmp", "t3.bmp"})
        engine->LoadTexture(name, false, 0);
    const std::int32_t index =
        engine->AddD3DObject("rigid.x", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 5, 2, 0, 1.0f, "");
    ASSERT_GE(index, 0);
    TD3DObject& o = Object(index);
    engine->RenderOptions = 1 << RenderNoCulling;
    TD3DSkinnedMesh* skinned = ModelOf(index).GetSkinnedMesh();
    ASSERT_NE(skinned, nullptr);
    const std::int32_t own = engine->FindResource(&engine->Textures, "skin.bmp");
    ASSERT_GE(own, 4);
    o.TextureIndex = 3;
    // 24 is four vertices on each of the box's six sides.
    EXPECT_EQ(o.Render(), 24);
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference. The comparison uses EXPECT and not ASSERT, so a mismatch still
    // reaches the Release.
    engine->Device->GetTexture(0, &bound);
    EXPECT_EQ(bound, EngineTexture(3));
    if (bound) bound->Release();

    // TextureIndex is still 3 here. What changes is the path: with an effect the part's own
    // texture goes into the effect's parameter and the object's texture is passed over.
    ASSERT_TRUE(o.AddEffect(2, "PerPixelPointLighting"));
    EXPECT_EQ(o.Render(), 24);
    TEffectFile* file = engine->Effects[std::size_t(EffectParams.EffectIndex)];
    TArrEffectParam maps;
    file->GetParamsOfCodes(EffectCodes({54}), maps);
    // The next check reads maps[0], so an empty list has to end the test here.
    ASSERT_FALSE(maps.empty());
    IDirect3DBaseTexture9* colourMap = nullptr;
    file->Effect->GetTexture(maps[0].Handle, &colourMap);
    EXPECT_EQ(colourMap, EngineTexture(own));
    if (colourMap) colourMap->Release();
}

TEST_F(SkinnedDrawTest, TheObjectDrawsWithTheIdentityWhileItsBoundsFollowItsPlace) {
    WriteData("bar.x", XSkinnedBar());
    Start();
    engine->RenderOptions = 1 << RenderNoCulling;
    engine->FrameTime = 0;
    const std::int32_t index =
        engine->AddD3DObject("bar.x", {4, 1, 0}, {0, 0, 0}, {1, 1, 1}, 5, 2, 0, 1.0f, "");
    ASSERT_GE(index, 0);
    TD3DObject& o = Object(index);
    TXFile& model = ModelOf(index);
    EXPECT_EQ(model.Mode, 2);
    ASSERT_NE(model.GetSkinnedMesh(), nullptr);
    EXPECT_EQ(std::memcmp(&o.World, &IdentityMatrix, sizeof(D3DXMATRIX)), 0);
    // World is the identity, yet the inverse still undoes the real placement: x = 4 gives -4. Code
    // that needs the object's own space can therefore not invert World to get it.
    EXPECT_FLOAT_EQ(o.InverseWorld._41, -4);
    EXPECT_FLOAT_EQ(o.WorldBox.Min.x, 4);
    EXPECT_FLOAT_EQ(o.WorldBox.Max.y, 1);
    EXPECT_EQ(o.Render(), 6);
    D3DXMATRIX world;
    // The joined vertices are already in world space. A world transform on the device would move
    // the bar a second time.
    engine->Device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(std::memcmp(&world, &IdentityMatrix, sizeof(D3DXMATRIX)), 0);
    // The placement lives in the bones: the joined mesh stands at (4, 1, 0).
    ID3DXMesh* joined = model.GetRootMesh();
    ASSERT_NE(joined, nullptr);
    EXPECT_NEAR(BoxOf(joined).Min.x, 4, 1e-5);
    EXPECT_NEAR(BoxOf(joined).Min.y, 0.75f, 1e-5);
    // The new place reaches the joined mesh through the next draw, which skins the bones again, so
    // Render has to come before the box is measured.
    o.SetPosition({-2, 0, 0});
    o.Render();
    EXPECT_NEAR(BoxOf(model.GetRootMesh()).Min.x, -2, 1e-5);
    EXPECT_FLOAT_EQ(o.WorldBox.Min.x, -2);
    // Mode 3 makes a tree; both are objects of their own model.
    const std::int32_t tree = engine->AddD3DObjectEx({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "tree", "");
    ASSERT_GE(tree, 0);
    EXPECT_EQ(ModelOf(tree).Mode, 3);
    EXPECT_NE(dynamic_cast<TD3DTreeMesh*>(ModelOf(tree).GetSkinnedMesh()), nullptr);
    EXPECT_GT(Object(tree).Render(), 0);
    EXPECT_NE(Object(tree).GetModelIndex(), o.GetModelIndex());
    // The editor's queries answer for mode 2 only.
    TSMAnimInfo info;
    EXPECT_TRUE(model.GetAnimationInfo(info));
    EXPECT_FALSE(ModelOf(tree).GetAnimationInfo(info));
    EXPECT_EQ(ModelOf(tree).GetAnimationProgress(0), 0.0);
}

// The part cube is made while the engine walks its lists: the walks go by
// index, so the solid list may grow under them (AddressSanitizer watches).
TEST_F(SkinnedDrawTest, AFrameThatGrowsTheSolidListRunsClean) {
    WriteData("bar.x", XSkinnedBar());
    Start();
    engine->PresentParams.BackBufferWidth = 800;
    engine->PresentParams.BackBufferHeight = 600;
    engine->SetProjection(0.2f, 150.0f, 0.7853982f);
    // The bar stands at z = 5, ten units in front of the camera, so that it is in view and its
    // part cube is made during RenderFrame.
    engine->MoveCamera(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 0}, true);
    const std::int32_t index =
        engine->AddD3DObject("bar.x", {0, 0, 5}, {0, 0, 0}, {1, 1, 1}, 5, 2, 0, 1.0f, "");
    ASSERT_GE(index, 0);
    // The first cube gives the list an element and a capacity. On an empty list the loop below
    // could find size and capacity both 0 and add nothing.
    engine->AddCube({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, true);
    while (engine->SimpleObjects.size() < engine->SimpleObjects.capacity())
        engine->AddCube({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF, true);
    // With size equal to capacity, the next cube forces the list to move its storage while it is
    // being walked. This size is also the slot that cube will take.
    const std::size_t full = engine->SimpleObjects.size();
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(engine->RenderFrame(), D3D_OK);
    TD3DSkinnedMesh* skinned = ModelOf(index).GetSkinnedMesh();
    EXPECT_EQ(skinned->PartCubes[0], std::int32_t(full));
    // Three frames add one cube in total: the first makes it and the other two fit it again.
    EXPECT_EQ(engine->SimpleObjects.size(), full + 1);
}
