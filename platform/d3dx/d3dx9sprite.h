// Sprites and fonts as D3DX offers them: textured screen rectangles drawn in
// batches, and text drawn through Qt into textures and then as sprites.
#pragma once

#include "platform/d3dx/d3dx9core.h"

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 1 << 0, D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 1 << 1,
                D3DXSPRITE_OBJECTSPACE = 1 << 2, D3DXSPRITE_BILLBOARD = 1 << 3, D3DXSPRITE_ALPHABLEND = 1 << 4,
                D3DXSPRITE_SORT_TEXTURE = 1 << 5, D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 1 << 6,
                D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 1 << 7;

struct ID3DXSprite : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    virtual HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
    virtual HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
    virtual HRESULT Begin(DWORD flags) = 0;
    // The texture's source rectangle (null: all of it) with its point
    // `center` placed at `position` (null: the origin), then moved by the
    // transform; the texels are multiplied by the colour.
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

// DrawText formats.
constexpr DWORD DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;

constexpr UINT FW_NORMAL = 400, FW_BOLD = 700;

struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    char FaceName[32];
};

struct ID3DXFont : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    // Draws into rect (top-left corner with DT_NOCLIP and an empty rect);
    // count -1 for a zero-terminated text. Returns the text's height in
    // pixels, 0 on failure. DT_CALCRECT only measures, into *rect.
    virtual INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT PreloadTextA(const char* text, INT count) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// Height: positive for the cell height, negative for the character height,
// in pixels. Face names of the usual system fonts are mapped to the fonts
// installed here by the platform's one substitution table.
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, ID3DXFont** font);
