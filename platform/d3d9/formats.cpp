// Sizes of formats, FVF codes and declaration types.
#include "platform/d3d9/d3d9types.h"

// Answers questions of size and layout for pixel formats, FVF codes, declaration types and
// primitives, from switch tables and without any state. Unknown values give 0, not an error.
// Block-compressed formats give 0 bytes per pixel too, so D3D9FormatPitch() and
// D3D9FormatSurfaceSize() test for them first. D3D9FVFVertexSize() and D3D9DeclaratorFromFVF()
// read the same FVF bits separately, so a change to one has to be matched in the other or strides
// and offsets drift apart.
UINT D3D9FormatBytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: case D3DFMT_G16R16: case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10: case D3DFMT_D32: case D3DFMT_D24S8:
    case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: case D3DFMT_D32F_LOCKABLE: case D3DFMT_R32F:
    case D3DFMT_G16R16F: case D3DFMT_INDEX32:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5: case D3DFMT_D16_LOCKABLE: case D3DFMT_D15S1: case D3DFMT_D16: case D3DFMT_L16:
    case D3DFMT_R16F: case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
        return 1;
    case D3DFMT_A16B16G16R16: case D3DFMT_Q16W16V16U16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

bool D3D9IsCompressedFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

UINT D3D9FormatPitch(D3DFORMAT format, UINT width) {
    // Compressed formats are stored in blocks of 4 x 4 pixels, and a partial block takes full
    // space. DXT1 at width 5 has (5 + 3) / 4 = 2 blocks of 8 bytes, a pitch of 16; width 1 still
    // needs 8.
    if (D3D9IsCompressedFormat(format)) return ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16);
    // Rows are packed without padding: R8G8B8 at width 5 gives 15 bytes.
    return width * D3D9FormatBytesPerPixel(format);
}

UINT D3D9FormatSurfaceSize(D3DFORMAT format, UINT width, UINT height) {
    // The pitch covers a whole row of blocks, so the height is counted in blocks as well. DXT5 at
    // 5 x 5 has a pitch of 32 and 2 block rows, 64 bytes in all.
    if (D3D9IsCompressedFormat(format)) return D3D9FormatPitch(format, width) * ((height + 3) / 4);
    return D3D9FormatPitch(format, width) * height;
}

bool D3D9IsDepthFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1: case D3DFMT_D24S8: case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: case D3DFMT_D16: case D3DFMT_D32F_LOCKABLE: case D3DFMT_D24FS8:
        return true;
    default:
        return false;
    }
}

UINT D3D9DepthBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: return 16;
    case D3DFMT_D15S1: return 15;
    // Depth bits only: the stencil or unused bits that fill up the 32 are left out.
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: return 24;
    case D3DFMT_D32: case D3DFMT_D32F_LOCKABLE: return 32;
    default: return 0;
    }
}

UINT D3D9StencilBits(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D24S8: case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_D15S1: return 1;
    default: return 0;
    }
}

static UINT TexCoordSize(DWORD fvf, UINT set) {
    // Each set has a two-bit code from bit 16 upwards, so set 1 uses bits 18 and 19. The code for
    // two floats is 0, which is why the default is 2. The set must be below 8, or the shift leaves
    // the 32-bit value.
    switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
    }
}

UINT D3D9FVFVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: size = 16; break;
    // Each beta adds 4 bytes to the 12 of the position. A last beta that holds packed indices is
    // also 4 bytes, so the LASTBETA flags don't matter for the size.
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The code has format bits for eight sets only. A vertex with XYZ, a normal and one default
    // set comes to 12 + 12 + 8 = 32 bytes.
    for (UINT i = 0; i < sets && i < 8; ++i) size += 4 * TexCoordSize(fvf, i);
    return size;
}

UINT D3D9DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: case D3DDECLTYPE_UBYTE4N: case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_SHORT4: case D3DDECLTYPE_SHORT4N: case D3DDECLTYPE_USHORT4N: case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        return 0;
    }
}

// Fills out in the fixed memory order of FVF vertices, all in stream 0. On false, out may be
// partly written and has no end marker. The longest result is 15 elements and the end marker.
bool D3D9DeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 out[MAXD3DDECLLENGTH]) {
    UINT n = 0;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        out[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        // Advanced after the element is stored, so each one starts where the one before it ended.
        // The order of the add() calls is therefore the vertex layout.
        offset = WORD(offset + D3D9DeclTypeSize(type));
    };
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case 0: break;
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    default: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // The beta codes go up in steps of 2 from XYZB1, so XYZB3 gives 4 / 2 + 1 = 3.
        UINT betas = (position - D3DFVF_XYZB1) / 2 + 1;
        bool lastIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        // With a LASTBETA flag the last beta holds blend indices, not a weight. XYZB1 then has no
        // weights, and XYZB5 has four.
        UINT weights = lastIndices ? betas - 1 : betas;
        static const BYTE kFloatN[] = {0, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                       D3DDECLTYPE_FLOAT4};
        // No declaration type holds five floats, so XYZB5 without a LASTBETA flag can't be
        // expressed.
        if (weights > 4) return false;
        if (weights > 0) add(kFloatN[weights], D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (lastIndices)
            add((fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
                D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    // Specular shares the COLOR usage with diffuse and is told apart by index 1.
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    for (UINT i = 0; i < sets; ++i) {
        static const BYTE kTypes[] = {0, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                      D3DDECLTYPE_FLOAT4};
        // TexCoordSize() returns 1 to 4, so the 0 at the head of the table only lines up the
        // index.
        add(kTypes[TexCoordSize(fvf, i)], D3DDECLUSAGE_TEXCOORD, BYTE(i));
    }
    out[n] = D3DDECL_END();
    return true;
}

UINT D3D9VertexCount(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    // A strip shares vertices: the first line needs two and each further one adds one. Zero
    // primitives must give 0, not the 1 that the sum alone would give.
    case D3DPT_LINESTRIP: return count ? count + 1 : 0;
    case D3DPT_TRIANGLELIST: return count * 3;
    // The first triangle takes three vertices and each further one adds one, so 2 triangles use 4
    // here but 6 as a list.
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count ? count + 2 : 0;
    default: return 0;
    }
}
