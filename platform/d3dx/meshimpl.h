// The mesh object behind ID3DXMesh, and the bridge between device meshes
// and the plain arrays the mesh operations work on.
#pragma once

#include <vector>

#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshalgo.h"

struct ID3DXAnimationSet;

namespace d3dx {

// What the mesh operations need to know of a vertex declaration.
meshalgo::VertexLayout LayoutOf(const D3DVERTEXELEMENT9* declaration);

class MeshImpl final : public ComObject<ID3DXMesh> {
public:
    // Creates the buffers; false (with *hr) when the device refuses them.
    static MeshImpl* Create(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                            IDirect3DDevice9* device, HRESULT* hr);
    // A new mesh holding the arrays (faces, attributes, vertices as laid out).
    static MeshImpl* FromCpu(const meshalgo::CpuMesh& cpu, DWORD options, const D3DVERTEXELEMENT9* decl,
                             IDirect3DDevice9* device, HRESULT* hr);

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return numFaces_; }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
    DWORD GetNumBytesPerVertex() override { return stride_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) override;
    HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                      ID3DXMesh** cloneMesh) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** vb) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ib) override;
    HRESULT LockVertexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* tableSize) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) override;
    HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) override;
    HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override;
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) override;
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            ID3DXBuffer** vertexRemap) override;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD tableSize) override;

    // Copies of the buffers as arrays, and back (replacing the buffers).
    HRESULT ToCpu(meshalgo::CpuMesh& out);
    HRESULT Replace(const meshalgo::CpuMesh& cpu);
    const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return decl_; }
    bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }

private:
    MeshImpl() = default;
    HRESULT MakeBuffers(DWORD numFaces, DWORD numVertices);

    ComPtr<IDirect3DDevice9> device_;
    ComPtr<IDirect3DVertexBuffer9> vb_;
    ComPtr<IDirect3DIndexBuffer9> ib_;
    ComPtr<IDirect3DVertexDeclaration9> vdecl_;
    std::vector<D3DVERTEXELEMENT9> decl_;  // D3DDECL_END included
    DWORD options_ = 0, fvf_ = 0, stride_ = 0, numFaces_ = 0, numVertices_ = 0;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
};

MeshImpl* AsMesh(ID3DXBaseMesh* mesh);

namespace xfile {
struct XFlatMesh;
struct XMeshData;
struct XAnimationSetData;
}
// A mesh and its buffers (adjacency, materials with their texture names,
// empty effect instances) from a mesh read from an X file.
HRESULT MakeMeshFromX(const xfile::XFlatMesh& flat, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
                      ID3DXBuffer** materials, ID3DXBuffer** effectInstances, DWORD* numMaterials, ID3DXMesh** mesh);

// The mesh as X data: positions, and normals, first texture coordinates and
// diffuse colours where it has them; faces; the materials given.
HRESULT MeshToX(ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD numMaterials, xfile::XMeshData& out);

// The keys of an animation set made by this layer, as X data; false for
// sets of other makers.
bool AnimationSetToX(ID3DXAnimationSet* set, xfile::XAnimationSetData& out, double& ticksPerSecond);

}  // namespace d3dx
