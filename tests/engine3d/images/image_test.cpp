// The image quad on the null device: its geometry by anchor, colours and
// blending, sampler addressing, idle animations, billboard turns, moves,
// picking and the texture it draws with.
#include "imagefixture.h"

#include "engine3d/objects/terrain.h"
#include "platform/base/pascal.h"

#include <cmath>

namespace {

using ImageQuadTest = ImageTest;

DWORD RenderState(IDirect3DDevice9* d, D3DRENDERSTATETYPE state) {
    DWORD v = 0;
    d->GetRenderState(state, &v);
    return v;
}

// Reads sampler 0 only, the one these tests draw with.
DWORD SamplerState(IDirect3DDevice9* d, D3DSAMPLERSTATETYPE state) {
    DWORD v = 0;
    d->GetSamplerState(0, state, &v);
    return v;
}

TEST_F(ImageQuadTest, AnchorsPlaceThePositionOnTheQuad) {
    struct Case {
        std::uint8_t anchor;
        float minX, maxX, minY, maxY;
    } cases[] = {
        {ImageAnchorBottom, -10, 10, 0, 3},
        {ImageAnchorTop, -10, 10, -3, 0},
        {ImageAnchorRight, -20, 0, -1.5f, 1.5f},
        {ImageAnchorLeft, 0, 20, -1.5f, 1.5f},
        {1, -10, 10, -1.5f, 1.5f},
        {0, -10, 10, -1.5f, 1.5f},
    };
    // The anchor says which edge of the 20 x 3 quad lies on the position: at the bottom, y runs
    // from 0 to 3, and at the left, x runs from 0 to 20. The values 0 and 1 both centre it, giving
    // 10 and 1.5 to either side.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.anchor));
        auto image = Image(20, 3, c.anchor);
        EXPECT_FLOAT_EQ(image->WorldBox.MinX, c.minX);
        EXPECT_FLOAT_EQ(image->WorldBox.MaxX, c.maxX);
        EXPECT_FLOAT_EQ(image->WorldBox.MinY, c.minY);
        EXPECT_FLOAT_EQ(image->WorldBox.MaxY, c.maxY);
        EXPECT_FLOAT_EQ(image->WorldBox.MinZ, 0);
        EXPECT_FLOAT_EQ(image->WorldBox.MaxZ, 0);
    }
    auto image = Image();
    TVertexPNCT v{};
    image->GetVertex(3, v);
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.tv, 0.0f);
    // The quad has corners 0 to 3. v still holds corner 3 here, so the zeros show that an index
    // past the end clears the vertex and does not leave it as it was.
    image->GetVertex(4, v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.Diffuse, 0u);
}

TEST_F(ImageQuadTest, ColoursAlphaAndBlendModes) {
    struct Channel {
        float value;
        std::uint8_t byte;
    } channels[] = {{1.0f, 255}, {0.5f, 128}, {-0.2f, 0}, {1.2f, 255}, {0.0f, 0}};
    // A channel is limited to 0..1 and then rounded: 0.5 * 255 = 127.5 gives 128.
    for (const Channel& c : channels) EXPECT_EQ(ColorChannelByte(c.value), c.byte) << c.value;
    auto image = Image();
    image->SetColor(MakeColorValue(1.0f, 0.5f, -0.2f, 1.2f), false);
    // Packed as alpha, red, green, blue: 1.2 is limited to FF, 1.0 is FF, 0.5 is 80 and -0.2 is
    // limited to 00. The material keeps green as the float 0.5.
    EXPECT_EQ(image->Vertices[2].Diffuse, 0xFFFF8000u);
    EXPECT_FLOAT_EQ(image->Material.Diffuse.g, 0.5f);

    IDirect3DDevice9* d = engine->Device;
    struct Case {
        std::uint8_t blend;
        float alpha;
        float storedAlpha;
        std::uint8_t blendAfter;
        DWORD srcBlend;
    } cases[] = {
        {ImageOpaque, 1.5f, 1.0f, ImageOpaque, D3DBLEND_ONE},
        {ImageOpaque, 0.5f, 0.5f, ImageAlphaBlend, D3DBLEND_SRCALPHA},
        {ImageAdditive, 0.5f, 0.5f, ImageAdditive, D3DBLEND_ONE},
        {ImageAlphaBlend, -1.0f, 0.0f, ImageAlphaBlend, D3DBLEND_SRCALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.blend) << " " << c.alpha);
        auto i = Image(1, 1, 1, c.blend);
        // Alpha is limited to 0..1. An opaque image given less than 1 switches to alpha blending,
        // as it would otherwise ignore its alpha; an additive one keeps its mode.
        i->SetAlpha(c.alpha);
        EXPECT_FLOAT_EQ(i->Colour.a, c.storedAlpha);
        EXPECT_EQ(i->BlendMode, c.blendAfter);
        EXPECT_EQ(i->IsBlended(), c.storedAlpha < 1 || c.blendAfter != ImageOpaque);
        // The blocks recorded for the mode set its blending while drawing and
        // put the device's own back afterwards.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
        // No mode in the table uses D3DBLEND_DESTCOLOR as its source blend, so reading it after
        // EndDraw shows that the device's earlier state came back.
        i->BeginDraw();
        EXPECT_EQ(RenderState(d, D3DRS_SRCBLEND), c.srcBlend);
        // Blended images leave the depth buffer unwritten, so that what is drawn behind them later
        // is not cut away.
        EXPECT_EQ(RenderState(d, D3DRS_ZWRITEENABLE), DWORD(c.blendAfter == ImageOpaque));
        i->EndDraw();
        EXPECT_EQ(RenderState(d, D3DRS_SRCBLEND), DWORD(D3DBLEND_DESTCOLOR));
    }
}

TEST_F(ImageQuadTest, OnlyATextureScaleOfExactlyOneClamps) {
    IDirect3DDevice9* d = engine->Device;
    struct Case {
        float u, v;
        DWORD addressU, addressV;
    } cases[] = {{1.0f, 1.0f, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
                 {1.0001f, 1.0f, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
                 {1.0f, 3.0f, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}};
    for (const Case& c : cases) {
        auto image = Image();
        // The two axes are decided separately, and 1.0001 is already enough to wrap.
        image->SetTextureScale(c.u, c.v);
        image->BeginDraw();
        EXPECT_EQ(SamplerState(d, D3DSAMP_ADDRESSU), c.addressU) << c.u;
        EXPECT_EQ(SamplerState(d, D3DSAMP_ADDRESSV), c.addressV) << c.v;
        image->EndDraw();
        EXPECT_EQ(SamplerState(d, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
    }
}

// Animation 0 loops 4 frames at 5 per second, drawn at 60 frames per
// second; animation 2 plays 3 frames once. After each wrap (and while
// animation 0 is fresh) each frame has a 19-in-100 chance of animation 2.
TEST_F(ImageQuadTest, IdleAnimationsPlayAfterAWrapAndEnd) {
    struct Case {
        const char* name;
        int animations;
        bool hide;
    } cases[] = {{"three", 3, false}, {"three, hiding", 3, true}, {"two", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed seed makes the random switches, and so the counts below, the same on every run.
        SharedRandom().SetSeed(1);
        auto image = Image();
        image->HideWhenAnimationEnds = c.hide;
        image->AddAnimation(cells, AnimLoop, 5, 4, 4, 1);
        image->AddAnimation(cells, AnimLoop, 5, 4, 4, 1);
        if (c.animations == 3) image->AddAnimation(cells, AnimOnceForward, 10, 3, 4, 1);
        int switches = 0, returns = 0, lastWrap = 0;
        for (int n = 1; n <= 600 && image->Visible; ++n) {
            // Both values are taken before Update, because a wrap or a switch shows only as a
            // difference across the call.
            const std::int8_t before = image->CurrentAnimation;
            const std::int8_t frame = image->Animations[0]->GetFrame();
            image->Update();
            if (before == 0 && frame == 3 && image->Animations[0]->GetFrame() == 0) lastWrap = n;
            if (before == 0 && image->CurrentAnimation == 2) {
                ++switches;
                // At 60 frames and 5 cells a second a cell stays for about 12 updates, 13 with
                // rounding. A later switch would mean the draw went on after the first cell.
                EXPECT_LE(n - lastWrap, 13) << "frame " << n;
            }
            if (before == 2 && image->CurrentAnimation == 0) ++returns;
        }
        if (c.animations == 2) {
            EXPECT_EQ(switches, 0);
            EXPECT_EQ(image->CurrentAnimation, 0);
        } else if (c.hide) {
            // The image hides when animation 2 ends, which also stops the loop, so there is one
            // switch and no return to animation 0.
            EXPECT_EQ(switches, 1);
            EXPECT_FALSE(image->Visible);
            EXPECT_EQ(image->CurrentAnimation, 2);
        } else {
            EXPECT_GT(switches, 2);
            // The run may stop while animation 2 is still playing, so the last switch can lack its
            // return.
            EXPECT_GE(returns, switches - 1);
        }
    }
}

TEST_F(ImageQuadTest, CellChangesRewriteTheTextureCoordinates) {
    auto image = Image();
    image->SetTextureScale(2, 1);
    image->AddAnimation(cells, AnimLoop, 100, 8, 4, 2);
    EXPECT_EQ(image->TextureIndex, cells);
    image->SetAnimation(0);  // already current: no restart
    image->Animations[0]->Start(5);
    image->Update();  // to frame 6: column 2, row 1
    // Frame 6 of a grid 4 wide is column 6 % 4 = 2, row 6 / 4 = 1. A cell is 0.25 wide and the
    // texture scale doubles u, so the left edge is 1.0 and the right edge 1.5.
    EXPECT_FLOAT_EQ(image->Vertices[1].tu, 2 * 0.25f * 2);
    EXPECT_FLOAT_EQ(image->Vertices[1].tv, 0.5f);
    EXPECT_FLOAT_EQ(image->Vertices[2].tu, 3 * 0.25f * 2);
    EXPECT_FLOAT_EQ(image->Vertices[2].tv, 1.0f);
    // Update clears the flag once the coordinates are written, so they are not rewritten before
    // the next step.
    EXPECT_FALSE(image->Animations[0]->Changed);
    EXPECT_THROW(image->SetAnimation(-1), RangeError);
}

TEST_F(ImageQuadTest, The129thAnimationRaisesTheRangeError) {
    auto image = Image();
    // The index is kept in a std::int8_t, so 0 to 127 fit and a 129th animation has no number.
    // Speed 128 and texture 40000 below fail the same way, against 8 and 16 signed bits.
    for (int k = 0; k < 128; ++k) EXPECT_EQ(image->AddAnimation(cells, AnimStill, 5, 1, 1, 1), k);
    EXPECT_THROW(image->AddAnimation(cells, AnimStill, 5, 1, 1, 1), RangeError);
    EXPECT_THROW(Image()->AddAnimation(cells, AnimStill, 128, 1, 1, 1), RangeError);
    EXPECT_THROW(Image()->AddAnimation(40000, AnimStill, 5, 1, 1, 1), RangeError);
}

// The camera circles an upright billboard on the y = 0 plane; its front
// (-z turned by the yaw) always points at the camera.
TEST_F(ImageQuadTest, AnUprightBillboardKeepsFacingACirclingCamera) {
    auto image = Image(1, 1, 1, ImageOpaque, ImageUpright);
    TKamera& camera = *engine->Cameras[std::size_t(engine->CurrentCamera)];
    const float step = 2 * 3.1415927f / 72;
    float previousYaw = 0, previousX = 0;
    int jumps = 0;
    for (int k = 0; k < 72; ++k) {
        // From +x over +z (the side where the yaw jumps) on round to -x.
        const float angle = 3.1415927f / 2 - (float(k) + 0.5f) * step;
        // The half step keeps the camera off the axes: it goes from 87.5 degrees down in steps of
        // 5, so x is not 0 within the circle.
        camera.Position = TD3DVector(5 * std::sin(angle), 0, 5 * std::cos(angle));
        image->Update();
        ASSERT_TRUE(image->MatrixDirty);
        // Update only marks the matrix as dirty. The yaw is worked out here, so the front can be
        // checked only after this call.
        image->UpdateMatrix();
        const D3DXVECTOR3 back(0, 0, -1);
        D3DXVECTOR3 front;
        D3DXVec3TransformNormal(&front, &back, &image->RotationMatrix);
        // Both vectors have length 1, so their dot product is the cosine of the angle between
        // them; 0.999 allows about 2.5 degrees.
        EXPECT_GT(VecDot(front, VecNormalize(camera.Position)), 0.999f) << "step " << k;
        // Crossing the +z axis takes the camera from 2.5 to -2.5 degrees and the yaw from about
        // -3.10 to 3.10. The number jumps by almost a full turn while the quad turns by only 5
        // degrees.
        if (k > 0 && previousX > 0 && camera.Position.x < 0 && camera.Position.z > 0) {
            EXPECT_LT(previousYaw, -3.0f);
            EXPECT_GT(image->Rotation.y, 3.0f);
            ++jumps;
        }
        previousYaw = image->Rotation.y;
        previousX = camera.Position.x;
    }
    EXPECT_EQ(jumps, 1);
    // Straight in front (x exactly 0) the yaw stays.
    image->Rotation.y = 0.3f;
    camera.Position = TD3DVector(0, 2, -5);
    image->UpdateMatrix();
    EXPECT_FLOAT_EQ(image->Rotation.y, 0.3f);
    EXPECT_TRUE(std::isfinite(image->World._11));
}

TEST_F(ImageQuadTest, PicksGiveTheWorldDistanceAndAPointInFront) {
    auto image = Image(4, 4);
    image->SetPosition(TD3DVector(0, 0, 5));
    float u = 0, v = 0, distance = 0;
    TD3DVector local, world;
    bool detail = true;
    // The ray runs along x = 3 and the quad ends at x = 2. detail goes in as true to show that a
    // miss sets it to false.
    EXPECT_FALSE(image->Pick(TD3DVector(3, 0, 0), TD3DVector(3, 0, 10), u, v, distance, local,
                             world, detail));
    EXPECT_FALSE(detail);
    // An oblique ray through the centre of the 4 x 4 quad at z = 5.
    ASSERT_TRUE(image->Pick(TD3DVector(-2, 0, 0), TD3DVector(2, 0, 10), u, v, distance, local,
                            world, detail));
    // From (-2, 0, 0) to the hit at (0, 0, 5) is the root of 4 + 25, about 5.385.
    EXPECT_NEAR(distance, std::sqrt(29.0f), 1e-4);
    EXPECT_NEAR(local.x, 0, 1e-5);
    EXPECT_NEAR(local.z, 0, 1e-5);
    // local is the hit itself, but world lies nine tenths of the way along the ray: -2 + 0.9 * 2 =
    // -0.2 and 0.9 * 5 = 4.5.
    EXPECT_NEAR(world.x, -0.2f, 1e-4);
    EXPECT_NEAR(world.z, 4.5f, 1e-4);
}

// A texture outside the list (or removed) draws untextured.
TEST_F(ImageQuadTest, ATextureBeyondTheListDrawsUntextured) {
    IDirect3DDevice9* d = engine->Device;
    auto image = Image();
    image->Batched = true;
    struct Case {
        std::int32_t texture;
        bool textured;
    } cases[] = {{cells, true}, {999, false}, {-5, false}};
    for (const Case& c : cases) {
        image->TextureIndex = c.texture;
        image->BeginDraw();
        EXPECT_EQ(image->Render(), 4);
        IDirect3DBaseTexture9* bound = nullptr;
        d->GetTexture(0, &bound);
        EXPECT_EQ(bound != nullptr, c.textured) << c.texture;
        // GetTexture adds a reference to what it returns, and without this Release the texture
        // would outlive the device's clean-up.
        if (bound) bound->Release();
        image->EndDraw();
    }
}

TEST_F(ImageQuadTest, MovesReachTheirTargetAndFollowTheGround) {
    // A fixed image moved to a point is drawn there.
    auto image = Image();
    image->MoveTo(TD3DVector(3, 0, 0), 0, 6, 0);
    int frames = 0;
    while (image->Move.Active && frames++ < 100) {
        image->Update();
        // Update moves Position; drawing brings the World matrix up to date, which the check of
        // _41 below relies on.
        image->RenderEffects();
    }
    EXPECT_FALSE(image->Move.Active);
    // The arrival test looks at the position before the step: up to two
    // steps past the target.
    EXPECT_NEAR(image->Position.x, 3, 0.21f);
    EXPECT_FLOAT_EQ(image->World._41, image->Position.x);
    EXPECT_EQ(image->DrawGroup, 0);

    // Over a terrain it takes the ground's height; removed on arrival.
    const std::int32_t t = engine->AddTerrain("", TD3DVector(0, 0, 0), 8, 8, 1, 1, 1, 1, false, 0);
    ASSERT_GE(t, 0);
    auto walker = Image();
    walker->SetPosition(TD3DVector(1, 5, 1));
    walker->MoveTo(TD3DVector(6, 5, 1), 0, 6, 0);
    walker->Move.FollowGround = walker->Move.RemoveOnArrival = true;
    walker->Update();
    float ground = -1;
    // The height is asked for at the walker's place after the step, because that is where its y
    // was set.
    ASSERT_TRUE(engine->Terrains[std::size_t(t)]->GetHeight(walker->Position.x, walker->Position.z,
                                                            ground));
    EXPECT_FLOAT_EQ(walker->Position.y, ground);
    while (walker->Move.Active && frames++ < 200) walker->Update();
    // Group 1 marks an image as removed; the first image had no RemoveOnArrival and stayed in
    // group 0.
    EXPECT_EQ(walker->DrawGroup, 1);
}

TEST_F(ImageQuadTest, DormantPulseAndFadeFollowTheirModes) {
    auto image = Image(2, 2);
    image->SetScale(TD3DVector(2, 2, 1));
    image->ScalePulse.MaxFactor = 1.5f;
    image->ScalePulse.Speed = 1;
    image->ScalePulse.Mode = 3;  // grow to 1.5 times, then go
    image->ColorFade.ColorA = MakeColorValue(1, 0, 0, 1);
    image->ColorFade.ColorB = MakeColorValue(0, 0, 1, 1);
    image->ColorFade.Speed = 2;
    image->ColorFade.Mode = 2;  // red to blue, then back to the base colour
    engine->FrameTime = 0.1;
    image->Update();
    // After 0.1 s the pulse has grown by 1 * 0.1 and the base scale of 2 becomes 2.2. The fade is
    // 2 * 0.1 = 0.2 of the way to blue, which leaves 0.8 of red.
    EXPECT_NEAR(image->Scale.x, 2.2f, 1e-5);
    EXPECT_NEAR(image->Colour.r, 0.8f, 1e-5);
    for (int k = 0; k < 10; ++k) image->Update();
    // Ten more updates would take the factor to 2.1, but it stops at 1.5, so the scale is 2 * 1.5
    // = 3. Reaching the limit removes the image, and the fade has ended by then as well.
    EXPECT_NEAR(image->Scale.x, 3.0f, 1e-5);
    EXPECT_EQ(image->DrawGroup, 1);
    EXPECT_EQ(image->ColorFade.Mode, 0);
    EXPECT_FLOAT_EQ(image->Colour.r, 1.0f);  // the white of construction
}

}  // namespace
