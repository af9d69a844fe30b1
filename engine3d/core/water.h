// A water surface with reflection and refraction passes. The engine draws,
// picks and frees water objects when present; no code creates one yet.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9.h"

class TSObjGrid;

class TD3DWater {
public:
    virtual TD3DWater* GetSelf() { return this; }
    TD3DWater(const D3DVECTOR& position, float sizeA, float sizeB, const std::string& textureName);
    virtual ~TD3DWater();
    TD3DWater(const TD3DWater&) = delete;
    TD3DWater& operator=(const TD3DWater&) = delete;
    // (Re)creates the textures and the depth surface (device reset).
    virtual HRESULT LoadTextures();
    // Frees the two textures and the surface (device lost).
    virtual HRESULT Release();
    void Update() {}
    // The grid's ray test; false without a grid.
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
              TD3DVector& hitPoint, float& distance);

    float Height = 0;
    float SizeA = 0, SizeB = 0;
    TSObjGrid* Grid = nullptr;
    std::string TextureName;
    std::string SecondName;
    IDirect3DTexture9* Reflection = nullptr;
    IDirect3DTexture9* Refraction = nullptr;
    TD3DVector4 ClipAbove{};
    TD3DVector4 ClipBelow{};
    IDirect3DSurface9* DepthSurface = nullptr;
    bool Options[4] = {false, true, false, false};
};
