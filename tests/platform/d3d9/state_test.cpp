// What is set is what is read back, state blocks, resources, reference
// counts and the lost-device protocol: the same cases on the null and the
// OpenGL device.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/platform/d3d9/devicetestutil.h"

namespace {

// Each case runs on a device created for it in SetUp, so no case depends on state another one left
// behind. The parameter string picks the device, and cases read the 64x32 size requested there.
class DeviceStateTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Skipping returns before the device exists, and gtest still calls TearDown afterwards.
        // That is why both pointers start as null and TearDown tests them.
        if (GetParam() == "gl" && !d3d9test::GLAvailable()) GTEST_SKIP() << "no OpenGL 3.3 core context here";
        dev = d3d9test::MakeDevice(GetParam(), 64, 32, &d3d);
        // A fatal failure in SetUp keeps the test body from running, so the cases can use dev
        // without checking it.
        ASSERT_NE(dev, nullptr);
    }
    void TearDown() override {
        if (dev) {
            // The count has to reach zero here. A case that leaves a reference to the device
            // outstanding fails in TearDown even if its own checks passed.
            EXPECT_EQ(dev->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* dev = nullptr;
};

DWORD Get(IDirect3DDevice9* d, D3DRENDERSTATETYPE s) {
    // The odd starting value makes a getter that returns D3D_OK without writing show up as a
    // mismatch. The check below is an EXPECT because gtest's ASSERT macros work only in functions
    // returning void.
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(d->GetRenderState(s, &v), D3D_OK);
    return v;
}

TEST_P(DeviceStateTest, InitialRenderStatesAreDirect3Ds) {
    struct Case { D3DRENDERSTATETYPE state; DWORD value; };
    // Every render state travels as a DWORD, so a float state such as D3DRS_FOGEND is compared in
    // the form D3D9FloatState gives it, not as a number.
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},          {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},      {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},               {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},     {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},      {D3DRS_FOGEND, D3D9FloatState(1.0f)},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}, {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_LOCALVIEWER, TRUE},            {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_FILLMODE, D3DFILL_SOLID},
    };
    for (const Case& c : cases) EXPECT_EQ(Get(dev, c.state), c.value) << "state " << c.state;
    DWORD v;
    // A new device blends with one texture stage: stage 0 modulates and stage 1 is disabled, which
    // ends the chain.
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
    // The default coordinate set of a stage is the stage's own number, so stage 3 must answer 3. A
    // default of 0 for all stages would pass on stage 0 and fail here.
    dev->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
    dev->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
    EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    // The first viewport covers the whole back buffer. Width and height differ, so swapping them
    // would be noticed.
    D3DVIEWPORT9 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 32u);
}

TEST_P(DeviceStateTest, WhatIsSetIsReadBack) {
    // The values mix flags, enumerators, a float in DWORD form and a colour. D3DRS_SRCBLEND, for
    // one, gets a value other than its initial D3DBLEND_ONE, so a setter that did nothing would be
    // caught.
    const std::pair<D3DRENDERSTATETYPE, DWORD> states[] = {
        {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR},
        {D3DRS_DESTBLEND, D3DBLEND_BOTHINVSRCALPHA}, {D3DRS_FOGSTART, D3D9FloatState(12.5f)},
        {D3DRS_TWOSIDEDSTENCILMODE, TRUE}, {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR},
        {D3DRS_DITHERENABLE, TRUE}, {D3DRS_CLIPPLANEENABLE, 0}, {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_AMBIENT, 0xFF336699},
    };
    for (auto [s, v] : states) {
        EXPECT_EQ(dev->SetRenderState(s, v), D3D_OK);
        EXPECT_EQ(Get(dev, s), v) << "state " << s;
    }
    // 4000 lies beyond the highest render state Direct3D 9 defines, 209. Such a number must be
    // refused with an error, not stored.
    EXPECT_EQ(dev->SetRenderState(D3DRENDERSTATETYPE(4000), 1), D3DERR_INVALIDCALL);

    D3DMATRIX m{};
    // Every element gets its own value, for example i = 6 puts 6 into m[1][2], so a transposed or
    // shifted copy fails the byte comparison below.
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i);
    for (auto t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0}) {
        dev->SetTransform(t, &m);
        D3DMATRIX r;
        dev->GetTransform(t, &r);
        EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0);
    }

    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_SPOT;
    l.Range = 10;
    l.Attenuation1 = 0.5f;
    // Light 5 is set although 0 to 4 never were: light indices may have gaps, and setting one does
    // not define its neighbours.
    EXPECT_EQ(dev->SetLight(5, &l), D3D_OK);
    EXPECT_EQ(dev->LightEnable(5, TRUE), D3D_OK);
    D3DLIGHT9 r{};
    EXPECT_EQ(dev->GetLight(5, &r), D3D_OK);
    EXPECT_EQ(r.Attenuation1, 0.5f);
    BOOL on = FALSE;
    dev->GetLightEnable(5, &on);
    EXPECT_TRUE(on);
    // Light 6 was never set, so asking for it is an error and does not yield a default light.
    EXPECT_EQ(dev->GetLight(6, &r), D3DERR_INVALIDCALL);

    D3DMATERIAL9 mat{};
    mat.Power = 17;
    dev->SetMaterial(&mat);
    D3DMATERIAL9 mr{};
    dev->GetMaterial(&mr);
    EXPECT_EQ(mr.Power, 17.0f);
}

// The pattern of the shadow quad: two identical recordings, capture one,
// apply the other, draw, apply the first.
TEST_P(DeviceStateTest, RecordedBlocksRestoreWhatTheyCaptured) {
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    IDirect3DStateBlock9* blocks[2] = {};
    // Both blocks record the same three states. What one captures is therefore exactly what
    // applying the other changes, which makes the restore complete.
    for (auto& b : blocks) {
        // From here to EndStateBlock the setters write into the block being recorded and leave the
        // device's own state as it was.
        ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
        dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ASSERT_EQ(dev->EndStateBlock(&b), D3D_OK);
    }
    // Recording does not touch the device.
    EXPECT_EQ(Get(dev, D3DRS_STENCILENABLE), DWORD(FALSE));
    // Lighting starts as TRUE and is changed after both recordings. If applying a block also wrote
    // states it had not recorded, the last check on this state could find TRUE again.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);

    // Capture replaces the values recorded in blocks[0] with the device's current ones for the
    // same states: stencil FALSE, depth TRUE and the initial D3DTOP_MODULATE. It has to come
    // before the other block is applied, or it would capture the changed values.
    blocks[0]->Capture();
    blocks[1]->Apply();
    EXPECT_EQ(Get(dev, D3DRS_STENCILENABLE), DWORD(TRUE));
    EXPECT_EQ(Get(dev, D3DRS_ZENABLE), DWORD(FALSE));
    DWORD op;
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_SELECTARG2));
    // The same block that recorded TRUE, FALSE and D3DTOP_SELECTARG2 now writes back what it
    // captured, so all three states return to their earlier values.
    blocks[0]->Apply();
    EXPECT_EQ(Get(dev, D3DRS_STENCILENABLE), DWORD(FALSE));
    EXPECT_EQ(Get(dev, D3DRS_ZENABLE), DWORD(TRUE));
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
    // A state no block recorded is left alone.
    EXPECT_EQ(Get(dev, D3DRS_LIGHTING), DWORD(FALSE));
    for (auto b : blocks) b->Release();

    // No recording is open at this point, so there is nothing to end and the call must fail.
    EXPECT_EQ(dev->EndStateBlock(&blocks[0]), D3DERR_INVALIDCALL);
}

TEST_P(DeviceStateTest, StateBlockOfAllStatesRestoresBindingsToo) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    dev->SetTexture(0, tex);
    IDirect3DStateBlock9* all = nullptr;
    // A block made this way takes its values at creation, with no separate Capture. The texture
    // must already be bound, and fog is still off, so both changes made below are undone by Apply.
    ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    dev->SetTexture(0, nullptr);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    all->Apply();
    IDirect3DBaseTexture9* bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(tex));
    // GetTexture hands out a reference of its own, which must be given back or the final count
    // would not reach zero.
    if (bound) bound->Release();
    EXPECT_EQ(Get(dev, D3DRS_FOGENABLE), DWORD(FALSE));
    all->Release();
    // The block is released and the stage cleared before the last Release, so that a count of 0
    // proves neither kept a reference to the texture.
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->Release(), 0u);
}

TEST_P(DeviceStateTest, ReferenceCountsFollowDirect3D) {
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    // A level count of 0 in CreateTexture asks for the full chain: 16, 8, 4, 2 and 1 make five
    // levels.
    EXPECT_EQ(tex->GetLevelCount(), 5u);
    IDirect3DSurface9* level = nullptr;
    // The texture starts with a count of 1 and taking the level raises it to 2. The AddRef on the
    // texture therefore returns 3 and its Release 2.
    ASSERT_EQ(tex->GetSurfaceLevel(2, &level), D3D_OK);
    // A level shares its texture's count.
    EXPECT_EQ(tex->AddRef(), 3u);
    EXPECT_EQ(tex->Release(), 2u);
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    // Level 2 of a 16 pixel texture is halved twice, giving 4.
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(level->Release(), 1u);
    // Binding raises the count to 2, so the caller's Release returns 1 and the texture lives on
    // through the device. Once the stage is cleared the pointer must not be used again.
    dev->SetTexture(1, tex);  // the device holds one too
    EXPECT_EQ(tex->Release(), 1u);
    dev->SetTexture(1, nullptr);  // and that was the last
}

TEST_P(DeviceStateTest, LocksWorkOnRealMemory) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    void* p = nullptr;
    // The pointer returned for a partial lock already stands at the requested offset, so the text
    // lands in bytes 16 to 23 of the buffer.
    ASSERT_EQ(vb->Lock(16, 8, &p, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(p, "abcdefgh", 8);
    vb->Unlock();
    // Offset 0 with size 0 locks the whole buffer. The pointer now stands at its start, which is
    // why the comparison adds 16.
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(static_cast<char*>(p) + 16, "abcdefgh", 8), 0);
    vb->Unlock();
    // 60 + 8 is 68, past the 64 bytes of the buffer. The refused lock leaves nothing locked, so
    // the Unlock after it must fail as well.
    EXPECT_EQ(vb->Lock(60, 8, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();

    struct Case { D3DFORMAT format; UINT width; INT pitch; };
    // Rows are packed without padding: 10 pixels of 4 bytes give 40, and 5 pixels of 2 bytes give
    // 10, not rounded up to 12. For DXT1, 8 pixels are two blocks of 8 bytes, so a row of blocks
    // takes 16.
    const Case cases[] = {{D3DFMT_A8R8G8B8, 10, 40}, {D3DFMT_X8R8G8B8, 3, 12}, {D3DFMT_A4R4G4B4, 5, 10},
                          {D3DFMT_R5G6B5, 7, 14}, {D3DFMT_DXT1, 8, 16}};
    for (const Case& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(dev->CreateTexture(c.width, 8, 1, 0, c.format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
        EXPECT_EQ(lr.Pitch, c.pitch) << "format " << c.format;
        // The last row is there (for DXT1 the second row of 4x4 blocks).
        const INT last = lr.Pitch * (D3D9IsCompressedFormat(c.format) ? 1 : 7);
        // The byte written is the first of the last row, such as offset 7 * 40 = 280 in the first
        // case. The second lock must find it there, so the contents have to survive an unlock.
        static_cast<unsigned char*>(lr.pBits)[last] = 0x5A;
        tex->UnlockRect(0);
        tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
        EXPECT_EQ(static_cast<unsigned char*>(lr.pBits)[last], 0x5A);
        tex->UnlockRect(0);
        tex->Release();
    }
}

TEST_P(DeviceStateTest, DrawsAreCheckedAndCounted) {
    // The layout has to match the vertex format set below: three floats for D3DFVF_XYZ, then the
    // colour for D3DFVF_DIFFUSE, 16 bytes in all.
    struct V { float x, y, z; D3DCOLOR c; } v[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3DERR_INVALIDCALL);  // no format
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    // Scenes do not nest. The refused call leaves the first scene open, so the draws and the one
    // EndScene below still belong to it.
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // stream 0 unbound
    // Neither a vertex stream nor an index buffer is bound here. Vertices passed to
    // DrawPrimitiveUP do not stay behind as a source for later draws.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Of the four draw calls above one succeeded, and the counter must show just that one: refused
    // draws do not count.
    D3D9TestStats s = D3D9GetTestStats(dev);
    EXPECT_EQ(s.drawCalls, 1u);
    EXPECT_EQ(s.presents, 1u);
    DWORD fvf;
    dev->GetFVF(&fvf);
    EXPECT_EQ(fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    IDirect3DVertexDeclaration9* decl = nullptr;
    dev->GetVertexDeclaration(&decl);
    ASSERT_NE(decl, nullptr);
    UINT n = 0;
    // With a null array GetDeclaration reports just the number of elements. Here it is 3:
    // position, colour and the end marker.
    decl->GetDeclaration(nullptr, &n);
    EXPECT_EQ(n, 3u);
    decl->Release();
}

TEST_P(DeviceStateTest, LostDeviceFollowsTheProtocol) {
    // One resource of each pool is created before the loss, because the pools differ in what Reset
    // demands: this one must be released first, the managed one may stay.
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DTexture9* managed = nullptr;
    dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    D3D9TestLoseDevice(dev);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The new size differs from the 64x32 the device was made with, so the viewport check after
    // the reset proves that these parameters took effect.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = 40;
    pp.BackBufferHeight = 20;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // While the device is lost Reset is refused too. It can succeed only after
    // TestCooperativeLevel has moved from D3DERR_DEVICELOST to D3DERR_DEVICENOTRESET.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
    D3D9TestMakeResettable(dev);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A default-pool resource still alive makes Reset fail.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    // This was the resource in the way. The failed Reset has not spoiled anything: the same call
    // with the same parameters now succeeds.
    rt->Release();
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    D3DVIEWPORT9 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 40u);
    // Managed resources survive.
    D3DLOCKED_RECT lr;
    EXPECT_EQ(managed->LockRect(0, &lr, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    managed->Release();
}

TEST_P(DeviceStateTest, SetRenderTargetResetsTheViewport) {
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* s = nullptr;
    rt->GetSurfaceLevel(0, &s);
    IDirect3DSurface9* old = nullptr;
    // The current target is fetched with its own reference so that it can be put back at the end.
    dev->GetRenderTarget(0, &old);
    EXPECT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
    D3DVIEWPORT9 vp;
    dev->GetViewport(&vp);
    // The viewport was 64x32 and nothing here sets it, so 16x8 can only come from the new target.
    EXPECT_EQ(vp.Width, 16u);
    EXPECT_EQ(vp.Height, 8u);
    // The old target goes back before the texture is released, so the device no longer has the
    // texture's surface as its target when the last references are dropped.
    dev->SetRenderTarget(0, old);
    old->Release();
    s->Release();
    rt->Release();
}

// Draws never read past the memory they are given; sizes that cannot be
// allocated are refused.
TEST_P(DeviceStateTest, DrawsOutsideTheirBuffersAreRefused) {
    struct V { float x, y, z; };
    IDirect3DVertexBuffer9* vb = nullptr;
    // There is room for exactly four vertices, so 0 to 3 are the valid vertex numbers in all the
    // draws below.
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(V), 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    void* p;
    ib->Lock(0, 0, &p, 0);
    const WORD indices[6] = {0, 1, 2, 1, 3, 7};  // the last index points past the four vertices
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetStreamSource(0, vb, 0, sizeof(V));
    dev->SetIndices(ib);
    struct Case { const char* what; HRESULT expected; std::function<HRESULT()> draw; };
    // A strip of two triangles reads four vertices: 0 to 3 fit, but from vertex 1 it needs 1 to 4.
    // Index entries 3 to 5 hold 1, 3 and 7, and 7 is too high. A base of 2 turns 0, 1, 2 into 2,
    // 3, 4, and a base of -1 turns 0 into -1. Two triangles from entry 3 need entries 3 to 8 of a
    // buffer with six.
    const Case cases[] = {
        {"strip inside", D3D_OK, [&] { return dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"strip past the end", D3DERR_INVALIDCALL, [&] { return dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2); }},
        {"first triangle", D3D_OK, [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1); }},
        {"index 7", D3DERR_INVALIDCALL, [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 1); }},
        {"base vertex past", D3DERR_INVALIDCALL,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 1); }},
        {"negative base", D3DERR_INVALIDCALL,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 1); }},
        {"indices past the buffer", D3DERR_INVALIDCALL,
         [&] { return dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.draw(), c.expected) << c.what;
    V user[4] = {};
    // Index 4 is one past the four user vertices, the smallest step outside.
    const WORD bad[3] = {0, 1, 4};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, bad, D3DFMT_INDEX16, user, sizeof(V)),
              D3DERR_INVALIDCALL);
    // One triangle reads the first three entries, 0, 1 and 2. The 7 at the end of the array is
    // outside the draw and must not cause a refusal.
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, indices, D3DFMT_INDEX16, user, sizeof(V)),
              D3D_OK);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();

    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(70000, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    // A refused creation leaves the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(t, nullptr);
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev->CreateRenderTarget(20000, 20000, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr),
              D3DERR_INVALIDCALL);
    // At 16 bytes a pixel this surface would take 16384 * 16384 * 16 = 2^32 bytes. That wraps to 0
    // in 32 bits, so a size computed that way would look tiny.
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(16384, 16384, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &s, nullptr),
              D3DERR_INVALIDCALL);
}

// A buffer of the interface that is none of the device's own: its memory is
// not where the device reads a buffer's.
template <class Interface, class Desc, D3DRESOURCETYPE Type>
class TForeignBuffer final : public ComObject<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    // The type reported is the genuine one for the interface, so the device cannot tell this
    // object from its own buffers by asking GetType.
    D3DRESOURCETYPE GetType() override { return Type; }
    // Locking and describing both fail, so neither memory nor a size can be had through the
    // interface.
    HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT Unlock() override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(Desc*) override { return D3DERR_INVALIDCALL; }
};

TEST_P(DeviceStateTest, BuffersOfAnotherKindAreRefused) {
    struct V { float x, y, z; };
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(V), 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    dev->SetFVF(D3DFVF_XYZ);
    // A good buffer is bound first, so that the refused call below has something it could wrongly
    // replace or clear.
    ASSERT_EQ(dev->SetStreamSource(0, vb, 0, sizeof(V)), D3D_OK);
    auto* foreignVertices =
        new TForeignBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>();
    auto* foreignIndices =
        new TForeignBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>();
    EXPECT_EQ(dev->SetStreamSource(0, foreignVertices, 0, sizeof(V)), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetIndices(foreignIndices), D3DERR_INVALIDCALL);
    // What was bound stays bound, and draws from it.
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 1, stride = 0;
    ASSERT_EQ(dev->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, vb);
    if (bound) bound->Release();
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(dev->GetIndices(&indices), D3D_OK);
    // No index buffer was bound before the refused call, so null is the unchanged state.
    EXPECT_EQ(indices, nullptr);
    // Two strip triangles read all four vertices of vb, which shows that the binding still works
    // and is not merely reported.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // A count of 0 proves that the refused calls kept no reference to the foreign buffers.
    EXPECT_EQ(foreignVertices->Release(), 0u);
    EXPECT_EQ(foreignIndices->Release(), 0u);
    dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// What engine tests check after their release fan-out.
TEST_P(DeviceStateTest, LiveResourcesAndStateBlocksAreCounted) {
    D3D9TestStats before = D3D9GetTestStats(dev);
    // The surfaces the device makes for itself do not count as live resources, so a new device
    // starts at zero.
    EXPECT_EQ(before.liveResources, 0u);
    IDirect3DTexture9* t = nullptr;
    dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    IDirect3DVertexBuffer9* vb = nullptr;
    dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr);
    IDirect3DStateBlock9* sb = nullptr;
    dev->BeginStateBlock();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->EndStateBlock(&sb);
    D3D9TestStats during = D3D9GetTestStats(dev);
    // The two are the texture and the vertex buffer. The state block has a counter of its own, and
    // the default-pool figure is a subset holding just the vertex buffer.
    EXPECT_EQ(during.liveResources, 2u);
    EXPECT_EQ(during.liveDefaultPoolResources, 1u);
    EXPECT_EQ(during.liveStateBlocks, 1u);
    sb->Release();
    vb->Release();
    t->Release();
    D3D9TestStats after = D3D9GetTestStats(dev);
    EXPECT_EQ(after.liveResources, 0u);
    EXPECT_EQ(after.liveDefaultPoolResources, 0u);
    EXPECT_EQ(after.liveStateBlocks, 0u);
}

TEST_P(DeviceStateTest, InjectedFailuresComeAsDirect3DReportsThem) {
    // The count of failures is shared between kinds of resource: the texture uses up the first,
    // the vertex buffer the second, and the third creation succeeds.
    D3D9TestFailCreates(dev, 2);
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(t, nullptr);
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), E_OUTOFMEMORY);
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    vb->Release();

    D3D9TestLoseDevice(dev);
    // The device must be ready for a reset first. Otherwise Reset would return D3DERR_DEVICELOST
    // for that reason alone, and the injected failure would prove nothing.
    D3D9TestMakeResettable(dev);
    D3D9TestFailResets(dev, 1);
    D3DPRESENT_PARAMETERS pp = d3d9test::Params(32, 32);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
    // A failed Reset leaves the device waiting for another try. The single injected failure is
    // used up, so the next call succeeds.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

// The parameter doubles as the suffix of the test name, so a further device string must be unique
// and made of characters gtest accepts in names.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceStateTest, ::testing::Values("null", "gl"),
                         [](const auto& info) { return info.param; });

TEST(NullDirect3DTest, ReportsWhatTheSettingsSay) {
    D3D9NullSettings settings;
    // The list decides the answers completely: D3DFMT_D24S8 is refused below because it is absent,
    // although it is a common format.
    settings.depthFormats = {D3DFMT_D24X4S4, D3DFMT_D16};
    settings.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    settings.caps.MaxTextureWidth = settings.caps.MaxTextureHeight = 256;
    IDirect3D9* d3d = D3D9CreateNullDirect3D(settings);
    struct Case { D3DFORMAT format; HRESULT expected; };
    const Case cases[] = {{D3DFMT_D24S8, D3DERR_NOTAVAILABLE}, {D3DFMT_D24X4S4, D3D_OK}, {D3DFMT_D16, D3D_OK},
                          {D3DFMT_D15S1, D3DERR_NOTAVAILABLE}};
    for (const Case& c : cases) {
        // Both queries are made for each format because they must agree. A caller may use either
        // to choose its depth buffer.
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, c.format),
                  c.expected);
        EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, c.format),
                  c.expected);
    }
    D3DCAPS9 caps;
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_INVALIDCALL);

    // The back buffer size stays 0 and no window is passed. CreateDevice writes the size it
    // settled on back into this structure.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, 800u);  // 0 took the window's size
    IDirect3DTexture9* tex = nullptr;
    // 512 exceeds the 256 set in the caps, so the limits reported are also the ones creation
    // enforces.
    EXPECT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr),
              D3DERR_INVALIDCALL);
    dev->Release();
    d3d->Release();
}

TEST(NullDirect3DTest, Direct3DCreate9GivesTheNullObjectWhileInstalled) {
    D3D9NullSettings settings;
    settings.description = "Test adapter";
    // From here until the call with null, Direct3DCreate9 hands out the null object. The switch
    // reaches beyond this test, so it has to be undone before the test ends.
    D3D9UseNullDevice(&settings);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DADAPTER_IDENTIFIER9 id;
    d3d->GetAdapterIdentifier(0, 0, &id);
    EXPECT_STREQ(id.Description, "Test adapter");
    d3d->Release();
    D3D9UseNullDevice(nullptr);
    // An SDK version other than the one compiled against yields null, and this is checked with the
    // null device no longer installed.
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION - 1), nullptr);
}

}  // namespace
