#include "engine3d/objects/texts.h"

#include "engine3d/objects/stubsupport.h"

TD2DText::TD2DText(const std::string& description, const TSingleArray& values,
                   const D3DXVECTOR2& position)
    : Description(description), Values(values), Position(position) {
    StubCall("TD2DText", "Create", 0);
}

TD2DText::~TD2DText() {
    StubCall("TD2DText", "Destroy", LogIndex);
}

void TD2DText::Move() {}

void TD2DText::Render() {
    StubCall("TD2DText", "Render", LogIndex);
}

HRESULT TD2DText::RestoreDeviceObjects() {
    return StubRestore("TD2DText", LogIndex);
}

HRESULT TD2DText::InvalidateDeviceObjects() {
    StubCall("TD2DText", "Release", LogIndex);
    return S_OK;
}

TD3DTextureFont::TD3DTextureFont(std::int32_t fontTexture, std::uint32_t flags, D3DCOLOR colour,
                                 const D3DXVECTOR2& position, const std::string& text)
    : FontTexture(fontTexture), Flags(flags), Colour(colour), Position(position), Text(text) {
    StubCall("TD3DTextureFont", "Create", 0);
}

TD3DTextureFont::~TD3DTextureFont() {
    StubCall("TD3DTextureFont", "Destroy", LogIndex);
}

void TD3DTextureFont::Move() {}

void TD3DTextureFont::Render() {
    StubCall("TD3DTextureFont", "Render", LogIndex);
}

HRESULT TD3DTextureFont::RestoreDeviceObjects() {
    return StubRestore("TD3DTextureFont", LogIndex);
}

HRESULT TD3DTextureFont::InvalidateDeviceObjects() {
    StubCall("TD3DTextureFont", "Release", LogIndex);
    return S_OK;
}
