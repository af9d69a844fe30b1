/*
 * Draws lines of text through a font, batching them in the sprite between Begin and End, and holds
 * a reference to both objects from construction to destruction.
 */
#include "platform/d3dx/dxuttext.h"

#include <cstdarg>
#include <cstdio>

CDXUTTextHelper::CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight)
    : font_(font), sprite_(sprite), lineHeight_(lineHeight) {
    if (font_) font_->AddRef();
    if (sprite_) sprite_->AddRef();
}

CDXUTTextHelper::~CDXUTTextHelper() {
    if (begun_) End();
    if (font_) font_->Release();
    if (sprite_) sprite_->Release();
}

void CDXUTTextHelper::Begin() {
    if (sprite_ && !begun_) begun_ = SUCCEEDED(sprite_->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE));
    x_ = 0;
    y_ = 0;
    color_ = D3DXCOLOR(1, 1, 1, 1);
}

HRESULT CDXUTTextHelper::DrawTextLine(const char* text) {
    if (!font_ || !text) return D3DERR_INVALIDCALL;
    RECT r{x_, y_, 0, 0};
    // The sprite is passed only if its own Begin succeeded; otherwise the font gets null.
    // DT_NOCLIP makes the empty rectangle a mere starting point, so its zero right and bottom cut
    // nothing off.
    INT h = font_->DrawTextA(begun_ ? sprite_ : nullptr, text, -1, &r, DT_NOCLIP, D3DCOLOR(color_));
    y_ += lineHeight_;
    return h ? S_OK : E_FAIL;
}

HRESULT CDXUTTextHelper::DrawFormattedTextLine(const char* format, ...) {
    if (!format) return D3DERR_INVALIDCALL;
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return DrawTextLine(buf);
}

void CDXUTTextHelper::End() {
    if (sprite_ && begun_) sprite_->End();
    begun_ = false;
}
