// The engine's shadow switch and the stencil count of the shadow volumes:
// front faces of the volumes add one, back faces take one away, so a pixel
// keeps a value above zero where it lies inside a volume.
#include "engine3d/core/engine.h"
#include "engine3d/core/meshpool.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/core/shadow.h"
#include "engine3d/objects/models.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/scenery.h"
#include "engine3d/objects/texts.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

namespace {

// FNV-1a over a value's bytes.
template <class T>
void Hash(std::uint64_t& key, const T& value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char c : bytes) key = (key ^ c) * 1099511628211ull;
}

constexpr std::uint64_t HashStart = 1469598103934665603ull;

// The opaque X models' depth on the processor, made again when the camera,
// the viewport or one of them changed since the last frame.
void UpdateOccluderDepth(TEngine& e, const TShadowView& view) {
    std::uint64_t key = HashStart;
    Hash(key, view.ViewProjection);
    Hash(key, view.Viewport);
    std::vector<std::pair<TD3DObject*, std::vector<ID3DXMesh*>>> occluders;
    std::vector<ID3DXMesh*> meshes;
    for (TD3DObject* o : e.D3DObjects) {
        if (!o || !o->OpaqueMeshes(meshes)) continue;
        // One that covers few tiles whole (a piece) costs its vertices for
        // little, and would make the depth again whenever it moves.
        TScreenBounds bounds(view.ViewProjection, view.Viewport);
        bounds.AddBox(o->WorldBox);
        RECT r{};
        constexpr LONG Small = 4 * TOccluderDepth::TileSize;
        if (!bounds.Rect(r) || r.right - r.left < Small || r.bottom - r.top < Small) continue;
        Hash(key, o);
        Hash(key, o->World);
        Hash(key, o->LocalBox);
        for (ID3DXMesh* m : meshes) {
            Hash(key, m);
            Hash(key, m->GetNumFaces());
            Hash(key, m->GetNumVertices());
        }
        occluders.emplace_back(o, meshes);
    }
    if (key == e.ShadowDepthKey && !e.ShadowDepth.Far.empty()) return;
    e.ShadowDepthKey = key;
    e.ShadowDepth.Reset(view.ViewProjection, view.Viewport);
    for (const auto& [o, list] : occluders)
        for (ID3DXMesh* m : list) {
            void* vb = nullptr;
            void* ib = nullptr;
            if (FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &vb))) continue;
            if (FAILED(m->LockIndexBuffer(D3DLOCK_READONLY, &ib))) {
                m->UnlockVertexBuffer();
                continue;
            }
            e.ShadowDepth.AddMesh(m, vb, std::int32_t(m->GetNumBytesPerVertex()), m->GetNumVertices(), ib,
                                  (m->GetOptions() & D3DXMESH_32BIT) != 0, m->GetNumFaces(), o->World);
            m->UnlockIndexBuffer();
            m->UnlockVertexBuffer();
        }
}

}  // namespace

bool TEngine::ShadowReceivers(TShadowView& view) {
    view = TShadowView{};
    if (!Device) return false;
    D3DMATRIX viewMatrix, projection;
    Device->GetTransform(D3DTS_VIEW, &viewMatrix);
    Device->GetTransform(D3DTS_PROJECTION, &projection);
    Device->GetViewport(&view.Viewport);
    D3DXMatrixMultiply(&view.ViewProjection, static_cast<const D3DXMATRIX*>(&viewMatrix),
                       static_cast<const D3DXMATRIX*>(&projection));
    D3DXMATRIX eye;
    if (D3DXMatrixInverse(&eye, nullptr, static_cast<const D3DXMATRIX*>(&viewMatrix)))
        view.Eye = TD3DVector(eye._41, eye._42, eye._43);
    TScreenBounds bounds(view.ViewProjection, view.Viewport);
    // Water and the mesh pool draw without a box, and a screen text (a
    // sprite) writes depths that belong to no place in the world.
    view.Bounded = FrameShortcuts && !(MeshPool && MeshPool->Meshes[0]) &&
                   std::none_of(Waters.begin(), Waters.end(), [](auto* w) { return w; }) &&
                   std::none_of(Texts2D.begin(), Texts2D.end(),
                                [](const TD2DText* t) { return t && t->ScreenMode; });
    bool any = false;
    const auto leaf = [&](const TBoundingBox& b) {
        if (view.Bounded) view.Leaves.push_back(b);
    };
    const auto add = [&](const TBoundingBox& b) {
        if (!any) {
            view.Receivers = b;
        } else {
            TBoundingBox& r = view.Receivers;
            r.MinX = std::min(r.MinX, b.MinX), r.MaxX = std::max(r.MaxX, b.MaxX);
            r.MinY = std::min(r.MinY, b.MinY), r.MaxY = std::max(r.MaxY, b.MaxY);
            r.MinZ = std::min(r.MinZ, b.MinZ), r.MaxZ = std::max(r.MaxZ, b.MaxZ);
        }
        any = true;
    };
    // The render-object kinds the scene passes draw.
    for (std::uint8_t kind : {9, 1, 2, 5, 4, 11, 12, 8}) {
        TKindList list;
        if (!KindToList(kind, list)) continue;
        for (std::size_t i = 0; i < list.Size(); ++i) {
            TRenderobject* o = list.At(i);
            if (!o) continue;
            // Blended particles write no depth: every count at their pixels
            // belongs to what lies behind them, and the shadow quad darkens
            // only where a surface lies, so they are no receiver (their
            // boxes move every frame and would make every volume find its
            // hull and parts anew).
            if (kind == 12 && !static_cast<TParticlesystem*>(o)->WritesDepth()) continue;
            add(o->WorldBox);
            // An X model, which a volume may meet in places only, as its cells.
            if (kind == 1 && view.Bounded)
                static_cast<TD3DObject*>(o)->ReceiverCells(view.Leaves);
            else
                leaf(o->WorldBox);
        }
    }
    // The texts in the world (the board's labels) and the mirror's quad.
    for (const TD2DText* t : Texts2D)
        if (t && !t->Characters.empty()) add(t->WorldBox), leaf(t->WorldBox);
    if (EnvMirror) add(EnvMirror->Box), leaf(EnvMirror->Box);
    // FNV-1a over the leaves: the volumes keep their parts while it stays.
    std::uint64_t key = HashStart;
    for (const TBoundingBox& b : view.Leaves) Hash(key, b);
    if (view.Bounded && !view.Leaves.empty()) {
        // What opaque surfaces hide from the eye holds no pixel's stored
        // surface: the volumes leave their parts there out.
        UpdateOccluderDepth(*this, view);
        view.Depth = &ShadowDepth;
        view.DepthKey = ShadowDepthKey;
    }
    view.LeavesKey = key;
    if (!view.Bounded)
        bounds.AddAll();
    else if (any)
        bounds.AddBox(view.Receivers);
    return bounds.Rect(view.Area);
}

bool TEngine::StencilShadowVolumes() {
    if (!Device) return true;
    IDirect3DDevice9* d = Device;
    // Only where a receiver lies can a count matter; each volume keeps to
    // where it passes through them.
    const bool onScreen = ShadowReceivers(ShadowView);
    ShadowCovered.clear();
    TScissorScope scissor(d, ShadowView.Area);
    ShadowView.Active = true;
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
    ShadowView.Active = false;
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
