/*
 * Both text classes here are plain holders: the constructors store their arguments in the fields,
 * and nothing in these bodies reads them again. Move and Render are empty, and the device calls
 * report S_OK without creating or releasing anything, so they may come in any order.
 */
#include "engine3d/objects/texts.h"

TD2DText::TD2DText(const std::string& description, const TSingleArray& values,
                   const D3DXVECTOR2& position)
    : Description(description), Values(values), Position(position) {}

TD2DText::~TD2DText() = default;

void TD2DText::Move() {}

void TD2DText::Render() {}

HRESULT TD2DText::RestoreDeviceObjects() {
    return S_OK;
}

HRESULT TD2DText::InvalidateDeviceObjects() {
    return S_OK;
}

TD3DTextureFont::TD3DTextureFont(std::int32_t fontTexture, std::uint32_t flags, D3DCOLOR colour,
                                 const D3DXVECTOR2& position, const std::string& text)
    : FontTexture(fontTexture), Flags(flags), Colour(colour), Position(position), Text(text) {}

TD3DTextureFont::~TD3DTextureFont() = default;

void TD3DTextureFont::Move() {}

void TD3DTextureFont::Render() {}

HRESULT TD3DTextureFont::RestoreDeviceObjects() {
    return S_OK;
}

HRESULT TD3DTextureFont::InvalidateDeviceObjects() {
    return S_OK;
}
