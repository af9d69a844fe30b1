#include "tests/engine3d/support/recording2d.h"

#include "engine3d/objects/objectclasses.h"

void Register2DRecordingClasses() {
    TObjectClasses& c = ObjectClasses();
    c.Text2D = [](const std::string& d, const TSingleArray& v, const D3DXVECTOR2& p) -> TD2DText* {
        return new TRecordingText2D(d, v, p);
    };
    c.TextureFont = [](std::int32_t t, std::uint32_t f, D3DCOLOR col, const D3DXVECTOR2& p,
                       const std::string& s) -> TD3DTextureFont* {
        return new TRecordingTextureFont(t, f, col, p, s);
    };
    c.Sprite = [](std::int32_t i, const D3DXVECTOR2& p, const D3DXVECTOR2& s, std::uint8_t m,
                  D3DCOLOR col) -> TD3DSprite* { return new TRecordingSprite(i, p, s, m, col); };
    c.ScreenText = [](std::int32_t i, const D3DXVECTOR2& p, std::uint8_t m,
                      D3DCOLOR col) -> TScreenText* {
        return new TRecordingScreenText(i, p, m, col);
    };
}
