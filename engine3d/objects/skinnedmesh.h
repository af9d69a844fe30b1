// Skinned X models: a frame hierarchy read through the D3DX loader with our
// allocator, mesh containers skinned to the frames on the CPU, and an
// animation controller whose sets are replaced by compressed copies that
// play once. Every frame Update advances the clock, skins and draws the
// parts, joins them into one world-space mesh and keeps a wireframe cube on
// each part's box. The swaying tree (treemesh.h) builds its own hierarchy
// and controller on the same base.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3dx/d3dx9anim.h"
#include "platform/d3dx/d3dx9animctl.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TEffectParams;

// Room of a container's material and attribute tables and of the part cubes.
constexpr std::uint32_t MaxSkinMaterials = 101;
constexpr std::uint32_t MaxPartCubes = 101;

struct TSkinnedFrame : D3DXFRAME {
    // Transformation times the ancestors' times the mesh's world matrix.
    D3DXMATRIX CombinedMatrix;
};

struct TSkinnedMeshContainer : D3DXMESHCONTAINER {
    std::array<std::int32_t, MaxSkinMaterials> TextureIndices;  // engine textures, -1 none
    ID3DXMesh* SourceMesh;  // skinned containers: the bind pose that skinning reads
    std::array<D3DXATTRIBUTERANGE, MaxSkinMaterials> AttributeRanges;
    DWORD AttributeRangeCount;
    std::vector<D3DXMATRIX*> BoneMatrixPtrs;  // each bone's frame's CombinedMatrix
    std::vector<D3DXMATRIX> BoneOffsets;
};

// Our allocator for the D3DX hierarchy loader (and the tree's own building).
class CAllocateHierarchy final : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) override;
    // E_FAIL for a mesh type other than a plain mesh, a mesh without a
    // vertex format or more than 101 materials; without normals the mesh is
    // cloned with computed ones; without materials it gets one grey one.
    HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                const D3DXMATERIAL* materials,
                                const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                D3DXMESHCONTAINER** newMeshContainer) override;
    HRESULT DestroyFrame(D3DXFRAME* frame) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) override;
};

// Called when a track passes a callback key; does nothing.
class TAnimationCallBackHandle1 final : public ID3DXAnimationCallbackHandler {
public:
    HRESULT HandleCallback(UINT track, void* callbackData) override;
};

// The deformable copy of a skinned container and its attribute table (one
// range per attribute id when the mesh has no table).
HRESULT GenerateSkinnedMesh(TSkinnedMeshContainer* container);

// Scratch bone matrices shared by every skinned mesh, as long as the largest
// bone count of any skinned container made so far; never shrinks.
extern std::vector<D3DXMATRIX> BonePalette;
extern std::uint32_t BonePaletteSize;

struct TPartBox {
    D3DXVECTOR3 Min, Max;
};

// A part of the last combined mesh: which mesh and its counts.
struct TJoinedPart {
    ID3DXMesh* Mesh;  // compared only, no reference held
    DWORD Vertices, Faces;
};

class TD3DSkinnedMesh {
public:
    // Empty: no hierarchy, no controller.
    TD3DSkinnedMesh();
    // Loads the X file (a name without a backslash from <program folder>\Data\);
    // a failing load leaves the mesh without a hierarchy, an unbound bone
    // leaves it with the hierarchy; both show a message.
    explicit TD3DSkinnedMesh(const std::string& fileName);
    virtual ~TD3DSkinnedMesh();
    TD3DSkinnedMesh(const TD3DSkinnedMesh&) = delete;
    TD3DSkinnedMesh& operator=(const TD3DSkinnedMesh&) = delete;

    // One container drawn; its mesh's vertex count.
    virtual std::int32_t Render(TSkinnedMeshContainer* container, TSkinnedFrame* frame,
                                std::int32_t texture, TEffectParams* params);
    // Animates, skins and draws the model; the sum of the parts' vertex counts.
    virtual std::int32_t Update(std::int32_t texture, TEffectParams* params);

    HRESULT InitDeviceObjects() { return S_OK; }
    HRESULT RestoreDeviceObjects() { return S_OK; }
    HRESULT InvalidateDeviceObjects() { return S_OK; }
    // Binds the bones of the containers from Frame on (its siblings and
    // subtrees); E_FAIL for a bone named after no frame.
    HRESULT SetupBoneMatrixPointers(D3DXFRAME* frame);
    // Binary X of the hierarchy and its animation; false without a hierarchy.
    bool SaveToFile(const std::string& fileName);

    std::int32_t DrawFrame(D3DXFRAME* frame, std::int32_t texture, TEffectParams* params);
    void AdvanceAnimation();
    void UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent);
    void SetWorldMatrix(const D3DXMATRIX& m);
    // A new reference on the combined mesh, or null.
    ID3DXMesh* GetMesh() const;
    // Nothing unless the track and the set index are in range.
    void SelectAnimation(std::int32_t track, std::int32_t set);
    void SetTrackAnimationSet(std::int32_t track, ID3DXAnimationSet* set);
    void SetTrackDesc(std::int32_t track, const D3DXTRACK_DESC* desc);
    void SetTrackPosition(std::int32_t track, double position);
    void GetAnimationInfo(TSMAnimInfo& info) const;
    // How far through the set track 0 stands (0 .. 1).
    double GetAnimationProgress(std::int32_t set) const;

    TSkinnedFrame* FrameRoot = nullptr;
    ID3DXAnimationController* AnimController = nullptr;
    D3DXMATRIX WorldMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t NumAnimationSets = 0;
    std::int32_t MaxNumTracks = 0;
    std::vector<ID3DXMesh*> DrawnMeshes;
    std::array<std::int32_t, MaxPartCubes> PartCubes;
    std::vector<TPartBox> PartBoxes;
    TAnimationCallBackHandle1* CallbackHandler = nullptr;
    std::int32_t DrawnCount = 0;
    ID3DXMesh* CombinedMesh = nullptr;
    bool MatricesDirty = false;
    bool Paused = false;
    std::vector<TJoinedPart> JoinedParts;
    // The engine's running total (TotalTime) at the last clock advance: a
    // second draw in the same engine frame (a mirror pass) advances by 0.
    bool ClockAdvanced = false;
    double ClockAdvancedAt = 0;

private:
    void CompressAnimationSets();
    void JoinDrawnMeshes();
    void PlacePartCubes();
};
