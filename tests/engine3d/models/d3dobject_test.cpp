// The X-model object: picking as a table, drawing hidden, the shared model's
// scale, the highlight, tangents from effects, the shadow volume of a 32-bit
// mesh and the physics mesh of a frame tree.
#include "modelfixture.h"

#include "engine3d/core/shadow.h"
#include "platform/d3d9/d3d9caps.h"

#include <ode/ode.h>

using namespace fixtures;

namespace {

using ObjectTest = ModelTest;

// One red material covers the box; the highlight test relies on that red having no green in it.
XMesh Cube(const TD3DVector& min, const TD3DVector& max) {
    return XBox(min, max, {ColourMaterial(0xFFFF0000)});
}

TEST_F(ObjectTest, PicksAsTheRayAndTheModelSay) {
    WriteData("box.x", XMeshFile(Cube({-1, -1, -1}, {1, 1, 1})));
    // Two small cubes in opposite corners: their box has a hollow middle.
    WriteData("corners.x", XMeshFile(XJoin(Cube({-1, -1, -1}, {-0.8f, -0.8f, -0.8f}),
                                           Cube({0.8f, 0.8f, 0.8f}, {1, 1, 1}))));
    // Two frames whose meshes lie one behind the other along z.
    WriteData("tree.x", XFrameFile({XFrame{"near", {Cube({-1, -1, 2}, {1, 1, 3})}, {}},
                                    XFrame{"far", {Cube({-1, -1, 6}, {1, 1, 7})}, {}}}));
    // A frame whose matrix would move its box to x = 3: the tree is drawn
    // without it, so the box is picked at x = 0, where it shows.
    XFrame moved{"moved", {Cube({-1, -1, -1}, {1, 1, 1})}, {}};
    // Set after construction, as the frame is listed above without a matrix of its own.
    D3DXMatrixTranslation(&moved.Matrix, 3, 0, 0);
    WriteData("moved.x", XFrameFile({moved}));
    TEngine& e = Start();
    // The object stands at z = 10 in each row, so the unit box shows its front face at z = 9. With
    // scale 2 the front is at 10 - 2 = 8. A miss leaves subHit at -1, and so does a hit in a frame
    // tree, whose hits are listed in FrameHits instead.
    struct Case {
        const char* name;
        const char* model;
        std::uint8_t mode;
        float scale;
        bool hidden, tinyBox, meshOnly;
        D3DVECTOR from, to;
        bool hit;
        float distance;
        std::int32_t subHit;
        D3DVECTOR point;
        std::size_t frameHits = 0;  // a frame tree's hits, the first named
        const char* firstFrame = "";
    } cases[] = {
        // clang-format off
        {"single mesh, front face", "box.x", 0, 1, false, false, false, {0, 0, 0}, {0, 0, 20}, true, 9, 0, {0, 0, 9}},
        {"scaled: world units", "box.x", 0, 2, false, false, false, {0, 0, 0}, {0, 0, 20}, true, 8, 0, {0, 0, 8}},
        {"hidden", "box.x", 0, 1, true, false, false, {0, 0, 0}, {0, 0, 20}, false, -1, -1, {}},
        {"beside the box", "box.x", 0, 1, false, false, false, {3, 0, 0}, {3, 0, 20}, false, -1, -1, {}},
        {"box missed though the mesh is there", "box.x", 0, 1, false, true, false, {0.5f, 0, 0}, {0.5f, 0, 20}, false, -1, -1, {}},
        {"mesh only: no box test", "box.x", 0, 1, false, true, true, {0.5f, 0, 0}, {0.5f, 0, 20}, true, 9, 0, {0.5f, 0, 9}},
        {"origin in the box: straight to the mesh", "box.x", 0, 1, false, true, false, {0, 0, 10}, {0, 0, 20}, true, 1, 0, {0, 0, 11}},
        {"box hit, mesh missed", "corners.x", 0, 1, false, false, false, {0, 0, 0}, {0, 0, 20}, false, -1, -1, {}},
        {"frame tree: the nearer frame", "tree.x", 1, 1, false, false, false, {0, 0, 0}, {0, 0, 30}, true, 12, -1, {0, 0, 12}, 2, "far"},  // reverse file order
        {"frame tree: where it is drawn", "moved.x", 1, 1, false, false, false, {0, 0, 0}, {0, 0, 20}, true, 9, -1, {0, 0, 9}, 1, "moved"},
        {"frame tree, mesh only: not where its frame would move it", "moved.x", 1, 1, false, false, true, {3, 0, 0}, {3, 0, 20}, false, -1, -1, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t index = AddObject(c.model, c.mode);
        ASSERT_GE(index, 0);
        TD3DObject& o = Object(index);
        o.SetPosition(D3DVECTOR{0, 0, 10});
        o.SetScale(D3DVECTOR{c.scale, c.scale, c.scale});
        o.Visible = !c.hidden;
        // The box shrinks to 0.1 on either side of the centre while the mesh still reaches 1. A
        // ray at x = 0.5 therefore misses the box but would meet the mesh, which separates the box
        // test from the mesh test.
        if (c.tinyBox) {
            o.LocalBox = MakeBoundingBox(-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f);
            o.BuildBoundingBoxLines();
        }
        // The starting values 123 and 5 match no expected result, so a Pick that left them
        // untouched would be noticed.
        float u = 0, v = 0, distance = 123;
        TD3DVector point{};
        std::int32_t subHit = 5;
        EXPECT_EQ(o.Pick(c.from, c.to, u, v, distance, point, subHit, c.meshOnly), c.hit);
        EXPECT_EQ(subHit, c.subHit);
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-4f);
            EXPECT_LT(VecLength(point - TD3DVector(c.point)), 1e-4f);
        } else if (!c.hidden && std::string(c.name) != "beside the box" && !c.tinyBox) {
            EXPECT_EQ(distance, -1);
        }
        if (c.mode == 1) {
            // In tree.x the near box starts at 10 + 2 = 12 and the far one at 10 + 6 = 16. The
            // hits are not sorted by distance: far is listed first and near last, so the last
            // entry carries the distance that Pick returned.
            ASSERT_EQ(o.FrameHits.size(), c.frameHits);
            if (c.frameHits > 0) {
                EXPECT_EQ(o.FrameHits[0].FrameName, c.firstFrame);
                EXPECT_NEAR(o.FrameHits.back().Distance, c.distance, 1e-4f);
            }
        }
        if (std::string(c.model) == "moved.x") {
            // The bounds are the mesh's own, as drawn.
            EXPECT_FLOAT_EQ(o.LocalBox.MinX, -1);
            EXPECT_FLOAT_EQ(o.LocalBox.MaxX, 1);
        }
        if (c.hidden) {
            EXPECT_EQ(o.Render(), -1);
        }
        // Each row starts with a new object, so a replaced box or a changed scale can't reach the
        // next one.
        e.RemoveObject(1, index);
    }
}

// Two objects made from one file share its model. SetScaleEx with true scales that shared model,
// with false only the object itself, and GetScaleEx reads back whichever of the two is asked for.
TEST_F(ObjectTest, ScalingTheModelResizesEveryUserAndRemeasuresOnlyOne) {
    WriteData("box.x", XMeshFile(Cube({-1, -1, -1}, {1, 1, 1})));
    TEngine& e = Start();
    const std::int32_t a = AddObject("box.x"), b = AddObject("box.x");
    ASSERT_GE(b, 0);
    // A single model for two objects is what the rest of the test depends on.
    EXPECT_EQ(e.XFiles.size(), 1u);
    Object(b).SetPosition(D3DVECTOR{0, 0, 10});
    Object(a).SetScaleEx(D3DVECTOR{2, 2, 2}, true);
    EXPECT_EQ(Object(a).GetScaleEx(true), TD3DVector(2, 2, 2));
    EXPECT_EQ(Object(a).GetScaleEx(false), TD3DVector(1, 1, 1));
    EXPECT_FLOAT_EQ(Object(a).LocalBox.MaxX, 2);
    EXPECT_FLOAT_EQ(Object(b).LocalBox.MaxX, 1);  // not measured again yet
    // B's mesh is the larger one: a ray from in front meets it at z = 8.
    float u, v, distance = 0;
    TD3DVector point;
    std::int32_t subHit;
    // The last argument skips the box test, as b's box still has its old size. The doubled mesh
    // reaches 2 in front of z = 10, which gives the 8 below.
    EXPECT_TRUE(Object(b).Pick(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 20}, u, v, distance, point,
                               subHit, true));
    EXPECT_NEAR(distance, 8, 1e-4f);
    // Measures b's box again from the resized mesh; until this call only a, through which the
    // scale was set, had the new bounds.
    Object(b).UpdateModelBounds();
    EXPECT_FLOAT_EQ(Object(b).LocalBox.MaxX, 2);
    // The object's own scale leaves the model alone.
    Object(b).SetScaleEx(D3DVECTOR{3, 3, 3}, false);
    EXPECT_EQ(Object(b).GetScaleEx(false), TD3DVector(3, 3, 3));
    EXPECT_EQ(Object(a).GetScaleEx(true), TD3DVector(2, 2, 2));
}

// SetHighlight raises the emissive part of Material and leaves BaseMaterial alone, so the
// highlight can be taken back. What reaches the device depends on OwnMaterial.
TEST_F(ObjectTest, TheHighlightShowsOnlyThroughTheObjectsOwnMaterial) {
    WriteData("box.x", XMeshFile(Cube({-1, -1, -1}, {1, 1, 1})));
    TEngine& e = Start();
    TD3DObject& o = Object(AddObject("box.x"));
    o.SetPosition(D3DVECTOR{0, 0, 10});
    o.SetHighlight(true);
    EXPECT_TRUE(o.Highlighted);
    EXPECT_FLOAT_EQ(o.Material.Emissive.r, 0.5f);
    EXPECT_FLOAT_EQ(o.BaseMaterial.Emissive.r, 0);
    // Without its own material the object is drawn with the model's red: no emission and no green.
    // With it, the highlighted grey arrives, 0.5 emissive and 0.6 green.
    struct Case {
        bool own;
        float emissive, diffuseGreen;
    } cases[] = {{false, 0, 0}, {true, 0.5f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        o.OwnMaterial = c.own;
        EXPECT_EQ(o.Render(), 24);
        D3DMATERIAL9 m{};
        // Reads the material the device was last given, so Render has to come first.
        e.Device->GetMaterial(&m);
        EXPECT_FLOAT_EQ(m.Emissive.r, c.emissive);
        EXPECT_FLOAT_EQ(m.Diffuse.g, c.diffuseGreen);  // the model's red, or the base grey
    }
    o.SetHighlight(false);
    EXPECT_FLOAT_EQ(o.Material.Emissive.r, 0);
    // SetMaterial makes the material the object's own.
    o.OwnMaterial = false;
    // The flag was cleared just above, so finding it set can only be the work of this call.
    o.SetMaterial(MaterialFromRGBA(0, 1, 0, 1));
    EXPECT_TRUE(o.OwnMaterial);
}

// Tangents are made on demand. A per-pixel lighting effect adds none, a normal-mapping effect adds
// them to the shared mesh, and they go again once no effect is left.
TEST_F(ObjectTest, NormalMappedEffectsGiveTheModelTangents) {
    std::filesystem::create_directories(folder / "Shader");
    // The effect file has to be in the test's own program folder, where the engine started below
    // looks for it.
    std::filesystem::copy_file(
        std::filesystem::path(REDUDE_SOURCE_DIR) / "assets" / "shaders" / "lights.fx",
        folder / "Shader" / "lights.fx");
    WriteData("box.x", XMeshFile(Cube({-1, -1, -1}, {1, 1, 1})));
    Start();
    TD3DObject& o = Object(AddObject("box.x"));
    TD3DMesh& mesh = *ModelOf(0).Root->Mesh;
    ASSERT_TRUE(o.AddEffect(2, "PerPixelPointLighting"));
    EXPECT_FALSE(mesh.HasTangents);
    ASSERT_TRUE(o.AddEffect(3, "NormalMappingPointLighting"));
    EXPECT_TRUE(mesh.HasTangents);
    o.UpdateEffectState();
    EXPECT_TRUE(o.Effects.empty());
    EXPECT_FALSE(mesh.HasTangents);
}

// Builds the shadow volume twice for the same box and light, first with the loaded mesh and then
// with a clone using 32-bit indices, and expects identical edges and vertex counts.
TEST_F(ObjectTest, AThirtyTwoBitModelCastsTheVolumeOfItsSixteenBitTwin) {
    WriteData("box.x", XMeshFile(Cube({-1, -1, -1}, {1, 1, 1})));
    TEngine& e = Start();
    e.SetShadows(true);
    ASSERT_TRUE(e.ShadowsOn);
    TLightSource light;
    light.Position = TD3DVector{3, 8, 2};
    light.LightType = 1;
    light.Enabled = true;
    light.Range = 100;
    e.LightSources = {light};
    TD3DObject& o = Object(AddObject("box.x"));
    ASSERT_TRUE(o.CreateShadowVolume());
    ASSERT_EQ(o.ShadowVolumes.size(), 1u);
    // A copy, because FreeShadowVolumes below discards the volume it comes from.
    const std::vector<TShadowEdge> edges = o.ShadowVolumes[0]->Edges;
    const std::int32_t vertices = o.ShadowVolumes[0]->VertexCount;
    EXPECT_FALSE(edges.empty());
    // The same mesh with 32-bit indices in its place.
    TD3DMesh& mesh = *ModelOf(0).Root->Mesh;
    ID3DXMesh* wide = nullptr;
    ASSERT_EQ(mesh.Mesh->CloneMeshFVF(D3DXMESH_32BIT | D3DXMESH_MANAGED, mesh.Mesh->GetFVF(),
                                      e.Device, &wide),
              D3D_OK);
    // The old mesh is released only after the clone has been made from it. The model then holds
    // the one reference to the clone, so the test doesn't release it.
    mesh.Mesh->Release();
    mesh.Mesh = wide;
    o.FreeShadowVolumes();
    o.Moved = true;
    ASSERT_TRUE(o.CreateShadowVolume());
    ASSERT_EQ(o.ShadowVolumes.size(), 1u);
    EXPECT_EQ(o.ShadowVolumes[0]->Edges, edges);
    EXPECT_EQ(o.ShadowVolumes[0]->VertexCount, vertices);
    // Hidden or without shadows: no volume.
    o.Visible = false;
    EXPECT_FALSE(o.CreateShadowVolume());
}

// Where a ray along +z from (x, y, -10) first meets G; -100 when it does not.
float RayZ(dGeomID g, float x, float y) {
    // The ray belongs to no space and is tested against g alone, so it has to be destroyed here.
    // It runs from z = -10 to z = 90, which means -100 can't be mistaken for a hit.
    dGeomID ray = dCreateRay(nullptr, 100);
    dGeomRaySet(ray, x, y, -10, 0, 0, 1);
    dContactGeom c;
    // The 1 limits the result to a single contact, which is all that c has room for.
    const int n = dCollide(ray, g, 1, &c, sizeof(c));
    dGeomDestroy(ray);
    return n > 0 ? float(c.pos[2]) : -100;
}

// The two frames' boxes stand apart in x and in depth, so each ray can tell which one it met. At x
// = -2 it meets the left box at z = 0, at x = 2 the right one at z = 4. At x = 0 it passes through
// the gap between -1 and 1, so the geometry is the meshes themselves and not a box around both.
TEST_F(ObjectTest, AFrameTreesPhysicsMeshHoldsTheMeshesOfEveryFrame) {
    WriteData("tree.x", XFrameFile({XFrame{"left", {Cube({-3, -1, 0}, {-1, 1, 2})}, {}},
                                    XFrame{"right", {Cube({1, -1, 4}, {3, 1, 6})}, {}}}));
    TEngine& e = Start();
    // The world is created before the object asks for its physics mesh.
    e.CreatePhysicsWorld();
    TD3DObject& o = Object(AddObject("tree.x", 1));
    ASSERT_TRUE(o.CreateTriMeshPhysics(false));
    ASSERT_NE(o.Physics.Geom, nullptr);
    EXPECT_NEAR(RayZ(o.Physics.Geom, -2, 0), 0, 1e-4f);
    EXPECT_NEAR(RayZ(o.Physics.Geom, 2, 0), 4, 1e-4f);
    EXPECT_EQ(RayZ(o.Physics.Geom, 0, 0), -100);
    // Freed while the engine and its physics world still exist; the fixture deletes the engine
    // afterwards.
    o.FreePhysics();
}

}  // namespace
