// The render objects' shadow hooks and the engine's shadow switch.
#include "shadowfixture.h"

#include "casters.h"
#include "engine3d/core/shadow.h"
#include "engine3d/objects/light.h"

#include <cstring>

namespace {

using ShadowHookTest = ShadowEngineTest;

// Builds a light for the cases below. In the cases' own words type 1 is a point light, 2 a spot
// light and 3 a directional one; fields not set here keep the defaults of TLightSource.
TLightSource Light(const TD3DVector& position, std::int32_t type, bool enabled, float range) {
    TLightSource s;
    s.Position = position;
    s.LightType = type;
    s.Enabled = enabled;
    s.Range = range;
    return s;
}

// SetShadows(true) is a request: ShadowsOn follows it only where the depth format has stencil
// bits. D24S8 has 8, D16 none, so there the switch stays off.
TEST_F(ShadowHookTest, ShadowsNeedStencilBits) {
    struct Case {
        D3DFORMAT depth;
        bool on;
    } cases[] = {{D3DFMT_D24S8, true}, {D3DFMT_D16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.depth));
        // Must come before MakeInitialised, which hands these settings to the null device that the
        // new engine starts on.
        settings.depthFormats = {c.depth};
        TEngine& e = MakeInitialised();
        e.SetShadows(true);
        EXPECT_EQ(e.ShadowsOn, c.on);
        e.SetShadows(false);
        EXPECT_FALSE(e.ShadowsOn);
        // TearDown deletes only the engine held last, so each round frees its own. Clearing the
        // pointer keeps TearDown from deleting it a second time.
        delete engine;
        engine = nullptr;
        GameEngine = nullptr;
    }
}

TEST_F(ShadowHookTest, VolumesFollowTheLightThatLightIndicesNames) {
    TEngine& e = MakeInitialised();
    // The cube turned a quarter about y, at (2, 0, 0).
    TCasterCube cube(0, D3DVECTOR{2, 0, 0}, D3DVECTOR{0, 1.5707963f, 0}, D3DVECTOR{1, 1, 1},
                     0xFFFFFFFF);
    ASSERT_NE(cube.Mesh, nullptr);

    // False is returned only here, where the engine has no lights. Once there are some, the hook
    // returns true even if no volume comes of it, so the volume list has to be checked as well.
    EXPECT_FALSE(cube.CreateShadowVolume());  // no light at all
    EXPECT_TRUE(cube.ShadowVolumes.empty());

    // Offset from the cube by (0, 10, 1), about 10.05 away: inside a range of 50, outside one of
    // 5. The 1 along z makes the turn show: in object space it lies along x.
    const TD3DVector above{2, 10, 1};
    D3DXVECTOR3 objectSpace;
    D3DXVec3TransformCoord(&objectSpace, &above, &cube.InverseWorld);
    // For a directional light the inverse rotation is applied once more on top of the object space
    // position. Two quarter turns make a half turn, so the offset (0, 10, 1) ends as (0, 10, -1).
    D3DXMATRIX inverseRotation;
    D3DXMatrixInverse(&inverseRotation, nullptr, &cube.RotationMatrix);
    D3DXVECTOR3 turnedBack;
    D3DXVec3TransformCoord(&turnedBack, &objectSpace, &inverseRotation);

    struct Case {
        const char* name;
        TLightSource light;
        std::int32_t index;
        bool volume;
        TD3DVector lastLight;
    } cases[] = {
        {"point light in range", Light(above, 1, true, 50), 0, true, objectSpace},
        {"spot light in range", Light(above, 2, true, 50), 0, true, objectSpace},
        {"directional light turned back", Light(above, 3, true, 50), 0, true, turnedBack},
        {"out of range", Light(above, 1, true, 5), 0, false, {}},
        {"switched off", Light(above, 1, false, 50), 0, false, {}},
        {"no light named", Light(above, 1, true, 50), -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One cube serves all cases, so those without a volume also show that the volume left by
        // the case before is dropped.
        e.LightSources = {c.light};
        cube.LightIndices[0] = c.index;
        // Marks the caster as moved, so that no case passes on a volume kept from the one before.
        // The hook must clear the mark even when no light reaches the cube.
        cube.Moved = true;
        EXPECT_TRUE(cube.CreateShadowVolume());
        EXPECT_FALSE(cube.Moved);
        if (!c.volume) {
            EXPECT_TRUE(cube.ShadowVolumes.empty());
            continue;
        }
        ASSERT_EQ(cube.ShadowVolumes.size(), 1u);
        const TD3DShadowVolume* v = cube.ShadowVolumes[0];
        EXPECT_TRUE(v->Active);
        EXPECT_NE(v->Mesh, nullptr);
        EXPECT_LT(VecLength(v->LastLight - c.lastLight), 1e-4f);
        EXPECT_EQ(0, std::memcmp(&v->World, &cube.World, sizeof(D3DXMATRIX)));
    }

    // Without light sources the Direct3D lights serve.
    e.LightSources.clear();
    TD3DLight lamp("lamp", 0);
    lamp.Position = above;
    lamp.Light.Type = D3DLIGHT_POINT;
    lamp.Light.Range = 50;
    e.Lights = {&lamp};
    // The last case left the index at -1, which names no light.
    cube.LightIndices[0] = 0;
    // A light that was never switched on casts nothing; once on, it does.
    EXPECT_TRUE(cube.CreateShadowVolume());
    EXPECT_TRUE(cube.ShadowVolumes.empty());
    lamp.Enable(true);
    EXPECT_TRUE(cube.CreateShadowVolume());
    ASSERT_EQ(cube.ShadowVolumes.size(), 1u);
    EXPECT_TRUE(cube.ShadowVolumes[0]->Active);
    EXPECT_LT(VecLength(cube.ShadowVolumes[0]->LastLight - objectSpace), 1e-4f);
    // The engine holds a pointer to the local lamp and outlives it until TearDown, so the list is
    // emptied first.
    e.Lights.clear();
    cube.FreeShadowVolumes();
    EXPECT_TRUE(cube.ShadowVolumes.empty());
}

// The hook locks the mesh only to rebuild: when the light or the caster moved.
TEST_F(ShadowHookTest, AVolumeIsRebuiltFromItsMeshOnlyWhenTheLightOrTheCasterMoved) {
    TEngine& e = MakeInitialised();
    e.LightSources = {Light(TD3DVector{0, 10, 0}, 1, true, 100)};
    TCasterCube cube(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF);
    // The first build, so that the cases start from a volume that is up to date.
    ASSERT_TRUE(cube.CreateShadowVolume());
    ASSERT_EQ(cube.ShadowVolumes.size(), 1u);
    struct Case {
        const char* name;
        void (*change)(TEngine&, TCasterCube&);
        bool rebuilt;
    } cases[] = {
        {"nothing moved", [](TEngine&, TCasterCube&) {}, false},
        {"the light by 0.005",
         [](TEngine& e, TCasterCube&) { e.LightSources[0].Position.x += 0.005f; }, false},
        {"the light by 0.02",
         [](TEngine& e, TCasterCube&) { e.LightSources[0].Position.x += 0.02f; }, true},
        {"the caster", [](TEngine&, TCasterCube& c) { c.SetPosition(D3DVECTOR{1, 0, 0}); }, true},
        {"nothing again", [](TEngine&, TCasterCube&) {}, false},
    };
    // The changes add up: after 0.005 without a rebuild, the next 0.02 puts the light 0.025 from
    // where the volume was built. The last case shows that the caster's move was used up by one
    // rebuild.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(e, cube);
        const TD3DVector before = cube.ShadowVolumes[0]->LastLight;
        // The count of buffer locks tells a rebuild from a reuse, as both return true and leave an
        // active volume.
        const UINT locks = D3D9GetTestStats(e.Device).bufferLocks;
        EXPECT_TRUE(cube.CreateShadowVolume());
        ASSERT_EQ(cube.ShadowVolumes.size(), 1u);
        const TD3DShadowVolume& v = *cube.ShadowVolumes[0];
        EXPECT_TRUE(v.Active);
        EXPECT_NE(v.Mesh, nullptr);
        EXPECT_EQ(D3D9GetTestStats(e.Device).bufferLocks > locks, c.rebuilt);
        // LastLight must stay at the position last built from; were it updated without a rebuild,
        // many small steps could carry the light far from its volume unnoticed.
        if (!c.rebuilt) {
            EXPECT_EQ(VecLength(v.LastLight - before), 0.0f);
        }
        EXPECT_EQ(0, std::memcmp(&v.World, &cube.World, sizeof(D3DXMATRIX)));
    }
}

TEST_F(ShadowHookTest, VolumesAreDrawnOnlyForVisibleCastersWithShadowsOn) {
    TEngine& e = MakeInitialised();
    e.LightSources = {Light(TD3DVector{0, 10, 0}, 1, true, 100)};
    TCasterCube cube(0, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF);
    struct Case {
        const char* name;
        bool shadows, visible, casts;
        bool drawn;
    } cases[] = {
        {"all on", true, true, true, true},
        {"shadows off", false, true, true, false},
        {"hidden", true, false, true, false},
        {"casts none", true, true, false, false},
    };
    // Each case after the first turns off one of the three conditions, so each alone must stop the
    // drawing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.SetShadows(c.shadows);
        cube.Visible = c.visible;
        cube.CastsShadow = c.casts;
        // Nothing has called CreateShadowVolume here: drawing has to bring the volume up to date
        // itself. The result is the number of faces drawn.
        const std::int32_t faces = cube.RenderShadowVolume();
        if (c.drawn) {
            ASSERT_EQ(cube.ShadowVolumes.size(), 1u);
            EXPECT_GT(faces, 0);
            EXPECT_EQ(faces, std::int32_t(cube.ShadowVolumes[0]->Mesh->GetNumFaces()));
        } else {
            // Only the count is checked, as the volume built by the first case may still be held.
            EXPECT_EQ(faces, 0);
        }
    }
    // Wireframe volumes put the fill mode back.
    e.SetShadows(true);
    // The last case left CastsShadow off, which would stop the draw.
    cube.Visible = cube.CastsShadow = true;
    cube.Wireframe = true;
    EXPECT_GT(cube.RenderShadowVolume(), 0);
    DWORD fill = 0;
    e.Device->GetRenderState(D3DRS_FILLMODE, &fill);
    EXPECT_EQ(fill, DWORD(D3DFILL_SOLID));
}

}  // namespace
