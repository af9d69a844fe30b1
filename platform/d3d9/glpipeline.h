// The fixed-function pipeline as generated GLSL: a key of every state that
// changes the program, the program text for a key, and the uniform block the
// device fills (one vec4 array). Also the wrapping of our programs so that
// they share the pipeline's conventions (clip space, half pixel, alpha test).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3d9/resources.h"
#include "platform/d3d9/statestore.h"

constexpr int kFFStages = 4;

struct FFStage {
    std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    std::uint8_t texType;    // 0 none, 1 2D, 2 cube
    std::uint8_t coordSet;   // texture coordinate set
    std::uint8_t coordGen;   // D3DTSS_TCI_* >> 16
    std::uint8_t coordDim;   // components of that set in the vertex (0: absent)
    std::uint8_t ttffCount;  // 0 disabled, else 1..4
    std::uint8_t projected;
};

struct FFKey {
    std::uint8_t rhw, hasNormal, hasDiffuse, hasSpecular;
    std::uint8_t lighting, numLights, specular, localViewer, normalize;
    std::uint8_t lightTypes[8];
    std::uint8_t diffuseSrc, specularSrc, ambientSrc, emissiveSrc;  // 0 material, 1 colour 1, 2 colour 2
    std::uint8_t fogMode;  // 0 none, 1 vertex, 2 table
    std::uint8_t fogFunc;  // D3DFOGMODE; 0 with vertex fog: the vertex's specular alpha
    std::uint8_t rangeFog;
    std::uint8_t alphaFunc;  // D3DCMP_ALWAYS when the test is off
    std::uint8_t flat;
    std::uint8_t stageCount;
    FFStage stages[kFFStages];

    bool operator==(const FFKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct FFKeyHash {
    size_t operator()(const FFKey& k) const {
        const auto* p = reinterpret_cast<const unsigned char*>(&k);
        std::uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return size_t(h);
    }
};

// Indices into the uniform array u_ff (vec4 each).
namespace ffu {
constexpr int kWorldView = 0, kWorldViewProj = 4, kNormal = 8;
constexpr int kMatDiffuse = 12, kMatAmbient = 13, kMatSpecular = 14, kMatEmissive = 15;
constexpr int kParams = 16;  // power, alpha reference (0..255), fog start, fog end
constexpr int kGlobalAmbient = 17, kFogColor = 18;
constexpr int kFogParams = 19;  // density
constexpr int kTFactor = 20;
constexpr int kPixel = 21;  // half-pixel offset x, y in GL clip units; z: depth needs 2z - w
constexpr int kRhw = 22;    // 2 / viewport width, 2 / height, viewport x, y
constexpr int kRhwZ = 23;   // MinZ, 1 / (MaxZ - MinZ)
constexpr int kTexMatrix = 24;  // 4 per stage
constexpr int kLights = 40;     // 7 per light: diffuse, specular, ambient, position+range,
                                // direction+falloff, attenuation, cos(theta/2) and cos(phi/2)
constexpr int kCount = 96;
}  // namespace ffu

// Source factor zero and target factor one, added (or the source taken from
// the target), for colour and alpha alike.
bool D3D9BlendKeepsTarget(const DWORD* rs);

// The key of the current state (lights: the enabled ones by index, at most 8).
// States that cannot change what the program writes leave the key as it is
// without them, so that such draws share one program.
FFKey D3D9BuildFFKey(const StateStore& s, const VertexDeclarationImpl& decl);

// The vertex and fragment programs of a key.
void D3D9GenerateFF(const FFKey& key, std::string& vertex, std::string& fragment);

// Fills u_ff for the current state (the lights in the order the key lists them).
void D3D9FillFFUniforms(const StateStore& s, const FFKey& key, float out[ffu::kCount * 4], float pixelX,
                        float pixelY, bool depthFix);

// Whether the alpha test's function passes the 8-bit alpha a against ref,
// and whether it passes every such value.
bool D3D9AlphaFuncPasses(DWORD func, DWORD ref, DWORD a);
bool D3D9AlphaFuncPassesAll(DWORD func, DWORD ref);

// Our programs, wrapped: the author's main runs, then the layer's conversion
// of gl_Position and (alphaTest) its alpha test (uniforms u_d3d9_pixel,
// u_d3d9_alpha). Without the test the fragment program has no discard, so
// that llvmpipe can test and write depth before shading.
std::string D3D9WrapVertexProgram(const std::string& source);
std::string D3D9WrapFragmentProgram(const std::string& source, bool alphaTest);

// Row-vector matrix product a * b.
D3DMATRIX D3D9Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
