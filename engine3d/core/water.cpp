#include "engine3d/core/water.h"

#include "engine3d/objects/simpleobj.h"

TD3DWater::TD3DWater(const D3DVECTOR& position, float sizeA, float sizeB,
                     const std::string& textureName)
    : Height(position.y), SizeA(sizeA), SizeB(sizeB), TextureName(textureName) {}

TD3DWater::~TD3DWater() {
    Release();
}

HRESULT TD3DWater::LoadTextures() {
    return S_OK;
}

HRESULT TD3DWater::Release() {
    if (Reflection) Reflection->Release();
    if (Refraction) Refraction->Release();
    if (DepthSurface) DepthSurface->Release();
    Reflection = Refraction = nullptr;
    DepthSurface = nullptr;
    return S_OK;
}

bool TD3DWater::Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
                     TD3DVector& hitPoint, float& distance) {
    return Grid && Grid->Pick(origin, target, flag, skipBoxTest, hitPoint, distance);
}
