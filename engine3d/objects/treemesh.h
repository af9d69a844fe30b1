// A tree grown from a random branching process, built into skinned branch
// meshes with a bone every few segments and swayed by a looping keyframed
// animation ("SwaySet"); drawn and animated as a skinned mesh.
//
// Sway keys follow the animation controller's convention: each rotation key
// is the frame's rest rotation times the sway rotation about the sway axis
// (not negated), so a frame of strength 0 (the trunk) keeps its rest
// transformation and a deeper one turns about the axis by the sway angle.
//
// The tree grows from a generator of its own (the shared one is left
// alone); seed 0 takes the millisecond clock. At most 1001 nodes: a tree
// that needs more ends its growth there and keeps what it built.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/skinnedmesh.h"
#include "engine3d/objects/trimesh.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr std::uint32_t MaxTreeNodes = 1001;
// Branch meshes: position, normal and one texture pair, 16-bit indices.
constexpr DWORD BranchMeshFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct TTreeParams {
    std::int32_t MaxLevel = 21;
    std::int32_t TrunkCount = 1;
    std::int32_t MinBranchLevel = 2;
    std::int32_t MaxBranchLevel = 20;
    float MinBranchSize = 0.8f;
    float MaxBranchSize = 20;
    bool LeavesEnabled = true;
    std::int32_t MinLeafLevel = 6;
    float LeafChance = 25;
    TD3DVector LeafSizeMin{7.5f, 7.5f, 11.25f};
    TD3DVector LeafSizeMax{10.5f, 10.5f, 15.75f};
    float TwoBranchChance = 15;
    float ThreeBranchChance = 5;
    float FourBranchChance = 1;
    float EndChance = 5;
    float BendChance = 60;
    float BendMinTilt = 0;
    float BendMaxTilt = 30;
    float BendTwist = 10;
    float LengthStep = 0.1f;
    float BranchMinTilt = 10;
    float BranchMaxTilt = 70;
    float BranchTwist = 360;
    float ParentPull = 0;
    float UpPull = 0.4f;
    std::int32_t RingSides = 8;
    std::int32_t SegmentsPerBone = 3;
    float TexScaleU = 1.0f;
    float TexScaleV = 1.0f;
    TD3DVector UpVector{0, 1, 0};
};

struct TBranchNode {
    enum : std::uint8_t { BranchStart = 1, Segment = 2, Tip = 3, Leaf = 4 };
    TD3DVector Position{};
    TD3DVector Direction{};
    TD3DVector Side{};
    TD3DVector Size{};  // x, y the ring's radii, z the segment's length
    std::uint8_t Kind = 0;
    TBranchNode* Parent = nullptr;
    TBranchNode* FirstChild = nullptr;
    TBranchNode* NextSibling = nullptr;
    std::int32_t Level = 0;
    std::int32_t Depth = 0;
    std::int32_t RingStart = 0;
    std::int32_t Index = 0;
    bool HasFrame = false;
    D3DXFRAME* Frame = nullptr;
    D3DXMATRIX Bone{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // when HasFrame
};

class TD3DTreeMesh : public TD3DSkinnedMesh {
public:
    // The default tree: seed 12, trunk (1, 1, 1) up, wind (1, 0, 0) of 5 degrees.
    TD3DTreeMesh();
    // The same with other parameters and seed.
    explicit TD3DTreeMesh(const TTreeParams& params, std::int32_t seed = 12);
    ~TD3DTreeMesh() override;

    HRESULT Generate(const TD3DVector& trunkSize, const TD3DVector& trunkDirection,
                     std::int32_t seed);
    HRESULT CreateSwayAnimation(const TD3DVector& wind, bool unused, float amplitude);
    void ClearNodes();
    bool Chance(float percent);
    void RandomRotate(TBranchNode& node, float twist, float maxTilt, float minTilt);

    std::int32_t Seed = 0;
    TTreeParams Params;
    TBranchNode* FirstTrunk = nullptr;
    D3DMATERIAL9 BarkMaterial{};
    std::int32_t BarkTextureId = -1;
    std::string BarkTextureName, LeafTextureName;
    D3DMATERIAL9 LeafMaterial{};
    std::int32_t LeafTextureId = -1;
    std::int32_t HasLeaves = 0;
    std::int32_t NodeCount = 0, TriMeshCount = 0;
    std::vector<std::unique_ptr<TBranchNode>> Nodes;  // at most MaxTreeNodes, in creation order
    std::array<std::unique_ptr<TTriMesh>, MaxTreeNodes> TriMeshes;

private:
    // The vertices of a branch mesh that one frame's bone moves.
    struct TVertexSpan {
        D3DXFRAME* Frame;
        std::uint32_t First, Count;
    };
    struct TBranchWork {
        TTriMesh* Mesh = nullptr;
        std::vector<TVertexSpan> Spans;
    };

    TBranchNode* NewNode();
    void Grow(TBranchNode& node, std::int32_t level);
    HRESULT Build(TBranchNode* node, D3DXFRAME* parentFrame, const D3DXMATRIX& parentBone,
                  TBranchWork* work, CAllocateHierarchy& alloc);
    HRESULT FinishBranch(TBranchNode& start, TBranchWork& work, CAllocateHierarchy& alloc);
    HRESULT AddSegment(const TBranchNode& node, TBranchWork& work);
    HRESULT AddLeaf(const TBranchNode& node, TBranchWork& work);
    void ToBranchSpace(const TBranchNode& node, D3DXVECTOR3& position, D3DXVECTOR3& direction,
                       D3DXVECTOR3& side, D3DXVECTOR3& up) const;
    void AddSwayKeys(TBranchNode* node, ID3DXKeyframedAnimationSet* set, const D3DXVECTOR3& axis,
                     float amplitude, HRESULT& hr);

    TRandom Generator;
};
