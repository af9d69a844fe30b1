// The 3D text: its line painted into a 128 x 128 bitmap that becomes an
// engine texture named after the text, shown on an additive image. Texts of
// one text share that texture through the cache's reference count.
#include "engine3d/objects/images.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"

#include <QImage>

TD3DText::TD3DText(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
                   const TTextInfo& info, bool specular, std::uint8_t billboardMode,
                   D3DCOLOR colour, std::uint8_t anchor, std::int32_t, std::int32_t)
    : TD3DImage(index, 0.5f, 0.5f, position, rotation, 2, specular, billboardMode == ImageFixed,
                billboardMode, colour, ImageAdditive, anchor, 8),
      TextInfo(info) {
    Pickable = false;
    SetText(info.Text);
}

TD3DText::~TD3DText() {
    // Only this text's reference: others of the same text keep drawing it.
    if (OwnsTexture()) GameEngine->ReleaseResource(13, TextureIndex);
}

bool TD3DText::OwnsTexture() const {
    return GameEngine && TextureIndex >= 0 &&
           GameEngine->IsValidSlot(&GameEngine->Textures, TextureIndex) &&
           GameEngine->Textures[std::size_t(TextureIndex)]->GetName() == PaintedName;
}

bool TD3DText::Pick(const D3DVECTOR& start, const D3DVECTOR& end, float& u, float& v,
                    float& distance, TD3DVector& localHit, TD3DVector& worldHit, bool& detail) {
    if (!Pickable) return false;
    return TD3DImage::Pick(start, end, u, v, distance, localHit, worldHit, detail);
}

void TD3DText::SetText(const std::string& text) {
    QImage bitmap(1, 1, QImage::Format_RGB16);
    TextInfo.Text = text;
    if (!GameEngine) return;
    GameEngine->MakeTextBitmap(TextInfo, bitmap, 128, 128);
    // A texture removed under this text, or reused by another, is not
    // painted over: the text gets a new one.
    if (!OwnsTexture()) TextureIndex = -1;
    // Nor is one that other texts of the old text still show.
    if (TextureIndex >= 0 && GameEngine->Textures[std::size_t(TextureIndex)]->RefCount() > 1) {
        GameEngine->ReleaseResource(13, TextureIndex);
        TextureIndex = -1;
    }
    if (TextureIndex < 0) {
        TextureIndex = GameEngine->CreateTextureFromBitmap(&bitmap, text, true, 0, false,
                                                           TextInfo.Alignment, -1);
    } else if (!GameEngine->UpdateTextureFromBitmap(&bitmap, text, 0, false,
                                                    std::int16_t(TextureIndex))) {
        GameEngine->ReleaseResource(13, TextureIndex);
        TextureIndex = -1;
    }
    PaintedName = TextureIndex >= 0 ? GameEngine->Textures[std::size_t(TextureIndex)]->GetName()
                                    : std::string();
}
