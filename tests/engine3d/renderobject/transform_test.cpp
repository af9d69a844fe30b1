// Placement, matrices, bounds, the ray test and the draw wrapper of the
// render-object base.
#include "fixture.h"

#include "engine3d/core/geometry.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Compares by absolute difference because the placement cases turn objects by Pi / 2, where float
// sine and cosine leave residues near 4e-8 instead of exact zeros.
void ExpectVector(const D3DVECTOR& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// e lists the matrix row by row: i / 4 is the row and i % 4 the column, so element 12 is m[3][0],
// the x translation. The index in the message leads back to that cell.
void ExpectMatrix(const D3DMATRIX& m, const float (&e)[16], float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], e[i], tol) << "element " << i;
}

using PlacementTest = EngineTest;
using RayTest = EngineTest;
using DrawTest = EngineTest;

}  // namespace

TEST_F(PlacementTest, PlacementAndBounds) {
    struct Case {
        const char* name;
        std::function<void(TTestObject&)> run;
    };
    const Case cases[] = {
        {"a new object",
         [](TTestObject& o) {
             EXPECT_EQ(o.Info.Kind, 1);
             EXPECT_EQ(o.Info.Index, 3);
             // The id packs kind and index as kind * 100000 + index: 1 * 100000 + 3.
             EXPECT_EQ(o.Info.Id, 100003);
             EXPECT_EQ(o.Info.Category, 5);
             ExpectMatrix(o.World, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
             const D3DMATERIAL9 m = o.Material;
             EXPECT_FLOAT_EQ(m.Diffuse.r, 0.6f);
             EXPECT_FLOAT_EQ(m.Diffuse.a, 1);
             EXPECT_FLOAT_EQ(m.Ambient.g, 0.6f);
             EXPECT_FLOAT_EQ(m.Specular.b, 1);
             EXPECT_FLOAT_EQ(m.Emissive.r, 0);
             EXPECT_FLOAT_EQ(m.Emissive.a, 1);
             EXPECT_FLOAT_EQ(m.Power, 50);
             EXPECT_TRUE(SameMaterial(o.Material, o.BaseMaterial));
             EXPECT_TRUE(o.Visible && o.Pickable && o.Specular && o.AutoUpdateMatrix && o.Moved);
             EXPECT_EQ(o.TextureIndex, -1);
             EXPECT_EQ(o.Physics.ShapeIndex, -1);
             // Light 0 is assigned from the start, while -1 marks a slot without a light, so zero
             // must not be taken for empty.
             EXPECT_EQ(o.LightIndices[0], 0);
             EXPECT_EQ(o.LightIndices[4], -1);
         }},
        {"SetPosition with the same and with another value",
         [](TTestObject& o) {
             o.SetPosition(TD3DVector(1, 2, 3));
             // Cleared by hand so that the next call shows whether the setter raises it. Equal
             // coordinates leave it down; a change in z alone is enough to raise it.
             o.Moved = false;
             o.SetPosition(TD3DVector(1, 2, 3));
             EXPECT_FALSE(o.Moved);
             o.SetPosition(TD3DVector(1, 2, 3.5f));
             EXPECT_TRUE(o.Moved);
             ExpectVector(TD3DVector(o.World._41, o.World._42, o.World._43), 1, 2, 3.5f);
         }},
        {"SetScale keeps magnitudes, ScaleBy multiplies the base scale",
         [](TTestObject& o) {
             // SetScale stores absolute values in both Scale and BaseScale. ScaleBy reads
             // BaseScale but writes only Scale: 2 * 0.5 = 1 and |1 * -0.5| = 0.5. If it built on
             // Scale, the second call would give 0.5, 0.25, 0.25.
             o.SetScale(TD3DVector(-2, 1, 1));
             ExpectVector(o.Scale, 2, 1, 1);
             ExpectVector(o.BaseScale, 2, 1, 1);
             o.ScaleBy(TD3DVector(0.5f, -0.5f, 0.5f));
             ExpectVector(o.Scale, 1, 0.5f, 0.5f);
             ExpectVector(o.BaseScale, 2, 1, 1);
             o.ScaleBy(TD3DVector(0.5f, 0.5f, 0.5f));  // from the base, not cumulative
             ExpectVector(o.Scale, 1, 0.5f, 0.5f);
         }},
        {"ScaleToSize of a 2 x 4 x 8 box to 4",
         [](TTestObject& o) {
             o.LocalBox = Box(2, 4, 8);
             o.UpdateMatrix();
             // The longest side sets one factor for all axes: 4 / 8 = 0.5. The half extents 1, 2,
             // 4 therefore become 0.5, 1, 2 and the proportions stay.
             o.ScaleToSize(4);
             ExpectVector(o.Scale, 0.5f, 0.5f, 0.5f);
             ExpectVector(o.WorldBox.Max, 0.5f, 1, 2);
         }},
        {"UpdateMatrix is Scaling x Rotation x Translation for row vectors",
         [](TTestObject& o) {
             o.SetScale(TD3DVector(2, 3, 4));
             o.SetRotation(TD3DVector(0, Pi / 2, 0));  // yaw: x goes to -z
             o.SetPosition(TD3DVector(1, 2, 3));
             // Each of the first three rows is the image of a local axis with its scale: x gives 2
             // * (0, 0, -1), y gives (0, 3, 0), z gives 4 * (1, 0, 0). The last row is the
             // position, unscaled and unturned because translation comes last.
             ExpectMatrix(o.World, {0, 0, -2, 0, 0, 3, 0, 0, 4, 0, 0, 0, 1, 2, 3, 1});
             D3DXMATRIX product;
             // The product is the identity only if InverseWorld was rebuilt along with World by
             // the setters.
             D3DXMatrixMultiply(&product, &o.World, &o.InverseWorld);
             ExpectMatrix(product, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
             // Converted in place: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and
             // moved to (1, 2, 1).
             D3DVECTOR p{1, 0, 0};
             o.LocalToWorld(p);
             ExpectVector(p, 1, 2, 1);
         }},
        {"WorldBox of a rotated box",
         [](TTestObject& o) {
             // A quarter turn about y swaps the half extents in x and z, so 1, 2, 3 become 3, 2, 1
             // around x = 10. The sphere's radius is the half diagonal, sqrt(14). The setters that
             // follow derive both bounds from this new box.
             o.LocalBox = Box(2, 4, 6);
             o.SetRotation(TD3DVector(0, Pi / 2, 0));
             o.SetPosition(TD3DVector(10, 0, 0));
             ExpectVector(o.WorldBox.Min, 7, -2, -1);
             ExpectVector(o.WorldBox.Max, 13, 2, 1);
             ExpectVector(o.WorldSphere.Center, 10, 0, 0);
             EXPECT_NEAR(o.WorldSphere.Radius, std::sqrt(9.0f + 4 + 1), 1e-5f);
         }},
        {"AutoUpdateMatrix off leaves the matrix to the draw wrapper",
         [](TTestObject& o) {
             o.AutoUpdateMatrix = false;
             // Taken after construction, so builds made while the object was set up do not count.
             const int builds = o.matrixBuilds;
             o.SetPosition(TD3DVector(5, 0, 0));
             o.SetScale(TD3DVector(2, 2, 2));
             EXPECT_TRUE(o.MatrixDirty);
             EXPECT_EQ(o.matrixBuilds, builds);
             EXPECT_EQ(o.World._41, 0);
             // Both pending changes cost one build, made before drawing because MatrixDirty is
             // set. The flag is cleared then, so the second RenderEffects below builds nothing.
             EXPECT_EQ(o.RenderEffects(), 7);
             EXPECT_EQ(o.matrixBuilds, builds + 1);
             EXPECT_FALSE(o.MatrixDirty);
             EXPECT_EQ(o.World._41, 5);
             EXPECT_EQ(o.World._11, 2);
             o.RenderEffects();
             EXPECT_EQ(o.matrixBuilds, builds + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own object, so flags and scales left by one cannot affect the next.
        TTestObject o(3, 1, Box(1, 1, 1));
        c.run(o);
    }
}

TEST_F(RayTest, RayAgainstTheWorldBox) {
    struct Case {
        const char* name;
        // The second vector is a point the ray passes through, not a direction. In the outside
        // case (0, 0.5, 0) to (1, 0.5, 0) runs level into the box; read as a direction, it would
        // climb to y = 2.5 at x = 4 and miss. The ray also goes on beyond that point.
        TD3DVector start, point;
        bool visible, hit;
        float distance;  // -1: left untouched
    };
    // A 2 x 2 x 2 box around (5, 0, 0).
    const Case cases[] = {
        {"from inside", {5.5f, 0.5f, 0}, {20, 0, 0}, true, true, 0},
        {"on the surface counts as inside", {4, 0, 0}, {0, 0, 0}, true, true, 0},
        {"from outside: distance to the centre",
         {0, 0.5f, 0},
         {1, 0.5f, 0},
         true,
         true,
         std::sqrt(25.0f + 0.25f)},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, true, false, -1},
        {"passing beside", {0, 3, 0}, {1, 3, 0}, true, false, -1},
        {"invisible", {5, 0, 0}, {6, 0, 0}, false, false, -1},
    };
    TTestObject* o = Make(Box(2, 2, 2));
    o->SetPosition(TD3DVector(5, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o->Visible = c.visible;
        // Reset before each call so that a miss which wrote a distance would show.
        float d = -1;
        EXPECT_EQ(o->IntersectRay(c.start, c.point, d), c.hit);
        EXPECT_NEAR(d, c.distance, 1e-5f);
    }
}

TEST_F(RayTest, VisibilityAgainstTheFrustum) {
    D3DXMATRIX view, proj;
    D3DXMatrixIdentity(&view);
    // With an identity view the camera sits at the origin looking along +z, with 90 degrees of
    // view and depths from 1 to 100. The object at z = 10 is inside, the one at z = -10 behind it.
    D3DXMatrixPerspectiveFovLH(&proj, Pi / 2, 1.0f, 1.0f, 100.0f);
    ExtractFrustumPlanes(view, proj, engine->FrustumPlanes);
    TTestObject* o = Make(Box(1, 1, 1));
    o->SetPosition(TD3DVector(0, 0, 10));
    EXPECT_TRUE(o->IsVisible());
    o->SetPosition(TD3DVector(0, 0, -10));
    EXPECT_FALSE(o->IsVisible());
    // This option only bypasses the frustum: the object behind the camera now passes, but its own
    // Visible flag still hides it.
    engine->RenderOptions |= 2;  // culling off
    EXPECT_TRUE(o->IsVisible());
    o->Visible = false;
    EXPECT_FALSE(o->IsVisible());
    o->Visible = true;

    // A clip plane decides alone: y >= 1 here, the frustum is not asked.
    const TD3DVector4 above(0, 1, 0, -1);
    engine->ClipActive = &above;
    // Culling is on again, so a visible result at z = -10 proves that the clip plane replaced the
    // frustum test.
    engine->RenderOptions = 0;
    struct Case {
        float y;
        bool visible;
    };
    // The unit box reaches 0.5 above its centre: at y = 0.4 its top is 0.9, below the plane, and
    // at 0.5 it touches 1 and counts as visible. The bounding sphere, with radius 0.87, would
    // already have passed at 0.4.
    const Case cases[] = {{-10, false}, {0.4f, false}, {0.5f, true}, {3, true}};
    for (const Case& c : cases) {
        o->SetPosition(TD3DVector(0, c.y, -10));  // behind the camera
        EXPECT_EQ(o->IsVisible(), c.visible) << c.y;
    }
    // The engine holds a pointer to the local plane, so it is cleared before that plane goes out
    // of scope.
    engine->ClipActive = nullptr;
}

TEST_F(DrawTest, LightingFollowsTheLastObjectAndWireframeIsRestored) {
    IDirect3DDevice9* device = engine->Device;
    ASSERT_NE(device, nullptr);
    auto state = [device](D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        device->GetRenderState(s, &v);
        return v;
    };
    TTestObject* lit = Make(Box(1, 1, 1));
    TTestObject* unlit = Make(Box(1, 1, 1));
    unlit->Specular = false;
    DWORD fillDuringRender = 0, lightingDuringRender = 0;
    // The callback runs inside RenderEffects and samples the device there; states read after the
    // call cannot show what was set and put back during it.
    for (TTestObject* o : {lit, unlit})
        o->onRender = [&] {
            fillDuringRender = state(D3DRS_FILLMODE);
            lightingDuringRender = state(D3DRS_LIGHTING);
        };

    // Each draw sets lighting from the object's own Specular flag and leaves it so. The unlit
    // object goes first, so the lit one has to switch lighting on again itself.
    unlit->RenderEffects();
    EXPECT_EQ(lightingDuringRender, 0u);
    EXPECT_EQ(state(D3DRS_LIGHTING), 0u);  // not restored
    lit->RenderEffects();
    EXPECT_EQ(lightingDuringRender, 1u);
    EXPECT_EQ(state(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(fillDuringRender, DWORD(D3DFILL_SOLID));

    struct Case {
        bool engineSwitch, objectSwitch;
        DWORD during;
    };
    // Either switch is enough for wireframe. Unlike lighting, the fill mode is back to solid after
    // each call, so the next object does not inherit it.
    const Case cases[] = {{true, false, D3DFILL_WIREFRAME},
                          {false, true, D3DFILL_WIREFRAME},
                          {false, false, D3DFILL_SOLID}};
    for (const Case& c : cases) {
        engine->Wireframe = c.engineSwitch;
        lit->Wireframe = c.objectSwitch;
        lit->RenderEffects();
        EXPECT_EQ(fillDuringRender, c.during) << c.engineSwitch << c.objectSwitch;
        EXPECT_EQ(state(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
    }
}

TEST_F(DrawTest, RenderTimeAndResultOfTheLastRender) {
    // With the manual clock, the only time that passes during the draw is the 0.25 seconds added
    // by the callback, which makes RenderTime predictable.
    EngineClockTest::SetManual(true);
    EngineClockTest::SetManualSeconds(100);
    TTestObject* o = Make(Box(1, 1, 1));
    o->onRender = [] { EngineClockTest::AdvanceManual(0.25); };
    EXPECT_EQ(o->RenderEffects(), 7);
    EXPECT_EQ(o->RenderResult, 7);
    EXPECT_NEAR(o->RenderTime, 0.25, 1e-6);
    // A hidden object skips its render, so the count stays at 1, yet result and time are reset to
    // 0 rather than keeping 7 and 0.25 from the earlier draw.
    o->Visible = false;
    EXPECT_EQ(o->RenderEffects(), 0);
    EXPECT_EQ(o->RenderResult, 0);
    EXPECT_EQ(o->RenderTime, 0);
    EXPECT_EQ(o->renders, 1);
}
