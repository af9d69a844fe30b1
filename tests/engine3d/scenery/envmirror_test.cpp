// The planar mirror on the null device: the reflection camera against the
// texture coordinates, hidden and out-of-view frames, the texture size from
// the caps, failures, device loss, a level mirror and the model form.
#include "sceneryfixture.h"

#include "engine3d/objects/models.h"
#include "tests/engine3d/support/xwriter.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

// The game's board mirror over a board box of -2 .. 2 with its top at 0.1.
const TD3DVector Board[4] = {{-2, 0.108f, 2}, {2, 0.108f, 2}, {2, 0.105f, -2}, {-2, 0.105f, -2}};
// Entry k belongs to Board[k]. The u runs against x (1 at x = -2, 0 at x = 2), so the picture is
// flipped left to right; v is 0 at the edge z = 2.
const float TexCoords[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// The helpers reach the device and the mirror through engine, so a test calls Start() before it
// uses them.
class MirrorTest : public SceneryTest {
protected:
    // The reference is to the object in the engine's single EnvMirror slot; it dies with
    // FreeEnvMirror or with the next mirror added.
    TD3DEnvMirror& Mirror(const TD3DVector* corners = Board, const std::string& model = "") {
        EXPECT_TRUE(engine->AddEnvMirror(corners[0], corners[1], corners[2], corners[3], model));
        return *engine->EnvMirror;
    }
    // Turns a line of sight into the pitch and yaw PlaceCamera takes, a positive pitch looking
    // down. From (0, 3, -3) to (0, 0.1, 0) d is (0, -2.9, 3), which gives a pitch of atan2(2.9,
    // 3), about 0.77, and a yaw of 0.
    void LookAt(const D3DVECTOR& eye, const D3DVECTOR& target) {
        const TD3DVector d = TD3DVector(target) - TD3DVector(eye);
        PlaceCamera(eye, D3DVECTOR{std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)),
                                   std::atan2(d.x, d.z), 0});
    }
    // GetRenderTarget adds a reference, which is given back at once: the pointer serves for
    // comparison only, and a surface still held would make a later device Reset fail.
    IDirect3DSurface9* Target() const {
        IDirect3DSurface9* s = nullptr;
        engine->Device->GetRenderTarget(0, &s);
        if (s) s->Release();
        return s;
    }
    IDirect3DSurface9* BackBuffer() const {
        IDirect3DSurface9* s = nullptr;
        engine->Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
        if (s) s->Release();
        return s;
    }
    // Compares the bits, so even a rounding difference in one plane counts as a change.
    bool SameFrustum(const TFrustumPlanes& a) const {
        return std::memcmp(&a, &engine->FrustumPlanes, sizeof a) == 0;
    }
};

// Projects the corners with the matrices the device holds during the pass. Corner 0 must land on
// (1, 0), so its x / w and y / w are both 1: (1 + 1) / 2 = 1 and (1 - 1) / 2 = 0.
TEST_F(MirrorTest, EachCornerLandsOnItsTextureCoordinate) {
    TEngine& e = Start();
    TD3DEnvMirror& m = Mirror();
    EXPECT_EQ(m.TextureWidth, 2048);
    // Board falls by 0.003 over a depth of 4, so its normal leans about 0.00075 from straight up,
    // just inside the tolerance.
    EXPECT_LT(VecLength(m.Normal - TD3DVector(0, 1, 0)), 1e-3f);
    std::mt19937 random(7);
    // A height of at least 0.5 keeps the eye above the mirror, and the view is aimed at its
    // middle, so a pass is due in every round.
    std::uniform_real_distribution<float> across(-3, 3), height(0.5f, 6);
    for (int i = 0; i < 20; ++i) {
        const TD3DVector eye(across(random), height(random), across(random));
        SCOPED_TRACE(::testing::Message() << eye.x << " " << eye.y << " " << eye.z);
        LookAt(eye, D3DVECTOR{0, 0.1f, 0});
        TFrustumPlanes own;
        std::memcpy(&own, &e.FrustumPlanes, sizeof own);
        ASSERT_EQ(m.BeginReflection(), 0);
        EXPECT_FALSE(m.IsHidden());
        EXPECT_EQ(Target(), m.RenderSurface);
        D3DXMATRIX view, projection, both;
        e.Device->GetTransform(D3DTS_VIEW, &view);
        e.Device->GetTransform(D3DTS_PROJECTION, &projection);
        D3DXMatrixMultiply(&both, &view, &projection);
        for (int k = 0; k < 4; ++k) {
            D3DXVECTOR4 clip;
            D3DXVec3Transform(&clip, &Board[k], &both);
            EXPECT_NEAR((clip.x / clip.w + 1) / 2, TexCoords[k][0], 1e-4f) << "corner " << k;
            EXPECT_NEAR((1 - clip.y / clip.w) / 2, TexCoords[k][1], 1e-4f) << "corner " << k;
            EXPECT_NEAR(clip.z / clip.w, 0, 1e-4f) << "corner " << k;  // on the near plane
        }
        // During the pass the planes are those of the reflected camera, since culling has to
        // follow the view being drawn; EndReflection must bring back the viewer's own.
        EXPECT_FALSE(SameFrustum(own));
        m.EndReflection();
        EXPECT_EQ(Target(), BackBuffer());
        EXPECT_TRUE(SameFrustum(own));
    }
}

TEST_F(MirrorTest, NoPassFromInOrBehindThePlaneOrOutOfView) {
    TEngine& e = Start();
    TD3DEnvMirror& m = Mirror();
    struct Case {
        const char* name;
        TD3DVector eye, target;
        HRESULT answer;
        bool hidden;
    } cases[] = {
        {"below", {0, -1, -3}, {0, 0.1f, 0}, 1, true},
        {"above", {0, 3, -3}, {0, 0.1f, 0}, 0, false},
        {"in the plane", Board[0], {0, 0.1f, 0}, 1, true},
        {"above, looking away", {0, 3, -3}, {0, 3, -10}, 1, true},  // hidden as it was
    };
    // The order matters: the last case expects the hidden flag the third one left behind, because
    // a frame that is merely out of view does not change it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookAt(c.eye, c.target);
        EXPECT_EQ(m.BeginReflection(), c.answer);
        EXPECT_EQ(m.IsHidden(), c.hidden);
        // EndReflection is paired only with a BeginReflection that answered 0; otherwise the
        // target was never left switched.
        if (c.answer == 0) m.EndReflection();
        EXPECT_EQ(Target(), BackBuffer());
        // The quad is drawn all the same.
        const UINT draws = Stats().drawCalls;
        EXPECT_EQ(m.Render(), 4);
        EXPECT_EQ(Stats().drawCalls, draws + 1);
    }
    // Starts as TRUE so that a query that writes nothing cannot pass for blending switched off.
    DWORD blend = TRUE;
    e.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(FALSE));
}

// The reflection clips at the mirror: what lies wholly below it (the board,
// the table) is culled, unless the shortcuts are off, where the near plane
// of the projection (about halfway to the reflected eye) culls it.
TEST_F(MirrorTest, TheReflectionCullsWhatLiesBelowTheMirror) {
    TEngine& e = Start();
    TD3DEnvMirror& m = Mirror();
    struct Case {
        const char* name;
        TBoundingBox box;
        bool withShortcuts, without;
    } cases[] = {
        {"the board below the mirror", {-2, 0, -2, 2, 0.1f, 2}, false, true},
        {"a table below the board", {-3, -1, -3, 3, 0, 3}, false, true},
        {"a piece on the board", {-0.2f, 0.1f, -0.2f, 0.2f, 0.6f, 0.2f}, true, true},
        // Within the rounding margin.
        {"a flat image just under the mirror", {-0.2f, 0.106f, -0.2f, 0.2f, 0.106f, 0.2f}, true,
         true},
        {"below the reflected eye", {-2, -5, -2, 2, -4, 2}, false, false},
    };
    // The eye at y = 3 is reflected to about -2.8, so without the shortcuts the near plane crosses
    // the middle at about -1.3. The board and the table, above that, are kept; the box from -5 to
    // -4 lies behind the reflected eye and is culled both ways.
    for (bool shortcuts : {true, false}) {
        e.FrameShortcuts = shortcuts;
        LookAt(D3DVECTOR{0, 3, -3}, D3DVECTOR{0, 0.1f, 0});
        ASSERT_EQ(m.BeginReflection(), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (shortcuts ? "" : ", no shortcuts"));
            // The flat image lies about 0.0005 under the mirror and must pass, while the board's
            // top, 0.005 under it at the nearest edge, must not: the margin has to stay between
            // the two.
            EXPECT_EQ(e.BoxInFrustum(c.box), shortcuts ? c.withShortcuts : c.without);
        }
        m.EndReflection();
    }
}

// The side is the largest of 2048, 1024, 512 and 256 that fits both caps. With 511 x 4096 the
// width decides and gives 256; 255 is under the smallest size, so no mirror is made.
TEST_F(MirrorTest, TheTextureIsAsLargeAsTheCapsAllow) {
    struct Case {
        DWORD width, height;
        bool made;
        std::int16_t side;
    } cases[] = {{4096, 4096, true, 2048}, {2047, 2047, true, 1024}, {1023, 1023, true, 512},
                 {511, 4096, true, 256},   {1024, 4096, true, 1024}, {255, 4096, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        settings.caps.MaxTextureWidth = c.width;
        settings.caps.MaxTextureHeight = c.height;
        TEngine& e = Start();
        EXPECT_EQ(e.AddEnvMirror(Board[0], Board[1], Board[2], Board[3], ""), c.made);
        if (c.made) {
            D3DSURFACE_DESC desc{};
            e.EnvMirror->RenderSurface->GetDesc(&desc);
            EXPECT_EQ(desc.Width, UINT(c.side));
            EXPECT_EQ(desc.Height, UINT(c.side));
        } else {
            EXPECT_EQ(e.EnvMirror, nullptr);
        }
        // Each round needs a fresh engine for its caps. The framework calls TearDown once more
        // after the test, so it must bear being called twice.
        TearDown();
    }
}

TEST_F(MirrorTest, FailuresMakeNoMirrorOrNoPass) {
    TEngine& e = Start();
    // The render texture cannot be made: "Create Mirror failed" stays in the factory.
    D3D9TestFailCreates(e.Device, 1);
    // The one failure asked for is used up here; the next Mirror() on the same device has to
    // succeed.
    EXPECT_FALSE(e.AddEnvMirror(Board[0], Board[1], Board[2], Board[3], ""));
    EXPECT_EQ(e.EnvMirror, nullptr);

    // A second mirror replaces the first and what it held.
    Mirror();
    const UINT held = Stats().liveDefaultPoolResources;
    TD3DEnvMirror& m = Mirror();
    // The count was taken with one mirror alive, so surfaces left over from the first would make
    // it larger.
    EXPECT_EQ(Stats().liveDefaultPoolResources, held);

    // A depth surface the device refuses: the error, the device's own target.
    LookAt(D3DVECTOR{0, 3, -3}, D3DVECTOR{0, 0.1f, 0});
    IDirect3DSurface9* notDepth = nullptr;
    ASSERT_EQ(e.Device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                           &notDepth, nullptr),
              D3D_OK);
    // The colour target stands in as depth surface while notDepth keeps the real one. They must be
    // swapped back before the Release, or the mirror's own surface would be freed.
    std::swap(m.DepthSurface, notDepth);
    TFrustumPlanes own;
    std::memcpy(&own, &e.FrustumPlanes, sizeof own);
    // A refused surface gives a negative error, unlike the 1 that means no pass is needed, and the
    // target and planes must be as before the call.
    EXPECT_LT(m.BeginReflection(), 0);
    EXPECT_EQ(Target(), BackBuffer());
    EXPECT_TRUE(SameFrustum(own));
    std::swap(m.DepthSurface, notDepth);
    notDepth->Release();
    EXPECT_EQ(m.BeginReflection(), 0);
    m.EndReflection();

    // After a restore that failed: no pass, no quad.
    m.InvalidateDeviceObjects();
    D3D9TestFailCreates(e.Device, 1);
    // The failure is answered with 1, which the FAILED macro does not catch, so a caller has to
    // compare with 0.
    EXPECT_EQ(m.RestoreDeviceObjects(), 1);
    EXPECT_EQ(m.BeginReflection(), 1);
    EXPECT_EQ(m.Render(), 0);
}

TEST_F(MirrorTest, AResetAfterMirrorFramesSucceeds) {
    TEngine& e = Start();
    TD3DEnvMirror& m = Mirror();
    LookAt(D3DVECTOR{0, 3, -3}, D3DVECTOR{0, 0.1f, 0});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(e.RenderFrame(), 0);
    EXPECT_NE(m.SavedTarget, nullptr);  // kept until the next frame or a loss
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    // Direct3D 9 refuses a Reset while default-pool surfaces are held, so success here depends on
    // the mirror letting go of SavedTarget and its own surfaces first.
    ASSERT_EQ(e.ResetDevice(), S_OK);
    EXPECT_EQ(Stats().resets, 1u);
    ASSERT_NE(m.RenderSurface, nullptr);
    LookAt(D3DVECTOR{0, 3, -3}, D3DVECTOR{0, 0.1f, 0});
    EXPECT_EQ(m.BeginReflection(), 0);
    m.EndReflection();
}

// Here the normal is exactly (0, 1, 0) and the reflected eye looks along it. A view built with
// that same vector as up would have a zero cross product and could fill with NaN.
TEST_F(MirrorTest, ALevelMirrorGivesAFiniteView) {
    TEngine& e = Start();
    const TD3DVector level[4] = {{-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, {-2, 0, -2}};
    TD3DEnvMirror& m = Mirror(level);
    LookAt(D3DVECTOR{0, 5, 0.001f}, D3DVECTOR{0, 0, 0});
    ASSERT_EQ(m.BeginReflection(), 0);
    D3DXMATRIX view;
    e.Device->GetTransform(D3DTS_VIEW, &view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(view.m[r][c])) << r << c;
    // The eye below the plane, looking straight up.
    EXPECT_NEAR(view._43, 5, 1e-4f);
    // The eye at height 5 is reflected to -5; looking along +y, the view's z offset is -(-5 * 1) =
    // 5, as checked above.
    m.EndReflection();
}

TEST_F(MirrorTest, TheModelFormDrawsAHiddenModelAndRemovesIt) {
    TEngine& e = Start();
    // The model file must exist before Mirror() is called, as AddEnvMirror loads it by name.
    ASSERT_TRUE(fixtures::WriteBytes(
        (folder / "Data" / "plate.x").string(),
        fixtures::XMeshFile(
            fixtures::XBox({-10, -1, -10}, {10, 1, 10}, {fixtures::ColourMaterial(0xFFFFFFFF)}))));
    TD3DEnvMirror& m = Mirror(Board, "plate.x");
    ASSERT_GE(m.ModelObject, 0);
    TD3DObject& plate = *e.D3DObjects[std::size_t(m.ModelObject)];
    EXPECT_FALSE(plate.Visible);
    EXPECT_NEAR(plate.Scale.x, 0.052f, 1e-6f);
    // The corners take the object's box in x and z.
    EXPECT_NEAR(m.Box.MinX, -0.55f - 0.52f, 1e-4f);
    // The plate reaches 10 units each way, and 10 * 0.052 = 0.52; around a centre of x = -0.55 and
    // z = -0.28 this gives MinX = -1.07 and MaxZ = 0.24.
    EXPECT_NEAR(m.Box.MaxZ, -0.28f + 0.52f, 1e-4f);
    EXPECT_EQ(m.VertexCount, 24u);
    // Render answers the number of vertices drawn: the model's 24 here, 4 for the plain quad.
    EXPECT_EQ(m.Render(), 24);
    // Copied first, because m is gone after FreeEnvMirror. The model's slot must be freed along
    // with the mirror.
    const std::int32_t index = m.ModelObject;
    e.FreeEnvMirror();
    EXPECT_FALSE(TEngine::IsValidSlot(&e.D3DObjects, index));
}

}  // namespace
