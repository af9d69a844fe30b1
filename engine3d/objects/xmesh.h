// One D3DX mesh of an X model with its materials and textures: a source
// copy in system memory that survives device loss, a draw copy on the
// device (or its tangent-carrying copy for normal mapping, or a copy reduced
// to the model's detail), drawn subset by subset in up to two passes
// (opaque, then translucent), fixed-function or through an effect.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/objects/meshfacing.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <string>

struct ID3DXMesh;
struct ID3DXBuffer;
struct ID3DXFileData;
struct TEffectParams;

// The box of every vertex of Mesh (its buffer locked read-only); false
// when the lock fails, Box unchanged.
bool MeshBoundingBox(ID3DXMesh* mesh, TBoundingBox& box);

class TD3DMesh {
public:
    TD3DMesh();
    ~TD3DMesh();
    TD3DMesh(const TD3DMesh&) = delete;
    TD3DMesh& operator=(const TD3DMesh&) = delete;

    // A name without a backslash is <program folder>\Data\<name>, one with a
    // backslash is used as it is; either is looked up in the pack when the
    // file is not there. The HRESULT of the load (E_FAIL when found nowhere).
    // Detail: the draw copy's reduction ratio (0.1 .. 1, 1 = none).
    HRESULT Load(const std::string& name, std::uint16_t options, float detail = 1.0f);
    // A mesh data object of a frame tree; keeps the loader's adjacency and no
    // subset order.
    HRESULT LoadFromXof(ID3DXFileData* data, std::uint16_t options, float detail = 1.0f);
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();
    // Blend: additive drawing in both passes. The indices -1 mean none;
    // Material overrides every subset's material; Params (null:
    // fixed-function) is the shared record of the object being drawn.
    // The source mesh's vertex count, 0 without a draw mesh.
    std::int32_t Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                        std::int32_t normalMap, std::int32_t secondTexture,
                        const D3DMATERIAL9* material, TEffectParams* params);
    bool SetTangents(bool on);
    // Multiplies the source vertices by Factor and rebuilds the draw copy.
    bool SetScale(const D3DVECTOR& factor);
    // The draw copy again at the reduction ratio Ratio (clamped to 0.1 .. 1).
    bool SetDetail(float ratio);
    // The draw mesh with a reference added, or null.
    ID3DXMesh* GetMesh();
    // Subset -1: every subset that has a texture. Nothing for an index that
    // names no loaded texture.
    void SetSubsetTexture(std::int32_t texture, std::int32_t subset);
    // Binary X file of the source mesh at its size before the last rescale.
    bool SaveToFile(const std::string& name);
    void Clear();

    std::string FileName;
    std::uint32_t NumMaterials = 0;
    ID3DXMesh* SourceMesh = nullptr;
    ID3DXMesh* Mesh = nullptr;
    ID3DXBuffer* Adjacency = nullptr;  // made to check the load, then given back
    ID3DXBuffer* MaterialBuffer = nullptr;
    std::vector<D3DMATERIAL9> Materials;
    TShortStringArray TextureNames;
    TIntArray TextureIndices;
    TD3DVector Scale{1, 1, 1};
    TIntArray SubsetOrder;
    bool HasTransparent = false;
    std::uint16_t CleanOptions = 0;
    TVectorarray TangentWork[3];
    bool HasTangents = false;
    IDirect3DStateBlock9* TextureStates = nullptr;
    IDirect3DStateBlock9* SavedStates = nullptr;
    IDirect3DVertexDeclaration9* TangentDecl = nullptr;
    float Detail = 1;
    // The subsets' back faces left out in the views that stay (a shortcut).
    TMeshFacing Facing;

private:
    HRESULT LoadSource(const std::string& name);
    // Into Clip the clip transform the draw's vertices go through, for the
    // facing lists (a shortcut: false when off). EffectWorld: the world an
    // effect draws with; null: the device's transforms.
    bool FacingClip(const D3DXMATRIX* effectWorld, D3DXMATRIX& clip) const;
    void AfterLoad(std::uint16_t options, float detail);
    bool GenerateAdjacency();
    void BuildMaterialTables();
    void BuildSubsetOrder();
    void RecordStateBlocks();
    void ReleaseStateBlocks();
    bool CreateDrawMesh();
    bool BuildTangentCopy();
    void BindTextures(std::int32_t first, std::int32_t cubeMap, std::int32_t secondTexture);
    std::int32_t RenderFixed(bool blend, std::int32_t texture, std::int32_t cubeMap,
                             std::int32_t normalMap, std::int32_t secondTexture,
                             const D3DMATERIAL9* material);
    std::int32_t RenderEffect(bool blend, std::int32_t texture, const D3DMATERIAL9* material,
                              TEffectParams& params);
};
