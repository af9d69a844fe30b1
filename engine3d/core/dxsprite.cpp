/*
 * Keeps one D3DX sprite on the engine's device and draws textures with it. Restore makes the
 * sprite, and Release drops it when the device is lost. While there is none, drawing and setting a
 * transform do nothing.
 */
#include "engine3d/core/dxsprite.h"

#include "engine3d/core/engine.h"

TDXSprite::TDXSprite() {
    Restore();
}

TDXSprite::~TDXSprite() {
    Release();
    FreeSprite();
}

HRESULT TDXSprite::Restore() {
    FreeSprite();
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    // Without an engine or a device the sprite stays null; Restore has to be called again once
    // there is one.
    if (!device) return E_FAIL;
    ID3DXSprite* sprite = nullptr;
    HRESULT hr = D3DXCreateSprite(device, &sprite);
    // A success code that comes without a sprite is reported as E_FAIL, so success always means
    // that Sprite is set.
    if (FAILED(hr) || !sprite) return FAILED(hr) ? hr : E_FAIL;
    Sprite = sprite;
    Sprite->SetWorldViewLH(nullptr, nullptr);
    return hr;
}

HRESULT TDXSprite::Release() {
    FreeSprite();
    return S_OK;
}

void TDXSprite::FreeSprite() {
    if (Sprite) Sprite->Release();
    // The null lets FreeSprite run repeatedly, as it does in the destructor, without releasing
    // twice.
    Sprite = nullptr;
}

void TDXSprite::DrawTexture(IDirect3DTexture9* texture, const RECT* source,
                            const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                            D3DCOLOR colour) {
    if (!Sprite) return;
    Sprite->Begin(D3DXSPRITE_ALPHABLEND);
    Sprite->Draw(texture, source, center, position, colour);
    Sprite->End();
}

void TDXSprite::SetTransform(const D3DXMATRIX& m) {
    if (Sprite) Sprite->SetTransform(&m);
}
