// The 2D overlay drawn over the scene: texture fonts, sprites and screen
// texts, the screen texts of AddText, and the fade sprite.
#include "engine3d/core/engine.h"

#include "engine3d/objects/sprites.h"
#include "engine3d/objects/texts.h"
#include "platform/d3dx/dxuttext.h"

// Draws the overlay in a fixed order: texture fonts, sprites, screen texts, then the fade sprite,
// which therefore also covers the texts. Fonts and sprites are advanced, drawn and, once finished,
// removed in the same pass, so their last state is still shown.
bool TEngine::RenderOverlay() {
    if (Device) Device->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    for (std::size_t i = 0; i < TextureFonts.size(); ++i) {
        TD3DTextureFont* f = TextureFonts[i];
        if (!f) continue;
        f->Move();
        f->Render();
        FrameStats.Primitives += 6;
        // Comes last in the round, as f must not be used after its removal.
        if (f->Dead) RemoveObject(7, std::int32_t(i));
    }
    if (Device) Device->SetTransform(D3DTS_WORLD, &IdentityMatrix);
    for (std::size_t i = 0; i < Sprites.size(); ++i) {
        TD3DSprite* s = Sprites[i];
        if (!s) continue;
        s->Update();
        s->Draw(-1, nullptr);
        FrameStats.Primitives += 4;
        if (s->Done) RemoveObject(3, std::int32_t(i));
    }
    // All texts share one Begin and End pair, which is skipped when there is nothing to draw or no
    // font.
    if (!ScreenTexts.empty() && Font && TextSprite) {
        CDXUTTextHelper helper(Font, TextSprite, 15);
        helper.Begin();
        for (const TSText& t : ScreenTexts) {
            helper.SetForegroundColor(D3DXCOLOR(t.Color[0], t.Color[1], t.Color[2], t.Color[3]));
            helper.SetInsertionPos(t.X, t.Y);
            helper.DrawTextLine(t.Text.c_str());
        }
        helper.End();
    }
    if (FadeSprite) {
        if (Device) Device->SetTransform(D3DTS_WORLD, &IdentityMatrix);
        FadeSprite->Update();
        FadeSprite->Draw(-1, nullptr);
        if (FadeSprite->Done) {
            // The engine holds this sprite outside the Sprites list, so it is deleted directly and
            // not through RemoveObject.
            delete FadeSprite;
            FadeSprite = nullptr;
        }
    }
    return true;
}

// Screen texts stay until all objects are freed.
void TEngine::AddText(const std::string& text, std::int32_t x, std::int32_t y,
                      const float color[4]) {
    TSText t;
    t.Text = text;
    t.X = x;
    t.Y = y;
    // The caller must pass four floats.
    for (int i = 0; i < 4; ++i) t.Color[i] = color[i];
    ScreenTexts.push_back(t);
}
