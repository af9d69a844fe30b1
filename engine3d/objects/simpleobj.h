// Simple solids (kind 11): one D3DX mesh of a box, a sphere or a flat grid in
// a flat colour, with an optional texture and effects, stencil shadows, a
// physics triangle mesh and a ray test. The engine's debug displays lay them
// over other objects' bounds (FitObjectToBox, SetObjectPosScale).
#pragma once

#include "engine3d/core/renderobject.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

struct ID3DXMesh;

class TSimpleObj : public TRenderobject {
public:
    explicit TSimpleObj(std::int32_t index);
    ~TSimpleObj() override;

    bool CreateShadowVolume() override;
    // The vertices drawn (times the effect's passes); -1 when hidden or
    // without a mesh. Drawing does not update the solid.
    std::int32_t Render() override;
    void BuildTriMesh() override;
    // The lit or unlit vertex format and state blocks follow the switch.
    void SetSpecular(bool on) override;
    // Device reset and loss: the base's restore or release, then the state
    // blocks; E_FAIL when the base failed.
    virtual HRESULT RestoreMesh();
    virtual HRESULT InvalidateMesh();

    // The material and every vertex's colour.
    void SetColor(D3DCOLOR colour);
    // Origin and end are world points; only a hit of the mesh counts, its
    // distance and point in world space. Solids that are not pickable are
    // hit only with Force.
    bool Pick(const D3DVECTOR& origin, const D3DVECTOR& end, float& u, float& v, float& distance,
              TD3DVector& hitPoint, bool skipBoxTest, bool force);

    ID3DXMesh* Mesh = nullptr;
    ID3DXMesh* ShadowMesh = nullptr;  // cleaned copy, made on the first shadow build
    D3DCOLOR Colour = 0xFFFFFF00;
    IDirect3DStateBlock9* DrawState = nullptr;
    IDirect3DStateBlock9* SavedState = nullptr;

protected:
    void CreateStateBlocks();
    // Clones the mesh to the lit (36 bytes: colour 12, normal 16, texture
    // coordinates 28) or unlit (24: colour 12, texture coordinates 16)
    // declaration; false leaves the mesh as it was.
    bool ConvertVertexFormat();
    void ComputeBounds();

private:
    void ReleaseStateBlocks();
};

// A box of edge 1 scaled to Size.
class TSObjCube : public TSimpleObj {
public:
    TSObjCube(std::int32_t index, const D3DVECTOR& position, const D3DVECTOR& rotation,
              const D3DVECTOR& size, D3DCOLOR colour);
};

// A sphere of radius 0.5 scaled uniformly to Size, with spherical texture
// coordinates.
class TSObjSphere : public TSimpleObj {
public:
    TSObjSphere(std::int32_t index, const D3DVECTOR& position, float size, D3DCOLOR colour,
                std::int32_t slices, std::int32_t stacks);

    std::int32_t Slices = 0, Stacks = 0;

private:
    void ComputeSphereTexCoords();
};

// A flat grid of Columns x Rows cells over SizeX x SizeZ (the water's
// surface); casts no shadow.
class TSObjGrid : public TSimpleObj {
public:
    TSObjGrid(std::int32_t index, const D3DVECTOR& position, std::int32_t columns,
              std::int32_t rows, float sizeX, float sizeZ, D3DCOLOR colour);
    ~TSObjGrid() override;

    // Position, normal, colour, u, v: 36 bytes, FVF 0x152.
    struct TGridVertex {
        TD3DVector Position;
        TD3DVector Normal;
        D3DCOLOR Colour;
        float U, V;
    };

    std::int32_t Columns = 0, Rows = 0;
    std::int32_t VertexCount = 0, IndexCount = 0;
    std::vector<TGridVertex> Vertices;
    std::vector<std::uint32_t> Indices;

private:
    void BuildGrid(float sizeX, float sizeZ);
};
