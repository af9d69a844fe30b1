// 2D texts (kind 6) and texture fonts (kind 7): stand-ins that draw
// nothing (the engine tests record their calls through subclasses).
#pragma once

#include "engine3d/core/global.h"
#include "platform/base/d3dxmath.h"

class TD2DText {
public:
    TD2DText(const std::string& description, const TSingleArray& values,
             const D3DXVECTOR2& position);
    virtual ~TD2DText();
    void Move();
    virtual void Render();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    std::string Description;
    std::string Text;
    std::uint8_t Alignment = 0;
    std::uint8_t Flags = 0;
    TSingleArray Values;
    D3DXVECTOR2 Position{0, 0};
    bool Finished = false;
};

class TD3DTextureFont {
public:
    TD3DTextureFont(std::int32_t fontTexture, std::uint32_t flags, D3DCOLOR colour,
                    const D3DXVECTOR2& position, const std::string& text);
    virtual ~TD3DTextureFont();
    void Move();
    virtual void Render();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();

    std::int32_t FontTexture = -1;
    std::uint32_t Flags = 0;
    D3DCOLOR Colour = 0;
    D3DXVECTOR2 Position{0, 0};
    std::string Text;
    bool Usable = true;
    bool Finished = false;
};
