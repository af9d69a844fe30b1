/*
 * Draws the scene twice into off-screen textures, once mirrored at the water plane and once
 * straight, and then draws the grid that is the surface. Both passes go through one routine that
 * borrows the device's render target and depth surface and the engine's view matrix, and puts them
 * back after the scene is drawn. They share one depth surface; without a device or these resources
 * a pass draws nothing and counts 0. The render targets must be released before a device reset and
 * loaded again after it.
 */
#include "engine3d/core/water.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/geometry.h"
#include "engine3d/core/resources.h"
#include "engine3d/objects/simpleobj.h"

#include <QImage>

TD3DWater::TD3DWater(const D3DVECTOR& position, float sizeA, float sizeB,
                     const std::string& textureName)
    : Height(position.y), SizeA(sizeA), SizeB(sizeB), TextureName(textureName) {
    // The surface itself is one grid cell of the water's size; grids cast no
    // shadow.
    Grid = new TSObjGrid(-1, position, 1, 1, sizeA, sizeB, 0xFF050505);
    ClipAbove = PlaneFromPointNormal(D3DVECTOR{0, -1, 0}, true, Height - 0.01f);
    ClipBelow = PlaneFromPointNormal(D3DVECTOR{0, -1, 0}, false, Height + 0.01f);
    Options[1] = true;
    // Options[1] must be set by now, as it chooses between a render target and a loaded picture.
    // Without a device the call fails and leaves the three resources null.
    LoadTextures();
}

TD3DWater::~TD3DWater() {
    Release();
    delete Grid;
    Grid = nullptr;
}

HRESULT TD3DWater::LoadTextures() {
    // Drops what an earlier call made, so that repeated loading does not leak references.
    Release();
    TEngine* engine = GameEngine;
    IDirect3DDevice9* device = engine ? engine->Device : nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE mode{};
    // The mode is zeroed beforehand, so a query that fills in nothing leads to 512 x 512.
    device->GetDisplayMode(0, &mode);
    const UINT w = mode.Width ? mode.Width : 512, h = mode.Height ? mode.Height : 512;
    HRESULT hr = S_OK;
    if (Options[1]) {
        hr = device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   &Reflection, nullptr);
    } else {
        const std::int32_t index = engine->LoadTexture(TextureName, false, 0);
        if (TEngine::IsValidSlot(&engine->Textures, index) &&
            engine->Textures[std::size_t(index)]->Texture) {
            Reflection = engine->Textures[std::size_t(index)]->Texture;
            // The engine's texture slot keeps its own reference; this added one is what Release
            // gives back.
            Reflection->AddRef();
        } else {
            // A small plain picture in place of a texture that failed to load.
            hr = device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &Reflection,
                                       nullptr);
        }
    }
    if (FAILED(hr)) Reflection = nullptr;
    HRESULT hr2 = device->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                        D3DPOOL_DEFAULT, &Refraction, nullptr);
    if (FAILED(hr2)) Refraction = nullptr;
    HRESULT hr3 = device->CreateDepthStencilSurface(w, h, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                    &DepthSurface, nullptr);
    if (FAILED(hr3)) DepthSurface = nullptr;
    // One failure does not stop the other creations; the first failed result is the one returned.
    return FAILED(hr) ? hr : FAILED(hr2) ? hr2 : hr3;
}

HRESULT TD3DWater::Release() {
    if (Reflection) Reflection->Release();
    if (Refraction) Refraction->Release();
    if (DepthSurface) DepthSurface->Release();
    Reflection = Refraction = nullptr;
    DepthSurface = nullptr;
    return S_OK;
}

std::int32_t TD3DWater::RenderInto(IDirect3DTexture9* texture, const TD3DVector4& clip,
                                   bool mirrored) {
    TEngine* engine = GameEngine;
    IDirect3DDevice9* device = engine ? engine->Device : nullptr;
    if (!device || !texture || !DepthSurface) return 0;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &target)) || !target) return 0;
    IDirect3DSurface9* oldTarget = nullptr;
    IDirect3DSurface9* oldDepth = nullptr;
    // Both getters add a reference, which the releases at the end give back.
    device->GetRenderTarget(0, &oldTarget);
    device->GetDepthStencilSurface(&oldDepth);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(DepthSurface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, engine->ClearColour, 1.0f, 0);
    const D3DXMATRIX oldView = engine->View;
    if (mirrored && !engine->Cameras.empty()) {
        // The eye and its target mirrored at the water plane.
        D3DXMATRIX inverse;
        // The inverse of the view matrix is the camera's placement: its fourth row is the eye and
        // its third row the viewing direction.
        D3DXMatrixInverse(&inverse, nullptr, &oldView);
        D3DXVECTOR3 eye(inverse._41, inverse._42, inverse._43);
        D3DXVECTOR3 ahead(inverse._31, inverse._32, inverse._33);
        D3DXVECTOR3 at = eye + ahead;
        // Mirroring at y = Height: with Height 2 an eye at 5 goes to -1.
        eye.y = 2 * Height - eye.y;
        at.y = 2 * Height - at.y;
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&engine->View, &eye, &at, &up);
        device->SetTransform(D3DTS_VIEW, &engine->View);
    }
    // Points at the caller's plane for this one scene draw and is cleared right after it.
    engine->ClipActive = &clip;
    const std::int32_t before = engine->FrameStats.Primitives;
    engine->RenderScene(1u << 0, 1u << 10);
    engine->ClipActive = nullptr;
    engine->View = oldView;
    device->SetTransform(D3DTS_VIEW, &oldView);
    device->SetRenderTarget(0, oldTarget);
    device->SetDepthStencilSurface(oldDepth);
    if (oldTarget) oldTarget->Release();
    if (oldDepth) oldDepth->Release();
    target->Release();
    return engine->FrameStats.Primitives - before;
}

std::int32_t TD3DWater::RenderReflection() {
    return RenderInto(Reflection, ClipAbove, true);
}

std::int32_t TD3DWater::RenderRefraction() {
    return RenderInto(Refraction, ClipBelow, false);
}

std::int32_t TD3DWater::RenderPasses() {
    // The two passes may run in either order, as each restores the targets and the view it
    // changed.
    std::int32_t n = RenderReflection() + RenderRefraction();
    if (Grid && Grid->IsVisible()) n += Grid->RenderEffects();
    return n;
}

bool TD3DWater::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
                     TD3DVector& hitPoint, float& distance) {
    float u = 0, v = 0;
    // The grid takes the two flags in the opposite order to this method; its u and v are not
    // passed on.
    return Grid && Grid->Pick(origin, target, u, v, distance, hitPoint, skipBoxTest, flag);
}
