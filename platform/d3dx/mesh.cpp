/*
 * Provides the D3DX mesh functions on top of the algorithms in d3dx::meshalgo. The usual path
 * copies a mesh into a CpuMesh with ToCpu, runs an algorithm on the copy, and stores the result.
 * Normals and welding write it back into the same mesh with Replace; cleaning, simplifying and
 * joining leave their input alone and build a new mesh with FromCpu. Because the work is done on a
 * copy, an algorithm that fails leaves the caller's mesh as it was.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshimpl.h"

using d3dx::AsMesh;
using d3dx::MeshImpl;
using d3dx::meshalgo::CpuMesh;
using d3dx::meshalgo::Vec3;

namespace {

Vec3 V(const D3DXVECTOR3* v) { return {v->x, v->y, v->z}; }

// The common end of the box and sphere functions: gives the generated shape a position and normal
// layout and, on request, its adjacency. An empty shape is refused.
HRESULT Shape(IDirect3DDevice9* device, const CpuMesh& cpu, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (!device || !mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (adjacency) *adjacency = nullptr;
    if (cpu.FaceCount() == 0) return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL, decl);
    if (FAILED(hr)) return hr;
    // On failure FromCpu gives null and the reason is taken from hr, a pattern the other functions
    // here follow as well.
    MeshImpl* m = MeshImpl::FromCpu(cpu, D3DXMESH_MANAGED, decl, device, &hr);
    if (!m) return hr;
    if (adjacency) {
        // The buffer is sized in bytes, four for each adjacency entry.
        auto adj = d3dx::meshalgo::GenerateAdjacency(cpu, 0.0f);
        *adjacency = D3DXMakeBuffer(adj.data(), DWORD(adj.size() * 4));
    }
    *mesh = m;
    return S_OK;
}

}  // namespace

HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                       IDirect3DDevice9* device, ID3DXMesh** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    HRESULT hr;
    *mesh = MeshImpl::Create(numFaces, numVertices, options, declaration, device, &hr);
    // hr has no starting value and is read only when Create returned null, so Create has to set it
    // on every failure.
    return *mesh ? S_OK : hr;
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** mesh) {
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr)) return hr;
    // From here on both ways of creating a mesh are the same; decl only has to live until this
    // call returns.
    return D3DXCreateMesh(numFaces, numVertices, options, decl, device, mesh);
}

HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      ID3DXBuffer** adjacency) {
    // Negative sides are refused, but a side of 0 goes through and gives a flat box.
    if (width < 0 || height < 0 || depth < 0) return D3DERR_INVALIDCALL;
    return Shape(device, d3dx::meshalgo::MakeBox(width, height, depth), mesh, adjacency);
}

HRESULT D3DXCreateSphere(IDirect3DDevice9* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) {
    if (radius < 0 || slices < 2 || stacks < 2) return D3DERR_INVALIDCALL;
    return Shape(device, d3dx::meshalgo::MakeSphere(radius, slices, stacks), mesh, adjacency);
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
    // A position is three floats, 12 bytes, so a smaller stride would make vertices overlap.
    // firstPosition points at the position inside the first vertex, and stride leads to the next
    // one.
    if (!firstPosition || !min || !max || stride < 12) return D3DERR_INVALIDCALL;
    Vec3 mn, mx;
    d3dx::meshalgo::ComputeBoundingBox(firstPosition, numVertices, stride, mn, mx);
    *min = D3DXVECTOR3(mn[0], mn[1], mn[2]);
    *max = D3DXVECTOR3(mx[0], mx[1], mx[2]);
    return S_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                                  D3DXVECTOR3* center, float* radius) {
    if (!firstPosition || !center || !radius || stride < 12) return D3DERR_INVALIDCALL;
    Vec3 c;
    d3dx::meshalgo::ComputeBoundingSphere(firstPosition, numVertices, stride, c, *radius);
    *center = D3DXVECTOR3(c[0], c[1], c[2]);
    return S_OK;
}

// The adjacency argument is ignored. Replace runs only after the normals were worked out, so a
// failure before it changes nothing in the mesh.
HRESULT D3DXComputeNormals(ID3DXBaseMesh* base, const DWORD*) {
    if (!base) return D3DERR_INVALIDCALL;
    MeshImpl* m = AsMesh(base);
    CpuMesh cpu;
    HRESULT hr = m->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    if (!d3dx::meshalgo::ComputeNormals(cpu)) return D3DERR_INVALIDCALL;
    return m->Replace(cpu);
}

// On a miss the call still succeeds, with *hit 0, a count of 0 and no hit buffer; faceIndex, u, v
// and dist are then left untouched. The mesh is copied anew for each call, which is worth knowing
// when casting many rays.
HRESULT D3DXIntersect(ID3DXBaseMesh* base, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, BOOL* hit,
                      DWORD* faceIndex, float* u, float* v, float* dist, ID3DXBuffer** allHits, DWORD* countOfHits) {
    if (allHits) *allHits = nullptr;
    if (!base || !rayPos || !rayDir || !hit) return D3DERR_INVALIDCALL;
    *hit = 0;
    CpuMesh cpu;
    HRESULT hr = AsMesh(base)->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    d3dx::meshalgo::RayHit nearest{};
    auto hits = d3dx::meshalgo::IntersectMesh(cpu, V(rayPos), V(rayDir), &nearest);
    if (countOfHits) *countOfHits = DWORD(hits.size());
    if (!hits.empty()) {
        *hit = 1;
        // The single outputs describe the nearest hit, while allHits lists every one found.
        if (faceIndex) *faceIndex = nearest.face;
        if (u) *u = nearest.u;
        if (v) *v = nearest.v;
        if (dist) *dist = nearest.distance;
        if (allHits) {
            std::vector<D3DXINTERSECTINFO> all;
            for (const auto& h : hits) all.push_back({h.face, h.u, h.v, h.distance});
            *allHits = D3DXMakeBuffer(all.data(), DWORD(all.size() * sizeof(D3DXINTERSECTINFO)));
        }
    }
    return S_OK;
}

// The cleaning type and the incoming adjacency are ignored. The result keeps the options and the
// declaration of the input mesh.
HRESULT D3DXCleanMesh(D3DXCLEANTYPE, ID3DXMesh* meshIn, const DWORD*, ID3DXMesh** meshOut, DWORD* adjacencyOut,
                      ID3DXBuffer** errorsAndWarnings) {
    if (errorsAndWarnings) *errorsAndWarnings = nullptr;
    if (!meshIn || !meshOut) return D3DERR_INVALIDCALL;
    *meshOut = nullptr;
    MeshImpl* in = AsMesh(meshIn);
    CpuMesh cpu;
    HRESULT hr = in->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    // Back faces that share their vertices get vertices of their own (the
    // one cleaning the layer does; bow ties are left as they are).
    d3dx::meshalgo::CleanBackFacing(cpu);
    IDirect3DDevice9* device = nullptr;
    // GetDevice hands out a reference, which is released once FromCpu is done and before its
    // result is tested, so neither path leaks it.
    in->GetDevice(&device);
    MeshImpl* out = MeshImpl::FromCpu(cpu, in->GetOptions(), in->Declaration().data(), device, &hr);
    if (device) device->Release();
    if (!out) return hr;
    if (adjacencyOut) {
        auto adj = d3dx::meshalgo::GenerateAdjacency(cpu, 0.0f);
        // The caller's array must hold all entries, three per face by D3DX convention.
        std::copy(adj.begin(), adj.end(), adjacencyOut);
    }
    *meshOut = out;
    return S_OK;
}

// Welds in place. Of the optional outputs, the adjacency and the face remap go into arrays of the
// caller, while the vertex remap comes back in a new buffer.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons, const DWORD*,
                         DWORD* adjacencyOut, DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    if (!mesh) return D3DERR_INVALIDCALL;
    MeshImpl* m = AsMesh(mesh);
    CpuMesh cpu;
    HRESULT hr = m->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    d3dx::meshalgo::WeldTolerances tol;
    // Without epsilons the default values of WeldTolerances stay in force.
    if (epsilons) {
        tol.position = epsilons->Position;
        tol.blendWeights = epsilons->BlendWeights;
        tol.normal = epsilons->Normal;
        tol.pointSize = epsilons->PSize;
        tol.specular = epsilons->Specular;
        tol.diffuse = epsilons->Diffuse;
        // Eight texture coordinate sets, each with a tolerance of its own.
        std::copy(epsilons->Texcoord, epsilons->Texcoord + 8, tol.texcoord.begin());
        tol.tangent = epsilons->Tangent;
        tol.binormal = epsilons->Binormal;
        tol.tessFactor = epsilons->TessFactor;
    }
    std::vector<std::uint32_t> remap;
    d3dx::meshalgo::WeldVertices(cpu, flags, tol, &remap);
    // The outputs below are filled only once the mesh holds the welded data; until then only
    // vertexRemap has been touched, set to null.
    if (FAILED(hr = m->Replace(cpu))) return hr;
    if (faceRemap)
        for (DWORD f = 0; f < m->GetNumFaces(); ++f) faceRemap[f] = f;
    if (adjacencyOut) {
        // Worked out from the welded copy, so it describes the mesh as it is now.
        auto adj = d3dx::meshalgo::GenerateAdjacency(cpu, 0.0f);
        std::copy(adj.begin(), adj.end(), adjacencyOut);
    }
    if (vertexRemap) *vertexRemap = D3DXMakeBuffer(remap.data(), DWORD(remap.size() * 4));
    return S_OK;
}

// The adjacency and both kinds of weights are ignored. minValue counts faces or vertices depending
// on options.
HRESULT D3DXSimplifyMesh(ID3DXMesh* meshIn, const DWORD*, const void*, const float*, DWORD minValue, DWORD options,
                         ID3DXMesh** meshOut) {
    if (!meshIn || !meshOut) return D3DERR_INVALIDCALL;
    *meshOut = nullptr;
    MeshImpl* in = AsMesh(meshIn);
    CpuMesh cpu;
    HRESULT hr = in->ToCpu(cpu);
    if (FAILED(hr)) return hr;
    if (options & D3DXMESHSIMP_FACE) {
        // By faces: about two faces per vertex on a closed surface.
        DWORD faces = std::max<DWORD>(1, minValue);
        std::size_t nf = cpu.FaceCount();
        if (faces < nf) {
            // Turns the wanted faces into vertices in the mesh's own proportion: 1000 vertices,
            // 2000 faces and 500 wanted give 1000 * 500 / 2000 = 250. Multiplying first keeps the
            // fraction from being lost. faces is at least 1 and below nf here, so nf cannot be 0.
            std::uint32_t target = std::uint32_t(std::max<std::size_t>(3, cpu.VertexCount() * faces / nf));
            d3dx::meshalgo::SimplifyToVertexCount(cpu, target);
        }
    } else {
        // Three vertices are the least that can still make a triangle.
        d3dx::meshalgo::SimplifyToVertexCount(cpu, std::max<DWORD>(3, minValue));
    }
    if (cpu.FaceCount() == 0) return D3DXERR_INVALIDMESH;
    IDirect3DDevice9* device = nullptr;
    in->GetDevice(&device);
    MeshImpl* out = MeshImpl::FromCpu(cpu, in->GetOptions(), in->Declaration().data(), device, &hr);
    if (device) device->Release();
    if (!out) return hr;
    *meshOut = out;
    return S_OK;
}

// Joins the meshes in array order into one vertex list and one index list. A null entry ends the
// call with an error and no result.
HRESULT D3DXConcatenateMeshes(ID3DXMesh** meshes, UINT numMeshes, DWORD options, const D3DXMATRIX* geomXForms,
                              const D3DXMATRIX*, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                              ID3DXMesh** meshOut) {
    if (!meshes || numMeshes == 0 || !meshOut || !device) return D3DERR_INVALIDCALL;
    *meshOut = nullptr;
    std::vector<D3DVERTEXELEMENT9> decl;
    if (declaration) {
        // D3DXGetDeclLength leaves out the end marker; the + 1 copies it too, as the code reading
        // decl needs it to find the end.
        decl.assign(declaration, declaration + D3DXGetDeclLength(declaration) + 1);
    } else {
        decl = AsMesh(meshes[0])->Declaration();
    }
    CpuMesh all;
    all.layout = d3dx::LayoutOf(decl.data());
    // Null when the common layout has no normals, in which case only positions are moved.
    const auto* normal = all.layout.Find(d3dx::meshalgo::Part::Normal);
    for (UINT i = 0; i < numMeshes; ++i) {
        if (!meshes[i]) return D3DERR_INVALIDCALL;
        // Each mesh in the common layout first, then moved by its matrix.
        ID3DXMesh* clone = nullptr;
        // The clone brings the vertices into the common layout and keeps the input mesh unchanged.
        // The 32-bit option is passed on, so a caller asking for wide indices gets them here as
        // well.
        HRESULT hr = meshes[i]->CloneMesh(D3DXMESH_SYSTEMMEM | (options & D3DXMESH_32BIT), decl.data(), device, &clone);
        if (FAILED(hr)) return hr;
        CpuMesh part;
        hr = AsMesh(clone)->ToCpu(part);
        clone->Release();
        if (FAILED(hr)) return hr;
        if (geomXForms) {
            // One matrix belongs to each mesh, so the array must have numMeshes entries.
            const D3DXMATRIX& m = geomXForms[i];
            for (std::size_t v = 0; v < part.VertexCount(); ++v) {
                D3DXVECTOR3 p, q;
                // The position is taken from the first 12 bytes of a vertex. The store is plain
                // bytes, so values go in and out by memcpy.
                std::memcpy(&p, part.vertices.data() + v * part.layout.stride, 12);
                D3DXVec3TransformCoord(&q, &p, &m);
                std::memcpy(part.vertices.data() + v * part.layout.stride, &q, 12);
                if (normal) {
                    std::memcpy(&p, part.vertices.data() + v * part.layout.stride + normal->offset, 12);
                    // A normal is a direction and takes no translation; normalising afterwards
                    // undoes the change of length a scaling matrix causes.
                    D3DXVec3TransformNormal(&q, &p, &m);
                    D3DXVec3Normalize(&q, &q);
                    std::memcpy(part.vertices.data() + v * part.layout.stride + normal->offset, &q, 12);
                }
            }
        }
        // Taken before the vertices are appended: after a first mesh of 8 vertices, index 0 of the
        // second becomes 8.
        std::uint32_t base = std::uint32_t(all.VertexCount());
        all.vertices.insert(all.vertices.end(), part.vertices.begin(), part.vertices.end());
        for (auto idx : part.indices) all.indices.push_back(idx + base);
        // Attribute numbers are not shifted, so faces numbered 0 in two meshes share that number
        // in the result.
        all.attributes.insert(all.attributes.end(), part.attributes.begin(), part.attributes.end());
    }
    HRESULT hr;
    MeshImpl* out = MeshImpl::FromCpu(all, options, decl.data(), device, &hr);
    if (!out) return hr;
    *meshOut = out;
    return S_OK;
}
