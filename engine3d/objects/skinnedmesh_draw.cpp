// Skinned models every frame: the clock, the frames' combined matrices, CPU
// skinning, drawing by fixed function or through the object's effect, the
// combined world-space mesh and the part cubes; the track operations.
#include "engine3d/objects/skinnedmesh.h"

#include "engine3d/core/effectbinder.h"
#include "engine3d/core/effectfile.h"
#include "engine3d/core/effectparams.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/renderobject.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/base/pascal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr D3DCOLOR PartCubeColour = 0xFF00FF00;

// Material and colour- and normal-map codes, bound again for every subset.
const TEffectCodes SubsetCodes = EffectCodes({32, 33, 34, 35, 36, 54, 55});

const D3DXMATRIX Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// An attribute id can exceed the fixed table, so it is checked before indexing. Null leaves the
// stage without a texture.
IDirect3DTexture9* MaterialTexture(const TSkinnedMeshContainer& c, DWORD material) {
    return material < MaxSkinMaterials ? EngineTexture(c.TextureIndices[material]) : nullptr;
}

// One draw of a subset through every pass of the effect.
void DrawPasses(ID3DXEffect* fx, bool begun, UINT passes, ID3DXMesh* mesh, DWORD subset) {
    if (!begun) return;
    // Parameters are set between Begin and BeginPass, never inside a pass, so BeginPass sends them
    // to the device and no CommitChanges is needed.
    for (UINT p = 0; p < passes; ++p) {
        if (FAILED(fx->BeginPass(p))) continue;
        mesh->DrawSubset(subset);
        fx->EndPass();
    }
}

}  // namespace

// The order matters: the clock moves the frames, the matrices follow the frames, and skinning
// reads the matrices. Joining and the cubes then use what DrawFrame collected. Without a hierarchy
// the clock still advances, but nothing is drawn.
std::int32_t TD3DSkinnedMesh::Update(std::int32_t texture, TEffectParams* params) {
    AdvanceAnimation();
    if (!FrameRoot) return 0;
    if (MatricesDirty) UpdateFrameMatrices(FrameRoot, &WorldMatrix);
    // Render appends skinned parts at this index, so it has to restart at zero for each Update.
    DrawnCount = 0;
    const std::int32_t result = DrawFrame(FrameRoot, texture, params);
    // Only skinned containers are collected. A model made of rigid containers alone has no
    // combined mesh and no part cubes.
    if (DrawnCount > 0) {
        JoinDrawnMeshes();
    } else {
        ReleaseAndClear(CombinedMesh);
    }
    // Gives back the references Render took. The slots become null and are filled again by the
    // next Update; the vector itself keeps its length.
    for (std::int32_t k = 0; k < DrawnCount; ++k) ReleaseAndClear(DrawnMeshes[std::size_t(k)]);
    PlacePartCubes();
    return result;
}

// The drawn parts joined in drawing order. While the parts are the same
// meshes as last frame the joined mesh keeps its indices and attributes and
// only takes their vertices again.
void TD3DSkinnedMesh::JoinDrawnMeshes() {
    const std::size_t n = std::size_t(DrawnCount);
    bool same = CombinedMesh && JoinedParts.size() == n;
    for (std::size_t k = 0; same && k < n; ++k) {
        const TJoinedPart& p = JoinedParts[k];
        ID3DXMesh* m = DrawnMeshes[k];
        // Format and stride must match the joined mesh as well, because the fast path copies raw
        // bytes. Parts of differing formats would have been converted when they were joined, and
        // their bytes would no longer line up.
        same = p.Mesh == m && p.Vertices == m->GetNumVertices() && p.Faces == m->GetNumFaces() &&
               m->GetFVF() == CombinedMesh->GetFVF() &&
               m->GetNumBytesPerVertex() == CombinedMesh->GetNumBytesPerVertex();
    }
    if (same) {
        void* out = nullptr;
        if (SUCCEEDED(CombinedMesh->LockVertexBuffer(0, &out)) && out) {
            auto* at = static_cast<std::uint8_t*>(out);
            bool copied = true;
            for (std::size_t k = 0; k < n && copied; ++k) {
                ID3DXMesh* m = DrawnMeshes[k];
                void* in = nullptr;
                copied = SUCCEEDED(m->LockVertexBuffer(D3DLOCK_READONLY, &in)) && in;
                if (!copied) break;
                const std::size_t bytes =
                    std::size_t(m->GetNumVertices()) * m->GetNumBytesPerVertex();
                // Vertices lie part after part in drawing order. With parts of 100 and 50 vertices
                // at 32 bytes each, the second starts at byte 3200.
                std::memcpy(at, in, bytes);
                at += bytes;
                m->UnlockVertexBuffer();
            }
            CombinedMesh->UnlockVertexBuffer();
            // A part that couldn't be locked leaves the mesh half updated. Control then falls
            // through, and the join is made again from nothing.
            if (copied) return;
        }
    }
    ReleaseAndClear(CombinedMesh);
    JoinedParts.clear();
    // No transforms are passed: the skinned vertices are already in world space.
    if (FAILED(D3DXConcatenateMeshes(DrawnMeshes.data(), UINT(n), D3DXMESH_MANAGED, nullptr,
                                     nullptr, nullptr, EngineDevice(), &CombinedMesh))) {
        CombinedMesh = nullptr;
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        ID3DXMesh* m = DrawnMeshes[k];
        // Recorded only after a successful join, so a failed one can't pass for an unchanged set
        // of parts next time.
        JoinedParts.push_back({m, m->GetNumVertices(), m->GetNumFaces()});
    }
}

// A cube on each drawn part's box: made by the first frame that draws the
// part, fitted by the later ones; the first 101 parts have one.
void TD3DSkinnedMesh::PlacePartCubes() {
    if (!GameEngine) return;
    const std::int32_t cubes = std::min<std::int32_t>(DrawnCount, std::int32_t(MaxPartCubes));
    for (std::int32_t k = 0; k < cubes; ++k) {
        const TPartBox& box = PartBoxes[std::size_t(k)];
        std::int32_t& cube = PartCubes[std::size_t(k)];
        // Stays null when the engine no longer holds an object at the stored index. Such a part is
        // passed over below and gets no new cube, since its index isn't -1.
        TSimpleObj* existing = nullptr;
        if (cube >= 0 && std::size_t(cube) < GameEngine->SimpleObjects.size())
            existing = GameEngine->SimpleObjects[std::size_t(cube)];
        if (cube == -1) {
            cube = GameEngine->AddCubeBetween(box.Min, box.Max, PartCubeColour, false);
        } else if (existing) {
            FitObjectToBox(existing, box.Min, box.Max);
        }
    }
}

void TD3DSkinnedMesh::AdvanceAnimation() {
    if (!AnimController) return;
    // The last frame's length (GetFrameTime is the running clock), once per
    // engine frame: each frame adds its length to TotalTime, so a second
    // draw in the same frame finds it where the first left it.
    const bool sameFrame =
        GameEngine && ClockAdvanced && GameEngine->TotalTime == ClockAdvancedAt;
    // A zero step still goes through AdvanceTime, so a paused model keeps its pose. For example,
    // two draws in a 0.02 second frame advance by 0.02 and then by 0.
    const double step = Paused || !GameEngine || sameFrame ? 0.0 : GameEngine->FrameTime;
    if (GameEngine) {
        // Recorded while paused too, so the first frame after a pause advances by one frame's
        // length and not by the time spent paused.
        ClockAdvanced = true;
        ClockAdvancedAt = GameEngine->TotalTime;
    }
    AnimController->AdvanceTime(step, CallbackHandler);
    MatricesDirty = true;
}

void TD3DSkinnedMesh::UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent) {
    // Iterative: siblings share the parent matrix, children take the frame's.
    std::vector<std::pair<D3DXFRAME*, const D3DXMATRIX*>> pending;
    if (frame) pending.emplace_back(frame, parent);
    while (!pending.empty()) {
        auto [f, p] = pending.back();
        pending.pop_back();
        auto* sf = static_cast<TSkinnedFrame*>(f);
        // Row-vector order: the frame's own transform first, then its parent's. The root's parent
        // is the world matrix, which is how every CombinedMatrix ends up in world space.
        if (p)
            D3DXMatrixMultiply(&sf->CombinedMatrix, &sf->TransformationMatrix, p);
        else
            sf->CombinedMatrix = sf->TransformationMatrix;
        if (f->pFrameSibling) pending.emplace_back(f->pFrameSibling, p);
        // Pushed only after this frame's matrix is computed, so a child never reads a stale
        // parent. The pointer refers to the frame and not to the vector, so it survives the
        // vector's growth.
        if (f->pFrameFirstChild) pending.emplace_back(f->pFrameFirstChild, &sf->CombinedMatrix);
    }
    MatricesDirty = false;
}

std::int32_t TD3DSkinnedMesh::DrawFrame(D3DXFRAME* frame, std::int32_t texture,
                                        TEffectParams* params) {
    // The frame's containers, then its sibling, then its first child.
    std::int32_t sum = 0;
    std::vector<D3DXFRAME*> pending;
    if (frame) pending.push_back(frame);
    while (!pending.empty()) {
        D3DXFRAME* f = pending.back();
        pending.pop_back();
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            sum += Render(static_cast<TSkinnedMeshContainer*>(c), static_cast<TSkinnedFrame*>(f),
                          texture, params);
        // The stack is last in, first out: the child goes in first so that the sibling comes out
        // before it. This order also decides the part order in the joined mesh and which cube goes
        // with which part.
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
    }
    return sum;
}

// Skinned parts are deformed into world space and drawn with an identity world matrix; rigid ones
// keep their vertices and are drawn with the frame's matrix. Skinned containers also add to
// DrawnMeshes and PartBoxes, which Update must reset and release, so this belongs inside Update's
// DrawFrame.
std::int32_t TD3DSkinnedMesh::Render(TSkinnedMeshContainer* c, TSkinnedFrame* frame,
                                     std::int32_t texture, TEffectParams* params) {
    IDirect3DDevice9* d = EngineDevice();
    ID3DXMesh* mesh = c ? c->MeshData.pMesh : nullptr;
    if (!d || !mesh || !GameEngine) return 0;
    const bool skinned = c->pSkinInfo != nullptr;
    if (skinned) {
        const DWORD bones = c->pSkinInfo->GetNumBones();
        // Checked before the effect is begun, so these returns leave nothing open. A size mismatch
        // means the bones were never bound.
        if (c->BoneMatrixPtrs.size() != bones || bones > BonePalette.size()) return 0;
        for (DWORD b = 0; b < bones; ++b)
            if (!c->BoneMatrixPtrs[b]) return 0;
    }

    TEffectFile* file = params ? EffectFileAt(*GameEngine, params->EffectIndex) : nullptr;
    ID3DXEffect* fx = file ? file->Effect : nullptr;
    // A caller that asked for an effect gets no fixed-function fallback.
    if (params && !fx) return 0;
    TArrEffectParam subsetTable;
    bool begun = false;
    UINT passes = 0;
    if (fx) {
        // Right for skinned parts, whose vertices come out in world space. The rigid branch
        // overwrites it with the frame's matrix.
        params->World = Identity;
        BindEffectParams(*GameEngine, params, nullptr, false);
        // A short list of the parameters that change between subsets, so the skinned loop needn't
        // bind the full set again for each one.
        file->GetParamsOfCodes(SubsetCodes, subsetTable);
        // An unknown technique name leaves the effect's current technique in place.
        if (D3DXHANDLE t = fx->GetTechniqueByName(params->Technique.c_str())) fx->SetTechnique(t);
        begun = SUCCEEDED(fx->Begin(&passes, 0));
    }

    std::int32_t result = 0;
    if (skinned) {
        const DWORD bones = c->pSkinInfo->GetNumBones();
        for (DWORD b = 0; b < bones; ++b)
            D3DXMatrixMultiply(&BonePalette[b], &c->BoneOffsets[b], c->BoneMatrixPtrs[b]);
        void* src = nullptr;
        void* dst = nullptr;
        // Each frame starts again from the bind pose, so deformations don't add up. Every failure
        // from here on must unlock what is locked and end the effect.
        if (FAILED(c->SourceMesh->LockVertexBuffer(D3DLOCK_READONLY, &src)) || !src) {
            if (begun) fx->End();
            return 0;
        }
        if (FAILED(mesh->LockVertexBuffer(0, &dst)) || !dst) {
            c->SourceMesh->UnlockVertexBuffer();
            if (begun) fx->End();
            return 0;
        }
        c->pSkinInfo->UpdateSkinnedMesh(BonePalette.data(), nullptr, src, dst);
        c->SourceMesh->UnlockVertexBuffer();
        TPartBox box{};
        // Reads the skinned positions while the buffer is still locked. An FVF vertex begins with
        // its position, so the buffer's start serves as the first point. The box is therefore in
        // world space and follows the pose.
        D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(dst),
                               c->SourceMesh->GetNumVertices(),
                               c->SourceMesh->GetNumBytesPerVertex(), &box.Min, &box.Max);
        mesh->UnlockVertexBuffer();
        const std::size_t k = std::size_t(DrawnCount);
        // The two vectors grow together and never shrink here, so one index is good for both.
        if (DrawnMeshes.size() <= k) {
            DrawnMeshes.resize(k + 1, nullptr);
            PartBoxes.resize(k + 1);
        }
        PartBoxes[k] = box;
        DrawnMeshes[k] = mesh;
        // Update releases this reference after the join; the container keeps its own.
        mesh->AddRef();
        ++DrawnCount;

        for (DWORD r = 0; r < c->AttributeRangeCount && r < MaxSkinMaterials; ++r) {
            const DWORD a = c->AttributeRanges[r].AttribId;
            // Attribute ids serve as material indices, but a mesh may contain ids with no material
            // behind them.
            const bool known = a < c->NumMaterials;
            if (!fx) {
                d->SetTransform(D3DTS_WORLD, &Identity);
                if (known) d->SetMaterial(&c->pMaterials[a].MatD3D);
                d->SetTexture(0, known ? MaterialTexture(*c, a) : nullptr);
                mesh->DrawSubset(a);
            } else {
                // A texture given by the caller replaces the part's own: with 7 each subset uses
                // texture 7, with -1 the index loaded for its material.
                params->TextureIndex =
                    texture != -1 ? texture : (a < MaxSkinMaterials ? c->TextureIndices[a] : -1);
                if (known) params->Material = c->pMaterials[a].MatD3D;
                // Full white ambient overrides the file's value in the effect's material only; the
                // container's material isn't touched.
                params->Material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
                BindEffectParams(*GameEngine, params, &subsetTable, false);
                DrawPasses(fx, begun, passes, mesh, a);
            }
        }
        result = std::int32_t(mesh->GetNumVertices());
    } else {
        // One subset per material, with the material's index as the attribute id. There is always
        // at least one when the container came from CAllocateHierarchy.
        for (DWORD i = 0; i < c->NumMaterials; ++i) {
            if (!fx) {
                d->SetTransform(D3DTS_WORLD, &frame->CombinedMatrix);
                d->SetMaterial(&c->pMaterials[i].MatD3D);
                IDirect3DTexture9* t = texture != -1 ? EngineTexture(texture) : nullptr;
                if (texture == -1) t = MaterialTexture(*c, i);
                d->SetTexture(0, t);
                mesh->DrawSubset(i);
            } else {
                params->TextureIndex = i < MaxSkinMaterials ? c->TextureIndices[i] : -1;
                params->Material = c->pMaterials[i].MatD3D;
                params->World = frame->CombinedMatrix;
                // The full set is bound here, not the subset list, because the world matrix has
                // changed as well.
                BindEffectParams(*GameEngine, params, nullptr, false);
                DrawPasses(fx, begun, passes, mesh, i);
            }
        }
        result = std::int32_t(mesh->GetNumVertices());
    }
    if (begun) fx->End();
    return result;
}

void TD3DSkinnedMesh::SetWorldMatrix(const D3DXMATRIX& m) {
    WorldMatrix = m;
    // The frames are recomputed by the next Update, so several calls in a row cost one traversal.
    // Until then the combined matrices still hold the old placement.
    MatricesDirty = true;
}

// The caller must release the result. While the parts stay the same, Update rewrites the vertices
// of this same mesh, so a kept reference follows the animation; after a new join it holds the old
// mesh.
ID3DXMesh* TD3DSkinnedMesh::GetMesh() const {
    if (CombinedMesh) CombinedMesh->AddRef();
    return CombinedMesh;
}

void TD3DSkinnedMesh::SelectAnimation(std::int32_t track, std::int32_t set) {
    if (!AnimController || track < 0 || track >= MaxNumTracks || set < 0 || set >= NumAnimationSets)
        return;
    ID3DXAnimationSet* s = nullptr;
    if (SUCCEEDED(AnimController->GetAnimationSet(UINT(set), &s)) && s) {
        AnimController->SetTrackAnimationSet(UINT(track), s);
        // GetAnimationSet added a reference for us; the track holds its own.
        s->Release();
    }
}

void TD3DSkinnedMesh::SetTrackAnimationSet(std::int32_t track, ID3DXAnimationSet* set) {
    if (!AnimController || track < 0 || track >= MaxNumTracks) return;
    AnimController->SetTrackAnimationSet(UINT(track), set);
    // Sets the controller's global time back to zero, which SelectAnimation doesn't do.
    AnimController->ResetTime();
}

void TD3DSkinnedMesh::SetTrackDesc(std::int32_t track, const D3DXTRACK_DESC* desc) {
    if (AnimController && track >= 0 && desc) AnimController->SetTrackDesc(UINT(track), desc);
}

void TD3DSkinnedMesh::SetTrackPosition(std::int32_t track, double position) {
    if (AnimController && track >= 0) AnimController->SetTrackPosition(UINT(track), position);
}

void TD3DSkinnedMesh::GetAnimationInfo(TSMAnimInfo& info) const {
    if (!AnimController) return;
    const UINT sets = AnimController->GetMaxNumAnimationSets();
    // One entry per slot the controller has room for, used or not, so an index in info.Sets is
    // also the index for GetAnimationSet. Empty slots keep the default entry.
    info.Sets.assign(sets, TSMAnimSet{});
    std::vector<ID3DXAnimationSet*> found(sets, nullptr);
    for (UINT i = 0; i < sets; ++i) {
        ID3DXAnimationSet* s = nullptr;
        if (FAILED(AnimController->GetAnimationSet(i, &s)) || !s) continue;
        // The reference is held until the end, so the pointer comparison with the tracks' sets
        // below is sound.
        found[i] = s;
        TSMAnimSet& entry = info.Sets[i];
        std::string name = s->GetName() ? s->GetName() : "";
        // A name of blanks alone counts as missing; others are kept untrimmed.
        entry.Name = Trim(name).empty() ? "unnamed" : name;
        entry.Period = s->GetPeriod();
        for (UINT a = 0; a < s->GetNumAnimations(); ++a) {
            const char* n = nullptr;
            if (SUCCEEDED(s->GetAnimationNameByIndex(a, &n)) && n) entry.Animations.push_back({n});
        }
    }
    const UINT tracks = AnimController->GetMaxNumTracks();
    info.Tracks.assign(tracks, TSMAnimTrack{});
    for (UINT t = 0; t < tracks; ++t) {
        TSMAnimTrack& entry = info.Tracks[t];
        ID3DXAnimationSet* s = nullptr;
        if (SUCCEEDED(AnimController->GetTrackAnimationSet(t, &s)) && s) {
            for (UINT i = 0; i < sets; ++i)
                if (found[i] == s) entry.SetIndex = std::int32_t(i);
            s->Release();
        }
        AnimController->GetTrackDesc(t, &entry.Desc);
    }
    for (ID3DXAnimationSet* s : found)
        if (s) s->Release();
}

double TD3DSkinnedMesh::GetAnimationProgress(std::int32_t set) const {
    if (!AnimController || set < 0) return 0;
    ID3DXAnimationSet* s = nullptr;
    if (FAILED(AnimController->GetAnimationSet(UINT(set), &s)) || !s) return 0;
    D3DXTRACK_DESC desc{};
    AnimController->GetTrackDesc(0, &desc);
    const double period = s->GetPeriod();
    // The track position is first mapped into the set's own period: position 1 in a period of 4
    // gives 0.25. A set of zero length reports 0 instead of dividing by it. Track 0's position is
    // used even if another set plays there.
    const double progress = period > 0 ? s->GetPeriodicPosition(desc.Position) / period : 0;
    s->Release();
    return progress;
}
