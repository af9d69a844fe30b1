// The sprite holder across device loss, the projector's placement, the empty
// mesh pool and the water surface with its clip planes.
#include "shadowfixture.h"

#include "engine3d/core/dxsprite.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/resources.h"
#include "engine3d/core/water.h"
#include "engine3d/objects/simpleobj.h"

#include <cmath>
#include <cstring>

namespace {

using EnginePartsTest = ShadowEngineTest;

TEST_F(EnginePartsTest, SpriteHolderDrawsNothingWhileReleased) {
    TEngine& e = MakeInitialised();
    TDXSprite holder;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(SUCCEEDED(e.Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  &texture, nullptr)));
    const D3DXVECTOR3 at(10, 10, 0);
    auto draws = [&] { return D3D9GetTestStats(e.Device).drawCalls; };

    UINT before = draws();
    holder.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    EXPECT_GT(draws(), before);

    EXPECT_EQ(holder.Release(), S_OK);
    EXPECT_EQ(holder.Sprite, nullptr);
    before = draws();
    holder.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    holder.SetTransform(IdentityMatrix);
    EXPECT_EQ(draws(), before);

    EXPECT_TRUE(SUCCEEDED(holder.Restore()));
    holder.DrawTexture(texture, nullptr, nullptr, &at, 0xFFFFFFFF);
    EXPECT_GT(draws(), before);
    texture->Release();
}

TEST_F(EnginePartsTest, ProjectorPlacement) {
    struct Case {
        TD3DVector position, target, direction;
    } cases[] = {
        {{0, 5, 0}, {0, 0, 0}, {0, -1, 0}},
        {{0, 5, -5}, {0, 0, 0}, {0, -0.70710677f, 0.70710677f}},
        {{3, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        TProjector p;
        p.SetPlacement(c.position, c.target);
        EXPECT_LT(VecLength(p.GetDirection() - c.direction), 1e-5f);
        EXPECT_EQ(p.GetPosition(), c.position);
    }
    // The view puts the projector at the origin looking down +z at its target.
    TProjector p;
    p.SetPlacement(TD3DVector{0, 5, -5}, TD3DVector{0, 0, 0});
    D3DXVECTOR3 eye, target;
    const D3DXMATRIX view = p.GetView();
    D3DXVec3TransformCoord(&eye, &p.Position, &view);
    D3DXVec3TransformCoord(&target, &p.Target, &view);
    EXPECT_LT(VecLength(eye), 1e-5f);
    EXPECT_NEAR(target.x, 0, 1e-5f);
    EXPECT_NEAR(target.y, 0, 1e-5f);
    EXPECT_NEAR(target.z, VecLength(p.Target - p.Position), 1e-4f);
    const D3DXMATRIX projection = p.GetProjection();
    EXPECT_TRUE(std::isfinite(projection._11) && projection._11 > 0);

    // The backup takes the placement values, not the matrices.
    p.Placement[12] = 7;
    p.SavePlacement();
    p.SetPlacement(TD3DVector{1, 1, 1}, TD3DVector{2, 2, 2});
    p.Placement[12] = 0;
    const D3DXMATRIX moved = p.GetView();
    p.RestorePlacement();
    EXPECT_EQ(p.Position, TD3DVector(0, 5, -5));
    EXPECT_EQ(p.Target, TD3DVector(0, 0, 0));
    EXPECT_EQ(p.Placement[12], 7u);
    EXPECT_EQ(0, std::memcmp(&moved, &p.View, sizeof(D3DXMATRIX)));
}

TEST_F(EnginePartsTest, AnEmptyMeshPoolDrawsNothing) {
    TEngine& e = MakeInitialised();
    ASSERT_NE(e.MeshPool, nullptr);
    const UINT before = D3D9GetTestStats(e.Device).drawCalls;
    EXPECT_EQ(e.MeshPool->Render(), 0);
    EXPECT_EQ(e.MeshPool->RenderEffects(), 0);
    EXPECT_EQ(D3D9GetTestStats(e.Device).drawCalls, before);
}

TEST_F(EnginePartsTest, WaterSurfaceAndItsClipPlanes) {
    TEngine& e = MakeInitialised();
    const UINT resources = D3D9GetTestStats(e.Device).liveResources;
    auto* water = new TD3DWater(TD3DVector{0, 2, 0}, 10, 20, "water.jpg");
    ASSERT_NE(water->Grid, nullptr);  // its surface, made by the water itself
    EXPECT_EQ(water->Grid->Colour, 0xFF050505u);
    EXPECT_FALSE(water->Grid->CastsShadow);
    EXPECT_FLOAT_EQ(water->Height, 2.0f);
    EXPECT_NE(water->Reflection, nullptr);  // a render target, not the named picture
    EXPECT_NE(water->Refraction, nullptr);
    EXPECT_NE(water->DepthSurface, nullptr);

    auto side = [](const TD3DVector4& p, float y) { return p.y * y + p.w; };
    EXPECT_GE(side(water->ClipAbove, 1.995f), 0);  // y >= 1.99
    EXPECT_LT(side(water->ClipAbove, 1.985f), 0);
    EXPECT_GE(side(water->ClipBelow, 2.005f), 0);  // y <= 2.01
    EXPECT_LT(side(water->ClipBelow, 2.015f), 0);

    // While a clip plane is set, objects on its far side are not visible.
    {
    TSObjCube below(0, D3DVECTOR{0, -5, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF);
    TSObjCube above(1, D3DVECTOR{0, 9, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF);
    e.ClipActive = &water->ClipAbove;
    EXPECT_FALSE(below.IsVisible());
    EXPECT_TRUE(above.IsVisible());
    e.ClipActive = &water->ClipBelow;
    EXPECT_TRUE(below.IsVisible());
    EXPECT_FALSE(above.IsVisible());
    e.ClipActive = nullptr;
    }

    // The passes draw into the water's targets and leave the device as it was.
    IDirect3DSurface9* target = nullptr;
    e.Device->GetRenderTarget(0, &target);
    EXPECT_GE(water->RenderPasses(), 0);
    EXPECT_EQ(e.ClipActive, nullptr);
    IDirect3DSurface9* after = nullptr;
    e.Device->GetRenderTarget(0, &after);
    EXPECT_EQ(after, target);
    after->Release();
    target->Release();

    // Device lost: the textures and the surface go; a reset makes them again.
    water->Release();
    EXPECT_EQ(water->Reflection, nullptr);
    EXPECT_EQ(water->DepthSurface, nullptr);
    EXPECT_TRUE(SUCCEEDED(water->LoadTextures()));
    EXPECT_NE(water->Refraction, nullptr);
    delete water;
    // The grid's buffers stay bound to the device after its drawing.
    e.Device->SetStreamSource(0, nullptr, 0, 0);
    e.Device->SetIndices(nullptr);
    EXPECT_EQ(D3D9GetTestStats(e.Device).liveResources, resources);
}

}  // namespace
