/*
 * Points four makers in the engine's class table at lambdas that build recording subclasses, so
 * objects made through those entries afterwards log their calls.
 */
#include "tests/engine3d/support/recording2d.h"

#include "engine3d/objects/objectclasses.h"

void Register2DRecordingClasses() {
    // Bound by reference, so the assignments below change the shared table itself.
    TObjectClasses& c = ObjectClasses();
    c.Text2D = [](const std::string& d, const D3DVECTOR& p, float sx, float sy, bool screen,
                  bool billboard, std::uint8_t alignment, std::uint8_t alpha) -> TD2DText* {
        return new TRecordingText2D(d, p, sx, sy, screen, billboard, alignment, alpha);
    };
    // Passes on just the second string and the position, which is what the constructor that loads
    // nothing takes.
    c.TextureFont = [](const std::string&, const std::string& s, const D3DVECTOR& p, TColor, bool,
                       std::int32_t,
                       bool) -> TD3DTextureFont* { return new TRecordingTextureFont(s, p); };
    c.Sprite = [](std::int32_t i, const D3DXVECTOR2& p, const D3DXVECTOR2& s, std::uint8_t m,
                  D3DCOLOR col) -> TD3DSprite* { return new TRecordingSprite(i, p, s, m, col); };
    c.ScreenText = [](std::int32_t i, const D3DXVECTOR2& p, std::uint8_t m,
                      D3DCOLOR col) -> TScreenText* {
        return new TRecordingScreenText(i, p, m, col);
    };
}
