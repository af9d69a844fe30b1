// The shared part of our D3DX layer: result codes, the buffer object,
// colours, picture-file information and the vertex format helpers.
// File names handed to the layer are written as the system writes them
// ("Textures\wood.jpg"); they are found through the path resolver of
// platform/base (separators, letter case).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/d3dxmath.h"
#include "platform/d3d9/d3d9.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3, D3DX_FILTER_TRIANGLE = 4,
                D3DX_FILTER_BOX = 5;

constexpr HRESULT MAKE_D3DXHRESULT(UINT code) { return HRESULT(0x88760000u | code); }
constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = MAKE_D3DXHRESULT(2900);
constexpr HRESULT D3DXERR_INVALIDMESH = MAKE_D3DXHRESULT(2901);
constexpr HRESULT D3DXERR_CANNOTATTRSORT = MAKE_D3DXHRESULT(2902);
constexpr HRESULT D3DXERR_SKINNINGNOTSUPPORTED = MAKE_D3DXHRESULT(2903);
constexpr HRESULT D3DXERR_TOOMANYINFLUENCES = MAKE_D3DXHRESULT(2904);
constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DXHRESULT(2905);
constexpr HRESULT D3DXERR_LOADEDMESHASNODATA = MAKE_D3DXHRESULT(2906);
constexpr HRESULT D3DXERR_DUPLICATENAMEDFRAGMENT = MAKE_D3DXHRESULT(2907);

// A block of memory handed out by D3DX calls (adjacency, materials, errors).
struct ID3DXBuffer : IUnknown {
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer);
// A buffer holding a copy of the bytes (helper for the layer's own calls).
ID3DXBuffer* D3DXMakeBuffer(const void* data, DWORD numBytes);

// Colour as four floats r, g, b, a; converts to and from D3DCOLOR.
struct D3DXCOLOR {
    float r = 0, g = 0, b = 0, a = 0;
    D3DXCOLOR() = default;
    constexpr D3DXCOLOR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    D3DXCOLOR(D3DCOLOR c)
        : r(float((c >> 16) & 255) / 255.0f), g(float((c >> 8) & 255) / 255.0f), b(float(c & 255) / 255.0f),
          a(float(c >> 24) / 255.0f) {}
    operator D3DCOLOR() const;
};

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

constexpr UINT MAX_FVF_DECL_SIZE = MAXD3DDECLLENGTH + 1;

UINT D3DXGetFVFVertexSize(DWORD fvf);
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);
