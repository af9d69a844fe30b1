// The full-screen quad of the post-process effect.
#include "engine3d/objects/sprites.h"

#include "engine3d/objects/engineaccess.h"

#include <cstring>

namespace {

// XYZRHW positions are already screen pixels, so no world, view or projection matrix touches them.
// The format has to match the layout of TVertexRHW, whose size is the stride in Render.
constexpr DWORD QuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The one list of states both blocks hold.
void SetQuadStates(IDirect3DDevice9* d) {
    // These calls run between BeginStateBlock and EndStateBlock, so they are recorded and not
    // carried out. Capture later saves exactly the states recorded here, so a state changed for
    // the quad belongs in this list to be given back after the draw.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
}

}  // namespace

TScreenQuad::TScreenQuad() {
    TScreenQuad::RestoreDeviceObjects();
}

TScreenQuad::~TScreenQuad() {
    TScreenQuad::InvalidateDeviceObjects();
}

HRESULT TScreenQuad::RestoreDeviceObjects() {
    ReleaseAndClear(VertexBuffer);
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 0;
    if (FAILED(d->CreateVertexBuffer(4 * sizeof(TVertexRHW), D3DUSAGE_WRITEONLY, QuadFVF,
                                     D3DPOOL_MANAGED, &VertexBuffer, nullptr)))
        VertexBuffer = nullptr;
    float w = 0, h = 0;
    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference that must be released, or a later device Reset fails. If the
    // size cannot be read, w and h stay 0 and all four corners fall on (-0.5, -0.5), a quad
    // without area.
    if (SUCCEEDED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(back->GetDesc(&desc))) {
            w = float(desc.Width);
            h = float(desc.Height);
        }
        back->Release();
    }
    // Black with Alpha in the top byte: 128 gives 0x80000000. The value is baked into the
    // vertices, so a new Alpha shows only once the buffer is filled again.
    const D3DCOLOR colour = D3DCOLOR(Alpha) << 24;
    // Pixel centres at whole coordinates: the corners half a pixel outside.
    const TVertexRHW quad[4] = {MakeVertexRHW(-0.5f, -0.5f, 0, 1, colour, 0, 0),
                                MakeVertexRHW(w - 0.5f, -0.5f, 0, 1, colour, 1, 0),
                                MakeVertexRHW(-0.5f, h - 0.5f, 0, 1, colour, 0, 1),
                                MakeVertexRHW(w - 0.5f, h - 0.5f, 0, 1, colour, 1, 1)};
    void* data = nullptr;
    // A buffer that cannot be filled is not drawn.
    if (VertexBuffer && SUCCEEDED(VertexBuffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, quad, sizeof(quad));
        VertexBuffer->Unlock();
    } else {
        ReleaseAndClear(VertexBuffer);
    }
    RecordStateBlocks();
    return 0;
}

HRESULT TScreenQuad::InvalidateDeviceObjects() {
    ReleaseAndClear(VertexBuffer);
    ReleaseAndClear(SavedBlock);
    ReleaseAndClear(DrawBlock);
    // RestoreDeviceObjects does not set Texture again, so it has to be assigned anew after this.
    ReleaseAndClear(Texture);
    return 0;
}

void TScreenQuad::RecordStateBlocks() {
    ReleaseAndClear(SavedBlock);
    ReleaseAndClear(DrawBlock);
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return;
    for (IDirect3DStateBlock9** block : {&SavedBlock, &DrawBlock}) {
        // A block that cannot be recorded stays null, and Render skips it.
        if (FAILED(d->BeginStateBlock())) continue;
        SetQuadStates(d);
        if (FAILED(d->EndStateBlock(block))) *block = nullptr;
    }
}

void TScreenQuad::Render() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d || !VertexBuffer) return;
    // The capture must come before DrawBlock is applied, otherwise the quad's own states would be
    // saved and put back at the end.
    if (SavedBlock) SavedBlock->Capture();
    if (DrawBlock) DrawBlock->Apply();
    d->SetFVF(QuadFVF);
    // An engine texture index wins over Texture; with neither, whatever is bound to stage 0 stays.
    if (TextureIndex > -1)
        d->SetTexture(0, EngineTexture(TextureIndex));
    else if (Texture)
        d->SetTexture(0, Texture);
    d->SetStreamSource(0, VertexBuffer, 0, sizeof(TVertexRHW));
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    if (SavedBlock) SavedBlock->Apply();
}
