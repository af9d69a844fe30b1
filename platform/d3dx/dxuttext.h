// The sample framework's text helper: lines of text drawn one below the
// other with a font and a sprite, from an insertion point, in a colour.
#pragma once

#include "platform/d3dx/d3dx9sprite.h"

class CDXUTTextHelper {
public:
    CDXUTTextHelper(ID3DXFont* font, ID3DXSprite* sprite, int lineHeight);
    ~CDXUTTextHelper();
    CDXUTTextHelper(const CDXUTTextHelper&) = delete;
    CDXUTTextHelper& operator=(const CDXUTTextHelper&) = delete;

    void Begin();
    void SetInsertionPos(int x, int y) {
        x_ = x;
        y_ = y;
    }
    void SetForegroundColor(D3DXCOLOR color) { color_ = color; }
    // Draws at the insertion point and moves it one line down.
    HRESULT DrawTextLine(const char* text);
    HRESULT DrawFormattedTextLine(const char* format, ...);
    void End();

private:
    ID3DXFont* font_;
    ID3DXSprite* sprite_;
    int lineHeight_;
    int x_ = 0, y_ = 0;
    D3DXCOLOR color_{1, 1, 1, 1};
    bool begun_ = false;
};
