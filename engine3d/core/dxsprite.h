// The engine's shared sprite batch: one D3DX sprite that survives device
// loss (released on loss, made again on reset).
#pragma once

#include "platform/d3dx/d3dx9sprite.h"

class TDXSprite {
public:
    TDXSprite();  // creates the sprite at once (Restore)
    virtual ~TDXSprite();
    TDXSprite(const TDXSprite&) = delete;
    TDXSprite& operator=(const TDXSprite&) = delete;

    // Releases an old sprite and creates a new one on the engine's device;
    // on success its world and view transforms are set to none.
    HRESULT Restore();
    // Device lost. 0.
    HRESULT Release();
    void FreeSprite();
    // Begin (alpha blending), one Draw with exactly these arguments, End;
    // nothing without a sprite.
    void DrawTexture(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR colour);
    void SetTransform(const D3DXMATRIX& m);

    ID3DXSprite* Sprite = nullptr;
};
