// The scene drawn with stencil shadows. Mode 0 draws the lit scene, counts
// the volumes into the stencil buffer and darkens the counted pixels with
// the shadow quad; mode 1 draws the scene unlit, counts the volumes and
// draws it lit again where the stencil stayed zero; other modes draw nothing.
#include "engine3d/core/engine.h"

#include "engine3d/core/shadow.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/scenery.h"

bool TEngine::RenderShadowPass(std::uint8_t pass, std::uint32_t skipKinds) {
    if (!Device) return true;
    IDirect3DDevice9* d = Device;
    DWORD ambient = 0, lighting = TRUE;
    d->GetRenderState(D3DRS_AMBIENT, &ambient);
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    const std::uint8_t only = std::uint8_t(1u << pass);

    if (ShadowMode == 0) {
        RenderScene(1u << 1, skipKinds);
        if (EnvMirror) EnvMirror->Render();
        RenderScene(1u << 2, skipKinds);
        StencilShadowVolumes();
        // Only where a volume was drawn.
        if (ShadowQuad && !ShadowCovered.empty() && ShadowView.Area.left < ShadowView.Area.right &&
            ShadowView.Area.top < ShadowView.Area.bottom) {
            TScissorScope scissor(d, ShadowView.Area);
            ShadowQuad->Render(ShadowCovered);
        }
    } else if (ShadowMode == 1) {
        d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        for (TD3DLight* l : Lights)
            if (l) l->Enable(false);
        for (TLightSource& s : LightSources) s.Enabled = false;
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        RenderScene(only, skipKinds);  // the scene without lights
        // Only the lights that were on before the pass come back on.
        for (TD3DLight* l : Lights)
            if (l && l->PreviousEnabled) l->Enable(true);
        for (TLightSource& s : LightSources) s.Enabled = true;
        StencilShadowVolumes();
        // Drawn again without updates, lit only outside the shadows.
        RenderOptions = (1u << 0) | (1u << 1) | (1u << 2);
        d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetTransform(D3DTS_WORLD, &IdentityMatrix);
        RenderScene(only, skipKinds);
        d->SetRenderState(D3DRS_AMBIENT, ambient);
        d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    }
    d->SetRenderState(D3DRS_LIGHTING, lighting);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    RenderOptions = 0;
    return true;
}
