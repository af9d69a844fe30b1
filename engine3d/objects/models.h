// X models: the shared model resource (kind 15) with its frame tree, and
// the X-model object (kind 1) that places one model in the scene. The MD2
// models and objects are in md2.h.
#pragma once

#include "engine3d/core/d3dclasses.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/md2.h"
#include "engine3d/objects/skinnedmesh.h"
#include "engine3d/objects/xmesh.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ID3DXFileData;
struct TEffectParams;

// A node of a model's frame tree. A frame owns its mesh, its skinned mesh,
// its first child and its next sibling, so freeing a frame frees its subtree and every frame
// after it in its sibling chain. Walks visit a frame, then its first child's
// subtree, then its sibling chain; frame matrices are kept, not applied.
class TD3DFrame {
public:
    TD3DFrame() = default;
    explicit TD3DFrame(const std::string& name) : Name(name) {}
    ~TD3DFrame();
    TD3DFrame(const TD3DFrame&) = delete;
    TD3DFrame& operator=(const TD3DFrame&) = delete;

    // Frees the mesh, the first child and the next sibling; not a walk.
    HRESULT FreeChildren();
    HRESULT RestoreDeviceObjects();
    HRESULT InvalidateDeviceObjects();
    // Every mesh of the walk drawn with these arguments, a skinned mesh
    // updated with the texture and the record; the sum of their counts.
    std::int32_t Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                        std::int32_t normalMap, std::int32_t secondTexture,
                        const D3DMATERIAL9* material, TEffectParams* params);
    void Scale(const D3DVECTOR& factor);
    bool HasTransparency();
    // 0 at the first mesh hit in walk order, -1 when none is; the outputs are
    // those of the last test made (a miss leaves u, v and distance alone).
    std::int32_t IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool& hit,
                              float& u, float& v, float& distance);
    // False once a mesh fails; the meshes after it are not called.
    bool SetTangents(bool on);
    void RebuildMeshDetail(float ratio);
    // The first frame of the walk with exactly this name (case counts).
    TD3DFrame* FindFrame(const std::string& name);
    // Calls Visitor with each frame of the walk; the walk goes on from the
    // frame the visitor leaves in its argument.
    bool ForEachFrame(const std::function<void(TD3DFrame*& frame)>& visitor);
    // This frame's own mesh or skinned mesh; false without either.
    bool SaveToFile(const std::string& name);
    void SetTexture(std::int32_t texture, std::int32_t subset);

    std::string Name;
    D3DXMATRIX Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TD3DFrame* NextSibling = nullptr;
    TD3DFrame* FirstChild = nullptr;
    TD3DMesh* Mesh = nullptr;
    TD3DSkinnedMesh* SkinnedMesh = nullptr;
};

// The model resource: one per file and load mode 0 (a single mesh) or 1 (a
// frame tree), shared and counted by the engine; modes 2 (a skinned model)
// and 3 (a generated tree) hang their skinned mesh on the root frame and
// belong to one object each.
class TXFile : public TRefObject {
public:
    // Loads at once; Loaded says whether it worked. InitialScale is built
    // into the meshes.
    TXFile(const std::string& name, const D3DVECTOR& initialScale, std::uint8_t mode,
           std::uint16_t meshOptions, float meshDetail);
    ~TXFile() override;
    HRESULT Load();
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT InvalidateDeviceObjects();
    // A pending detail change first, then the tree's draw.
    std::int32_t Render(bool blend, std::int32_t texture, std::int32_t cubeMap,
                        std::int32_t normalMap, std::int32_t secondTexture,
                        const D3DMATERIAL9* material, TEffectParams* params);
    // 0 when a mesh of the tree is hit (the first in walk order), -1 otherwise.
    std::int32_t IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool& hit,
                              float& u, float& v, float& distance);
    // The root frame's draw mesh, else its skinned mesh's combined mesh, or
    // null (no reference added).
    ID3DXMesh* GetRootMesh() const;
    // The root mesh's box (modes 0 and 1); zeros otherwise or without one.
    void GetBoundingBox(TBoundingBox& box) const;
    TD3DFrame* GetRootFrame() const { return Root; }
    bool IsTransparent();
    // Rescales every mesh by Scale / the current scale unless that is 1.
    void SetScale(const D3DVECTOR& scale);
    void SetUniformScale(float s);
    void GetScale(bool initial, TD3DVector& scale) const;
    // A new positive ratio rebuilds the meshes at the next render.
    void SetMeshDetail(float ratio);
    bool SetTangents(bool on);
    void SetTexture(std::int32_t texture, std::int32_t subset);
    bool SaveToFile(const std::string& name);
    // Pass-throughs to the root's skinned mesh; nothing without one.
    void SetWorldMatrix(const D3DXMATRIX& m);
    void SelectAnimation(std::int32_t track, std::int32_t set);
    void SetTrackDesc(std::int32_t track, const D3DXTRACK_DESC* desc);
    void SetTrackPosition(std::int32_t track, double position);
    void SetPaused(bool paused);
    // Mode 2 only: the sets and tracks (false otherwise) and how far track 0
    // stands through a set (0 otherwise).
    bool GetAnimationInfo(TSMAnimInfo& info) const;
    double GetAnimationProgress(std::int32_t set) const;
    TD3DSkinnedMesh* GetSkinnedMesh() const { return Root ? Root->SkinnedMesh : nullptr; }
    // To <program folder>\Data\ and the file-name part of the model's name.
    bool Save();

    TD3DFrame* Root = nullptr;
    std::uint8_t Mode = 0;
    bool IsSingleMesh = false;
    std::uint16_t MeshOptions = 0;
    bool DetailChanged = false;
    float MeshDetail = 1;
    TD3DVector CurrentScale{1, 1, 1};
    TD3DVector InitialScale{1, 1, 1};
    bool Loaded = false;

private:
    HRESULT LoadFrameTree();
    HRESULT LoadFrame(ID3DXFileData* data, TD3DFrame* parent);
    void LoadMesh(ID3DXFileData* data, TD3DFrame* parent);
};

// One frame of a frame-tree model hit by the last pick.
struct TFrameHit {
    float Distance = 0;  // in the space of the frame hit
    std::string FrameName;
};

// The X-model object: places one shared model with its own placement,
// material, textures, effects, shadow volume and physics geometry. An object
// made by the factory always has a model and holds one reference of it.
class TD3DObject : public TRenderobject {
public:
    TD3DObject(std::int32_t modelIndex, const D3DVECTOR& position, const D3DVECTOR& rotation,
               std::uint8_t infoTag, std::int32_t index);
    ~TD3DObject() override;

    bool CreateShadowVolume() override;
    // The source vertices drawn; -1 when hidden or culled.
    std::int32_t Render() override;
    // A skinned model takes World into its bones and the object draws with
    // the identity; the inverse and the bounds keep the real placement.
    void UpdateMatrix() override;
    void SyncGeomPosition() override;
    void SyncGeomRotation() override;
    void BuildTriMesh() override;
    HRESULT Release() override;
    HRESULT Restore() override;
    bool IsTransparent() override;
    void SetMaterial(const D3DMATERIAL9& m) override;
    bool SetNormalMap(std::int32_t index) override;
    bool AddEffect(std::uint8_t kind, const std::string& technique) override;
    void UpdateEffectState() override;

    // Nothing for an index outside the model list or of an empty slot.
    void SetModel(std::int32_t index);
    std::int32_t GetModelIndex() const { return ModelIndex; }
    // A name loads through the texture cache into Index first.
    void LoadModelTexture(std::int32_t index, const std::string& name);
    void SetHighlight(bool on);
    // OnModel: the shared model's scale (every object showing it changes).
    void SetScaleEx(const D3DVECTOR& scale, bool onModel);
    void SetUniformScaleEx(bool onModel, float factor);
    TD3DVector GetScaleEx(bool onModel) const;
    void MoveBy(const D3DVECTOR& offset);
    D3DXMATRIX GetWorldMatrix() const { return World; }
    // Origin and target are world points of the ray; u and v are written
    // for models that are not frame trees; the distance and hit point come
    // back in world space; SubHit 0 for a hit of a single mesh, -1 otherwise.
    // MeshOnly skips the box test.
    virtual bool Pick(const D3DVECTOR& origin, const D3DVECTOR& target, float& u, float& v,
                      float& distance, TD3DVector& hitPoint, std::int32_t& subHit, bool meshOnly);
    TD3DFrame* FindModelFrame(const std::string& name);
    void UpdateModelBounds();
    // World boxes that together hold every surface the object draws, for the
    // shadow pass's receivers: the cells of a 4 x 4 x 4 grid over the model,
    // each shrunk to the triangles in it; the world box alone for a model
    // that is not a plain mesh or tree.
    void ReceiverCells(std::vector<TBoundingBox>& out);
    // The draw meshes of a model whose every fragment in the last opaque
    // pass wrote its depth (drawn there, not blended or in wire frame, each
    // material's alpha one, no texture with an alpha channel); false, with
    // none, for any other.
    bool OpaqueMeshes(std::vector<ID3DXMesh*>& out);

    std::int32_t ModelIndex = -1;
    std::int32_t ModelTexture = -1;
    std::vector<TFrameHit> FrameHits;
    bool Highlighted = false;
    bool OwnMaterial = false;
    bool AllowSpecular = true;
    std::string ModelName;

private:
    TXFile* Model() const;
    void MatchTangents();
    // ReceiverCells' boxes in the model's space, made again when the meshes
    // or the model's box change; empty when they could not be read.
    bool MakeLocalCells(TXFile* model);
    std::vector<TBoundingBox> LocalCells;
    std::vector<std::pair<const void*, unsigned long>> CellMeshes;
    TBoundingBox CellsBox{};
    bool CellsMade = false;
};
