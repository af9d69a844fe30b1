// Recording subclasses of the stand-ins drawn over the scene: screen sprites
// and screen texts (kind 3), 2D texts (kind 6) and texture fonts (kind 7).
// Each writes "Class.Operation index" into the call log (drawing as Render)
// and answers restores as the failure switches say; the stand-ins themselves
// record nothing.
#pragma once

#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"

#include <cstdint>
#include <string>

class TRecordingSprite : public TD3DSprite {
public:
    TRecordingSprite(std::int32_t index, const D3DXVECTOR2& position, const D3DXVECTOR2& size,
                     std::uint8_t mode, D3DCOLOR colour);
    ~TRecordingSprite() override;
    void Update() override;
    void Draw(std::int32_t colour, std::int32_t flags) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
};

class TRecordingScreenText : public TScreenText {
public:
    TRecordingScreenText(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t mode,
                         D3DCOLOR colour);
    ~TRecordingScreenText() override;
    void Update() override;
    void Draw(std::int32_t colour, std::int32_t flags) override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;
};

// Reports LogIndex.
class TRecordingText2D : public TD2DText {
public:
    TRecordingText2D(const std::string& description, const TSingleArray& values,
                     const D3DXVECTOR2& position);
    ~TRecordingText2D() override;
    void Render() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    std::int32_t LogIndex = -1;
};

// Reports LogIndex.
class TRecordingTextureFont : public TD3DTextureFont {
public:
    TRecordingTextureFont(std::int32_t fontTexture, std::uint32_t flags, D3DCOLOR colour,
                          const D3DXVECTOR2& position, const std::string& text);
    ~TRecordingTextureFont() override;
    void Render() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT InvalidateDeviceObjects() override;

    std::int32_t LogIndex = -1;
};

// The engine's makers of sprites, screen texts, 2D texts and texture fonts
// make these classes.
void Register2DRecordingClasses();
