// The pool of meshes drawn at the start of every scene pass. Nothing fills
// it, so it draws nothing.
#pragma once

#include "engine3d/core/renderobject.h"

struct ID3DXMesh;
struct ID3DXBuffer;

class TD3DMeshPool : public TRenderobject {
public:
    TD3DMeshPool();  // kind 24, index 0
    ~TD3DMeshPool() override;

    // The first mesh's vertex count; 0 without a mesh.
    std::int32_t Render() override;

    std::int32_t Count = 0;
    std::int32_t LastSubset = 0;
    ID3DXMesh* Meshes[3] = {nullptr, nullptr, nullptr};
    ID3DXBuffer* MaterialBuffer = nullptr;
    TD3DArrMeshMaterial SubsetMaterials;
    std::vector<ID3DXMesh*> PoolMeshes = std::vector<ID3DXMesh*>(1000, nullptr);
    std::vector<D3DXMATRIX> PoolMatrices = std::vector<D3DXMATRIX>(1000);
};
