// The per-object record that the effect binder reads: what is drawn (world
// matrix, material, texture indexes, light sources, projector) and general
// values for the water kinds. TRenderobject::PrepareEffectParams fills the
// one shared record EffectParams; the binder consumes parts of it.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>

// Texture-index convention of the record: 0 or more is a list entry, -100
// means "bound already, leave the effect's texture alone", any other negative
// value the engine's default texture.
constexpr std::int32_t TextureAlreadyBound = -100;

// Value-initialised ({}) every field is zero, the texture references empty
// and the technique name empty: the record the render objects start from.
struct TEffectParams {
    std::int32_t EffectIndex = 0;     // into TEngine::Effects; -1 binds nothing
    float Scalars[5] = {};            // codes 0..4
    BOOL BoolValue = FALSE;           // code 16
    TD3DVector Vectors[5] = {};       // codes 5..9
    D3DXVECTOR2 Pairs[3] = {};        // codes 27..29; the first is the parallax scale and bias
    D3DCOLORVALUE Colours[3] = {};    // codes 13..15
    D3DXMATRIX Matrices[3] = {};      // codes 10..12
    D3DXMATRIX World{};               // codes 17..20, 71
    D3DMATERIAL9 Material{};          // codes 32..36
    std::int32_t TextureIndex = 0;    // code 54
    std::int32_t NormalMapIndex = 0;  // code 55
    std::int32_t HeightMapIndex = 0;  // code 56
    std::int32_t CubeMapIndex = 0;    // code 64, into TEngine::CubeMaps
    std::int32_t MapIndices[6] = {};  // codes 58..63
    // Codes 65..68: bound once, then released.
    ComPtr<IDirect3DTexture9> Textures[4];
    // The drawn object's five light-source places (-1 empty), or null.
    const std::int32_t* LightIndices = nullptr;
    std::int32_t ProjectorIndex = 0;  // codes 69..76, into TEngine::Projectors
    std::string Technique;            // the technique the object draws with
    bool SkipViewParams = false;      // the view, time, ambient and light codes set nothing
    bool Prepared = false;            // the simple solids then bind the record as it is
};

// The one record, shared by every object drawn through an effect: valid from
// PrepareEffectParams to the binding of the same object.
extern TEffectParams EffectParams;
