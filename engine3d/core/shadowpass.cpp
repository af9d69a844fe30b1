// The engine's shadow switch and the stencil count of the shadow volumes:
// front faces of the volumes add one, back faces take one away, so a pixel
// keeps a value above zero where it lies inside a volume.
#include "engine3d/core/engine.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/shadow.h"

#include <algorithm>
#include <cmath>

namespace {

// A point in clip space (row vector times the view-projection matrix).
struct TClipPoint {
    double X, Y, W;
};

TClipPoint ToClip(const D3DMATRIX& m, double x, double y, double z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

// The screen bounds of boxes, in viewport pixels; the parts of a box behind
// the eye are cut off at a plane just before it (depth clamping draws all
// that lies in front of the eye, also before the near plane).
class TScreenBounds {
public:
    TScreenBounds(const D3DMATRIX& viewProjection, const D3DVIEWPORT9& viewport)
        : M(viewProjection), V(viewport) {}
    void AddBox(const TBoundingBox& b) {
        TClipPoint c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = ToClip(M, (i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY,
                          (i & 4) ? b.MaxZ : b.MinZ);
        for (const TClipPoint& p : c)
            if (p.W >= Near) Add(p);
        for (int i = 0; i < 8; ++i)
            for (int bit : {1, 2, 4}) {
                const int j = i | bit;
                if (j == i || (c[i].W >= Near) == (c[j].W >= Near)) continue;
                const double t = (Near - c[i].W) / (c[j].W - c[i].W);
                Add({c[i].X + (c[j].X - c[i].X) * t, c[i].Y + (c[j].Y - c[i].Y) * t, Near});
            }
    }
    void AddAll() { MinX = MinY = -1e30, MaxX = MaxY = 1e30; }
    // A pixel's margin round the bounds, within the viewport.
    bool Rect(RECT& r) const {
        const double x0 = V.X, y0 = V.Y, x1 = x0 + V.Width, y1 = y0 + V.Height;
        r.left = LONG(std::clamp(std::floor(x0 + (MinX + 1) / 2 * V.Width) - 1, x0, x1));
        r.right = LONG(std::clamp(std::ceil(x0 + (MaxX + 1) / 2 * V.Width) + 1, x0, x1));
        r.top = LONG(std::clamp(std::floor(y0 + (1 - MaxY) / 2 * V.Height) - 1, y0, y1));
        r.bottom = LONG(std::clamp(std::ceil(y0 + (1 - MinY) / 2 * V.Height) + 1, y0, y1));
        return r.left < r.right && r.top < r.bottom;
    }

private:
    static constexpr double Near = 1e-5;
    void Add(const TClipPoint& p) {
        const double x = p.X / p.W, y = p.Y / p.W;
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
    }
    D3DMATRIX M;
    D3DVIEWPORT9 V;
    double MinX = 1e30, MinY = 1e30, MaxX = -1e30, MaxY = -1e30;
};

}  // namespace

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

bool TEngine::ShadowReceiverRect(RECT& rect) {
    rect = RECT{0, 0, 0, 0};
    if (!Device) return false;
    D3DMATRIX view, projection;
    D3DVIEWPORT9 viewport{};
    Device->GetTransform(D3DTS_VIEW, &view);
    Device->GetTransform(D3DTS_PROJECTION, &projection);
    Device->GetViewport(&viewport);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, static_cast<const D3DXMATRIX*>(&view),
                       static_cast<const D3DXMATRIX*>(&projection));
    TScreenBounds bounds(viewProjection, viewport);
    const bool unbounded = EnvMirror || (MeshPool && MeshPool->Meshes[0]) ||
                           std::any_of(Waters.begin(), Waters.end(), [](auto* w) { return w; }) ||
                           std::any_of(Texts2D.begin(), Texts2D.end(), [](auto* t) { return t; });
    if (unbounded) {
        bounds.AddAll();
    } else {
        // The render-object kinds the scene passes draw.
        for (std::uint8_t kind : {9, 1, 2, 5, 4, 11, 12, 8}) {
            TKindList list;
            if (!KindToList(kind, list)) continue;
            for (std::size_t i = 0; i < list.Size(); ++i)
                if (const TRenderobject* o = list.At(i)) bounds.AddBox(o->WorldBox);
        }
    }
    return bounds.Rect(rect);
}

bool TEngine::StencilShadowVolumes() {
    if (!Device) return true;
    IDirect3DDevice9* d = Device;
    // Only where a receiver lies can a count matter.
    RECT area{};
    const bool onScreen = ShadowReceiverRect(area);
    TScissorScope scissor(d, area);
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
        if (onScreen) RenderShadowVolumeLists();
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR);
        if (onScreen) RenderShadowVolumeLists();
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
            if (onScreen) RenderShadowVolumeLists();
            d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        } else {
            if (onScreen) RenderShadowVolumeLists();
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
            if (onScreen) RenderShadowVolumeLists();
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
