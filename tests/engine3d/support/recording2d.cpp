#include "tests/engine3d/support/recording2d.h"

#include "engine3d/objects/calllog.h"
#include "engine3d/objects/objectclasses.h"

namespace {

HRESULT RecordRestore(const char* cls, std::int32_t index) {
    CallLog().Add(cls, "Restore", index);
    return StubSwitches().FailRestore.count(cls) ? E_FAIL : S_OK;
}

}  // namespace

// ---- sprites and screen texts ---------------------------------------------------

TRecordingSprite::TRecordingSprite(std::int32_t index, const D3DXVECTOR2& position,
                                   const D3DXVECTOR2& size, std::uint8_t mode, D3DCOLOR colour)
    : TD3DSprite(index, position, size, mode, colour) {
    CallLog().Add("TD3DSprite", "Create", index);
}

TRecordingSprite::~TRecordingSprite() {
    CallLog().Add("TD3DSprite", "Destroy", Index);
}

void TRecordingSprite::Update() {
    CallLog().Add("TD3DSprite", "Update", Index);
}

void TRecordingSprite::Draw(std::int32_t, std::int32_t) {
    CallLog().Add("TD3DSprite", "Render", Index);
}

HRESULT TRecordingSprite::RestoreDeviceObjects() {
    return RecordRestore("TD3DSprite", Index);
}

HRESULT TRecordingSprite::InvalidateDeviceObjects() {
    CallLog().Add("TD3DSprite", "Release", Index);
    return S_OK;
}

TRecordingScreenText::TRecordingScreenText(std::int32_t index, const D3DXVECTOR2& position,
                                           std::uint8_t mode, D3DCOLOR colour)
    : TScreenText(index, position, mode, colour) {
    CallLog().Add("TScreenText", "Create", index);
}

TRecordingScreenText::~TRecordingScreenText() {
    CallLog().Add("TScreenText", "Destroy", Index);
}

void TRecordingScreenText::Update() {
    CallLog().Add("TScreenText", "Update", Index);
}

void TRecordingScreenText::Draw(std::int32_t, std::int32_t) {
    CallLog().Add("TScreenText", "Render", Index);
}

HRESULT TRecordingScreenText::RestoreDeviceObjects() {
    return RecordRestore("TScreenText", Index);
}

HRESULT TRecordingScreenText::InvalidateDeviceObjects() {
    CallLog().Add("TScreenText", "Release", Index);
    return S_OK;
}

// ---- 2D texts and texture fonts -------------------------------------------------

TRecordingText2D::TRecordingText2D(const std::string& description, const TSingleArray& values,
                                   const D3DXVECTOR2& position)
    : TD2DText(description, values, position) {
    CallLog().Add("TD2DText", "Create", 0);
}

TRecordingText2D::~TRecordingText2D() {
    CallLog().Add("TD2DText", "Destroy", LogIndex);
}

void TRecordingText2D::Render() {
    CallLog().Add("TD2DText", "Render", LogIndex);
}

HRESULT TRecordingText2D::RestoreDeviceObjects() {
    return RecordRestore("TD2DText", LogIndex);
}

HRESULT TRecordingText2D::InvalidateDeviceObjects() {
    CallLog().Add("TD2DText", "Release", LogIndex);
    return S_OK;
}

TRecordingTextureFont::TRecordingTextureFont(std::int32_t fontTexture, std::uint32_t flags,
                                             D3DCOLOR colour, const D3DXVECTOR2& position,
                                             const std::string& text)
    : TD3DTextureFont(fontTexture, flags, colour, position, text) {
    CallLog().Add("TD3DTextureFont", "Create", 0);
}

TRecordingTextureFont::~TRecordingTextureFont() {
    CallLog().Add("TD3DTextureFont", "Destroy", LogIndex);
}

void TRecordingTextureFont::Render() {
    CallLog().Add("TD3DTextureFont", "Render", LogIndex);
}

HRESULT TRecordingTextureFont::RestoreDeviceObjects() {
    return RecordRestore("TD3DTextureFont", LogIndex);
}

HRESULT TRecordingTextureFont::InvalidateDeviceObjects() {
    CallLog().Add("TD3DTextureFont", "Release", LogIndex);
    return S_OK;
}

void Register2DRecordingClasses() {
    TObjectClasses& c = ObjectClasses();
    c.Text2D = [](const std::string& d, const TSingleArray& v,
                  const D3DXVECTOR2& p) -> TD2DText* { return new TRecordingText2D(d, v, p); };
    c.TextureFont = [](std::int32_t t, std::uint32_t f, D3DCOLOR col, const D3DXVECTOR2& p,
                       const std::string& s) -> TD3DTextureFont* {
        return new TRecordingTextureFont(t, f, col, p, s);
    };
    c.Sprite = [](std::int32_t i, const D3DXVECTOR2& p, const D3DXVECTOR2& s, std::uint8_t m,
                  D3DCOLOR col) -> TD3DSprite* { return new TRecordingSprite(i, p, s, m, col); };
    c.ScreenText = [](std::int32_t i, const D3DXVECTOR2& p, std::uint8_t m,
                      D3DCOLOR col) -> TScreenText* { return new TRecordingScreenText(i, p, m, col); };
}
