/*
 * Implements the byte buffer object, the packing of float colours, and the conversions between FVF
 * codes and vertex element arrays. D3DXMakeBuffer builds on D3DXCreateBuffer, so allocation
 * failure is handled in one place. The declaration helpers walk an array up to the element with
 * Stream 0xFF and stop after MAXD3DDECLLENGTH elements if there is none. No state is kept between
 * calls.
 */
#include "platform/d3dx/d3dx9core.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

class Buffer final : public ComObject<ID3DXBuffer> {
public:
    explicit Buffer(DWORD n) : data_(n) {}
    // An empty vector may return any pointer from data(), so a zero-sized buffer reports null
    // explicitly.
    void* GetBufferPointer() override { return data_.empty() ? nullptr : data_.data(); }
    DWORD GetBufferSize() override { return DWORD(data_.size()); }

private:
    std::vector<std::uint8_t> data_;
};

std::uint32_t Channel(float v) {
    // The negated test also catches NaN, which would otherwise reach an undefined float-to-integer
    // conversion.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return std::uint32_t(v * 255.0f + 0.5f);
}

}  // namespace

D3DXCOLOR::operator D3DCOLOR() const {
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    try {
        *buffer = new Buffer(numBytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

ID3DXBuffer* D3DXMakeBuffer(const void* data, DWORD numBytes) {
    ID3DXBuffer* b = nullptr;
    if (FAILED(D3DXCreateBuffer(numBytes, &b))) return nullptr;
    // With null data the bytes keep the zeros the vector was filled with.
    if (numBytes && data) std::memcpy(b->GetBufferPointer(), data, numBytes);
    return b;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) { return D3D9FVFVertexSize(fvf); }

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration) return D3DERR_INVALIDCALL;
    // Built in a local array so that a rejected FVF leaves the caller's array untouched.
    D3DVERTEXELEMENT9 tmp[MAXD3DDECLLENGTH];
    if (!D3D9DeclaratorFromFVF(fvf, tmp)) return D3DERR_INVALIDCALL;
    UINT n = 0;
    while (n < MAXD3DDECLLENGTH && tmp[n].Stream != 0xFF) ++n;
    std::copy(tmp, tmp + n, declaration);
    declaration[n] = D3DDECL_END();
    return S_OK;
}

UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
    if (!declaration) return 0;
    UINT n = 0;
    while (n < MAXD3DDECLLENGTH && declaration[n].Stream != 0xFF) ++n;
    return n;
}

UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
    UINT size = 0;
    // Takes the furthest element end, not a sum, so gaps count: FLOAT3 at 0 and FLOAT2 at 16 give
    // 24.
    for (UINT i = 0, n = D3DXGetDeclLength(declaration); i < n; ++i)
        if (declaration[i].Stream == stream)
            size = std::max(size, UINT(declaration[i].Offset) + D3D9DeclTypeSize(declaration[i].Type));
    return size;
}

HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf) {
    if (!declaration || !fvf) return D3DERR_INVALIDCALL;
    *fvf = 0;
    // Only declarations laid out in FVF order have an FVF: try each part in turn.
    UINT n = D3DXGetDeclLength(declaration);
    UINT i = 0;
    UINT offset = 0;
    DWORD out = 0;
    // The offset must equal the running total, so padding or overlap makes the match fail.
    auto is = [&](BYTE usage, BYTE type, BYTE index = 0) {
        return i < n && declaration[i].Stream == 0 && declaration[i].Usage == usage &&
               declaration[i].Type == type && declaration[i].UsageIndex == index && declaration[i].Offset == offset;
    };
    auto take = [&]() { offset += D3D9DeclTypeSize(declaration[i++].Type); };
    if (is(D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3)) {
        out |= D3DFVF_XYZ;
        take();
    } else if (is(D3DDECLUSAGE_POSITIONT, D3DDECLTYPE_FLOAT4)) {
        out |= D3DFVF_XYZRHW;
        take();
    } else if (n > 0) {
        // Elements without a leading position are refused, but an empty declaration goes on and
        // yields FVF 0.
        return D3DERR_INVALIDCALL;
    }
    if (is(D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3)) {
        out |= D3DFVF_NORMAL;
        take();
    }
    if (is(D3DDECLUSAGE_PSIZE, D3DDECLTYPE_FLOAT1)) {
        out |= D3DFVF_PSIZE;
        take();
    }
    if (is(D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR, 0)) {
        out |= D3DFVF_DIFFUSE;
        take();
    }
    if (is(D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR, 1)) {
        out |= D3DFVF_SPECULAR;
        take();
    }
    DWORD sets = 0;
    while (i < n && sets < 8 && declaration[i].Usage == D3DDECLUSAGE_TEXCOORD &&
           declaration[i].UsageIndex == sets && declaration[i].Offset == offset && declaration[i].Stream == 0) {
        BYTE t = declaration[i].Type;
        // FLOAT2 sets no bits because it is the FVF default size.
        if (t == D3DDECLTYPE_FLOAT1) out |= D3DFVF_TEXCOORDSIZE1(sets);
        else if (t == D3DDECLTYPE_FLOAT3) out |= D3DFVF_TEXCOORDSIZE3(sets);
        else if (t == D3DDECLTYPE_FLOAT4) out |= D3DFVF_TEXCOORDSIZE4(sets);
        else if (t != D3DDECLTYPE_FLOAT2) return D3DERR_INVALIDCALL;
        take();
        ++sets;
    }
    // Anything left over is out of order, misplaced or has no FVF equivalent; *fvf is still 0
    // here.
    if (i != n) return D3DERR_INVALIDCALL;
    *fvf = out | (sets << D3DFVF_TEXCOUNT_SHIFT);
    return S_OK;
}
