// Screen sprites and screen texts (kind 3): stand-ins that draw nothing (the
// engine tests record their calls through subclasses); the full-screen quad
// (screenquad.cpp).
#pragma once

#include "engine3d/core/global.h"
#include "platform/base/d3dxmath.h"
#include "platform/d3d9/d3d9.h"

class TD3DSprite {
public:
    // Opacity is the colour's alpha byte / 255.
    TD3DSprite(std::int32_t index, const D3DXVECTOR2& position, const D3DXVECTOR2& size,
               std::uint8_t mode, D3DCOLOR colour);
    virtual ~TD3DSprite();
    std::int32_t AddAnimation(std::int32_t texture, bool loop, std::uint32_t v1, std::uint32_t v2,
                              std::uint32_t v3, std::uint32_t v4);
    void AddFade(std::uint8_t mode, float delay, float targetOpacity, float speed);
    void ClearFades(std::int32_t which);
    void FadeOut();
    float GetAlpha() const { return Opacity; }
    D3DXVECTOR2 GetScale() const { return Position; }
    RECT GetScreenRect() const;
    virtual void Update();
    virtual void Draw(std::int32_t colour, std::int32_t flags);
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    struct TFade {
        std::uint8_t Mode;
        float Delay, Target, Speed;
    };
    std::int32_t Index = 0;
    D3DXVECTOR2 Position{0, 0};
    D3DXVECTOR2 Size{0, 0};
    std::uint8_t Mode = 0;
    D3DCOLOR Colour = 0;
    float Opacity = 1;
    TArrAnimInfo Animations;
    std::vector<TFade> Fades;
    bool Finished = false;
};

class TScreenText : public TD3DSprite {
public:
    TScreenText(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t mode,
                D3DCOLOR colour);
    void SetText(const TTextInfo& info, const std::string& text, std::int32_t value);

    TTextInfo TextInfo;
    std::string Text;
    std::int32_t BitmapWidth = 0;
    std::int32_t BitmapHeight = 0;
};

// One rectangle over the whole back buffer in pre-transformed coordinates,
// drawn inside each pass of the post-process effect with the texture that
// pass bound. It owns its vertex buffer and two state blocks.
class TScreenQuad {
public:
    TScreenQuad();  // creates its device objects at once
    virtual ~TScreenQuad();
    // Nothing without its vertex buffer; the states it sets are put back.
    virtual void Render();
    // The buffer at the back buffer's size, and the state blocks; always 0.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    void RecordStateBlocks();

    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DStateBlock9* DrawBlock = nullptr;
    IDirect3DStateBlock9* SavedBlock = nullptr;
    std::uint8_t Alpha = 255;
    IDirect3DTexture9* Texture = nullptr;
    std::int32_t TextureIndex = -1;
};
