// The scene drawn with stencil shadows. Mode 0 draws the lit scene, counts
// the volumes into the stencil buffer and darkens the counted pixels with
// the shadow quad; mode 1 draws the scene unlit, counts the volumes and
// draws it lit again where the stencil stayed zero; other modes draw nothing.
#include "engine3d/core/engine.h"

#include <array>

#include "engine3d/core/shadow.h"
#include "engine3d/objects/light.h"
#include "engine3d/objects/scenery.h"

namespace {

using TRenderStates = std::array<DWORD, D3D9_RENDERSTATE_COUNT>;

TRenderStates ReadRenderStates(IDirect3DDevice9* d) {
    TRenderStates states{};
    for (DWORD s = 0; s < D3D9_RENDERSTATE_COUNT; ++s)
        d->GetRenderState(D3DRENDERSTATETYPE(s), &states[s]);
    return states;
}

// Sets to `to` the states where `from` and `to` differ.
void SetChangedStates(IDirect3DDevice9* d, const TRenderStates& from, const TRenderStates& to) {
    for (DWORD s = 0; s < D3D9_RENDERSTATE_COUNT; ++s)
        if (from[s] != to[s]) d->SetRenderState(D3DRENDERSTATETYPE(s), to[s]);
}

bool QuadWritesDepth(IDirect3DDevice9* d) {
    DWORD z = FALSE, write = FALSE;
    d->GetRenderState(D3DRS_ZENABLE, &z);
    d->GetRenderState(D3DRS_ZWRITEENABLE, &write);
    return z != D3DZB_FALSE && write;
}

}  // namespace

// The volumes may be counted before the mirror's quad and the transparent
// pass only where that leaves every pixel: the pass has nothing to draw or
// move, and the quad changes no depth but what drawing it alone writes the
// same (the less-or-equal test, so that it passes again over its own depth)
// and no stencil, with no alpha test that its texture would decide.
bool TEngine::VolumesMayGoFirst() {
    if (!TransparentPassEmpty()) return false;
    if (!EnvMirror || !Device) return true;
    IDirect3DDevice9* d = Device;
    DWORD stencil = FALSE, alphaTest = FALSE, zFunc = D3DCMP_LESSEQUAL;
    d->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    d->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    d->GetRenderState(D3DRS_ZFUNC, &zFunc);
    return !stencil && !alphaTest && (!QuadWritesDepth(d) || zFunc == D3DCMP_LESSEQUAL);
}

bool TEngine::RenderShadowPass(std::uint8_t pass, std::uint32_t skipKinds) {
    if (!Device) return true;
    IDirect3DDevice9* d = Device;
    DWORD ambient = 0, lighting = TRUE;
    d->GetRenderState(D3DRS_AMBIENT, &ambient);
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    const std::uint8_t only = std::uint8_t(1u << pass);

    if (ShadowMode == 0) {
        RenderScene(1u << 1, skipKinds);
        if (FrameShortcuts && VolumesMayGoFirst()) {
            // The mirror's quad samples the reflection, and the rasteriser
            // finishes every draw before it gives that texture: counted
            // first, the volumes are binned while the reflection and the
            // opaque draws are rasterised. They read only the depth, which
            // the quad's own depth, drawn alone, completes.
            if (EnvMirror && QuadWritesDepth(d)) EnvMirror->RenderDepth();
            const TRenderStates before = ReadRenderStates(d);
            D3DXMATRIX world;
            d->GetTransform(D3DTS_WORLD, &world);
            StencilShadowVolumes();
            const TRenderStates after = ReadRenderStates(d);
            D3DXMATRIX volumesWorld;
            d->GetTransform(D3DTS_WORLD, &volumesWorld);
            // The quad and the pass see the states they saw before; the
            // shadow quad those the volumes leave, as it did.
            SetChangedStates(d, after, before);
            d->SetTransform(D3DTS_WORLD, &world);
            if (EnvMirror) EnvMirror->Render();
            RenderScene(1u << 2, skipKinds);
            SetChangedStates(d, before, after);
            d->SetTransform(D3DTS_WORLD, &volumesWorld);
        } else {
            if (EnvMirror) EnvMirror->Render();
            RenderScene(1u << 2, skipKinds);
            StencilShadowVolumes();
        }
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
