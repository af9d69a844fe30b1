// The OpenGL device judged by its pixels: each case draws with Direct3D's
// conventions and reads the target back. Skips where no GL 3.3 core context
// can be made; runs under xvfb-run with Mesa's llvmpipe.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QPixmap>
#include <QScreen>

#include "platform/d3d9/glwindow.h"
#include "tests/platform/d3d9/devicetestutil.h"

using namespace d3d9test;

namespace {

// Side of the square back buffer in pixels. The sample points and expected columns in the cases
// are worked out for 64: clip space x maps to pixel 32 + 32x, so column 32 is the centre. Another
// size would mean working those points out again.
constexpr UINT kSize = 64;

// Gives a case a fresh device with a kSize x kSize back buffer and the helpers to clear, draw
// rectangles and make textures. A case sets states, draws, reads the target into an Image and
// compares pixels, mostly masked with 0xFFFFFF so that the alpha byte does not count. Textures
// from Texture() belong to the fixture; whatever else a case creates it must release itself, since
// TearDown expects the device's last reference to go.
class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp before a device exists, and the case's body is then not
        // run. TearDown still is, which is why it checks dev and d3d for null.
        if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
        dev = MakeDevice("gl", kSize, kSize, &d3d);
        ASSERT_NE(dev, nullptr);
        // Direct3D starts with lighting on, and with depth testing on when the device has a depth
        // buffer. With both off, a vertex colour reaches the target unlit and later draws cover
        // earlier ones; cases about light or depth turn them on again.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    void TearDown() override {
        // Textures go before the device, so the count of 0 expected below can be reached. A
        // surface, buffer or program that a case forgot to release and that still refers to the
        // device would show up there.
        for (auto* t : textures) t->Release();
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }
    void Clear(D3DCOLOR c) {
        // Resets depth to 1 and stencil to 0 along with the colour, so draws made in one case do
        // not reach past a Clear. It covers the current viewport and scissor rectangle, not
        // necessarily the whole target. A failed ASSERT leaves this helper, not the test that
        // called it.
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, c, 1.0f, 0), D3D_OK);
    }
    // A rectangle of pre-transformed vertices covering pixels [x0, x1) x [y0, y1).
    void Rect(float x0, float y0, float x1, float y1, D3DCOLOR c, bool clockwise = true) {
        TLVertex v[4];
        // Direct3D 9 puts pixel centres at whole coordinates, so the edges move half a pixel up
        // and left. For x from 3 to 10 the edges lie at 2.5 and 9.5, which takes in the centres 3
        // to 9 and leaves no centre on an edge.
        FillRect(v, x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, c);
        // Exchanging the two middle vertices of a four-vertex strip reverses the winding of both
        // triangles, while they still share the same diagonal and cover the same rectangle.
        if (!clockwise) std::swap(v[1], v[2]);
        dev->SetFVF(kTLFVF);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
    }
    // Makes a one-level managed texture from w * h texels given row by row from the top. A texel
    // is copied as four bytes, so the format has to be a 32-bit one. The fixture keeps the
    // reference and releases it in TearDown; callers must not.
    IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<D3DCOLOR>& texels,
                               D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        t->LockRect(0, &lr, nullptr, 0);
        // Rows are copied one at a time because the pitch of the locked level may be larger than w
        // * 4.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<char*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        t->UnlockRect(0);
        textures.push_back(t);
        return t;
    }
    void Perspective() {
        // A 60 degree field of view with a square aspect. The view transform stays at identity, so
        // the eye is at the origin looking along +z and sees x and y up to 0.577 * z on either
        // side. At z = 5 that is 2.887, and a point at x lands near column 32 + 32 * x / 2.887.
        D3DMATRIX p = PerspectiveFovLH(3.14159265f / 3, 1.0f, 0.5f, 50.0f);
        dev->SetTransform(D3DTS_PROJECTION, &p);
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
    std::vector<IDirect3DTexture9*> textures;
};

void ExpectNear(int got, int want, int tolerance, const char* what) {
    // The tolerance, in steps of 1/255, leaves room for the rounding of blended or interpolated
    // channels.
    EXPECT_NEAR(got, want, tolerance) << what;
}

TEST_F(PixelTest, ClearFillsTheViewportWithTheColour) {
    // Cleared before the viewport is narrowed, since a Clear reaches no further than the viewport.
    Clear(0xFF204060);
    // Covers columns 10 to 17 and rows 20 to 23. The checks at (17, 23) and (18, 23) stand on
    // either side of its right edge, so a size or origin wrong by one pixel fails.
    D3DVIEWPORT9 vp{10, 20, 8, 4, 0, 1};
    dev->SetViewport(&vp);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // The rectangle is in target coordinates, not relative to the viewport: its part inside the
    // viewport is columns 10 and 11 of row 20. Hence (10, 20) turns green while (12, 20) keeps the
    // red of the clear before.
    D3DRECT r{0, 0, 12, 21};  // clipped by the viewport to (10,20)-(12,21)
    dev->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Image img = ReadBackBuffer(dev);
    ASSERT_EQ(img.width, kSize);
    EXPECT_EQ(img.at(0, 0) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(img.at(63, 63) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(img.at(17, 23) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(18, 23) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(img.at(10, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.at(12, 20) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PixelTest, PretransformedQuadCoversExactlyThePixelsItNames) {
    Clear(0xFF000000);
    dev->BeginScene();
    // Covers columns 3 to 9 and rows 5 to 8, 7 x 4 = 28 pixels. The loop checks the whole target,
    // so a stray pixel, a missing edge or the culled second rectangle showing up fails at its own
    // coordinates.
    Rect(3, 5, 10, 9, 0xFFFFFFFF);
    Rect(40, 40, 50, 50, 0xFFFFFFFF, false);  // counter-clockwise: culled by default
    dev->EndScene();
    Image img = ReadBackBuffer(dev);
    int lit = 0;
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x) {
            bool inside = x >= 3 && x < 10 && y >= 5 && y < 9;
            EXPECT_EQ(img.at(x, y) & 0xFFFFFF, inside ? 0xFFFFFFu : 0u) << x << "," << y;
            lit += img.at(x, y) & 0xFFFFFF ? 1 : 0;
        }
    EXPECT_EQ(lit, 7 * 4);
}

TEST_F(PixelTest, TexelsLandOnTheirPixelsTopRowFirst) {
    std::vector<D3DCOLOR> texels;
    // The colour encodes the texel's position, red from x and green from y, so a flipped, swapped
    // or shifted image gives a wrong colour at some pixel.
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) texels.push_back(D3DCOLOR_XRGB(x * 60, y * 60, 200));
    dev->SetTexture(0, Texture(4, 4, texels));
    // Takes the texture alone, the default first argument, so the vertex colour plays no part.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Clear(0xFF000000);
    // One texel for one pixel. The edges at -0.5 and 3.5 give pixel x the coordinate (x + 0.5) /
    // 4, the middle of texel x; half a pixel of error would put the samples on the borders between
    // texels.
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    Image img = ReadBackBuffer(dev);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) EXPECT_EQ(img.at(x, y) & 0xFFFFFF, texels[y * 4 + x] & 0xFFFFFF) << x << "," << y;
}

TEST_F(PixelTest, LitCubeIsBrighterTowardThePointLightWithASpecularHighlight) {
    std::vector<LitVertex> v;
    std::vector<WORD> idx;
    Cube(v, idx);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(UINT(v.size() * sizeof(LitVertex)), D3DUSAGE_WRITEONLY,
                                      D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                     nullptr),
              D3D_OK);
    // Both buffers are filled through Lock with offset and size 0, which locks the whole buffer.
    void* p;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(LitVertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();

    Perspective();
    // With Direct3D's row vectors the left matrix applies first: the cube turns 45 degrees about
    // its own centre and then moves to z = 5. The other order would swing it around the eye.
    // Turned like this it points an edge at the viewer, with one face on either side of column 32.
    D3DMATRIX world = Multiply(RotationY(3.14159265f / 4), Translation(0, 0, 5));
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Specular = {1, 1, 1, 1};
    // A larger power narrows the highlight. At 20 it stays local, so the test below looks for the
    // strongest pixel along a row instead of at a fixed one.
    m.Power = 20;
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Specular = {1, 1, 1, 1};
    l.Position = {-6, 0, 4.3f};  // to the left: the left face mirrors it towards the eye
    l.Range = 100;
    // With the other two factors at zero the attenuation is 1 / 1: distance does not weaken the
    // light, and the brightness of a face depends on its angle alone.
    l.Attenuation0 = 1;
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->SetStreamSource(0, vb, 0, sizeof(LitVertex));
    dev->SetIndices(ib);

    // Draws the same scene with the specular term off or on. The two images then differ by that
    // term only and can be subtracted. The Clear also resets the depth buffer; without it the
    // second draw would be tested against the first one's depths.
    auto draw = [&](BOOL specular) {
        dev->SetRenderState(D3DRS_SPECULARENABLE, specular);
        Clear(0xFF000000);
        dev->BeginScene();
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12), D3D_OK);
        dev->EndScene();
        return ReadBackBuffer(dev);
    };
    Image plain = draw(FALSE);
    // The cube shows two faces, split at the centre column; the left one faces the light.
    int left = plain.luma(24, 32), right = plain.luma(40, 32);
    // The margin of 60 asks for a clear difference in light between the faces, not one that
    // rounding could cause.
    EXPECT_GT(left, right + 60) << left << " vs " << right;
    EXPECT_EQ(plain.luma(2, 2), 0);  // background
    Image shiny = draw(TRUE);
    int most = 0;
    // Searches row 32 across the left face for the largest gain from the specular term, since
    // where the highlight falls depends on the light, the eye and the tessellation.
    for (UINT x = 16; x < 32; ++x) most = std::max(most, shiny.luma(x, 32) - plain.luma(x, 32));
    EXPECT_GT(most, 60) << "no highlight on the lit face";
    EXPECT_EQ(shiny.luma(40, 32), plain.luma(40, 32));  // the face turned away gets none

    // The buffers are this case's own, not the fixture's. They are unbound first so that the
    // device does not keep using buffers that have been released.
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(PixelTest, AlphaTestDropsTexelsBelowTheReference) {
    // The left half of the target shows alpha 0x40 and the right half 0xC0, both green. Over a red
    // clear, green means the pixel passed and red means it was dropped, at columns 10 and 50.
    dev->SetTexture(0, Texture(2, 1, {D3DCOLOR_ARGB(0x40, 0, 255, 0), D3DCOLOR_ARGB(0xC0, 0, 255, 0)}));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The tested alpha is what the stages deliver, so the alpha operation has to pass on the
    // texture's value.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    struct Case { DWORD func, ref; bool left, right; };
    // The comparison reads "alpha func ref". 0xC0 against a reference of 0xC0 passes GREATEREQUAL
    // and fails GREATER, which pins down the boundary; ALWAYS passes 0x40 even against 0xFF.
    const Case cases[] = {
        {D3DCMP_GREATEREQUAL, 0x80, false, true}, {D3DCMP_GREATEREQUAL, 0xC0, false, true},
        {D3DCMP_GREATER, 0xC0, false, false},     {D3DCMP_LESS, 0x80, true, false},
        {D3DCMP_ALWAYS, 0xFF, true, true},        {D3DCMP_EQUAL, 0x40, true, false},
    };
    for (const Case& c : cases) {
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Clear(0xFFFF0000);
        Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(10, 10) & 0xFFFFFF, c.left ? 0x00FF00u : 0xFF0000u) << "func " << c.func << " ref " << c.ref;
        EXPECT_EQ(img.at(50, 10) & 0xFFFFFF, c.right ? 0x00FF00u : 0xFF0000u) << "func " << c.func << " ref " << c.ref;
    }
}

// A texture without alpha reads one; the test still drops what the
// stages make lower (the vertex colour's alpha) or what one fails.
TEST_F(PixelTest, AlphaTestSeesOneFromTexturesWithoutAlpha) {
    // The unused byte is 0x00. If it were read as alpha, the first case below would fail its test,
    // so this value tells a forced one from a stored zero.
    dev->SetTexture(0, Texture(1, 1, {D3DCOLOR_ARGB(0x00, 0, 255, 0)}, D3DFMT_X8R8G8B8));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Argument 1 is the texture's alpha and argument 2 the vertex's, so the operation of a case
    // decides which of them, or what mixture, is tested.
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    struct Case { DWORD alphaOp, func, ref; D3DCOLOR vertex; bool drawn; };
    // The texture counts as 0xFF. MODULATE with a vertex alpha of 0x40 gives 0x40, below 0x80 and
    // dropped, while 0xC0 gives 0xC0 and is drawn. SELECTARG2 tests the vertex alone: 0x00 against
    // a reference of 0x00 still passes GREATEREQUAL. NEVER drops even the full alpha that ADD
    // makes.
    const Case cases[] = {
        {D3DTOP_SELECTARG1, D3DCMP_GREATEREQUAL, 0x80, 0x40FFFFFF, true},
        {D3DTOP_SELECTARG1, D3DCMP_LESS, 0x80, 0x40FFFFFF, false},
        {D3DTOP_SELECTARG1, D3DCMP_EQUAL, 0xFF, 0x40FFFFFF, true},
        {D3DTOP_MODULATE, D3DCMP_GREATEREQUAL, 0x80, 0x40FFFFFF, false},
        {D3DTOP_MODULATE, D3DCMP_GREATEREQUAL, 0x80, 0xC0FFFFFF, true},
        {D3DTOP_SELECTARG2, D3DCMP_GREATEREQUAL, 0x80, 0x40FFFFFF, false},
        {D3DTOP_SELECTARG2, D3DCMP_GREATEREQUAL, 0x00, 0x00FFFFFF, true},
        {D3DTOP_ADD, D3DCMP_NEVER, 0x00, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
        Clear(0xFFFF0000);
        Rect(0, 0, kSize, kSize, c.vertex);
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(30, 30) & 0xFFFFFF, c.drawn ? 0x00FF00u : 0xFF0000u)
            << "op " << c.alphaOp << " func " << c.func << " ref " << c.ref;
    }
}

TEST_F(PixelTest, AlphaBlendingMixesByTheFactors) {
    // Colour and alpha both come straight from the vertex, so the source values of the blend are
    // exactly those in the table.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    struct Case { DWORD src, dst; D3DCOLOR color; int r, b; };
    // The target holds blue. Alpha 0x80 is 0.502: red 255 * 0.502 = 128, blue 255 * 0.498 = 127.
    // BOTHINVSRCALPHA sets both factors, whatever the destination factor says: with 0x40 the
    // source gets 0.749 (191) and the target 0.251 (64). INVDESTCOLOR is taken per channel, 1 for
    // red because the target has none, so red comes in full.
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 128, 127},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, 0x40FF0000, 191, 64},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, 0xFFFF0000, 255, 255},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0x10FF0000, 255, 0},
    };
    for (const Case& c : cases) {
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        Clear(0xFF0000FF);
        Rect(0, 0, kSize, kSize, c.color);
        Image img = ReadBackBuffer(dev);
        ExpectNear(img.r(5, 5), c.r, 2, "red");
        ExpectNear(img.b(5, 5), c.b, 2, "blue");
    }
}

// A target without alpha reads a destination alpha of one, whatever its
// clear left in the stored alpha; a target with alpha reads what it holds.
TEST_F(PixelTest, TargetsWithoutAlphaBlendWithADestinationAlphaOfOne) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    IDirect3DSurface9* back = nullptr;
    // GetRenderTarget hands out a reference, released at the end. It is kept to put the back
    // buffer back after a case has drawn into its own target.
    dev->GetRenderTarget(0, &back);
    struct Case { D3DFORMAT format; DWORD src, dst; int r, b; };
    // Read as one, the destination alpha keeps the blue in full and INVDESTALPHA removes the red.
    // Read as the stored zero, DESTALPHA wipes the blue out (0, 0), and INVDESTALPHA lets the red
    // in beside it (255, 255). The same factors thus give opposite results for the two formats.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, D3DBLEND_ZERO, D3DBLEND_DESTALPHA, 0, 255},
        {D3DFMT_X8R8G8B8, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 0, 255},
        {D3DFMT_X8R8G8B8, D3DBLEND_INVDESTCOLOR, D3DBLEND_DESTALPHA, 255, 255},
        {D3DFMT_A8R8G8B8, D3DBLEND_ZERO, D3DBLEND_DESTALPHA, 0, 0},
        {D3DFMT_A8R8G8B8, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.src << " " << c.dst);
        IDirect3DTexture9* rt = nullptr;
        ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT,
                                     &rt, nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        rt->GetSurfaceLevel(0, &surface);
        // Setting a target also resets the viewport to its size, so the clear and the 16 x 16
        // rectangle below cover it exactly.
        ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000FF, 1.0f, 0);  // blue, alpha 0
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
        Rect(0, 0, 16, 16, 0xFFFF0000);
        // The back buffer is set again before the surface is read, so the surface is no longer
        // being drawn to when it is read and released.
        dev->SetRenderTarget(0, back);
        Image img = ReadSurface(dev, surface);
        ExpectNear(img.r(8, 8), c.r, 2, "red");
        ExpectNear(img.b(8, 8), c.b, 2, "blue");
        surface->Release();
        rt->Release();
    }
    back->Release();
}

TEST_F(PixelTest, TwoStagesModulateTexturesAndVertexColour) {
    // Stage 0 multiplies grey 0x80 by the vertex colour (255, 255, 128) to (128, 128, 64). Stage 1
    // multiplies that by (255, 128, 255), giving (128, 64, 64).
    std::vector<D3DCOLOR> grey(4, 0xFF808080), magenta(4, 0xFFFF80FF);
    dev->SetTexture(0, Texture(2, 2, grey));
    dev->SetTexture(1, Texture(2, 2, magenta));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Stage 1 would by default read the second set of texture coordinates. The vertices carry one
    // set, so it is pointed at set 0.
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    Clear(0xFF000000);
    Rect(0, 0, kSize, kSize, D3DCOLOR_XRGB(255, 255, 128));
    Image img = ReadBackBuffer(dev);
    ExpectNear(img.r(20, 20), 128, 2, "red");
    ExpectNear(img.g(20, 20), 64, 2, "green");
    ExpectNear(img.b(20, 20), 64, 2, "blue");
    // Stage 1 off: only the first product remains.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Drawn over the first picture without a Clear; the opaque rectangle replaces all of it. Green
    // rises from 64 to 128 because the second texture halved that channel alone.
    Rect(0, 0, kSize, kSize, D3DCOLOR_XRGB(255, 255, 128));
    img = ReadBackBuffer(dev);
    ExpectNear(img.g(20, 20), 128, 2, "green without stage 1");
    ExpectNear(img.b(20, 20), 64, 2, "blue without stage 1");
}

TEST_F(PixelTest, CubeMapReflectsTheFaceTheViewBouncesTo) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // One colour for each face, so the pixel read back names the face that was sampled.
    const D3DCOLOR faces[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};  // +X -X +Y -Y +Z -Z
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT lr;
        cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0);
        for (int i = 0; i < 16; ++i) static_cast<D3DCOLOR*>(lr.pBits)[i] = faces[f];
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    Perspective();
    dev->SetTexture(0, cube);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The coordinates are generated from the vertex position and normal in camera space, so the
    // vertices need none. The reflection is v - 2(v.n)n, with v running from the eye to the
    // surface.
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // Three coordinates are passed on, since a cube map is looked up by a direction. The identity
    // matrix set below leaves that direction unchanged.
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    D3DMATRIX id = Identity();
    dev->SetTransform(D3DTS_TEXTURE0, &id);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    // The quads are judged by their colour alone; without culling their winding does not matter.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto quad = [&](float cx, D3DVECTOR n) {
        LitVertex v[4] = {{cx - 1, 1, 5, n.x, n.y, n.z}, {cx + 1, 1, 5, n.x, n.y, n.z},
                          {cx - 1, -1, 5, n.x, n.y, n.z}, {cx + 1, -1, 5, n.x, n.y, n.z}};
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
    };
    Clear(0xFF000000);
    // For v = (0, 0, 1) and n = (0, 0, -1) the reflection is (0, 0, -1). The quad is centred near
    // column 15, so the view at column 14 is slightly slanted, but -z remains the largest
    // component and decides the face.
    quad(-1.5f, {0, 0, -1});                     // facing the eye: the view comes straight back (-Z)
    // With n = (0.707, 0, -0.707) the view (0, 0, 1) becomes (1, 0, 0): this normal exchanges x
    // and z. The quad is centred near column 49 and is sampled at 50.
    quad(1.5f, Normalize({1, 0, -1}));           // turned: it bounces to +X
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(14, 32) & 0xFFFFFF, faces[5]);
    EXPECT_EQ(img.at(50, 32) & 0xFFFFFF, faces[0]);
    dev->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(PixelTest, TwoSidedStencilCountsOverlappingVolumes) {
    Clear(0xFF000000);
    // Both facings must be rasterised, or the two-sided mode would have no back faces to count.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    // The plain stencil states serve the clockwise faces and the CCW_ states the others. Both pass
    // unconditionally, so the count depends on coverage and facing alone.
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    dev->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    // The counting draws leave the target black, so a colour seen later can come only from the two
    // passes that test the stencil.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    // Up for columns 0 to 39, up for 20 to 63, down for 30 to 49. Column 25 is covered by the two
    // ups and ends at 2; column 45 gets one up and one down and ends at 0.
    Rect(0, 0, 40, kSize, 0xFFFFFFFF);          // front faces count up
    Rect(20, 0, kSize, kSize, 0xFFFFFFFF);
    Rect(30, 0, 50, kSize, 0xFFFFFFFF, false);  // a back face counts down
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // KEEP leaves the counts as they are; if the green pass changed them, the blue pass after it
    // would test other values.
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    dev->SetRenderState(D3DRS_STENCILREF, 2);
    // Green appears where the count is 2, columns 20 to 29, and the next pass puts blue where it
    // is 0, columns 40 to 49. Elsewhere neither matches and the black stays.
    Rect(0, 0, kSize, kSize, 0xFF00FF00);
    dev->SetRenderState(D3DRS_STENCILREF, 0);
    Rect(0, 0, kSize, kSize, 0xFF0000FF);
    Image img = ReadBackBuffer(dev);
    struct Case { UINT x; D3DCOLOR color; };  // counts 1, 2, 1, 0, 1
    const Case cases[] = {{10, 0}, {25, 0x00FF00}, {35, 0}, {45, 0x0000FF}, {55, 0}};
    for (const Case& c : cases) EXPECT_EQ(img.at(c.x, 30) & 0xFFFFFF, c.color) << "x " << c.x;
}

// The layer's depth clamp keeps what lies beyond the far or before the near
// plane instead of cutting it off, at the depth range's end.
TEST_F(PixelTest, DepthClampKeepsWhatLiesOutsideTheDepthRange) {
    struct Case {
        float z;
        BOOL clamp;
        // Depths on both sides of the range 0 to 1 are drawn with the clamp off and on. The last
        // case, inside the range and without the clamp, shows that the quad itself is visible.
        D3DCOLOR expected;
    } cases[] = {{1.5f, FALSE, 0x000000}, {1.5f, TRUE, 0xFFFFFF},  {-0.5f, FALSE, 0x000000},
                 {-0.5f, TRUE, 0xFFFFFF}, {0.5f, FALSE, 0xFFFFFF}};
    for (const Case& c : cases) {
        Clear(0xFF000000);
        dev->SetRenderState(D3DRS_DEPTHCLAMPENABLE, c.clamp);
        TLVertex v[4];
        // Drawn directly rather than through Rect, which takes no depth.
        FillRect(v, 7.5f, 7.5f, 55.5f, 55.5f, 0xFFFFFFFF, c.z);
        dev->SetFVF(kTLFVF);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
        EXPECT_EQ(ReadBackBuffer(dev).at(32, 32) & 0xFFFFFF, c.expected)
            << "z " << c.z << " clamp " << c.clamp;
    }
    // Clamped far ends pass a less-or-equal test against the cleared depth of
    // 1, and fail it where a surface lies before them.
    Clear(0xFF000000);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    // The clamp is still off from the last case. This writes the left half's depth, which lies in
    // front of the far end; the right half keeps the cleared 1.
    Rect(0, 0, 32, kSize, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_DEPTHCLAMPENABLE, TRUE);
    TLVertex v[4];
    // Depth 3 is clamped to 1. On the right 1 <= 1 passes and green appears; on the left the white
    // rectangle's smaller depth makes it fail. Were the unclamped 3 compared, the right half would
    // fail too.
    FillRect(v, -0.5f, -0.5f, 63.5f, 63.5f, 0xFF00FF00, 3.0f);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
    const Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.at(48, 32) & 0xFFFFFF, 0x00FF00u);
}

// Blending by zero and one keeps the target's colour and still counts the
// stencil, as the shadow volumes draw.
TEST_F(PixelTest, BlendingByZeroAndOneKeepsTheColourAndCountsTheStencil) {
    Clear(0xFF3060A0);
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The result is source * 0 + target * 1, which is the target. White is drawn so that a wrong
    // factor would brighten the picture visibly.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The two rectangles overlap in columns 16 to 31, which are counted twice; the columns on
    // either side are counted once.
    Rect(0, 0, 32, kSize, 0xFFFFFFFF);
    Rect(16, 0, kSize, kSize, 0xFFFFFFFF);
    const Image kept = ReadBackBuffer(dev);
    for (UINT x : {8u, 24u, 48u}) EXPECT_EQ(kept.at(x, 30) & 0xFFFFFF, 0x3060A0u) << "x " << x;
    // Other factors blend again.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    dev->SetRenderState(D3DRS_STENCILREF, 2);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    Rect(0, 0, kSize, kSize, 0xFF00FF00);
    const Image counted = ReadBackBuffer(dev);
    struct Case { UINT x; D3DCOLOR colour; };  // counts 1, 2, 1
    const Case cases[] = {{8, 0x3060A0}, {24, 0x00FF00}, {48, 0x3060A0}};
    for (const Case& c : cases) EXPECT_EQ(counted.at(c.x, 30) & 0xFFFFFF, c.colour) << "x " << c.x;
}

TEST_F(PixelTest, RenderTargetIsReadBackAndSampledTopRowFirst) {
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    // The surface is a reference of its own to the texture's level, released separately from the
    // texture.
    rt->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    // Rows 0 to 7. OpenGL counts rows from the bottom and Direct3D from the top, so a missing or
    // doubled flip on any of the ways back would show green where red is expected.
    Rect(0, 0, 16, 8, 0xFFFF0000);  // the top half red
    dev->SetRenderTarget(0, back);

    Image img = ReadSurface(dev, surface);
    ASSERT_EQ(img.width, 16u);
    EXPECT_EQ(img.at(3, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(3, 7) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(3, 8) & 0xFFFFFF, 0x00FF00u);
    D3DLOCKED_RECT lr;
    // The second way to read it: locking the texture itself must give the drawn picture, with the
    // first texel in memory from the top row.
    ASSERT_EQ(rt->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<D3DCOLOR*>(lr.pBits)[0] & 0xFFFFFF, 0xFF0000u);
    rt->UnlockRect(0);

    // Drawn as a texture, its top row is on top.
    dev->SetTexture(0, rt);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Clear(0xFF000000);
    // The 16 rows are stretched over 64, four pixels to a texel: row 5 shows texel row 1, in the
    // red half, and row 60 shows texel row 15, in the green one.
    Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
    Image shown = ReadBackBuffer(dev);
    EXPECT_EQ(shown.at(30, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.at(30, 60) & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(0, nullptr);
    back->Release();
    surface->Release();
    rt->Release();
}

TEST_F(PixelTest, FogDarkensWithDistance) {
    Perspective();
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
    // Render states are DWORDs. The fog distances are handed over as the bits of a float, not as a
    // converted integer.
    dev->SetRenderState(D3DRS_FOGSTART, D3D9FloatState(1.0f));
    dev->SetRenderState(D3DRS_FOGEND, D3D9FloatState(20.0f));
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    struct V { float x, y, z; D3DCOLOR c; };
    auto quad = [&](float cx, float z) {
        // Position and size grow with z, so perspective cancels them: a quad has the same size on
        // screen at any depth and stays centred at 32 + 32 * cx / 0.577, near column 15 for -0.3
        // and 49 for 0.3.
        float h = z * 0.2f;
        V v[4] = {{cx * z - h, h, z, 0xFFFFFFFF}, {cx * z + h, h, z, 0xFFFFFFFF}, {cx * z - h, -h, z, 0xFFFFFFFF},
                  {cx * z + h, -h, z, 0xFFFFFFFF}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
    };
    // The same fog is computed once per vertex and once per pixel, with the other mode off each
    // time. Both must give the same values.
    for (bool table : {false, true}) {
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, table ? D3DFOG_NONE : D3DFOG_LINEAR);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, table ? D3DFOG_LINEAR : D3DFOG_NONE);
        Clear(0xFF000000);
        quad(-0.3f, 5.0f);
        quad(0.3f, 15.0f);
        Image img = ReadBackBuffer(dev);
        int nearValue = img.r(18, 32), farValue = img.r(46, 32);
        // Linear fog keeps (end - z) / (end - start) of the colour: (20 - 5) / 19 = 0.79 of 255 is
        // 201, and (20 - 15) / 19 = 0.26 is 67. The fog is black, so nothing is added to that.
        ExpectNear(nearValue, 201, 6, table ? "near, table fog" : "near, vertex fog");
        ExpectNear(farValue, 67, 6, table ? "far, table fog" : "far, vertex fog");
    }
}

TEST_F(PixelTest, StateBlockRestoresWhatItCaptured) {
    IDirect3DStateBlock9* blocks[2] = {};
    for (auto& b : blocks) {
        // Until EndStateBlock the calls are recorded into the block and do not change the device.
        // Both blocks record the same states, with blending on and the diffuse colour as argument.
        dev->BeginStateBlock();
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->EndStateBlock(&b);
    }
    // Set outside the blocks, so neither capturing nor applying touches it.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Clear(0xFF0000FF);
    // Capture replaces the recorded values with the device's current ones for the same states:
    // blending off and the texture as argument. The other block still holds the recorded ones, so
    // applying one and then the other turns blending on and off again.
    blocks[0]->Capture();
    blocks[1]->Apply();
    Rect(0, 0, 32, kSize, 0x80FF0000);
    blocks[0]->Apply();
    Rect(32, 0, kSize, kSize, 0x80FF0000);  // no blending again, and the texture (white) is the colour
    Image img = ReadBackBuffer(dev);
    ExpectNear(img.r(10, 10), 128, 2, "blended red");
    ExpectNear(img.b(10, 10), 127, 2, "blended blue");
    EXPECT_EQ(img.at(50, 10) & 0xFFFFFF, 0xFFFFFFu);
    for (auto b : blocks) b->Release();
}

TEST_F(PixelTest, TextureTransformMovesTwoDimensionalCoordinatesByItsThirdRow) {
    dev->SetTexture(0, Texture(4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    // No transform is set, so the positions are already in clip space and u runs from 0 to 1
    // across the 64 columns.
    struct V { float x, y, z, u, v; } quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1},
                                                  {1, -1, 0.5f, 1, 1}};
    struct Case { DWORD flags; float du; D3DCOLOR first; };
    // Column 8 has u = 8.5 / 64 = 0.13, in the first of four texels. Adding 0.25 gives 0.38, the
    // green second one, and adding 0.5 gives 0.63, the blue third. With the transform disabled the
    // same matrix must have no effect.
    const Case cases[] = {{D3DTTFF_DISABLE, 0.25f, 0xFF0000}, {D3DTTFF_COUNT2, 0.0f, 0xFF0000},
                          {D3DTTFF_COUNT2, 0.25f, 0x00FF00}, {D3DTTFF_COUNT2, 0.5f, 0x0000FF}};
    for (const Case& c : cases) {
        D3DMATRIX m = Identity();
        m._31 = c.du;  // (u, v, 1, 0): the third row translates
        dev->SetTransform(D3DTS_TEXTURE0, &m);
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        Clear(0xFF000000);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(8, 32) & 0xFFFFFF, c.first) << "flags " << c.flags << " du " << c.du;
    }
}

TEST_F(PixelTest, DeclarationsInAnyOrderFeedTheFixedFunctionPipeline) {
    // Position, colour, normal, texture coordinates (the simple solids' lit
    // layout), and the 52-byte normal-mapping vertex with its tangent.
    const D3DVERTEXELEMENT9 lit[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0}, {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    // The fourth pair of numbers, the tangent at offset 36, has no use in the fixed-function
    // pipeline; it must be skipped without disturbing the elements before it.
    const D3DVERTEXELEMENT9 tangent[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 36, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* litDecl = nullptr;
    IDirect3DVertexDeclaration9* tangentDecl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(lit, &litDecl), D3D_OK);
    ASSERT_EQ(dev->CreateVertexDeclaration(tangent, &tangentDecl), D3D_OK);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The quads are judged by colour alone, so their winding is left out of it.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};  // straight at the quads (their normals face the eye)
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    D3DMATERIAL9 m{};
    m.Diffuse = {0, 1, 0, 1};  // unused: the diffuse colour comes from the vertex (COLOR1)
    dev->SetMaterial(&m);

    struct LitV { float x, y, z; D3DCOLOR c; float nx, ny, nz, u, v; };
    // The size must match the offsets in the declaration and the stride of the draw: 12 + 4 + 12 +
    // 8 bytes. Padding or a reordered member would make the device read the wrong fields.
    static_assert(sizeof(LitV) == 36);
    // This quad fills the left half in red and the next one the right half in blue. Light and
    // normal are directly opposed, so the full vertex colour comes through; a misread normal would
    // darken it, and the material's colour would turn it green.
    LitV a[4] = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0, -1, 0, 0}, {0, 1, 0.5f, 0xFFFF0000, 0, 0, -1, 1, 0},
                 {-1, -1, 0.5f, 0xFFFF0000, 0, 0, -1, 0, 1}, {0, -1, 0.5f, 0xFFFF0000, 0, 0, -1, 1, 1}};
    struct TanV { float x, y, z, nx, ny, nz; D3DCOLOR c; float u, v, tx, ty, tz, tw; };
    static_assert(sizeof(TanV) == 52);
    TanV b[4] = {{0, 1, 0.5f, 0, 0, -1, 0xFF0000FF, 0, 0, 1, 0, 0, 1}, {1, 1, 0.5f, 0, 0, -1, 0xFF0000FF, 1, 0, 1, 0, 0, 1},
                 {0, -1, 0.5f, 0, 0, -1, 0xFF0000FF, 0, 1, 1, 0, 0, 1}, {1, -1, 0.5f, 0, 0, -1, 0xFF0000FF, 1, 1, 1, 0, 0, 1}};
    Clear(0xFF000000);
    // A declaration takes the place of the FVF in describing the vertices. It changes between the
    // two draws, so the second must not be read with the first one's offsets.
    dev->SetVertexDeclaration(litDecl);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(LitV)), D3D_OK);
    dev->SetVertexDeclaration(tangentDecl);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, b, sizeof(TanV)), D3D_OK);
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(48, 32) & 0xFFFFFF, 0x0000FFu);
    dev->SetVertexDeclaration(nullptr);
    litDecl->Release();
    tangentDecl->Release();
}

TEST_F(PixelTest, RenderTargetCubeFacesAreWhatReflectionsSample) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(dev->CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr),
              D3D_OK);
    const D3DCOLOR faces[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    // The faces are filled by clearing them as render targets, not through a lock, so what is
    // sampled later was made by the device itself.
    for (int f = 0; f < 6; ++f) {
        IDirect3DSurface9* face = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &face), D3D_OK);
        dev->SetRenderTarget(0, face);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | faces[f], 1.0f, 0);
        face->Release();
    }
    // Back to the back buffer before the cube is bound as a texture; a texture must not be sampled
    // while it is also the target.
    dev->SetRenderTarget(0, back);
    back->Release();
    Perspective();
    dev->SetTexture(0, cube);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // For n = (-0.707, 0, -0.707) the view (0, 0, 1) reflects to (-1, 0, 0), the second face. A
    // face numbering or orientation that differs between rendering and sampling would show another
    // colour.
    D3DVECTOR n = Normalize({-1, 0, -1});  // bounces the view to -X
    LitVertex v[4] = {{-1, 1, 5, n.x, n.y, n.z}, {1, 1, 5, n.x, n.y, n.z}, {-1, -1, 5, n.x, n.y, n.z},
                      {1, -1, 5, n.x, n.y, n.z}};
    Clear(0xFF000000);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(32, 32) & 0xFFFFFF, faces[1]);
    dev->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(PixelTest, StretchRectScalesBetweenRenderTargets) {
    IDirect3DSurface9* small = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &small, nullptr), D3D_OK);
    D3DRECT top{0, 0, 4, 2};
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    dev->SetRenderTarget(0, small);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // Rows 0 and 1 of the four become red, so the picture differs between top and bottom and a
    // flipped copy shows.
    dev->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    dev->SetRenderTarget(0, back);
    Clear(0xFF000000);
    // A RECT's right and bottom are exclusive: columns and rows 16 to 47, eight pixels for one of
    // the source. Row 20 comes from source row 0 and row 40 from source row 3. Column 10 lies
    // outside and stays black.
    RECT dest{16, 16, 48, 48};
    ASSERT_EQ(dev->StretchRect(small, nullptr, back, &dest, D3DTEXF_POINT), D3D_OK);
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(20, 20) & 0xFFFFFF, 0xFF0000u);  // the top half stays on top
    EXPECT_EQ(img.at(20, 40) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.at(10, 20) & 0xFFFFFF, 0u);
    back->Release();
    small->Release();
}

TEST_F(PixelTest, TextureFormatsKeepTheirChannels) {
    // The bytes of one texel in memory order, low byte first, or of one whole block for a
    // compressed format. The size of the vector also serves as the step from one texel to the
    // next.
    struct Case { D3DFORMAT format; std::vector<unsigned char> texel; D3DCOLOR expected; };
    const Case cases[] = {
        {D3DFMT_R5G6B5, {0x00, 0xF8}, 0xFF0000},
        {D3DFMT_A4R4G4B4, {0xF0, 0xF0}, 0x00FF00},
        {D3DFMT_A1R5G5B5, {0x1F, 0x80}, 0x0000FF},
        {D3DFMT_X8R8G8B8, {0x33, 0x22, 0x11, 0x00}, 0x112233},
        {D3DFMT_L8, {0x80}, 0x808080},
        // One 4x4 block: colour 0 red, colour 1 blue, every index 0.
        {D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFF0000},
    };
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (const Case& c : cases) {
        // A format the device does not offer is passed over, not counted as a failure.
        if (FAILED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, c.format))) continue;
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK) << c.format;
        D3DLOCKED_RECT lr;
        t->LockRect(0, &lr, nullptr, 0);
        // A compressed level is addressed in blocks, and the 4 x 4 level is a single one, so one
        // copy fills it. The plain formats have the same texel written to all 16 places, row by
        // row along the pitch.
        if (D3D9IsCompressedFormat(c.format)) {
            std::memcpy(lr.pBits, c.texel.data(), c.texel.size());
        } else {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    std::memcpy(static_cast<char*>(lr.pBits) + y * lr.Pitch + x * c.texel.size(), c.texel.data(),
                                c.texel.size());
        }
        t->UnlockRect(0);
        dev->SetTexture(0, t);
        Clear(0xFF000000);
        Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(30, 30) & 0xFFFFFF, c.expected) << "format " << c.format;
        dev->SetTexture(0, nullptr);
        t->Release();
    }
}

// The device drops a texture level's memory copy once it has its own; a
// later lock reads the device's copy back, byte for byte, and what is then
// written is drawn.
TEST_F(PixelTest, TexturesDrawnWithAreLockedAgainWithTheirTexels) {
    struct Case { D3DFORMAT format; UINT bytes; bool cube; };
    // One, two, four and eight bytes to a unit, so reading back with a wrong row length or
    // alignment would fail for some format. The cube case goes through one face, +Y.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 4, false}, {D3DFMT_X8R8G8B8, 4, false}, {D3DFMT_R5G6B5, 2, false},
        {D3DFMT_L8, 1, false},       {D3DFMT_DXT1, 8, false},     {D3DFMT_A8R8G8B8, 4, true},
    };
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (const Case& c : cases) {
        if (FAILED(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                          c.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, c.format)))
            continue;
        IDirect3DBaseTexture9* base = nullptr;
        IDirect3DTexture9* flat = nullptr;
        IDirect3DCubeTexture9* cube = nullptr;
        if (c.cube) {
            ASSERT_EQ(dev->CreateCubeTexture(8, 2, 0, c.format, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
            base = cube;
        } else {
            ASSERT_EQ(dev->CreateTexture(8, 8, 2, 0, c.format, D3DPOOL_MANAGED, &flat, nullptr), D3D_OK);
            base = flat;
        }
        // These two hide whether the case is flat or a cube, so the writing and reading below are
        // the same code for both.
        auto lock = [&](UINT level, D3DLOCKED_RECT& lr, DWORD flags) {
            return c.cube ? cube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Y, level, &lr, nullptr, flags)
                          : flat->LockRect(level, &lr, nullptr, flags);
        };
        auto unlock = [&](UINT level) {
            return c.cube ? cube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, level) : flat->UnlockRect(level);
        };
        // Rows of bytes, blocks of 4 x 4 texels for DXT1.
        auto rowBytes = [&](UINT level) {
            const UINT side = 8 >> level;
            // The bytes that carry data, without the padding up to the pitch. For DXT1 level 0 is
            // 8 / 4 = 2 blocks wide, 16 bytes; level 1 is one block wide. The maximum with 1 keeps
            // levels smaller than a block from coming out as zero.
            return D3D9IsCompressedFormat(c.format) ? std::max(1u, side / 4) * c.bytes : side * c.bytes;
        };
        auto rows = [&](UINT level) {
            const UINT side = 8 >> level;
            return D3D9IsCompressedFormat(c.format) ? std::max(1u, side / 4) : side;
        };
        std::vector<std::vector<unsigned char>> written(2);
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(lock(level, lr, 0), D3D_OK);
            for (UINT y = 0; y < rows(level); ++y)
                for (UINT x = 0; x < rowBytes(level); ++x) {
                    // A pattern that changes with level, row and byte, so exchanged levels,
                    // shifted rows or swapped channels cannot compare equal. The cast lets it wrap
                    // at 256.
                    const auto b = static_cast<unsigned char>(17 * level + 5 * y + 3 * x + 1);
                    static_cast<unsigned char*>(lr.pBits)[y * UINT(lr.Pitch) + x] = b;
                    written[level].push_back(b);
                }
            ASSERT_EQ(unlock(level), D3D_OK);
        }
        dev->SetTexture(0, base);
        Clear(0xFF000000);
        // The pixels are not looked at.
        Rect(0, 0, 4, 4, 0xFFFFFFFF);  // the device takes its copy
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT lr;
            // Only the payload of a row is collected, since padding bytes have no defined value.
            ASSERT_EQ(lock(level, lr, D3DLOCK_READONLY), D3D_OK);
            std::vector<unsigned char> read;
            for (UINT y = 0; y < rows(level); ++y)
                for (UINT x = 0; x < rowBytes(level); ++x)
                    read.push_back(static_cast<unsigned char*>(lr.pBits)[y * UINT(lr.Pitch) + x]);
            ASSERT_EQ(unlock(level), D3D_OK);
            EXPECT_EQ(read, written[level]) << "format " << c.format << (c.cube ? " cube" : "") << " level "
                                            << level;
        }
        // Restricted to the format whose texels can be written as D3DCOLOR values and shown
        // through flat coordinates.
        if (c.format == D3DFMT_A8R8G8B8 && !c.cube) {
            // Written after the device had it: drawn as written.
            D3DLOCKED_RECT lr;
            ASSERT_EQ(lock(0, lr, 0), D3D_OK);
            for (UINT y = 0; y < 8; ++y)
                for (UINT x = 0; x < 8; ++x)
                    reinterpret_cast<D3DCOLOR*>(static_cast<char*>(lr.pBits) + y * UINT(lr.Pitch))[x] = 0xFF00FF00;
            ASSERT_EQ(unlock(0), D3D_OK);
            // Level 1 still holds the old pattern; without mip filtering level 0, the one just
            // written, is sampled.
            dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            Clear(0xFF000000);
            Rect(0, 0, 8, 8, 0xFFFFFFFF);
            EXPECT_EQ(ReadBackBuffer(dev).at(3, 3) & 0xFFFFFF, 0x00FF00u);
        }
        dev->SetTexture(0, nullptr);
        base->Release();
    }
}

TEST_F(PixelTest, PointsAndLinesLandOnPixelCentres) {
    Clear(0xFF000000);
    // Whole coordinates are pixel centres here, so these are not shifted by half a pixel as
    // rectangles are. A point lights its own pixel, and the neighbours checked below stay black.
    TLVertex pts[2] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {30, 12, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    TLVertex line[2] = {{5, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {15, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    dev->SetFVF(kTLFVF);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_POINTLIST, 2, pts, sizeof(TLVertex)), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TLVertex)), D3D_OK);
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.at(30, 12) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.at(11, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.at(10, 11) & 0xFFFFFF, 0u);
    // The ends at 5 and 15 are left out, since rules for a line's last pixel differ. Rows 19 and
    // 21 show that the line is one pixel wide.
    for (UINT x = 6; x < 14; ++x) EXPECT_EQ(img.at(x, 20) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(img.at(10, 21) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.at(10, 19) & 0xFFFFFF, 0u);
}

TEST_F(PixelTest, SpotLightLightsItsConeOnly) {
    // A finely divided wall facing the eye, with 32-bit indices from user memory.
    std::vector<LitVertex> v;
    std::vector<DWORD> idx;
    // Lighting is computed at the vertices, so a single quad would see the light only at its
    // corners, outside the cone. 24 cells over 6 units put a vertex every 0.25, several of them
    // within the cone.
    const int n = 24;
    // 25 x 25 vertices from the top left, x first. The wall reaches 3 to either side, a little
    // more than the 2.887 visible at z = 5, so it fills the picture.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) v.push_back({-3 + 6.0f * x / n, 3 - 6.0f * y / n, 5, 0, 0, -1});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The corners of a cell: a and b on the upper row, c and d below them. Both triangles,
            // a b c and b d c, are clockwise as seen from the eye and so are not culled.
            DWORD a = DWORD(y * (n + 1) + x), b = a + 1, c = a + DWORD(n + 1), d = c + 1;
            for (DWORD i : {a, b, c, b, d, c}) idx.push_back(i);
        }
    Perspective();
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    D3DMATERIAL9 m{};
    m.Diffuse = m.Ambient = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF101010);  // the wall outside the cone: 16
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, 0};
    l.Direction = {0, 0, 1};
    l.Range = 100;
    l.Attenuation0 = 1;
    // Theta and Phi are full angles in radians. At distance 5 the inner cone has a radius of 5 *
    // tan(0.1) = 0.5 and the outer one 5 * tan(0.2) = 1.0. The centre lies within the first, and
    // column 58, at about x = 2.4, well outside the second.
    l.Theta = 0.2f;
    l.Phi = 0.4f;
    l.Falloff = 1;
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    Clear(0xFF000000);
    ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(v.size()), UINT(idx.size() / 3), idx.data(),
                                          D3DFMT_INDEX32, v.data(), sizeof(LitVertex)),
              D3D_OK);
    Image img = ReadBackBuffer(dev);
    EXPECT_GT(img.r(32, 32), 200);  // the axis of the cone
    // Outside the cone the ambient light remains: 0x10 = 16 times a material factor of 1.
    EXPECT_NEAR(img.r(6, 6), 16, 1);  // far outside
    EXPECT_NEAR(img.r(58, 32), 16, 1);
}

TEST_F(PixelTest, RasterStatesShapeWhatIsDrawn) {
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // One state changed from the defaults, and one pixel that tells whether it took effect.
    struct Case {
        const char* what;
        D3DRENDERSTATETYPE state;
        DWORD value;
        UINT x, y;
        D3DCOLOR expected;
    };
    // The inside of the wireframe is sampled at (32, 20), not in the middle: the strip's two
    // triangles share a diagonal that runs through (32, 32) and is drawn as an edge too. The
    // scissor rectangle covers 8 to 15, so 12 is inside and 32 outside.
    const Case cases[] = {
        {"solid fill", D3DRS_FILLMODE, D3DFILL_SOLID, 32, 32, 0xFFFFFF},
        {"wireframe leaves the inside", D3DRS_FILLMODE, D3DFILL_WIREFRAME, 32, 20, 0x000000},
        {"wireframe draws the edge", D3DRS_FILLMODE, D3DFILL_WIREFRAME, 32, 8, 0xFFFFFF},
        {"CW culls clockwise faces", D3DRS_CULLMODE, D3DCULL_CW, 32, 32, 0x000000},
        {"no culling", D3DRS_CULLMODE, D3DCULL_NONE, 32, 32, 0xFFFFFF},
        {"colour writes: green only", D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN, 32, 32, 0x00FF00},
        {"scissor outside", D3DRS_SCISSORTESTENABLE, TRUE, 32, 32, 0x000000},
        {"scissor inside", D3DRS_SCISSORTESTENABLE, TRUE, 12, 12, 0xFFFFFF},
    };
    RECT scissor{8, 8, 16, 16};
    dev->SetScissorRect(&scissor);
    for (const Case& c : cases) {
        IDirect3DStateBlock9* saved = nullptr;
        // Holds the states as they were before the case; applying it afterwards keeps one case's
        // state from reaching the next.
        dev->CreateStateBlock(D3DSBT_ALL, &saved);
        Clear(0xFF000000);  // before the state: Clear keeps to the scissor rectangle too
        dev->SetRenderState(c.state, c.value);
        TLVertex v[4];
        FillRect(v, 8, 8, 56, 56, 0xFFFFFFFF);  // edges on pixel centres, for the wireframe
        dev->SetFVF(kTLFVF);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex));
        Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(c.x, c.y) & 0xFFFFFF, c.expected) << c.what;
        saved->Apply();
        saved->Release();
    }
    // Flat shading takes the first vertex's colour, as Direct3D does.
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Both samples lie inside the triangle, where x + y < 64, and (50, 5) is close to the green
    // corner. OpenGL by default takes the last vertex's colour, which would give blue, and smooth
    // shading would give a mixture.
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                     {0, 64, 0.5f, 1, 0xFF0000FF, 0, 0}};
    Clear(0xFF000000);
    dev->SetFVF(kTLFVF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex));
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(20, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(50, 5) & 0xFFFFFF, 0xFF0000u);
}

// A frame that uploads a MB of textures gives memory back at its Present,
// with GL calls of its own: the next frame still draws into the back buffer
// with the scissor and colour writes the device had set, without a Clear
// (which sets them itself) in between.
TEST_F(PixelTest, MemoryGivenBackAfterUploadsKeepsTheTargetAndStates) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    RECT scissor{8, 8, 16, 16};
    dev->SetScissorRect(&scissor);
    // Clears the whole target while the scissor test is off and all channels are written; the
    // black it leaves is what the checks at the end rely on.
    Clear(0xFF000000);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
    const UINT side = 512;  // 1 MB of texels
    dev->SetTexture(0, Texture(side, side, std::vector<D3DCOLOR>(side * side, 0xFFFFFFFF)));
    // The counter may already have moved, so the checks compare with this value and not with a
    // fixed number.
    const UINT before = D3D9GetTestStats(dev).memoryReleases;
    // Drawing with the texture makes the device upload it within this frame.
    Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3D9GetTestStats(dev).memoryReleases, before + 1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);  // the vertices' grey
    // Only green is written, so 0x80 there over the black of the Clear gives 0x008000. A lost
    // write mask would give 0x808080, and a lost scissor would colour (32, 32) as well.
    Rect(0, 0, kSize, kSize, 0xFF808080);
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(12, 12) & 0xFFFFFF, 0x008000u) << "inside the scissor, green only";
    EXPECT_EQ(img.at(32, 32) & 0xFFFFFF, 0u) << "outside the scissor";
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3D9GetTestStats(dev).memoryReleases, before + 1) << "a frame without uploads gives nothing back";
}

// GL reuses the names of deleted objects: a texture, buffer or target made
// after another was released must still be the one drawn with.
TEST_F(PixelTest, ObjectsMadeAfterOthersWereReleasedAreUsed) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    D3DCOLOR colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    // A pass makes a texture, a vertex buffer and a render target, uses them and releases them
    // all, so the next pass's objects may get the same GL names. Anything the device remembers by
    // name would then show the previous pass's colour.
    for (D3DCOLOR c : colours) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        t->LockRect(0, &lr, nullptr, 0);
        // Fills both rows of the 2 x 2 level in one go, the second at Pitch bytes from the first.
        for (int i = 0; i < 2; ++i) {
            static_cast<D3DCOLOR*>(lr.pBits)[i] = c;
            reinterpret_cast<D3DCOLOR*>(static_cast<char*>(lr.pBits) + lr.Pitch)[i] = c;
        }
        t->UnlockRect(0);
        TLVertex v[4];
        FillRect(v, -0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFF);
        IDirect3DVertexBuffer9* vb = nullptr;
        ASSERT_EQ(dev->CreateVertexBuffer(sizeof v, 0, kTLFVF, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
        void* p;
        vb->Lock(0, 0, &p, 0);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        IDirect3DTexture9* rt = nullptr;
        ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
                  D3D_OK);
        IDirect3DSurface9* rs = nullptr;
        rt->GetSurfaceLevel(0, &rs);
        dev->SetRenderTarget(0, rs);
        // The target is filled with the pass's colour by a clear and read on its own below, apart
        // from the draw that tests the texture and the buffer.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0);
        dev->SetRenderTarget(0, back);

        dev->SetTexture(0, t);
        dev->SetFVF(kTLFVF);
        dev->SetStreamSource(0, vb, 0, sizeof(TLVertex));
        Clear(0xFF000000);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        Image img = ReadBackBuffer(dev);
        // Compared with its alpha, unlike the target, whose format has none.
        EXPECT_EQ(img.at(32, 32), c) << "texture and buffer, colour " << std::hex << c;
        EXPECT_EQ(ReadSurface(dev, rs).at(4, 4) & 0xFFFFFF, c & 0xFFFFFF) << "target, colour " << std::hex << c;
        // Unbound before the releases, so that the names really become free for the next pass.
        dev->SetTexture(0, nullptr);
        dev->SetStreamSource(0, nullptr, 0, 0);
        rs->Release();
        rt->Release();
        vb->Release();
        t->Release();
    }
    back->Release();
}

TEST_F(PixelTest, StageOperationsComputeAsDirect3DSays) {
    // Arguments: the texture factor (0.5, 0.25, 0.75; alpha 0.5) and the
    // diffuse colour (0.25, 0.5, 0.25; alpha 0.25).
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(0x80, 0x80, 0x40, 0xC0));
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(0x40, 0x40, 0x80, 0x40);
    struct Case { const char* what; DWORD op, arg1, arg2, arg0; int r, g, b; };
    // In steps of 1/255 the factor is (128, 64, 192) and the diffuse colour (64, 128, 64).
    // Subtract clamps green, 64 - 128, to 0. Add signed takes off a half: 128 + 64 - 128 = 64.
    // Blending by the diffuse alpha 0.25 gives red 128 * 0.25 + 64 * 0.75 = 80. Multiply add is
    // arg0 + arg1 * arg2: 64 + 128 * 0.25 = 96.
    const Case cases[] = {
        {"add", D3DTOP_ADD, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 191, 191, 255},
        {"subtract", D3DTOP_SUBTRACT, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 64, 0, 128},
        {"modulate 4x", D3DTOP_MODULATE4X, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 128, 128, 191},
        {"add signed", D3DTOP_ADDSIGNED, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 64, 64, 128},
        {"blend by diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 80, 112, 96},
        {"lerp", D3DTOP_LERP, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, 96, 96, 128},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0, 127, 191, 64},
        {"alpha replicate", D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, 0, 32, 16, 48},
        {"multiply add", D3DTOP_MULTIPLYADD, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_DIFFUSE, 96, 159, 112},
    };
    for (const Case& c : cases) {
        dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        // Argument 0 is read by the three-argument operations alone, here LERP, as the weight of
        // argument 1, and MULTIPLYADD. It is set for the others too, so no value is left over from
        // the case before.
        dev->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        Clear(0xFF000000);
        Rect(0, 0, kSize, kSize, diffuse);
        Image img = ReadBackBuffer(dev);
        EXPECT_NEAR(img.r(9, 9), c.r, 3) << c.what;
        EXPECT_NEAR(img.g(9, 9), c.g, 3) << c.what;
        EXPECT_NEAR(img.b(9, 9), c.b, 3) << c.what;
    }
    // Every operation with every argument modifier makes a program that draws.
    for (DWORD op = D3DTOP_SELECTARG1; op <= D3DTOP_LERP; ++op)
        for (DWORD mod : {0u, D3DTA_COMPLEMENT, D3DTA_ALPHAREPLICATE, D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE}) {
            for (DWORD stage : {0u, 1u}) {
                dev->SetTextureStageState(stage, D3DTSS_COLOROP, op);
                dev->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
                dev->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_CURRENT | mod);
                dev->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_SPECULAR | mod);
                dev->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_TEMP | mod);
                dev->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TFACTOR | mod);
                dev->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_TEXTURE | mod);
            }
            TLVertex v[4];
            FillRect(v, 0, 0, 4, 4, diffuse);
            dev->SetFVF(kTLFVF);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK)
                << "op " << op << " modifier " << mod;
        }
}

TEST_F(PixelTest, DeclarationsReadSeveralStreams) {
    // The position comes from stream 0 and the colour from offset 4 of stream 1. POSITIONT marks
    // the position as already transformed, as the XYZRHW code does in an FVF.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                          {1, 4, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
    struct P { float x, y, z, rhw; } pos[4] = {{-0.5f, -0.5f, 0.5f, 1}, {63.5f, -0.5f, 0.5f, 1},
                                                {-0.5f, 63.5f, 0.5f, 1}, {63.5f, 63.5f, 0.5f, 1}};
    struct C { DWORD pad; D3DCOLOR c; } col[4] = {{0, 0xFF00FF00}, {0, 0xFF00FF00}, {0, 0xFF00FF00}, {0, 0xFF00FF00}};
    IDirect3DVertexBuffer9* vb[2] = {};
    dev->CreateVertexBuffer(sizeof pos, 0, 0, D3DPOOL_MANAGED, &vb[0], nullptr);
    // Eight bytes longer than the data, to make room for the stream offset.
    dev->CreateVertexBuffer(sizeof col + 8, 0, 0, D3DPOOL_MANAGED, &vb[1], nullptr);
    void* p;
    vb[0]->Lock(0, 0, &p, 0);
    std::memcpy(p, pos, sizeof pos);
    vb[0]->Unlock();
    vb[1]->Lock(8, sizeof col, &p, 0);  // the colours start 8 bytes in: the stream offset
    std::memcpy(p, col, sizeof col);
    vb[1]->Unlock();
    dev->SetVertexDeclaration(decl);
    dev->SetStreamSource(0, vb[0], 0, sizeof(P));
    // The offset of the stream and that of the element add up: vertex i has its colour at 8 + 8 *
    // i + 4. Leaving either out would read the padding or the unwritten bytes at the front.
    dev->SetStreamSource(1, vb[1], 8, sizeof(C));
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Clear(0xFF000000);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(ReadBackBuffer(dev).at(40, 40) & 0xFFFFFF, 0x00FF00u);
    dev->SetStreamSource(1, nullptr, 0, 0);
    // The declaration still names stream 1, so the draw must be refused and not read from nowhere.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // stream 1 unbound
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetVertexDeclaration(nullptr);
    vb[0]->Release();
    vb[1]->Release();
    decl->Release();
}

TEST_F(PixelTest, LightingWithoutNormalsLeavesAmbientAndEmissive) {
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    m.Emissive = {0, 0, 0.25f, 0};
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    // Positions alone. Without a normal the directional light has no angle to work with and must
    // add nothing, although light and diffuse material are both white.
    dev->SetFVF(D3DFVF_XYZ);
    struct V { float x, y, z; } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    Clear(0xFF000000);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    Image img = ReadBackBuffer(dev);
    // Ambient 0x40 = 64 times 1. Blue gets the emissive 0.25 * 255 = 64 on top. A diffuse share
    // would push the channels towards 255.
    EXPECT_NEAR(img.r(32, 32), 64, 2);
    EXPECT_NEAR(img.b(32, 32), 64 + 64, 2);
}

TEST_F(PixelTest, BaseVertexAndStartIndexPickTheVertices) {
    TLVertex v[8];
    FillRect(v, -0.5f, -0.5f, 31.5f, 63.5f, 0xFFFF0000);      // 0..3: the left half, red
    FillRect(v + 4, 31.5f, -0.5f, 63.5f, 63.5f, 0xFF00FF00);  // 4..7: the right half, green
    // The 7s around the pair are traps: starting at index 0 instead of 1 would use vertex 7 and
    // give other triangles.
    const DWORD indices[9] = {7, 0, 1, 2, 1, 3, 2, 7, 7};     // one triangle pair from index 1
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY, kTLFVF, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* p;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetFVF(kTLFVF);
    dev->SetStreamSource(0, vb, 0, sizeof(TLVertex));
    dev->SetIndices(ib);
    Clear(0xFF000000);
    // The base of 4 is added to the indices read from 1 on: 0 1 2 1 3 2 becomes 4 5 6 5 7 6.
    // Without it the left half would turn red, which the check at column 16 rules out.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 1, 2), D3D_OK);  // vertices 4..7
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(48, 32) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0u);
    // The same indices with a base of 0 now give the left half, so the base of the draw before
    // must not linger.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3D_OK);  // vertices 0..3
    img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(16, 32) & 0xFFFFFF, 0xFF0000u);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(PixelTest, ProgramsSampleTheirStagesAndBlackWhereNoneIsSet) {
    // The attribute locations are the device's fixed places for vertex fields: position at 0 and
    // the first texture coordinates at 4.
    const char* vs = R"(#version 330 core
layout(location = 0) in vec4 pos;
layout(location = 4) in vec2 uv;
out vec2 tc;
void main() { gl_Position = vec4(pos.xyz, 1.0); tc = uv; }
)";
    const char* fs = R"(#version 330 core
uniform sampler2D image;
in vec2 tc;
out vec4 colour;
void main() { colour = texture(image, tc); }
)";
    IDirect3DProgram9* program = nullptr;
    std::string errors;
    ASSERT_EQ(dev->CreateProgram(vs, fs, &program, &errors), D3D_OK) << errors;
    // A sampler uniform holds the number of the Direct3D stage whose texture it reads; 2 rather
    // than 0, so that the default value would not pass.
    INT stage = 2;
    program->SetInts(program->GetUniformLocation("image"), &stage, 1, 1);
    dev->SetProgram(program);
    dev->SetTexture(2, Texture(2, 2, std::vector<D3DCOLOR>(4, 0xFF00FF00)));
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    struct V { float x, y, z, u, v; } quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1},
                                                  {1, -1, 0.5f, 1, 1}};
    // White, so that the black expected from the second draw cannot be mistaken for a target that
    // was not drawn to.
    Clear(0xFFFFFFFF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_EQ(ReadBackBuffer(dev).at(32, 32) & 0xFFFFFF, 0x00FF00u);
    dev->SetTexture(2, nullptr);
    // Drawn over the green without a Clear: the quad must still be drawn, with black from the
    // empty stage.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_EQ(ReadBackBuffer(dev).at(32, 32) & 0xFFFFFF, 0u);
    dev->SetProgram(nullptr);
    program->Release();
}

TEST_F(PixelTest, ProgramsDrawInDirect3DsClipSpaceWithAlphaTest) {
    const char* vs = R"(#version 330 core
layout(location = 0) in vec4 pos;
uniform mat4 transform;
void main() { gl_Position = transform * vec4(pos.xyz, 1.0); }
)";
    const char* fs = R"(#version 330 core
uniform vec4 colour;
out vec4 result;
void main() { result = colour; }
)";
    IDirect3DProgram9* program = nullptr;
    std::string errors;
    ASSERT_EQ(dev->CreateProgram(vs, fs, &program, &errors), D3D_OK) << errors;
    D3DMATRIX scale = Identity();
    scale._11 = scale._22 = 0.5f;
    scale._41 = 0.5f;  // a translation in the fourth row, as Direct3D keeps it
    // Direct3D multiplies a row vector from the left, the shader a column vector from the right.
    // The matrix has to reach the shader so that both give x' = 0.5 * x + 0.5; a transposed one
    // would lose the shift and bend w instead.
    program->SetMatrices(program->GetUniformLocation("transform"), &scale, 1);
    float red[4] = {1, 0, 0, 1};
    program->SetFloats(program->GetUniformLocation("colour"), red, 4, 1);
    dev->SetProgram(program);
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct V { float x, y, z; } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    Clear(0xFF000000);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    Image img = ReadBackBuffer(dev);
    // Clip space x in [0, 1], y in [-0.5, 0.5]: the right half, middle rows.
    EXPECT_EQ(img.at(40, 32) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.at(20, 32) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.at(40, 8) & 0xFFFFFF, 0u);
    float transparent[4] = {1, 0, 0, 0.25f};
    program->SetFloats(program->GetUniformLocation("colour"), transparent, 4, 1);
    // The test applies to the alpha the shader writes, though its source does not mention it: 0.25
    // is 64, not greater than 128, so the quad vanishes.
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    Clear(0xFF000000);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(40, 32) & 0xFFFFFF, 0u);
    dev->SetProgram(nullptr);
    program->Release();
    // A source that does not compile must be reported through the return value with the compiler's
    // text in errors, not give a program that fails at its first draw.
    EXPECT_EQ(dev->CreateProgram("#version 330 core\nvoid main() { nonsense; }", fs, &program, &errors), E_FAIL);
    EXPECT_FALSE(errors.empty());
}

// A program is linked without the alpha test and, once a draw needs the
// test, with it: both must see every uniform (array elements and samplers
// included) whichever was drawn with when it was set.
TEST_F(PixelTest, ProgramsKeepTheirUniformsWithAndWithoutTheAlphaTest) {
    const char* vs = R"(#version 330 core
layout(location = 0) in vec4 pos;
void main() { gl_Position = vec4(pos.xyz, 1.0); }
)";
    const char* fs = R"(#version 330 core
uniform sampler2D image;
uniform vec4 colours[3];
uniform int pick;
out vec4 result;
void main() { result = colours[pick] * texture(image, vec2(0.5)); }
)";
    IDirect3DProgram9* program = nullptr;
    std::string errors;
    ASSERT_EQ(dev->CreateProgram(vs, fs, &program, &errors), D3D_OK) << errors;
    // Three colours of four floats: red, green with alpha 0.25, and blue. Picking one chooses the
    // colour seen and the alpha tested together.
    const float colours[12] = {1, 0, 0, 1, 0, 1, 0, 0.25f, 0, 0, 1, 1};
    program->SetFloats(program->GetUniformLocation("colours"), colours, 4, 3);
    INT stage = 1, pick = 2;
    // Stage 1, not 0: a program whose sampler had not been set would read the empty stage 0 and
    // show black.
    program->SetInts(program->GetUniformLocation("image"), &stage, 1, 1);
    program->SetInts(program->GetUniformLocation("pick"), &pick, 1, 1);
    dev->SetProgram(program);
    dev->SetTexture(1, Texture(2, 2, std::vector<D3DCOLOR>(4, 0xFFFFFFFF)));
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    struct V { float x, y, z; } quad[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    const auto draw = [&] {
        Clear(0xFF000000);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        return ReadBackBuffer(dev).at(32, 32) & 0xFFFFFF;
    };
    struct Step {
        BOOL test;
        DWORD func, ref;
        INT pick;  // -1: as it is
        D3DCOLOR expected;
    };
    // The order matters, since a uniform set in one step must hold in the later ones. Step 3 picks
    // green while the test is on and sees it discarded, 64 > 128 being false; step 4 turns the
    // test off and must show green, not the blue from before.
    const Step steps[] = {
        {FALSE, D3DCMP_GREATER, 0x80, -1, 0x0000FF},
        {TRUE, D3DCMP_GREATER, 0x80, -1, 0x0000FF},       // the second program, its first draw
        {TRUE, D3DCMP_GREATER, 0x80, 1, 0x000000},        // alpha 0.25: discarded
        {FALSE, D3DCMP_GREATER, 0x80, -1, 0x00FF00},      // set while the second was in use
        {TRUE, D3DCMP_GREATEREQUAL, 0, -1, 0x00FF00},     // passes every value
        {TRUE, D3DCMP_LESS, 0x80, 0, 0x000000},           // alpha 1
        {TRUE, D3DCMP_NEVER, 0, -1, 0x000000},
        {TRUE, D3DCMP_ALWAYS, 0, -1, 0xFF0000},
    };
    for (const Step& st : steps) {
        if (st.pick >= 0) program->SetInts(program->GetUniformLocation("pick"), &st.pick, 1, 1);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, st.test);
        dev->SetRenderState(D3DRS_ALPHAFUNC, st.func);
        dev->SetRenderState(D3DRS_ALPHAREF, st.ref);
        EXPECT_EQ(draw(), st.expected) << "test " << st.test << " function " << st.func << " pick " << st.pick;
    }
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetTexture(1, nullptr);
    dev->SetProgram(nullptr);
    program->Release();
}

TEST_F(PixelTest, FixedFunctionProgramsAreCachedAcrossFrames) {
    auto frame = [&] {
        Clear(0xFF000000);
        dev->BeginScene();
        // Eight draws that differ in position alone, which must share one program. The rectangle
        // with the alpha test may need a second, hence the limit of 2 below.
        for (int i = 0; i < 8; ++i) Rect(float(i), 0, float(i + 1), 4, 0xFFFFFFFF);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        Rect(0, 10, 4, 14, 0xFFFFFFFF);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    };
    frame();
    // Taken after the first frame, when the programs the scene needs exist; the two frames after
    // it may not add any.
    UINT built = D3D9GetTestStats(dev).programsBuilt;
    frame();
    frame();
    EXPECT_EQ(D3D9GetTestStats(dev).programsBuilt, built);
    EXPECT_LE(built, 2u);
}

// A program no draw has used between two freeings goes; one that a draw
// used stays; a draw that needs a freed one again gets it built anew.
TEST_F(PixelTest, ProgramsUnusedSinceTheLastFreeingAreFreedAndBuiltAgain) {
    const auto built = [&] { return D3D9GetTestStats(dev).programsBuilt; };
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Both halves have the same colour and differ in alpha, 0xFF and 0x40. With the test the right
    // half is dropped and stays black, so the picture also shows that a rebuilt program still does
    // its work.
    const auto draw = [&](bool alphaTest) {
        Clear(0xFF000000);
        dev->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
        dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
        Rect(0, 0, 32, kSize, 0xFF20C040);
        Rect(32, 0, kSize, kSize, 0x4020C040);
        const Image img = ReadBackBuffer(dev);
        EXPECT_EQ(img.at(16, 16) & 0xFFFFFF, 0x20C040u);
        EXPECT_EQ(img.at(48, 16) & 0xFFFFFF, alphaTest ? 0u : 0x20C040u);
    };
    draw(false);
    draw(true);
    // The count after one program for each of the two states; the expectations below are
    // differences from it.
    const UINT both = built();
    D3D9FreeUnusedPrograms(dev);  // both were used
    // Marks only the program with the test as used since the last freeing.
    draw(true);
    D3D9FreeUnusedPrograms(dev);  // the one without the test goes
    draw(true);
    EXPECT_EQ(built(), both);
    // Brings the freed program back, which costs exactly one build.
    draw(false);
    EXPECT_EQ(built(), both + 1);
    // Both programs were used since the freeing before, by the two draws above, so this one keeps
    // them and starts a new period; the next finds neither used.
    D3D9FreeUnusedPrograms(dev);
    D3D9FreeUnusedPrograms(dev);  // none used in between: every program goes
    EXPECT_EQ(D3D9GetTestStats(dev).programsHeld, 0u);
    draw(false);
    draw(true);
    // One rebuild from before and two now, since both programs had gone.
    EXPECT_EQ(built(), both + 3);
    EXPECT_EQ(D3D9GetTestStats(dev).programsHeld, 2u);
}

// Each case changes a state that cannot change the picture from the plain
// draw (a lit quad in clip space showing a texture's texels): the pixels stay
// and no other program is built. Draws that write no colour share one
// program whatever their stages, and still count the stencil.
TEST_F(PixelTest, StatesThatCannotChangeThePictureShareTheirProgram) {
    // Four different texels, one of them with an alpha of 0x80, so that an unwanted change of
    // colour or alpha can show in the comparison of whole images.
    std::vector<D3DCOLOR> texels = {0xFF2040C0, 0xFFE0A020, 0x80406080, 0xFF10F010};
    IDirect3DTexture9* texture = Texture(2, 2, texels);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Direction = {0, 0, 1};
    dev->SetLight(0, &l);
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    struct V { float x, y, z, nx, ny, nz; D3DCOLOR c; float u, v; };
    const V quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF808080, 0, 0},
                       {1, 1, 0.5f, 0, 0, -1, 0xFF808080, 1, 0},
                       {-1, -1, 0.5f, 0, 0, -1, 0xFF808080, 0, 1},
                       {1, -1, 0.5f, 0, 0, -1, 0xFF808080, 1, 1}};
    // Sets back the states that the cases change, so a case starts from the same base whatever ran
    // before it. Specular is not among them; the case that enables it is the last, and it is
    // turned off after the loop.
    const auto plain = [&] {
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->LightEnable(0, FALSE);
        dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        dev->SetTexture(0, texture);
        dev->SetTexture(1, nullptr);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    };
    struct T { float x, y, z, u, v; };
    const T bare[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    // Picks the vertex array that matches the FVF, since the stride and the place of the texture
    // coordinates differ between the two.
    const auto draw = [&](DWORD fvf) {
        Clear(0xFF000000);
        dev->SetFVF(fvf);
        if (fvf == (D3DFVF_XYZ | D3DFVF_TEX1))
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, bare, sizeof(T));
        else
            dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
        return ReadBackBuffer(dev);
    };
    const DWORD kAll = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    plain();
    // The reference picture. It also builds the program that the cases must share, so the count is
    // taken after it.
    const Image want = draw(kAll);
    const UINT built = D3D9GetTestStats(dev).programsBuilt;
    struct Case {
        const char* what;
        DWORD fvf;
        std::function<void()> set;
    };
    // The changes cancel out by arithmetic: an empty stage reads white and multiplies by one, a
    // missing vertex colour is white and a missing specular colour zero. Light and flat shading
    // alter colours that no stage reads here. The program has to be chosen by what matters to the
    // result, not by the raw states.
    const Case cases[] = {
        {"a second stage without texture modulating the current colour", kAll, [&] {
             dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
             dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
             dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
         }},
        {"lighting, whose colours no stage reads", kAll, [&] {
             dev->SetRenderState(D3DRS_LIGHTING, TRUE);
             dev->LightEnable(0, TRUE);
         }},
        {"flat shading of the unread colours", kAll, [&] { dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT); }},
        {"modulating by the white of a vertex without colour", D3DFVF_XYZ | D3DFVF_TEX1, [&] {
             dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
             dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
             dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
             dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
         }},
        {"adding the zero specular colour of a vertex without one", kAll,
         [&] { dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE); }},
    };
    for (const Case& c : cases) {
        plain();
        c.set();
        const Image got = draw(c.fvf);
        EXPECT_EQ(got.pixels, want.pixels) << c.what;
        EXPECT_EQ(D3D9GetTestStats(dev).programsBuilt, built) << c.what;
    }
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);

    // No colour written: the stencil counts every draw, the colour stays.
    plain();
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // Also sets the stencil to 0, where the counting of the three draws below starts.
    Clear(0xFF3060A0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetFVF(kAll);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    // Writing no colour may need a program of its own, so one more is allowed; the two draws after
    // this must get by with it.
    const UINT silent = D3D9GetTestStats(dev).programsBuilt;
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetTexture(0, nullptr);
    // The vertices keep their full stride; the position comes first in them, so the shorter
    // description still reads the right bytes.
    dev->SetFVF(D3DFVF_XYZ);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    // The third draw is silent in another way, with its channels masked off instead of factors
    // that keep the target.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    dev->SetTexture(0, texture);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
    EXPECT_LE(silent, built + 1);
    EXPECT_EQ(D3D9GetTestStats(dev).programsBuilt, silent);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The stencil started at 0, and a draw that was skipped because it writes no colour would
    // leave the count below 3 and the last rectangle invisible.
    dev->SetRenderState(D3DRS_STENCILREF, 3);
    Image kept = ReadBackBuffer(dev);
    EXPECT_EQ(kept.at(32, 32) & 0xFFFFFF, 0x3060A0u);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Pre-transformed vertices are not lit, so the lighting still enabled does not alter this
    // green.
    Rect(0, 0, kSize, kSize, 0xFF00FF00);
    kept = ReadBackBuffer(dev);
    EXPECT_EQ(kept.at(32, 32) & 0xFFFFFF, 0x00FF00u) << "three draws counted";
}

TEST(GLWindowTest, DevicePresentsIntoAShownWindow) {
    if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    GLWindow window;
    // The process id spreads the windows over x from 300 to 999, so that tests running at the same
    // time on one display cover each other less often.
    window.setGeometry(300 + int(QCoreApplication::applicationPid() % 700), 200, 96, 48);
    window.show();
    QElapsedTimer waited;
    waited.start();
    // The window becomes exposed through events, so they must be processed while waiting.
    while (!window.isExposed() && waited.elapsed() < 10000) {  // a generous bound for a loaded display
        QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // A frame late on the device's own context (the default), at once on it,
    // then from the presenting thread.
    for (const char* mode : {"", "sync", "thread"}) {
    SCOPED_TRACE(mode);
    // Set before the device is created, so that the new device presents in this mode.
    setenv("REDUDE_PRESENT", mode, 1);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // A size of 0 x 0 asks for the size of the window. CreateDevice writes the one it chose back
    // into pp, which the checks below and the rectangle for the lower half use.
    D3DPRESENT_PARAMETERS pp = Params(0, 0);
    pp.hDeviceWindow = window.Handle();
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    // The back buffer counts physical pixels while the window counts logical ones, so a scaled
    // display makes it larger than 96 x 48.
    EXPECT_EQ(pp.BackBufferWidth, UINT(96 * window.devicePixelRatio()));
    EXPECT_EQ(pp.BackBufferHeight, UINT(48 * window.devicePixelRatio()));
    // The top half red, the bottom half blue: the window shows them the right
    // way up. The blue is drawn over the red frame presented before it, which
    // the back buffer still holds. Other programs' windows may cover ours on a
    // shared display for a moment, so the window is raised and the picture
    // taken again until it is ours.
    D3DRECT bottom{0, LONG(pp.BackBufferHeight / 2), LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    EXPECT_TRUE(window.isExposed());
    bool shownRight = false;
    waited.restart();
    while (!shownRight && waited.elapsed() < 10000) {
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(dev->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        window.raise();
        // The last frame reaches the window a moment after its Present.
        for (int look = 0; look < 10 && !shownRight; ++look) {
            QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            if (!window.isExposed()) continue;
            // Takes the picture from the screen, not from the back buffer, so it tests what the
            // window really shows. The samples stay two pixels off the top and bottom edges.
            QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            shownRight = !shown.isNull() && (shown.pixel(shown.width() / 2, 2) & 0xFFFFFF) == 0xFF0000u &&
                         (shown.pixel(shown.width() / 2, shown.height() - 3) & 0xFFFFFF) == 0x0000FFu;
        }
    }
    EXPECT_TRUE(shownRight);
    Image img = ReadBackBuffer(dev);
    EXPECT_EQ(img.at(90, 40) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.at(90, 2) & 0xFFFFFF, 0xFF0000u);
    // The count must reach 0 in each mode, before the next pass makes another device on the same
    // window.
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    }
    unsetenv("REDUDE_PRESENT");
}

// Frames reach the window (from the device's context or from the presenting
// thread, as REDUDE_PRESENT says): through a resize, the loss and return of
// the window's surface and the window's end, with a frame in flight at each,
// and the device ends after its window without waiting forever.
static void FramesFollowTheWindow(const char* mode) {
    SCOPED_TRACE(mode);
    setenv("REDUDE_PRESENT", mode, 1);
    auto window = std::make_unique<GLWindow>();
    window->setGeometry(300 + int(QCoreApplication::applicationPid() % 700), 200, 96, 48);
    // Shows the window and handles events until it is exposed, for at most 10 seconds. It is used
    // again after destroy(), where showing the window gives it a new surface.
    auto exposed = [&] {
        window->show();
        QElapsedTimer waited;
        waited.start();
        while (!window->isExposed() && waited.elapsed() < 10000) {
            QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return window->isExposed();
    };
    ASSERT_TRUE(exposed());
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Params(0, 0);
    pp.hDeviceWindow = window->Handle();
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window->Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    // Presents `colour` until the window's middle shows it (a frame may lag
    // one behind; other windows may cover ours for a moment).
    auto shows = [&](D3DCOLOR colour) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
            EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            window->raise();
            QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            if (!window->isExposed()) continue;
            QImage shown = window->screen()->grabWindow(window->winId()).toImage();
            if (!shown.isNull() && (shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(shows(0xFFFF0000));
    // The device is not told of the resize; later frames must still fill the window's middle.
    window->resize(128, 72);
    EXPECT_TRUE(shows(0xFF0000FF));

    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    window->destroy();  // the surface goes with a frame in flight
    // With the surface gone there is nowhere to show the frame, but clearing and presenting must
    // still succeed and the back buffer must keep the picture.
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ReadBackBuffer(dev).at(5, 5) & 0xFFFFFF, 0x00FF00u);
    ASSERT_TRUE(exposed());
    // A colour not used before, so that an old frame cannot pass for a new one on the window's new
    // surface.
    EXPECT_TRUE(shows(0xFFFFFF00));

    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Deletes the window right after a Present, while the device still has its handle. What
    // follows must neither touch the window nor wait for it.
    window.reset();
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ReadBackBuffer(dev).at(5, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    unsetenv("REDUDE_PRESENT");
}

TEST(GLWindowTest, FramesFollowTheWindowThroughResizeAndItsSurfaceGoing) {
    if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    // Each call makes a window and a device of its own, so a mode starts without anything left
    // from the one before.
    FramesFollowTheWindow("");
    FramesFollowTheWindow("sync");
    FramesFollowTheWindow("thread");
}

TEST(GLWindowTest, AHandleThatIsNoWindowGivesAnOffscreenDevice) {
    if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    // Its address is a valid pointer that belongs to no window, so the device has to recognise its
    // windows and not simply trust the handle.
    int notAWindow = 0;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Params(0, 0);
    pp.hDeviceWindow = &notAWindow;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, &notAWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    // No size was asked for and there is no window to take one from, so the device falls back to a
    // width of 640.
    EXPECT_EQ(pp.BackBufferWidth, 640u);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(ReadBackBuffer(dev).at(5, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
}

TEST(GLDirect3DTest, ReportsTheAdapterAndFormats) {
    if (!GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    struct Case { D3DFORMAT depth; HRESULT expected; };
    // Of the formats with depth and stencil, the one with eight stencil bits is offered and the
    // odd layouts are refused, so a caller that tries formats in turn moves on to one that works.
    const Case cases[] = {{D3DFMT_D24S8, D3D_OK}, {D3DFMT_D16, D3D_OK}, {D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
                          {D3DFMT_D15S1, D3DERR_NOTAVAILABLE}};
    for (const Case& c : cases)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.depth),
                  c.expected);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING,
                                     D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8),
              D3D_OK);
    EXPECT_EQ(D3D9DirectXVersion(), "4.09.00.0904");
    d3d->Release();
}

}  // namespace
