// Simple solids (kind 11): a box or a sphere mesh with a material made from
// a colour, drawn for real and ray-tested against the mesh.
#pragma once

#include "engine3d/core/renderobject.h"

struct ID3DXMesh;

class TSimpleObj : public TRenderobject {
public:
    TSimpleObj(std::int32_t index, D3DCOLOR colour);
    ~TSimpleObj() override;
    std::int32_t Render() override;
    void Update() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    // The volume of the solid's own mesh, so that solids cast shadows.
    bool CreateShadowVolume() override;
    // Ray from origin through target against the mesh, in world space.
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, bool flag, bool skipBoxTest,
              TD3DVector& hitPoint, float& distance);

    ID3DXMesh* Mesh = nullptr;
    D3DCOLOR Colour = 0;

protected:
    virtual HRESULT CreateMesh(ID3DXMesh** mesh) = 0;
};

class TSObjCube : public TSimpleObj {
public:
    TSObjCube(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
              const D3DVECTOR& size, D3DCOLOR colour);

protected:
    HRESULT CreateMesh(ID3DXMesh** mesh) override;
};

class TSObjSphere : public TSimpleObj {
public:
    // Radius 0.5, scaled uniformly by Scale.
    TSObjSphere(std::int32_t index, const D3DVECTOR& position, float scale, D3DCOLOR colour,
                std::int32_t slices, std::int32_t stacks);

    std::int32_t Slices = 20, Stacks = 20;

protected:
    HRESULT CreateMesh(ID3DXMesh** mesh) override;
};

// A flat grid surface (the water's).
class TSObjGrid : public TSimpleObj {
public:
    TSObjGrid(std::int32_t index, const D3DVECTOR& position, float sizeA, float sizeB,
              D3DCOLOR colour);

protected:
    HRESULT CreateMesh(ID3DXMesh** mesh) override;
};
