/*
 * Queues textured rectangles between Begin and End and draws them in batches from system memory.
 * Draw turns a rectangle into a quad with transformed corners and a held texture; Flush sets up
 * the device and draws each run of quads that share a texture as one triangle list. Begin records
 * the device states in a StateSaver and End puts them back after a last Flush, unless the caller
 * asked for no saving. Draw, Flush and End fail outside a Begin/End pair, and the flags given to
 * Begin hold for the whole batch.
 */
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx/d3dx9sprite.h"
#include "platform/d3dx/statesaver.h"

namespace {

// The device reads these fields by offset, so their order has to follow kScreenFvf: position with
// rhw, colour, one pair of texture coordinates. Changing one means changing the other.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Object space counterpart, bound to kSpaceFvf in the same way. It has no rhw, so the device still
// runs the positions through its world, view and projection transforms.
struct SpaceVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kSpaceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class SpriteImpl final : public ComObject<ID3DXSprite> {
public:
    // Identity matrices make a sprite drawn before any Set call land at its plain position.
    explicit SpriteImpl(IDirect3DDevice9* device) : device_(device) {
        D3DXMatrixIdentity(&transform_);
        D3DXMatrixIdentity(&world_);
        D3DXMatrixIdentity(&view_);
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = device_.copy();
        return S_OK;
    }
    HRESULT GetTransform(D3DXMATRIX* t) override {
        if (!t) return D3DERR_INVALIDCALL;
        *t = transform_;
        return S_OK;
    }
    // Affects later Draw calls only: the corners of queued quads were transformed when they were
    // drawn.
    HRESULT SetTransform(const D3DXMATRIX* t) override {
        if (!t) return D3DERR_INVALIDCALL;
        transform_ = *t;
        return S_OK;
    }
    // Handedness makes no difference here, as the matrices go to the device unchanged.
    HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) override {
        return SetWorldViewLH(world, view);
    }
    // Null matrices stand for the identity.
    HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) override {
        // Both matrices are read at Flush, not at Draw, so in object space a change also moves
        // quads that are already queued.
        if (world) world_ = *world;
        else D3DXMatrixIdentity(&world_);
        if (view) view_ = *view;
        else D3DXMatrixIdentity(&view_);
        return S_OK;
    }

    HRESULT Begin(DWORD flags) override {
        // A nested Begin would record the sprite's own states as if they were the caller's.
        if (begun_) return D3DERR_INVALIDCALL;
        // Has to be set before Keep, which looks at the flags to decide whether the transforms
        // need saving.
        flags_ = flags;
        saver_.Clear();
        saving_ = !(flags & D3DXSPRITE_DONOTSAVESTATE);
        if (saving_) Keep();
        begun_ = true;
        return S_OK;
    }

    // Only queues: nothing reaches the device until Flush. The centre is the point of the sprite
    // that lands on position, before the transform. With position (100, 50), centre (16, 16) and a
    // 32 by 32 source, the corners run from (84, 34) to (116, 66).
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                 D3DCOLOR color) override {
        if (!begun_ || !texture) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC desc;
        HRESULT hr = texture->GetLevelDesc(0, &desc);
        if (FAILED(hr)) return hr;
        RECT r = src ? *src : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
        Quad q;
        q.texture = texture;
        q.color = color;
        float cx = center ? center->x : 0, cy = center ? center->y : 0, cz = center ? center->z : 0;
        float px = position ? position->x : 0, py = position ? position->y : 0, pz = position ? position->z : 0;
        float w = float(r.right - r.left), h = float(r.bottom - r.top);
        float x0 = px - cx, y0 = py - cy, z = pz - cz;
        // Corner order is top left, top right, bottom left, bottom right, so bit 0 of the index
        // selects the right side and bit 1 the bottom. The texture coordinates below use the same
        // bits.
        const float xs[4] = {x0, x0 + w, x0, x0 + w}, ys[4] = {y0, y0, y0 + h, y0 + h};
        // Texel edges as fractions of the top level: columns 32 to 64 of a 64 texel wide texture
        // give u from 0.5 to 1.
        const float us[2] = {float(r.left) / float(desc.Width), float(r.right) / float(desc.Width)};
        const float vs[2] = {float(r.top) / float(desc.Height), float(r.bottom) / float(desc.Height)};
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 in(xs[i], ys[i], z), out;
            D3DXVec3TransformCoord(&out, &in, &transform_);
            q.x[i] = out.x;
            q.y[i] = out.y;
            q.z[i] = out.z;
            q.u[i] = us[i & 1];
            q.v[i] = vs[i >> 1];
        }
        quads_.push_back(q);
        return S_OK;
    }

    // May be called several times within one Begin/End pair; the states stay set until End. The
    // queue is emptied even when a draw fails.
    HRESULT Flush() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        if (quads_.empty()) return S_OK;
        // With this flag the caller's own states are used, but the FVF, the texture and, in object
        // space, the transforms are still set below.
        if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetStates();
        HRESULT result = S_OK;
        bool object = (flags_ & D3DXSPRITE_OBJECTSPACE) != 0;
        if (object) {
            device_->SetTransform(D3DTS_WORLD, &world_);
            device_->SetTransform(D3DTS_VIEW, &view_);
        }
        device_->SetFVF(object ? kSpaceFvf : kScreenFvf);
        // One draw per run of quads with the same texture.
        for (std::size_t i = 0; i < quads_.size();) {
            // Quads are never sorted, because blending depends on their order. Textures A, A, B, A
            // therefore take three draws, not two.
            std::size_t j = i;
            while (j < quads_.size() && quads_[j].texture.get() == quads_[i].texture.get()) ++j;
            device_->SetTexture(0, quads_[i].texture.get());
            HRESULT hr = object ? DrawRun<SpaceVertex>(i, j) : DrawRun<ScreenVertex>(i, j);
            // A failed run doesn't stop the later ones; the last failure is what the caller gets.
            if (FAILED(hr)) result = hr;
            i = j;
        }
        quads_.clear();
        return result;
    }

    HRESULT End() override {
        if (!begun_) return D3DERR_INVALIDCALL;
        // Flush needs begun_ still set, and the caller's states may only come back once the last
        // quads are drawn.
        HRESULT hr = Flush();
        begun_ = false;
        if (saving_) saver_.Restore(device_.get());
        return hr;
    }

    // Drops queued quads and saved states without touching the device, and lets Begin be called
    // again without an End.
    HRESULT OnLostDevice() override {
        quads_.clear();
        saver_.Clear();
        begun_ = false;
        return S_OK;
    }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    struct Quad {
        // Holding a reference keeps the texture alive until Flush, even if the caller releases it
        // right after Draw.
        ComPtr<IDirect3DTexture9> texture;
        D3DCOLOR color = 0;
        float x[4], y[4], z[4], u[4], v[4];
    };

    // Expands quads [from, to) into six vertices each, two triangles, in the vertex type that
    // matches the FVF Flush has set.
    template <class V>
    HRESULT DrawRun(std::size_t from, std::size_t to) {
        std::vector<V> verts;
        verts.reserve((to - from) * 6);
        static const int kOrder[6] = {0, 1, 2, 2, 1, 3};  // clockwise on screen
        for (std::size_t i = from; i < to; ++i) {
            const Quad& q = quads_[i];
            for (int k : kOrder) {
                V v{};
                // An rhw of 1 leaves the screen coordinates as they are, without perspective.
                if constexpr (std::is_same_v<V, ScreenVertex>) {
                    // Pixel centres lie on whole coordinates: a rectangle at
                    // (x, y) covers the pixels from x and y on.
                    v = V{q.x[k] - 0.5f, q.y[k] - 0.5f, q.z[k], 1.0f, q.color, q.u[k], q.v[k]};
                } else {
                    v = V{q.x[k], q.y[k], q.z[k], q.color, q.u[k], q.v[k]};
                }
                verts.push_back(v);
            }
        }
        return device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(verts.size() / 3), verts.data(), sizeof(V));
    }

    // Everything SetStates and Flush change.
    void Keep() {
        IDirect3DDevice9* d = device_.get();
        for (D3DRENDERSTATETYPE st :
             {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_SRCBLEND,
              D3DRS_DESTBLEND, D3DRS_BLENDOP, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_CULLMODE, D3DRS_FILLMODE,
              D3DRS_SHADEMODE, D3DRS_LIGHTING, D3DRS_FOGENABLE, D3DRS_RANGEFOGENABLE, D3DRS_SPECULARENABLE,
              D3DRS_STENCILENABLE, D3DRS_CLIPPLANEENABLE, D3DRS_VERTEXBLEND, D3DRS_INDEXEDVERTEXBLENDENABLE,
              D3DRS_COLORWRITEENABLE, D3DRS_DIFFUSEMATERIALSOURCE})
            saver_.RenderState(d, st);
        for (D3DTEXTURESTAGESTATETYPE st : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
                                            D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX,
                                            D3DTSS_TEXTURETRANSFORMFLAGS})
            saver_.StageState(d, 0, st);
        saver_.StageState(d, 1, D3DTSS_COLOROP);
        saver_.StageState(d, 1, D3DTSS_ALPHAOP);
        for (D3DSAMPLERSTATETYPE st : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER,
                                       D3DSAMP_MIPFILTER, D3DSAMP_MAXMIPLEVEL})
            saver_.SamplerState(d, 0, st);
        saver_.Texture(d, 0);
        saver_.Program(d);
        saver_.VertexInput(d);
        // Flush leaves the device transforms alone in screen space, so there is nothing to save
        // then.
        if (flags_ & D3DXSPRITE_OBJECTSPACE) {
            saver_.Transform(d, D3DTS_WORLD);
            saver_.Transform(d, D3DTS_VIEW);
        }
    }

    // Sets every state the result depends on, as the caller may have left any of them in another
    // value.
    void SetStates() {
        IDirect3DDevice9* d = device_.get();
        // Without a program the fixed pipeline draws, which the stage states below configure.
        d->SetProgram(nullptr);
        bool blend = (flags_ & D3DXSPRITE_ALPHABLEND) != 0;
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        // Together with the reference of 0 and the greater-than test, this drops fully transparent
        // pixels, so they don't write depth either.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, blend);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
        d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        // Texel times vertex colour, for colour and alpha alike: a white draw colour shows the
        // texture unchanged, and a lower alpha fades it.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        // Ends the texture cascade after stage 0, whatever the caller had on later stages.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Clamping keeps linear filtering from pulling in texels of the opposite edge at the
        // texture's border.
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    }

    ComPtr<IDirect3DDevice9> device_;
    D3DXMATRIX transform_, world_, view_;
    DWORD flags_ = 0;
    bool begun_ = false;
    // Fixed at Begin, so End restores exactly when Begin saved.
    bool saving_ = false;
    d3dx::StateSaver saver_;
    std::vector<Quad> quads_;
};

}  // namespace

// When memory runs out, *sprite is set to null and E_OUTOFMEMORY returned.
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!device || !sprite) return D3DERR_INVALIDCALL;
    *sprite = new (std::nothrow) SpriteImpl(device);
    return *sprite ? S_OK : E_OUTOFMEMORY;
}
