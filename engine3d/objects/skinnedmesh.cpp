// Skinned models: the allocator, loading, bone binding, the compressed
// animation sets and freeing. The per-frame half is skinnedmesh_draw.cpp.
#include "engine3d/objects/skinnedmesh.h"

#include "engine3d/core/engine.h"
#include "engine3d/objects/engineaccess.h"
#include "platform/base/gui/messagebox.h"
#include "platform/base/paths.h"

#include <cstring>
#include <new>

// Written afresh by each skinned container just before it skins, so its contents mean nothing
// between two Render calls. One palette serves every model only as long as containers are skinned
// one after another.
std::vector<D3DXMATRIX> BonePalette;
std::uint32_t BonePaletteSize = 0;

namespace {

constexpr const char* LoadFailedMessage = "D3DXLoadMeshHierarchyFromX failed!";

// Frames and containers own their names, and their freeing code uses delete[], so the copy must
// come from new[]. A null name stays null.
char* CopyName(const char* name) {
    if (!name) return nullptr;
    const std::size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

const D3DXMATRIX Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Also clears up a half-built container after a failure in CreateMeshContainer. That works because
// the container is value-initialised there: a member not reached yet is null. SourceMesh and
// MeshData.pMesh may be two references on one mesh, so both are released.
void FreeContainer(TSkinnedMeshContainer* c) {
    delete[] c->Name;
    delete[] c->pAdjacency;
    // NumMaterials is set before the array is allocated. If that allocation throws, the count is
    // positive while the pointer is still null.
    if (c->pMaterials)
        for (DWORD i = 0; i < c->NumMaterials; ++i) delete[] c->pMaterials[i].pTextureFilename;
    delete[] c->pMaterials;
    ReleaseAndClear(c->MeshData.pMesh);
    ReleaseAndClear(c->pSkinInfo);
    ReleaseAndClear(c->SourceMesh);
    delete c;
}

// A mesh never optimised has no attribute table: one range per attribute id
// of its faces, in the order the ids first appear (what DrawSubset draws).
HRESULT RangesFromAttributes(TSkinnedMeshContainer& c) {
    ID3DXMesh* mesh = c.MeshData.pMesh;
    DWORD* ids = nullptr;
    HRESULT hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids);
    if (FAILED(hr)) return hr;
    c.AttributeRangeCount = 0;
    for (DWORD f = 0, n = mesh->GetNumFaces(); f < n && ids; ++f) {
        // Linear search over the ranges found so far. Face ids 2, 2, 0, 2 give two ranges: id 2
        // with FaceStart 0 and FaceCount 3, then id 0 with FaceStart 2 and FaceCount 1. FaceStart
        // is the first face with that id; the counted faces need not be adjacent.
        DWORD r = 0;
        while (r < c.AttributeRangeCount && c.AttributeRanges[r].AttribId != ids[f]) ++r;
        if (r == c.AttributeRangeCount) {
            // A mesh may have exactly 101 distinct ids; the next new one fails. The break, rather
            // than a return, still reaches the unlock below.
            if (r == MaxSkinMaterials) {
                hr = E_FAIL;
                break;
            }
            // The vertex span is the whole mesh, since the faces of one id may use vertices from
            // anywhere in it.
            c.AttributeRanges[r] = D3DXATTRIBUTERANGE{ids[f], f, 0, 0, mesh->GetNumVertices()};
            ++c.AttributeRangeCount;
        }
        ++c.AttributeRanges[r].FaceCount;
    }
    mesh->UnlockAttributeBuffer();
    return hr;
}

}  // namespace

// ---- Allocator -------------------------------------------------------------------------

HRESULT CAllocateHierarchy::CreateFrame(const char* name, D3DXFRAME** newFrame) {
    if (!newFrame) return E_FAIL;
    *newFrame = nullptr;
    auto* f = new (std::nothrow) TSkinnedFrame{};
    if (!f) return E_OUTOFMEMORY;
    // An exception must not pass through the D3DX loader that calls this, so a failed allocation
    // becomes an HRESULT.
    try {
        f->Name = CopyName(name);
    } catch (const std::bad_alloc&) {
        delete f;
        return E_OUTOFMEMORY;
    }
    f->TransformationMatrix = Identity;
    f->CombinedMatrix = Identity;
    *newFrame = f;
    return S_OK;
}

HRESULT CAllocateHierarchy::CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                                const D3DXMATERIAL* materials,
                                                const D3DXEFFECTINSTANCE*, DWORD numMaterials,
                                                const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                                D3DXMESHCONTAINER** newMeshContainer) {
    if (!newMeshContainer) return E_FAIL;
    *newMeshContainer = nullptr;
    if (!meshData || meshData->Type != D3DXMESHTYPE_MESH || !meshData->pMesh) return E_FAIL;
    ID3DXMesh* mesh = meshData->pMesh;
    // A zero FVF means the vertex layout can't be expressed as an FVF code, and the cloning here
    // and in GenerateSkinnedMesh works from that code.
    if (mesh->GetFVF() == 0) return E_FAIL;
    // The fixed material and texture tables hold 101 entries.
    if (numMaterials > MaxSkinMaterials) return E_FAIL;
    TSkinnedMeshContainer* c = nullptr;
    try {
        c = new TSkinnedMeshContainer{};
        // Set before anything below can fail or skip a material, so that an entry without a loaded
        // texture reads as -1 and not as texture 0.
        c->TextureIndices.fill(-1);
        c->Name = CopyName(name);
        const DWORD faces = mesh->GetNumFaces();
        c->MeshData.Type = D3DXMESHTYPE_MESH;
        if (!(mesh->GetFVF() & D3DFVF_NORMAL)) {
            HRESULT hr = mesh->CloneMeshFVF(mesh->GetOptions(), mesh->GetFVF() | D3DFVF_NORMAL,
                                            EngineDevice(), &c->MeshData.pMesh);
            if (FAILED(hr)) {
                FreeContainer(c);
                return hr;
            }
            D3DXComputeNormals(c->MeshData.pMesh, nullptr);
        } else {
            c->MeshData.pMesh = mesh;
            // The loader keeps its own reference on the mesh. This one belongs to the container
            // and is given back by FreeContainer.
            mesh->AddRef();
        }
        // At least one material, so that an unskinned mesh, drawn once per material in Render,
        // still gets a draw.
        c->NumMaterials = numMaterials > 0 ? numMaterials : 1;
        c->pMaterials = new D3DXMATERIAL[c->NumMaterials]{};
        // Three entries per face, one for each edge: a mesh of 200 faces takes 600.
        c->pAdjacency = new DWORD[std::size_t(faces) * 3]{};
        if (adjacency)
            std::memcpy(c->pAdjacency, adjacency, std::size_t(faces) * 3 * sizeof(DWORD));
        if (numMaterials > 0 && materials) {
            for (DWORD i = 0; i < numMaterials; ++i) {
                c->pMaterials[i].MatD3D = materials[i].MatD3D;
                const char* file = materials[i].pTextureFilename;
                if (file && *file && GameEngine)
                    c->TextureIndices[i] = GameEngine->LoadTexture(file, false, 0);
                // The texture is known by its engine index from here on. The loader's string isn't
                // ours, and FreeContainer would delete[] a pointer left here.
                c->pMaterials[i].pTextureFilename = nullptr;
            }
        } else {
            D3DMATERIAL9& m = c->pMaterials[0].MatD3D;
            m = D3DMATERIAL9{};
            m.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0};
            m.Specular = m.Diffuse;
        }
        if (skinInfo) {
            c->pSkinInfo = skinInfo;
            skinInfo->AddRef();
            // Until now MeshData.pMesh is the bind pose. SourceMesh takes a second reference to
            // it, because GenerateSkinnedMesh releases the first and puts a deformable clone in
            // its place.
            c->SourceMesh = c->MeshData.pMesh;
            c->SourceMesh->AddRef();
            const DWORD bones = skinInfo->GetNumBones();
            // Copied once per bone, so Render needs no call to the skin info for them. The index
            // matches the one used for BoneMatrixPtrs.
            c->BoneOffsets.resize(bones);
            for (DWORD b = 0; b < bones; ++b)
                if (const D3DXMATRIX* offset = skinInfo->GetBoneOffsetMatrix(b))
                    c->BoneOffsets[b] = *offset;
            const HRESULT hr = GenerateSkinnedMesh(c);
            if (FAILED(hr)) {
                FreeContainer(c);
                return hr;
            }
        }
    } catch (const std::bad_alloc&) {
        if (c) FreeContainer(c);
        return E_OUTOFMEMORY;
    }
    *newMeshContainer = c;
    return S_OK;
}

HRESULT CAllocateHierarchy::DestroyFrame(D3DXFRAME* frame) {
    auto* f = static_cast<TSkinnedFrame*>(frame);
    if (!f) return S_OK;
    delete[] f->Name;
    delete f;
    return S_OK;
}

HRESULT CAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) {
    if (meshContainer) FreeContainer(static_cast<TSkinnedMeshContainer*>(meshContainer));
    return S_OK;
}

HRESULT TAnimationCallBackHandle1::HandleCallback(UINT, void*) {
    return S_OK;
}

// Needs SourceMesh set for a skinned container. It can be run again on the same container: the old
// clone is released and the new one is made from the untouched bind pose. Containers without skin
// info succeed unchanged.
HRESULT GenerateSkinnedMesh(TSkinnedMeshContainer* c) {
    if (!c || !c->pSkinInfo) return S_OK;
    ReleaseAndClear(c->MeshData.pMesh);
    // The same FVF as the source keeps stride and vertex order equal, which UpdateSkinnedMesh and
    // the box computation in Render rely on.
    HRESULT hr = c->SourceMesh->CloneMeshFVF(D3DXMESH_MANAGED, c->SourceMesh->GetFVF(),
                                             EngineDevice(), &c->MeshData.pMesh);
    if (FAILED(hr)) return hr;
    DWORD count = 0;
    // With a null table the call only reports the number of ranges, so the limit can be checked
    // before anything is written to the fixed array.
    hr = c->MeshData.pMesh->GetAttributeTable(nullptr, &count);
    if (FAILED(hr)) return hr;
    // The fixed table holds 101 ranges.
    if (count > MaxSkinMaterials) return E_FAIL;
    c->AttributeRangeCount = count;
    if (count > 0) {
        hr = c->MeshData.pMesh->GetAttributeTable(c->AttributeRanges.data(), &count);
        if (FAILED(hr)) return hr;
    } else {
        hr = RangesFromAttributes(*c);
        if (FAILED(hr)) return hr;
    }
    const DWORD bones = c->pSkinInfo->GetNumBones();
    // Grows only. Render refuses a container with more bones than the palette holds, so this must
    // have run before the container is drawn.
    if (bones > BonePaletteSize) {
        BonePaletteSize = bones;
        BonePalette.assign(bones, D3DXMATRIX{});
    }
    return S_OK;
}

// ---- The skinned mesh -------------------------------------------------------------------------

TD3DSkinnedMesh::TD3DSkinnedMesh() : CallbackHandler(new TAnimationCallBackHandle1()) {
    // -1 marks a part whose cube hasn't been made; PlacePartCubes creates one on seeing it.
    PartCubes.fill(-1);
}

TD3DSkinnedMesh::TD3DSkinnedMesh(const std::string& fileName) : TD3DSkinnedMesh() {
    // "tree.x" becomes <program folder>\Data\tree.x, while "C:\models\tree.x" is used as it
    // stands. Forward slashes don't count, so "sub/tree.x" is also looked up under Data.
    const std::string path = fileName.find('\\') == std::string::npos
                                 ? ProgramFolder + "\\" + "Data\\" + fileName
                                 : fileName;
    CAllocateHierarchy alloc;
    D3DXFRAME* root = nullptr;
    if (FAILED(D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, EngineDevice(), &alloc,
                                           nullptr, &root, &AnimController))) {
        FrameRoot = nullptr;
        AnimController = nullptr;
        ShowMessage(LoadFailedMessage);
        return;
    }
    FrameRoot = static_cast<TSkinnedFrame*>(root);
    if (AnimController) {
        // Counted before the compression below, which swaps sets one for one. SelectAnimation
        // checks its arguments against these two numbers.
        NumAnimationSets = std::int32_t(AnimController->GetNumAnimationSets());
        MaxNumTracks = std::int32_t(AnimController->GetMaxNumTracks());
    }
    // Binding needs the whole hierarchy, since a bone's frame may sit anywhere in it. After a
    // failure the sets stay uncompressed, and Render draws nothing for a container with a missing
    // bone.
    if (FAILED(SetupBoneMatrixPointers(FrameRoot))) {
        ShowMessage(LoadFailedMessage);
        return;
    }
    CompressAnimationSets();
}

TD3DSkinnedMesh::~TD3DSkinnedMesh() {
    delete CallbackHandler;
    CallbackHandler = nullptr;
    if (FrameRoot) {
        // The allocator has no fields, so a fresh one can free what another instance created.
        CAllocateHierarchy alloc;
        D3DXFrameDestroy(FrameRoot, &alloc);
        FrameRoot = nullptr;
    }
    ReleaseAndClear(AnimController);
    if (GameEngine)
        for (std::int32_t& cube : PartCubes) {
            // Cubes belong to the engine and are removed by kind and index. Without an engine they
            // are left alone.
            if (cube >= 0) GameEngine->RemoveObject(11, cube);
            cube = -1;
        }
    ReleaseAndClear(CombinedMesh);
    for (ID3DXMesh*& m : DrawnMeshes) ReleaseAndClear(m);
    DrawnMeshes.clear();
    PartBoxes.clear();
}

HRESULT TD3DSkinnedMesh::SetupBoneMatrixPointers(D3DXFRAME* frame) {
    // Frame, sibling chain, first child; iterative, the first failure ends it.
    std::vector<D3DXFRAME*> pending;
    if (frame) pending.push_back(frame);
    while (!pending.empty()) {
        D3DXFRAME* f = pending.back();
        pending.pop_back();
        if (auto* c = static_cast<TSkinnedMeshContainer*>(f->pMeshContainer); c && c->pSkinInfo) {
            const DWORD bones = c->pSkinInfo->GetNumBones();
            try {
                c->BoneMatrixPtrs.assign(bones, nullptr);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            for (DWORD b = 0; b < bones; ++b) {
                // Searched from FrameRoot and not from the frame at hand, as bones often lie
                // outside the mesh's own branch.
                auto* bone = static_cast<TSkinnedFrame*>(
                    D3DXFrameFind(FrameRoot, c->pSkinInfo->GetBoneName(b)));
                if (!bone) return E_FAIL;
                // The address stays good as long as the frame lives, so UpdateFrameMatrices can
                // move the bones without binding them again.
                c->BoneMatrixPtrs[b] = &bone->CombinedMatrix;
            }
        }
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
    }
    return S_OK;
}

void TD3DSkinnedMesh::CompressAnimationSets() {
    if (!AnimController) return;
    // The sets the file brought, each replaced once whatever order the
    // controller keeps after the swaps.
    std::vector<ID3DXAnimationSet*> loaded;
    // GetAnimationSet adds a reference, held in the list until the Release at the end of the
    // second loop. That keeps a set alive after the controller has dropped it.
    for (UINT i = 0; i < AnimController->GetNumAnimationSets(); ++i) {
        ID3DXAnimationSet* set = nullptr;
        if (SUCCEEDED(AnimController->GetAnimationSet(i, &set)) && set) loaded.push_back(set);
    }
    for (ID3DXAnimationSet* set : loaded) {
        auto* keyframed = dynamic_cast<ID3DXKeyframedAnimationSet*>(set);
        if (keyframed) {
            // Key times are in ticks: a period of 2 seconds at 4800 ticks per second puts the
            // callback at 9600, the end of the set.
            D3DXKEY_CALLBACK end{
                float(keyframed->GetPeriod() * keyframed->GetSourceTicksPerSecond()), this};
            ID3DXBuffer* data = nullptr;
            ID3DXCompressedAnimationSet* packed = nullptr;
            if (SUCCEEDED(keyframed->Compress(D3DXCOMPRESS_DEFAULT, 0.5f, nullptr, &data)) &&
                data &&
                SUCCEEDED(D3DXCreateCompressedAnimationSet(
                    keyframed->GetName(), keyframed->GetSourceTicksPerSecond(), D3DXPLAY_ONCE, data,
                    1, &end, &packed)) &&
                packed) {
                data->Release();
                // Taking the old set out first means the swap needs no spare slot in the
                // controller.
                AnimController->UnregisterAnimationSet(keyframed);
                AnimController->RegisterAnimationSet(packed);
                // Each replacement goes to track 0 in turn, so the last one compressed is the one
                // left playing there.
                AnimController->SetTrackAnimationSet(0, packed);
                packed->Release();
            } else {
                // Compression may have succeeded with only the creation failing, so the buffer can
                // exist here. The original set stays registered.
                ReleaseAndClear(data);
            }
        }
        set->Release();
    }
}

bool TD3DSkinnedMesh::SaveToFile(const std::string& fileName) {
    if (!FrameRoot) return false;
    // Side effect: the model's world matrix is identity afterwards, and a caller that goes on
    // drawing must set its own again.
    SetWorldMatrix(Identity);
    UpdateFrameMatrices(FrameRoot, &WorldMatrix);
    return SUCCEEDED(D3DXSaveMeshHierarchyToFileA(fileName.c_str(), D3DXF_FILEFORMAT_BINARY,
                                                  FrameRoot, AnimController, nullptr));
}
