// Stencil shadows: the shadow volume of one object and the full-screen quad
// that darkens the stencil-marked pixels. Declared here with what the
// engine's device-loss fan-outs call; the shadow pass fills them in.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9.h"

class TD3DShadowVolume {
public:
    virtual ~TD3DShadowVolume() = default;
    bool Visible = false;
};

class TD3DShadowQuad {
public:
    TD3DShadowQuad();  // Alpha 80, then Restore
    virtual ~TD3DShadowQuad();
    TD3DShadowQuad(const TD3DShadowQuad&) = delete;
    TD3DShadowQuad& operator=(const TD3DShadowQuad&) = delete;

    // Builds the vertex buffer and records the state blocks.
    HRESULT Restore();
    // Releases the vertex buffer and both state blocks (device lost).
    HRESULT Release();
    void SetAlpha(std::uint8_t value);
    HRESULT Render();

    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DStateBlock9* DrawStates = nullptr;
    IDirect3DStateBlock9* SavedStates = nullptr;
    std::uint8_t Alpha = 80;
};
