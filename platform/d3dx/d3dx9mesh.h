// Meshes as D3DX offers them: a vertex and an index buffer of the device,
// an attribute (material id) per face and an attribute table; creation,
// cloning, drawing by subset, adjacency, optimisation, welding, cleaning,
// simplification, bounds, ray tests, and X files in and out.
#pragma once

#include "platform/d3dx/d3dx9core.h"

// The names without VB or IB are the union of both buffers' bits: D3DXMESH_MANAGED is 0x020 |
// 0x200 = 0x220. Testing for such a pair therefore needs a comparison with the full mask, since a
// non-zero & result may come from one buffer alone.
constexpr DWORD D3DXMESH_32BIT = 0x001, D3DXMESH_DONOTCLIP = 0x002, D3DXMESH_POINTS = 0x004,
                D3DXMESH_RTPATCHES = 0x008, D3DXMESH_NPATCHES = 0x4000, D3DXMESH_VB_SYSTEMMEM = 0x010,
                D3DXMESH_VB_MANAGED = 0x020, D3DXMESH_VB_WRITEONLY = 0x040, D3DXMESH_VB_DYNAMIC = 0x080,
                D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000, D3DXMESH_IB_SYSTEMMEM = 0x100,
                D3DXMESH_IB_MANAGED = 0x200, D3DXMESH_IB_WRITEONLY = 0x400, D3DXMESH_IB_DYNAMIC = 0x800,
                D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000, D3DXMESH_VB_SHARE = 0x1000, D3DXMESH_USEHWONLY = 0x2000,
                D3DXMESH_SYSTEMMEM = 0x110, D3DXMESH_MANAGED = 0x220, D3DXMESH_WRITEONLY = 0x440,
                D3DXMESH_DYNAMIC = 0x880, D3DXMESH_SOFTWAREPROCESSING = 0x18000;

// These bits lie above the highest D3DXMESH_ value (0x10000), so mesh options and optimisation
// flags can share the one flags argument of Optimize. A new value in either group must keep them
// apart.
constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000, D3DXMESHOPT_ATTRSORT = 0x02000000,
                D3DXMESHOPT_VERTEXCACHE = 0x04000000, D3DXMESHOPT_STRIPREORDER = 0x08000000,
                D3DXMESHOPT_IGNOREVERTS = 0x10000000, D3DXMESHOPT_DONOTSPLIT = 0x20000000,
                D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000;

// Several names share a value: skinning and optimisation both equal D3DXCLEAN_BACKFACING (1), and
// simplification is 1 | 2 = 3. Test the bits; a switch listing the aliases as separate cases does
// not compile.
enum D3DXCLEANTYPE : DWORD {
    D3DXCLEAN_BACKFACING = 0x1,
    D3DXCLEAN_BOWTIES = 0x2,
    D3DXCLEAN_SKINNING = D3DXCLEAN_BACKFACING,
    D3DXCLEAN_OPTIMIZATION = D3DXCLEAN_BACKFACING,
    D3DXCLEAN_SIMPLIFICATION = D3DXCLEAN_BACKFACING | D3DXCLEAN_BOWTIES,
};

constexpr DWORD D3DXWELDEPSILONS_WELDALL = 0x1, D3DXWELDEPSILONS_WELDPARTIALMATCHES = 0x2,
                D3DXWELDEPSILONS_DONOTREMOVEVERTICES = 0x4, D3DXWELDEPSILONS_DONOTSPLIT = 0x8;

// Tells D3DXSimplifyMesh how to read minValue: 500 is a target of 500 vertices with the first, of
// 500 faces with the second.
enum D3DXMESHSIMP : DWORD { D3DXMESHSIMP_VERTEX = 0x1, D3DXMESHSIMP_FACE = 0x2 };

// X file encodings for saving.
constexpr DWORD D3DXF_FILEFORMAT_BINARY = 0, D3DXF_FILEFORMAT_TEXT = 1, D3DXF_FILEFORMAT_COMPRESSED = 2;

// Marks an absent entry, such as an edge without a neighbouring face in an adjacency array. Check
// for it before using an entry as an index.
constexpr DWORD UNUSED32 = 0xFFFFFFFFu;

// A run of faces with one attribute, and the span of vertices they use. Starts and counts are in
// faces and vertices, not indices: FaceStart 10 with FaceCount 4 covers faces 10 to 13, which are
// indices 30 to 41 of a triangle list.
struct D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
};

struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    // For records from the mesh loaders this points into the materials buffer, so copy the text
    // before releasing that buffer.
    char* pTextureFilename;
};

struct D3DXEFFECTDEFAULT {
    char* pParamName;
    DWORD Type;
    DWORD NumBytes;
    // Untyped bytes whose length is NumBytes; Type tells how to interpret them.
    void* pValue;
};

struct D3DXEFFECTINSTANCE {
    char* pEffectFilename;
    DWORD NumDefaults;
    D3DXEFFECTDEFAULT* pDefaults;
};

// One tolerance per vertex component, with a separate one for each of eight texture coordinate
// sets. The struct has no default values, so set every field before passing it on.
struct D3DXWELDEPSILONS {
    float Position;
    float BlendWeights;
    float Normal;
    float PSize;
    float Specular;
    float Diffuse;
    float Texcoord[8];
    float Tangent;
    float Binormal;
    float TessFactor;
};

struct ID3DXBaseMesh : IUnknown {
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    // The array bound is not enforced by the compiler, as the parameter is really a pointer.
    // Callers must supply all MAX_FVF_DECL_SIZE elements, which leaves room for the end marker.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // The word struct introduces ID3DXMesh here, before its definition further down.
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, struct ID3DXMesh** cloneMesh) = 0;
    virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                              struct ID3DXMesh** cloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vb) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ib) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    // The element width depends on the mesh options: 32-bit indices with D3DXMESH_32BIT, 16-bit
    // ones without. Check GetOptions before casting the pointer, and pair each successful lock
    // with an unlock.
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* tableSize) = 0;
    // Adjacency holds three entries per face, point representatives one per vertex. Edge 1 of face
    // 2 is adjacency entry 2 * 3 + 1 = 7.
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
};

struct ID3DXMesh : ID3DXBaseMesh {
    // The buffer holds one DWORD per face, the same id that DrawSubset takes.
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // adjacencyOut and faceRemap are arrays supplied by the caller, whereas vertexRemap returns a
    // new buffer object. For 12 faces, adjacencyOut needs 36 entries and faceRemap 12.
    virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                             ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) = 0;
    // Reorders this mesh itself, so adjacency or face indices the caller saved earlier must be
    // replaced by the returned ones.
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    ID3DXBuffer** vertexRemap) = 0;
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD tableSize) = 0;
};

// Without D3DXMESH_32BIT in options the indices are 16-bit, which limits how many vertices the
// faces can address.
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh);
// Position and normal (D3DFVF_XYZ | D3DFVF_NORMAL), managed pool.
HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency);
HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency);

// stride is in bytes although the pointer is typed as a vector: with stride 32, the position of
// vertex 3 lies 96 bytes after firstPosition. Pass the whole vertex size, not the size of a
// position.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max);
HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius);
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);

// D3DXIntersectTri and D3DXBoxBoundProbe are in platform/base/d3dxmath.h.
struct D3DXINTERSECTINFO {
    // U and V are barycentric: the hit point is v0 + U * (v1 - v0) + V * (v2 - v0). The same
    // weights interpolate normals or texture coordinates at the hit.
    DWORD FaceIndex;
    float U;
    float V;
    float Dist;
};
// The face, u, v and dist outputs describe the closest hit; allHits receives an array of
// D3DXINTERSECTINFO with countOfHits entries. Look at *hit first, since a successful result does
// not mean that the ray struck anything.
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist, ID3DXBuffer** allHits, DWORD* countOfHits);

HRESULT D3DXCleanMesh(D3DXCLEANTYPE cleanType, ID3DXMesh* meshIn, const DWORD* adjacencyIn, ID3DXMesh** meshOut,
                      DWORD* adjacencyOut, ID3DXBuffer** errorsAndWarnings);
// There is no output mesh: the welding changes the mesh passed in.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons, const DWORD* adjacencyIn,
                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap);
HRESULT D3DXSimplifyMesh(ID3DXMesh* meshIn, const DWORD* adjacency, const void* attributeWeights,
                         const float* vertexWeights, DWORD minValue, DWORD options, ID3DXMesh** meshOut);
// The transform arrays run parallel to meshes, one matrix for each of the numMeshes entries.
HRESULT D3DXConcatenateMeshes(ID3DXMesh** meshes, UINT numMeshes, DWORD options, const D3DXMATRIX* geomXForms,
                              const D3DXMATRIX* textureXForms, const D3DVERTEXELEMENT9* declaration,
                              IDirect3DDevice9* device, ID3DXMesh** meshOut);

// The whole file as one mesh: every mesh of the frame tree, transformed by
// its frames, in file order; the file's vertex and face order is kept, and
// the face attributes are the material indexes. The materials buffer holds
// numMaterials D3DXMATERIAL records (texture names inside the buffer).
HRESULT D3DXLoadMeshFromXA(const char* filename, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                           ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials,
                           ID3DXMesh** mesh);
HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                  ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                                  DWORD* numMaterials, ID3DXMesh** mesh);
// A declaration is enough for the pointer below; the full interface is in d3dx9xof.h, which
// callers using its methods include themselves.
struct ID3DXFileData;
HRESULT D3DXLoadMeshFromXof(ID3DXFileData* meshData, DWORD options, IDirect3DDevice9* device,
                            ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                            DWORD* numMaterials, ID3DXMesh** mesh);
// Writes the mesh with its materials (position, and normals, first texture
// coordinates and diffuse colours where the mesh has them).
HRESULT D3DXSaveMeshToXA(const char* filename, ID3DXMesh* mesh, const DWORD* adjacency,
                         const D3DXMATERIAL* materials, const D3DXEFFECTINSTANCE* effectInstances,
                         DWORD numMaterials, DWORD format);
