// Frame hierarchies and skin information as D3DX offers them: an X file
// read into frames and mesh containers made by the caller's allocator, each
// skinned mesh with its bones (names, offset matrices, influences), and CPU
// skinning. A file with animation sets also gives an animation controller
// (d3dx9animctl.h) over the named frames.
#pragma once

#include "platform/d3dx/d3dx9mesh.h"

struct ID3DXSkinInfo : IUnknown {
    virtual HRESULT SetBoneInfluence(DWORD bone, DWORD numInfluences, const DWORD* vertices,
                                     const float* weights) = 0;
    virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
    virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
    virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
    virtual DWORD GetNumBones() = 0;
    virtual HRESULT SetBoneName(DWORD bone, const char* name) = 0;
    virtual const char* GetBoneName(DWORD bone) = 0;
    virtual HRESULT SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) = 0;
    virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    // Positions and normals of src moved by the weighted bone matrices into
    // dst (same layout); vertices no bone moves are copied.
    virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms, const D3DXMATRIX* boneInvTransposeTransforms,
                                      const void* verticesSrc, void* verticesDst) = 0;
};

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** skinInfo);

enum D3DXMESHDATATYPE : DWORD { D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3 };

struct D3DXMESHDATA {
    D3DXMESHDATATYPE Type;
    union {
        ID3DXMesh* pMesh;
        void* pPMesh;
        void* pPatchMesh;
    };
};

struct D3DXMESHCONTAINER {
    char* Name;
    D3DXMESHDATA MeshData;
    D3DXMATERIAL* pMaterials;
    D3DXEFFECTINSTANCE* pEffects;
    DWORD NumMaterials;
    DWORD* pAdjacency;
    ID3DXSkinInfo* pSkinInfo;
    D3DXMESHCONTAINER* pNextMeshContainer;
};

struct D3DXFRAME {
    char* Name;
    D3DXMATRIX TransformationMatrix;
    D3DXMESHCONTAINER* pMeshContainer;
    D3DXFRAME* pFrameSibling;
    D3DXFRAME* pFrameFirstChild;
};

// The caller's allocator: the loader asks it for every frame and mesh
// container and copies nothing itself.
struct ID3DXAllocateHierarchy {
    virtual HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) = 0;
    virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData, const D3DXMATERIAL* materials,
                                        const D3DXEFFECTINSTANCE* effectInstances, DWORD numMaterials,
                                        const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                        D3DXMESHCONTAINER** newMeshContainer) = 0;
    virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
    virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* meshContainer) = 0;

protected:
    ~ID3DXAllocateHierarchy() = default;
};

struct ID3DXLoadUserData;
struct ID3DXAnimationController;

// Frames keep the file's order (first child, then its siblings). Meshes
// outside every frame hang on an unnamed frame first in the top-level chain.
// The controller is null for a file without animation sets.
HRESULT D3DXLoadMeshHierarchyFromXA(const char* filename, DWORD options, IDirect3DDevice9* device,
                                    ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userDataLoader,
                                    D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController);
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, ID3DXLoadUserData* userDataLoader,
                                           D3DXFRAME** frameHierarchy, ID3DXAnimationController** animController);

struct ID3DXSaveUserData;
// Writes the frames, their meshes with materials and skins, and the
// controller's animation sets (those this layer made) as an X file.
HRESULT D3DXSaveMeshHierarchyToFileA(const char* filename, DWORD format, const D3DXFRAME* frameRoot,
                                     ID3DXAnimationController* animController, ID3DXSaveUserData* userDataSaver);

// The first frame of that name in the tree below root (depth first).
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
// Frees the frames and containers through the allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc);
