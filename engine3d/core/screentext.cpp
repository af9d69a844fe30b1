// Screen texts (sprites that show a painted text) with their reuse and fade
// rules, the full-screen fade and the fog settings.
#include "engine3d/core/dxsprite.h"
#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/sprites.h"

#include <algorithm>
#include <exception>
#include <cstring>

namespace {

// The fade that follows a text's start: to full opacity for a positive
// speed, to none for a negative one, none at all for 0.
void AddFollowingFade(TD3DSprite* sprite, std::int32_t delay, float speed) {
    if (speed > 0)
        sprite->AddFade(0, speed, 1.0f, float(delay));
    else if (speed < 0)
        sprite->AddFade(0, speed, 0.0f, float(delay));
}

bool SamePosition(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 &&
           std::memcmp(&a.y, &b.y, sizeof(float)) == 0;
}

}  // namespace

std::int32_t TEngine::AddScreenText(const std::string& fontName, const std::string& text,
                                    std::int32_t size, TColor colour, const D3DXVECTOR2& position,
                                    std::int32_t shadowOffset, std::int32_t fadeDelay,
                                    std::uint8_t alignment, float opacity, float fadeSpeed,
                                    std::int32_t /*passed on; the painter takes none*/,
                                    TColor shadowColour, bool unique) {
    TTextInfo info;
    info.Text = text;
    info.FontName = fontName;
    info.Size = size;
    info.Colour = colour;
    info.ShadowOffset = std::clamp(shadowOffset, -5, 5);
    info.ShadowColour = shadowColour;
    info.Alignment = alignment;
    info.TextureIndex = -1;
    // Opacities run from 0 to 1.
    opacity = std::clamp(opacity, 0.0f, 1.0f);

    if (unique) {
        for (std::size_t i = 0; i < Sprites.size(); ++i) {
            auto* st = dynamic_cast<TScreenText*>(Sprites[i]);
            if (!st || !SamePosition(st->GetPosition(), position)) continue;
            try {
                st->SetText(text, nullptr, &info);
            } catch (const std::exception&) {
                return -1;  // a text that cannot be painted; the old one stays
            }
            st->ClearFades(-1);
            AddFollowingFade(st, fadeDelay, fadeSpeed);
            return std::int32_t(i);
        }
    }
    if (fontName.empty() || size <= 0) return -1;

    if (!SpriteHolder) SpriteHolder = new TDXSprite();
    const std::int32_t slot = PlaceInList(Sprites, static_cast<TD3DSprite*>(nullptr));
    const auto alpha = std::uint32_t(opacity * 255.0f + 0.5f);
    TScreenText* st =
        ObjectClasses().ScreenText(slot, position, alignment, D3DCOLOR(alpha << 24 | 0xFFFFFF));
    Sprites[std::size_t(slot)] = st;
    try {
        st->SetText(text, nullptr, &info);
    } catch (const std::exception&) {
        // A text the painter cannot size: nothing is left behind.
        delete st;
        Sprites[std::size_t(slot)] = nullptr;
        if (std::size_t(slot) + 1 == Sprites.size()) Sprites.pop_back();
        LastObjectIndex = -1;
        return -1;
    }
    st->AddFade(0, 4.0f, opacity, 0);
    if (fadeDelay >= 0) AddFollowingFade(st, fadeDelay, fadeSpeed);
    // New texts stay where they are put.
    st->SetPosition(position.x, position.y);
    LogObject(3, slot);
    LastObjectIndex = slot;
    return slot;
}

bool TEngine::FadeOutScreenText(std::int32_t index) {
    if (!IsValidSlot(&Sprites, index)) return false;
    auto* st = dynamic_cast<TScreenText*>(Sprites[std::size_t(index)]);
    if (!st) return false;
    st->FadeOut();
    return true;
}

void TEngine::StartFade(std::uint32_t colour, float time) {
    delete FadeSprite;
    FadeSprite = nullptr;
    const float opacity = time <= 0 ? 1.0f : 0.0f;
    const D3DCOLOR tint = D3DCOLOR(std::uint32_t(opacity * 255.0f) << 24 | (colour & 0xFFFFFF));
    FadeSprite = ObjectClasses().Sprite(-100, D3DXVECTOR2{0, 0}, D3DXVECTOR2{100, 100}, 5, tint);
    if (!FadeSprite) return;
    // Without its picture the fade still runs (GetFadeAlpha), it only
    // shows nothing.
    try {
        FadeSprite->AddAnimation(LoadTexture("black.jpg", false, 0), AnimStill, 0, 1, 1, 1);
    } catch (const std::exception&) {
    }
    if (time > 0)
        FadeSprite->AddFade(0, time, 1.0f, 0);
    else
        FadeSprite->AddFade(1, time, 0.0f, 0);
}

float TEngine::GetFadeAlpha() {
    return FadeSprite ? FadeSprite->GetAlpha() : 1.0f;
}

void TEngine::SetFog(bool on, TColor colour, float start, float end, bool rangeFog) {
    FogOn = on;
    if (!Device) return;
    const D3DCOLOR fog =
        D3DCOLOR((colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
    DWORD startBits = 0, endBits = 0;
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    Device->SetRenderState(D3DRS_FOGCOLOR, fog);
    Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Device->SetRenderState(D3DRS_RANGEFOGENABLE,
                           rangeFog && (Caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE) ? TRUE : FALSE);
    Device->SetRenderState(D3DRS_FOGSTART, startBits);
    Device->SetRenderState(D3DRS_FOGEND, endBits);
}
