/*
 * Implements the small functions that fill the shared records, convert colours and do vector and
 * matrix arithmetic. They take their input by value or const reference and return a new value, so
 * calls need no particular order. Materials made from a colour pass through MaterialOf, and the
 * packed colour conversions rest on ColorChannelByte in one direction and a fixed scale in the
 * other. ProgramFolder is the one piece of shared state defined here.
 */
#include "engine3d/core/global.h"

#include <cmath>
#include <cstring>

std::string ProgramFolder;

// ---- Makers ------------------------------------------------------------------

TD3DVector MakeVector(float x, float y, float z) {
    return {x, y, z};
}

TD3DVector4 MakeVector4(const D3DVECTOR& v, float w) {
    return {v.x, v.y, v.z, w};
}

D3DCOLORVALUE MakeColorValue(float r, float g, float b, float a) {
    return {r, g, b, a};
}

TBoundingBox MakeBoundingBox(float minX, float maxX, float minY, float maxY, float minZ,
                             float maxZ) {
    // Arguments come axis by axis but the record stores Min before Max, so the fields are set by
    // name.
    TBoundingBox b{};
    b.MinX = minX;
    b.MinY = minY;
    b.MinZ = minZ;
    b.MaxX = maxX;
    b.MaxY = maxY;
    b.MaxZ = maxZ;
    return b;
}

TRect2D MakeRect2D(float minX, float maxX, float minY, float maxY) {
    // The braces follow the record, maximum first: MakeRect2D(0, 4, 1, 3) stores 4, 0, 3, 1.
    // Reordering the fields of TRect2D would silently swap the limits.
    return {maxX, minX, maxY, minY};
}

TPos MakePos(std::int32_t x, std::int32_t y) {
    return {x, y};
}

TVertexPNT MakeVertexPNT(float x, float y, float z, const D3DVECTOR& normal, float tu, float tv) {
    // The values are listed in the field order of the vertex record, here and in the makers below,
    // so a changed layout needs a changed list.
    return {x, y, z, normal.x, normal.y, normal.z, tu, tv};
}

TVertexPNT MakeVertexPNTv(const D3DVECTOR& position, const D3DVECTOR& normal, float tu, float tv) {
    return MakeVertexPNT(position.x, position.y, position.z, normal, tu, tv);
}

TVertexPNCT MakeVertexPNCT(float x, float y, float z, const D3DVECTOR& normal, D3DCOLOR diffuse,
                           float tu, float tv) {
    return {x, y, z, normal.x, normal.y, normal.z, diffuse, tu, tv};
}

TVertexPCST MakeVertexPCST(float x, float y, float z, D3DCOLOR diffuse, D3DCOLOR specular, float tu,
                           float tv) {
    return {x, y, z, diffuse, specular, tu, tv};
}

TVertexRHW MakeVertexRHW(float x, float y, float z, float rhw, D3DCOLOR diffuse, float tu,
                         float tv) {
    return {x, y, z, rhw, diffuse, tu, tv};
}

TAnimInfo MakeAnimInfo(const std::string& name, std::int32_t a, std::int32_t b, std::uint8_t kind,
                       std::int32_t v1, std::int32_t v2, std::int32_t v3, std::int32_t v4) {
    // Picture stays null, so the texture comes from the name unless the caller sets a picture
    // afterwards.
    TAnimInfo info{};
    info.Kind = kind;
    info.V1 = v1;
    info.V2 = v2;
    info.V3 = v3;
    info.V4 = v4;
    info.TextureName = ShortString(name, 50);
    info.A = a;
    info.B = b;
    return info;
}

namespace {

D3DMATERIAL9 MaterialOf(const D3DCOLORVALUE& c) {
    // Emissive stays zero, so the material gives off no light of its own; the colour's alpha goes
    // into both diffuse and ambient.
    D3DMATERIAL9 m{};
    m.Diffuse = c;
    m.Ambient = c;
    m.Specular = {1, 1, 1, 1};
    m.Power = 20.0f;
    return m;
}

}  // namespace

D3DMATERIAL9 MaterialFromRGBA(float r, float g, float b, float a) {
    return MaterialOf({r, g, b, a});
}

D3DMATERIAL9 MaterialFromColor(D3DCOLOR argb) {
    return MaterialOf(ARGBToColorValue(argb));
}

std::uint8_t ColorChannelByte(float c) {
    if (c > 1) return 255;
    // The range tests must precede the cast, since converting a float that does not fit the byte
    // is undefined. Inside the range the result is rounded: 0.5 gives 127.5 + 0.5 = 128.
    if (!(c >= 0)) return 0;  // also NaN
    return std::uint8_t(c * 255.0f + 0.5f);
}

D3DCOLOR ColorValueToARGB(const D3DCOLORVALUE& c) {
    // Widening before the shift matters: a byte would be promoted to signed int, and 255 << 24
    // does not fit there. Opaque red (1, 0, 0, 1) becomes 0xFFFF0000.
    return D3DCOLOR(ColorChannelByte(c.a)) << 24 | D3DCOLOR(ColorChannelByte(c.r)) << 16 |
           D3DCOLOR(ColorChannelByte(c.g)) << 8 | D3DCOLOR(ColorChannelByte(c.b));
}

D3DCOLORVALUE ARGBToColorValue(D3DCOLOR argb) {
    const float k = 0.003921569f;  // 1/255 in single precision
    // The list runs r, g, b, a while the word has alpha on top, hence the shift by 24 comes last.
    // Converting back with ColorValueToARGB restores the same bytes.
    return {float((argb >> 16) & 0xFF) * k, float((argb >> 8) & 0xFF) * k, float(argb & 0xFF) * k,
            float((argb >> 24) & 0xFF) * k};
}

D3DMATERIAL9 MakeMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                          const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive,
                          float power) {
    D3DMATERIAL9 m{};
    m.Diffuse = diffuse;
    m.Ambient = ambient;
    m.Specular = specular;
    m.Emissive = emissive;
    m.Power = power;
    return m;
}

std::uint32_t FloatToDWord(float f) {
    std::uint32_t u;
    // Copies the bits instead of converting the number: 1.0f gives 0x3F800000, not 1.
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// ---- Vector algebra ----------------------------------------------------------

TD3DVector VecCopy(const D3DVECTOR& v) {
    return v;
}

TD3DVector VecAbs(const D3DVECTOR& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

TD3DVector VecMin(const D3DVECTOR& a, const D3DVECTOR& b) {
    // A comparison with NaN is false, so a NaN in b is passed over while one in a stays in the
    // result; VecMax behaves the same way.
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}

TD3DVector VecMax(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
}

TD3DVector VecAdd(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TD3DVector VecSub(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TD3DVector VecScale(const D3DVECTOR& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

TD3DVector VecMul(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

TD3DVector VecDiv(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}

float VecLength(const D3DVECTOR& v) {
    return std::sqrt(VecLengthSq(v));
}

float VecLengthSq(const D3DVECTOR& v) {
    // Comparing squared lengths gives the same order as comparing lengths and saves the square
    // root.
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

TD3DVector VecNormalize(const D3DVECTOR& v) {
    TD3DVector r;
    D3DXVec3Normalize(&r, &v);
    return r;
}

float VecDot(const D3DVECTOR& a, const D3DVECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TD3DVector VecCross(const D3DVECTOR& a, const D3DVECTOR& b) {
    // The order of the operands sets the sign: x cross y is (0, 0, 1), y cross x is (0, 0, -1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TD3DVector4 Vec4Scale(const TD3DVector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}

bool VecEqual(const D3DVECTOR& a, const D3DVECTOR& b) {
    return Vec2Equal(a, b) && std::fabs(a.z - b.z) <= 1e-5f;
}

bool Vec2Equal(const D3DVECTOR& a, const D3DVECTOR& b) {
    // The tolerance is absolute. Around 1000 neighbouring floats lie about 0.00006 apart, so there
    // the test amounts to exact equality.
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
}

TD3DVector VecTransformNormal(const D3DVECTOR& v, const D3DMATRIX& m) {
    // The fourth row is left out, so a translation in M has no effect. The result is not
    // normalised: a scaling in M changes its length.
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b) {
    // Comparing bytes treats 0.0 and -0.0 as different, though they are equal as numbers.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SamePos(const TPos& a, const TPos& b) {
    return a.X == b.X && a.Y == b.Y;
}

float Min4(float a, float b, float c, float d) {
    // A NaN in b, c or d loses its comparison and is skipped, but one in a stays the result; Max4
    // works alike.
    float r = a;
    if (b < r) r = b;
    if (c < r) r = c;
    if (d < r) r = d;
    return r;
}

float Max4(float a, float b, float c, float d) {
    float r = a;
    if (b > r) r = b;
    if (c > r) r = c;
    if (d > r) r = d;
    return r;
}

D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    // The product is built in a local, so the result may be assigned to one of the operands. With
    // row vectors A acts first and then B, which is why the frustum code passes view before
    // projection.
    D3DMATRIX c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            c.m[i][j] = 0;
            for (int k = 0; k < 4; ++k) c.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    return c;
}
