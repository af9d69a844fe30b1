// Plain value types that the engine, the scene objects and the game pass
// around, their array types, the small pure functions that make and combine
// them, and the program folder. The geometry, string and system helpers of
// the same unit are in geometry.h and system.h.
#pragma once

#include "platform/base/d3dxmath.h"
#include "platform/base/pascal.h"
#include "platform/d3dx/d3dx9animctl.h"

#include <cstdint>
#include <string>
#include <vector>

class QImage;  // the bitmap type of the picture loaders

using TD3DVector = D3DXVECTOR3;
using TD3DVector4 = D3DXVECTOR4;  // also a plane (a, b, c, d) = (x, y, z, w)

// Min vector, then Max vector.
struct TBoundingBox {
    union {
        struct {
            float MinX, MinY, MinZ, MaxX, MaxY, MaxZ;
        };
        struct {
            D3DVECTOR Min, Max;
        };
    };
};

struct TBoundingSphere {
    TD3DVector Center{};
    float Radius = 0;
};

// Maximum before minimum.
struct TRect2D {
    float MaxX, MinX, MaxY, MinY;
};

struct TPos {
    std::int32_t X, Y;
};

using TPosArray = std::vector<TPos>;

struct TD3DMeshMaterial {
    D3DMATERIAL9 Material{};
    std::string TextureFile;
    std::int32_t TextureIndex = -1;  // engine texture index, -1 none
    std::uint32_t Extra = 0;
};

// Movement of a render object; cleared to zero before use. Path is not used
// by the engine.
struct TMove {
    bool Active = false;
    float Speed = 0;
    float Acceleration = 0;
    bool Rotating = false;
    TD3DVector AngularVelocity{};
    TD3DVector AngularAcceleration{};
    std::uint8_t Tag = 0;
    TPosArray Path;
    TD3DVector Start{};
    TD3DVector Target{};
    TPos Cell{};
    std::uint16_t NearFrames = 0;  // frames spent near the target
    float ArrivalDistance = 0;     // closer than this counts as arrived
    float NearDistance = 0;        // closer than this counts as near
    bool FollowGround = false;     // images: the height of the terrain below
    bool RemoveOnArrival = false;  // images: removed once there
};

// One animation of a sprite or image: its mode, the cell layout and speed,
// and where its texture comes from.
struct TAnimInfo {
    std::uint8_t Kind = 0;      // animation mode; bit 0 the loop flag
    std::int32_t V1 = 0;        // frame count
    std::int32_t V2 = 0;        // columns
    std::int32_t V3 = 0;        // rows
    std::int32_t V4 = 0;        // speed in frames per second
    std::string TextureName;    // at most 50 characters
    QImage* Picture = nullptr;  // when set, the texture is made from it instead of the name
    std::int32_t A = 0;         // colour key (TColor)
    std::int32_t B = 0;         // use the colour key
};
using TArrAnimInfo = std::vector<TAnimInfo>;

struct TSMAnimation {
    std::string Name;
};

// An animation set of a skinned model as the scene editor lists it.
struct TSMAnimSet {
    std::string Name;
    double Period = 0;  // seconds
    std::vector<TSMAnimation> Animations;
};

struct TSMAnimTrack {
    std::int32_t SetIndex = -1;  // into the set list, -1 none
    D3DXTRACK_DESC Desc{};
};

struct TSMAnimInfo {
    std::vector<TSMAnimSet> Sets;
    std::vector<TSMAnimTrack> Tracks;
};

// A text as the text painter draws it.
struct TTextInfo {
    std::string Text;  // lines separated by CR
    std::string FontName;
    std::int32_t Size = 0;  // points
    TColor Colour = 0;
    QImage* Background = nullptr;  // fills the letters when set
    std::int32_t ShadowOffset = 0;
    std::uint32_t Unused1 = 0;
    TColor ShadowColour = 0;
    std::int32_t TextureIndex = -1;  // the engine texture that shows the painted text
    std::uint8_t Alignment = 0;
    RECT TextRect{};  // written by the painter
};

// A copy of an object's identity and placement.
struct TObjectInfo {
    std::uint8_t Kind = 0;
    std::uint8_t Category = 0;
    std::int32_t Index = 0;
    std::int32_t Id = 0;
    std::int32_t Number = 0;
    TD3DVector Position{};
    TD3DVector Rotation{};  // x pitch, y yaw, z roll
    TBoundingBox Box{};
    std::int32_t Instance = 0;
    std::string Name;
};

// Light source for effects and shadows.
struct TLightSource {
    TD3DVector Position{};
    TD3DVector Direction{};
    float InnerAngle = 0;  // cone angles of a spot light
    float OuterAngle = 0;
    float Range = 0;
    D3DCOLORVALUE Diffuse{};
    D3DCOLORVALUE Ambient{};
    D3DCOLORVALUE Specular{};
    std::int32_t LightType = 1;  // 1 point, 2 spot, 3 directional
    bool Enabled = false;
};

// Vertex-buffer formats, laid out without gaps.
struct TVertexPNT {  // XYZ | NORMAL | TEX1
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
struct TVertexPNCT {  // XYZ | NORMAL | DIFFUSE | TEX1
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR Diffuse;
    float tu, tv;
};
struct TVertexPCST {  // XYZ | DIFFUSE | SPECULAR | TEX1
    float x, y, z;
    D3DCOLOR Diffuse, Specular;
    float tu, tv;
};
struct TVertexRHW {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    D3DCOLOR Diffuse;
    float tu, tv;
};

static_assert(sizeof(TD3DVector) == 12);
static_assert(sizeof(TD3DVector4) == 16);
static_assert(sizeof(TBoundingBox) == 24);
static_assert(sizeof(TRect2D) == 16);
static_assert(sizeof(TPos) == 8);
static_assert(sizeof(TVertexPNT) == 32);
static_assert(sizeof(TVertexPNCT) == 36);
static_assert(sizeof(TVertexPCST) == 28);
static_assert(sizeof(TVertexRHW) == 28);

using TStringArray = std::vector<std::string>;
using TShortStringArray = std::vector<std::string>;  // strings of at most 255 characters
using TVectorarray = std::vector<TD3DVector>;
using TIntArray = std::vector<std::int32_t>;
using TSingleArray = std::vector<float>;
using TLightSourceArray = std::vector<TLightSource>;
using TD3DArrMeshMaterial = std::vector<TD3DMeshMaterial>;
struct TTriangle {
    TD3DVector P[3];
};
using TTriangleArray = std::vector<TTriangle>;
using TObjectInfoArray = std::vector<TObjectInfo>;

// The folder of the program file without a trailing separator; empty until
// CheckDirectXAndSetFolder sets it at start-up. Every data path rests on it.
extern std::string ProgramFolder;

// ---- Makers ------------------------------------------------------------------

TD3DVector MakeVector(float x, float y, float z);
TD3DVector4 MakeVector4(const D3DVECTOR& v, float w);
D3DCOLORVALUE MakeColorValue(float r, float g, float b, float a);
TBoundingBox MakeBoundingBox(float minX, float maxX, float minY, float maxY, float minZ,
                             float maxZ);
TRect2D MakeRect2D(float minX, float maxX, float minY, float maxY);
TPos MakePos(std::int32_t x, std::int32_t y);
TVertexPNT MakeVertexPNT(float x, float y, float z, const D3DVECTOR& normal, float tu, float tv);
TVertexPNT MakeVertexPNTv(const D3DVECTOR& position, const D3DVECTOR& normal, float tu, float tv);
TVertexPNCT MakeVertexPNCT(float x, float y, float z, const D3DVECTOR& normal, D3DCOLOR diffuse,
                           float tu, float tv);
TVertexPCST MakeVertexPCST(float x, float y, float z, D3DCOLOR diffuse, D3DCOLOR specular, float tu,
                           float tv);
TVertexRHW MakeVertexRHW(float x, float y, float z, float rhw, D3DCOLOR diffuse, float tu,
                         float tv);
// A frame cleared to zero, then the values; the name cut to 50 characters.
TAnimInfo MakeAnimInfo(const std::string& name, std::int32_t a, std::int32_t b, std::uint8_t kind,
                       std::int32_t v1, std::int32_t v2, std::int32_t v3, std::int32_t v4);
D3DMATERIAL9 MaterialFromRGBA(float r, float g, float b, float a);
D3DMATERIAL9 MaterialFromColor(D3DCOLOR argb);
D3DMATERIAL9 MakeMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                          const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive,
                          float power);
// The float's 32 bits unchanged (render states that take a float).
std::uint32_t FloatToDWord(float f);
// A colour channel as a byte: 255 above 1, 0 below 0, else the integer part
// of c x 255 + 0.5.
std::uint8_t ColorChannelByte(float c);
// ARGB word (alpha in bits 24..31) from float channels, and back (each byte
// times 1/255 in single precision).
D3DCOLOR ColorValueToARGB(const D3DCOLORVALUE& c);
D3DCOLORVALUE ARGBToColorValue(D3DCOLOR argb);

// ---- Vector algebra ----------------------------------------------------------

TD3DVector VecCopy(const D3DVECTOR& v);
TD3DVector VecAbs(const D3DVECTOR& v);
TD3DVector VecMin(const D3DVECTOR& a, const D3DVECTOR& b);  // on a tie the first operand's value
TD3DVector VecMax(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector VecAdd(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector VecSub(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector VecScale(const D3DVECTOR& v, float s);
TD3DVector VecMul(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector VecDiv(const D3DVECTOR& a, const D3DVECTOR& b);  // plain float division
float VecLength(const D3DVECTOR& v);
float VecLengthSq(const D3DVECTOR& v);
TD3DVector VecNormalize(const D3DVECTOR& v);  // a zero vector stays zero
float VecDot(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector VecCross(const D3DVECTOR& a, const D3DVECTOR& b);
TD3DVector4 Vec4Scale(const TD3DVector4& v, float s);
// Componentwise |A - B| <= 1e-5.
bool VecEqual(const D3DVECTOR& a, const D3DVECTOR& b);
bool Vec2Equal(const D3DVECTOR& a, const D3DVECTOR& b);
// V times the upper 3x3 part of M.
TD3DVector VecTransformNormal(const D3DVECTOR& v, const D3DMATRIX& m);
bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b);  // byte for byte
bool SamePos(const TPos& a, const TPos& b);
float Min4(float a, float b, float c, float d);
float Max4(float a, float b, float c, float d);
D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b);
