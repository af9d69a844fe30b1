#include "engine3d/objects/sprites.h"

TD3DSprite::TD3DSprite(std::int32_t index, const D3DXVECTOR2& position, const D3DXVECTOR2& size,
                       std::uint8_t mode, D3DCOLOR colour)
    : Index(index),
      Position(position),
      Size(size),
      Mode(mode),
      Colour(colour),
      Opacity(float(colour >> 24) / 255.0f) {}

TD3DSprite::~TD3DSprite() = default;

std::int32_t TD3DSprite::AddAnimation(std::int32_t texture, bool loop, std::uint32_t v1,
                                      std::uint32_t v2, std::uint32_t v3, std::uint32_t v4) {
    Animations.push_back(MakeAnimInfo("", texture, 0, loop ? 1 : 0, std::int32_t(v1),
                                      std::int32_t(v2), std::int32_t(v3), std::int32_t(v4)));
    return std::int32_t(Animations.size()) - 1;
}

void TD3DSprite::AddFade(std::uint8_t mode, float delay, float targetOpacity, float speed) {
    Fades.push_back({mode, delay, targetOpacity, speed});
}

void TD3DSprite::ClearFades(std::int32_t) {
    Fades.clear();
}

void TD3DSprite::FadeOut() {
    Fades.clear();
    Fades.push_back({0, 0, 0, 2.0f});
}

RECT TD3DSprite::GetScreenRect() const {
    return RECT{LONG(Position.x), LONG(Position.y), LONG(Position.x + Size.x),
                LONG(Position.y + Size.y)};
}

void TD3DSprite::Update() {}

void TD3DSprite::Draw(std::int32_t, std::int32_t) {}

HRESULT TD3DSprite::RestoreDeviceObjects() {
    return S_OK;
}

HRESULT TD3DSprite::InvalidateDeviceObjects() {
    return S_OK;
}

TScreenText::TScreenText(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t mode,
                         D3DCOLOR colour)
    : TD3DSprite(index, position, D3DXVECTOR2{0, 0}, mode, colour) {}

void TScreenText::SetText(const TTextInfo& info, const std::string& text, std::int32_t) {
    TextInfo = info;
    Text = text;
}
