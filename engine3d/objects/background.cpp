// The background quad and its star field.
#include "engine3d/objects/scenery.h"

#include "engine3d/objects/engineaccess.h"

#include <cstring>
#include <stdexcept>

namespace {

// Pre-transformed vertices: the positions are already screen pixels, so the device neither
// transforms nor lights them. The format must match TVertexRHW, whose size is the stride in the
// draws.
constexpr DWORD BackgroundFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A managed buffer holding Vertices; raises Message when it cannot be made.
IDirect3DVertexBuffer9* FilledBuffer(IDirect3DDevice9* d, const TVertexRHW* vertices,
                                     std::size_t count, const char* message) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(d->CreateVertexBuffer(UINT(count * sizeof(TVertexRHW)), 0, BackgroundFVF,
                                     D3DPOOL_MANAGED, &buffer, nullptr)) ||
        !buffer)
        throw std::runtime_error(message);
    void* data = nullptr;
    if (SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, vertices, count * sizeof(TVertexRHW));
        buffer->Unlock();
    }
    return buffer;
}

}  // namespace

TBackground::TBackground(std::int32_t texture, D3DCOLOR colour, bool tile, bool useBuffers,
                         std::vector<TVertexRHW> stars)
    : Stars(std::move(stars)),
      TextureIndex(texture),
      Colour(colour),
      Tile(tile),
      UseBuffers(useBuffers) {
    // A constructor that throws gets no destructor call, so a buffer already made, such as the
    // quad's when the star buffer fails, has to be released here before the exception goes on.
    try {
        TBackground::RestoreDeviceObjects();
    } catch (...) {
        TBackground::InvalidateDeviceObjects();
        throw;
    }
}

TBackground::~TBackground() {
    TBackground::InvalidateDeviceObjects();
}

TVertexRHW TBackground::Star(float x, float y, D3DCOLOR colour) {
    return MakeVertexRHW(x, y, 0.5f, 1, colour, 0, 0);
}

HRESULT TBackground::RestoreDeviceObjects() {
    float textureWidth = 0, textureHeight = 0;
    if (IDirect3DTexture9* t = EngineTexture(TextureIndex)) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(t->GetLevelDesc(0, &desc))) {
            textureWidth = float(desc.Width);
            textureHeight = float(desc.Height);
        }
    }
    RECT view{0, 0, 0, 0};
    if (GameEngine) GameEngine->GetViewSize(view);
    const float w = float(view.right), h = float(view.bottom);
    float repeatU = 1, repeatV = 1;
    // Tiling repeats the texture at its own size: a view 1024 wide over a texture 256 wide gives
    // repeatU 4. Without tiling, or with an unknown texture size, the repeats stay 1 and one image
    // is stretched over the view.
    if (Tile && textureWidth > 0 && textureHeight > 0) {
        repeatU = w / textureWidth;
        repeatV = h / textureHeight;
    }
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
    // line texels up with pixels: a view 800 wide runs from -0.5 to 799.5. The corners are in
    // triangle strip order.
    Quad[0] = MakeVertexRHW(-0.5f, -0.5f, 0.5f, 1, Colour, 0, 0);
    Quad[1] = MakeVertexRHW(w - 0.5f, -0.5f, 0.5f, 1, Colour, repeatU, 0);
    Quad[2] = MakeVertexRHW(-0.5f, h - 0.5f, 0.5f, 1, Colour, 0, repeatV);
    Quad[3] = MakeVertexRHW(w - 0.5f, h - 0.5f, 0.5f, 1, Colour, repeatU, repeatV);
    IDirect3DDevice9* d = EngineDevice();
    // Without buffers Render draws the same arrays from memory. Old buffers are released first, so
    // this can be called again without an invalidate in between.
    if (UseBuffers && d) {
        ReleaseAndClear(QuadBuffer);
        QuadBuffer = FilledBuffer(d, Quad, 4, "Create Vertexbuffer for Background failed");
        ReleaseAndClear(StarBuffer);
        if (!Stars.empty())
            StarBuffer = FilledBuffer(d, Stars.data(), Stars.size(),
                                      "Create Vertexbuffer for Background Stars failed");
    }
    return 0;
}

HRESULT TBackground::InvalidateDeviceObjects() {
    ReleaseAndClear(QuadBuffer);
    ReleaseAndClear(StarBuffer);
    return 0;
}

std::int32_t TBackground::Render() {
    IDirect3DDevice9* d = EngineDevice();
    if (!d) return 4;
    DWORD lighting = TRUE;
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    D3DXMATRIX view;
    d->GetTransform(D3DTS_VIEW, &view);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // With the depth test off the quad covers what is already there and leaves the depth buffer
    // alone, so the background has to be drawn before the scene.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    d->SetTransform(D3DTS_VIEW, &IdentityMatrix);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetTexture(0, EngineTexture(TextureIndex));
    d->SetFVF(BackgroundFVF);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // The draws' results are the engine's last result, nothing more.
    if (QuadBuffer) {
        d->SetStreamSource(0, QuadBuffer, 0, sizeof(TVertexRHW));
        LastResult = d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    } else {
        LastResult = d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad, sizeof(TVertexRHW));
    }
    // The stars show their vertex colour alone, so the background texture must be off before the
    // points are drawn.
    d->SetTexture(0, nullptr);
    if (!Stars.empty()) {
        if (StarBuffer) {
            d->SetStreamSource(0, StarBuffer, 0, sizeof(TVertexRHW));
            LastResult = d->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(Stars.size()));
        } else {
            LastResult = d->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(Stars.size()), Stars.data(),
                                            sizeof(TVertexRHW));
        }
    }
    // Lighting and the view matrix go back to the values read at the start; the depth and culling
    // states get fixed values instead.
    d->SetRenderState(D3DRS_LIGHTING, lighting);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return 4;
}
