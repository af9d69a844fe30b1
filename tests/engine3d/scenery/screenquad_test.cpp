// The full-screen quad on the null device: its corners, the states it puts
// back, a reset at another size, and no draw without its buffer.
#include "sceneryfixture.h"

#include <cstring>

namespace {

// Copies the four vertices out under a read-only lock. A null buffer or a failed lock gives an
// empty vector, which the size check in ExpectCorners turns into a failure.
std::vector<TVertexRHW> QuadVertices(IDirect3DVertexBuffer9* buffer) {
    std::vector<TVertexRHW> out(4);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return {};
    std::memcpy(out.data(), data, sizeof(TVertexRHW) * 4);
    buffer->Unlock();
    return out;
}

void ExpectCorners(IDirect3DVertexBuffer9* buffer, float w, float h) {
    const std::vector<TVertexRHW> v = QuadVertices(buffer);
    ASSERT_EQ(v.size(), 4u);
    // Direct3D 9 has pixel centres on whole coordinates, so the quad is shifted by half a pixel:
    // at 800 wide it runs from -0.5 to 799.5, and pixel 0 reads tu 0.5 / 800, the centre of the
    // first texel of a texture as wide. The order, top left, top right, bottom left, bottom right,
    // suits a triangle strip.
    const float corners[4][4] = {{-0.5f, -0.5f, 0, 0},
                                 {w - 0.5f, -0.5f, 1, 0},
                                 {-0.5f, h - 0.5f, 0, 1},
                                 {w - 0.5f, h - 0.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(v[i].tu, corners[i][2]);
        EXPECT_FLOAT_EQ(v[i].tv, corners[i][3]);
        EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].Diffuse, 0xFF000000u);
    }
}

TEST_F(SceneryTest, TheScreenQuadCoversTheBackBufferAndPutsItsStatesBack) {
    TEngine& e = Start();
    TScreenQuad& q = *e.PostQuad;
    ExpectCorners(q.VertexBuffer, 800, 600);

    IDirect3DDevice9* d = e.Device;
    // Some of these differ from Direct3D's defaults, such as clockwise culling and the material as
    // diffuse source, so a Render that put back defaults instead of the values it found would
    // fail.
    struct State {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {{D3DRS_ZENABLE, TRUE},          {D3DRS_ALPHABLENDENABLE, FALSE},
                  {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                  {D3DRS_CULLMODE, D3DCULL_CW},   {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL}};
    struct Stage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {{0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
                  {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {1, D3DTSS_COLOROP, D3DTOP_ADD},
                  {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
    for (const State& s : states) d->SetRenderState(s.state, s.value);
    for (const Stage& s : stages) d->SetTextureStageState(s.stage, s.type, s.value);
    const UINT draws = Stats().drawCalls;
    q.Render();
    EXPECT_EQ(Stats().drawCalls, draws + 1);
    for (const State& s : states) {
        DWORD v = 0;
        d->GetRenderState(s.state, &v);
        EXPECT_EQ(v, s.value) << RenderStateName(s.state);
    }
    for (const Stage& s : stages) {
        DWORD v = 0;
        d->GetTextureStageState(s.stage, s.type, &v);
        EXPECT_EQ(v, s.value) << s.stage << " " << s.type;
    }
    // The vertex format is not put back: after Render the device still has the quad's, with
    // transformed position, colour and one set of texture coordinates.
    DWORD fvf = 0;
    d->GetFVF(&fvf);
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
}

TEST_F(SceneryTest, TheScreenQuadFollowsAResetAndIsNotDrawnWithoutItsBuffer) {
    TEngine& e = Start();
    // The new size must be in place before ResetDevice, as the rebuilt quad takes its corners from
    // it.
    e.PresentParams.BackBufferWidth = 640;
    e.PresentParams.BackBufferHeight = 480;
    D3D9TestLoseDevice(e.Device);
    D3D9TestMakeResettable(e.Device);
    ASSERT_EQ(e.ResetDevice(), S_OK);
    ExpectCorners(e.PostQuad->VertexBuffer, 640, 480);

    e.PostQuad->InvalidateDeviceObjects();
    EXPECT_EQ(e.PostQuad->VertexBuffer, nullptr);
    const UINT draws = Stats().drawCalls;
    // With the buffer gone Render must make no draw call; the count in draws also serves for the
    // second attempt below.
    e.PostQuad->Render();
    EXPECT_EQ(Stats().drawCalls, draws);
    // A buffer that cannot be made is not drawn either.
    D3D9TestFailCreates(e.Device, 1);
    EXPECT_EQ(e.PostQuad->RestoreDeviceObjects(), 0);
    EXPECT_EQ(e.PostQuad->VertexBuffer, nullptr);
    e.PostQuad->Render();
    EXPECT_EQ(Stats().drawCalls, draws);
}

}  // namespace
