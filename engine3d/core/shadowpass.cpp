// The engine's shadow switch and the stencil count of the shadow volumes:
// front faces of the volumes add one, back faces take one away, so a pixel
// keeps a value above zero where it lies inside a volume.
#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/shadow.h"

void TEngine::SetShadows(bool on) {
    ShadowsOn = on && StencilBits > 0;
}

void TEngine::SetShadowAlpha(std::uint8_t alpha) {
    if (ShadowQuad) ShadowQuad->SetAlpha(alpha);
}

void TEngine::RenderShadowVolumeLists() {
    if (!Device) return;
    // Terrains, X-file objects, MD2 objects and simple solids cast shadows.
    for (std::uint8_t kind : {std::uint8_t(9), std::uint8_t(1), std::uint8_t(2), std::uint8_t(11)}) {
        Device->SetTransform(D3DTS_WORLD, &IdentityMatrix);
        TKindList list;
        if (!KindToList(kind, list)) continue;
        for (std::size_t i = 0; i < list.Size(); ++i)
            if (TRenderobject* o = list.At(i)) FrameStats.Primitives += o->RenderShadowVolume();
    }
}

bool TEngine::StencilShadowVolumes() {
    if (!Device) return true;
    IDirect3DDevice9* d = Device;
    DWORD cull = D3DCULL_CCW, clamp = FALSE;
    d->GetRenderState(D3DRS_CULLMODE, &cull);
    d->GetRenderState(D3DRS_DEPTHCLAMPENABLE, &clamp);
    // No volume is cut by the near or far plane: what lies beyond them stays
    // at the end of the depth range, where the less-or-equal test still
    // passes the far ends over the cleared background.
    d->SetRenderState(D3DRS_DEPTHCLAMPENABLE, TRUE);
    // The volumes leave the colour buffer as it is.
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    if (ShadowDepthFail) {
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
        RenderShadowVolumeLists();
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR);
        RenderShadowVolumeLists();
    } else {
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        if (Caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) {
            // Both sides in one drawing.
            d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
            d->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
            d->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
            d->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            RenderShadowVolumeLists();
            d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        } else {
            RenderShadowVolumeLists();
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
            RenderShadowVolumeLists();
        }
    }
    d->SetRenderState(D3DRS_CULLMODE, cull);
    d->SetRenderState(D3DRS_DEPTHCLAMPENABLE, clamp);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Stencil stays on for the shadow quad; lighting comes back with the pass.
    return true;
}
