// A water surface with reflection and refraction passes. The engine draws,
// picks and frees water objects when present; no code creates one. Its grid
// surface casts no shadow; its two clip planes keep the passes to one side
// of the surface.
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
    // The reflection and the refraction pass; the scene's primitive count.
    std::int32_t RenderPasses();
    std::int32_t RenderReflection();
    std::int32_t RenderRefraction();
    // The grid's ray test; false without a grid.
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
              TD3DVector& hitPoint, float& distance);

    float Height = 0;
    float SizeA = 0, SizeB = 0;
    TSObjGrid* Grid = nullptr;  // owned; none until a grid is given
    std::string TextureName;
    std::string SecondName;
    IDirect3DTexture9* Reflection = nullptr;
    IDirect3DTexture9* Refraction = nullptr;
    TD3DVector4 ClipAbove{};  // y >= Height - 0.01
    TD3DVector4 ClipBelow{};  // y <= Height + 0.01
    IDirect3DSurface9* DepthSurface = nullptr;
    // The second: the first texture is a render target, not loaded.
    bool Options[4] = {false, true, false, false};

private:
    std::int32_t RenderInto(IDirect3DTexture9* texture, const TD3DVector4& clip, bool mirrored);
};
