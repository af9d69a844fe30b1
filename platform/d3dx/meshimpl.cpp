/*
 * Implements the D3DX mesh on a Direct3D 9 vertex and index buffer, with the face attributes and
 * the attribute table kept in ordinary memory. Operations on the geometry copy the buffers into a
 * CpuMesh with ToCpu, run the array algorithms on it, and write the result back through Replace or
 * into a new mesh through FromCpu. Replace is the one way back into the buffers: it checks the
 * data, makes new buffers when the counts change, and clears the attribute table. Whoever still
 * has valid ranges must therefore set the table after it. Drawing goes by that table, or by the
 * attributes themselves when it is empty.
 */
#include "platform/d3dx/meshimpl.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace d3dx {

using meshalgo::CpuMesh;
using meshalgo::Part;
using meshalgo::VertexLayout;
using meshalgo::VertexPart;

// Translates a Direct3D declaration into the layout that the array algorithms read. Only stream 0
// counts, as the mesh has a single vertex buffer. Parts keep the order of the declaration.
meshalgo::VertexLayout LayoutOf(const D3DVERTEXELEMENT9* decl) {
    VertexLayout l;
    l.stride = D3DXGetDeclVertexSize(decl, 0);
    for (UINT i = 0, n = D3DXGetDeclLength(decl); i < n; ++i) {
        const D3DVERTEXELEMENT9& e = decl[i];
        if (e.Stream != 0) continue;
        VertexPart p;
        p.offset = e.Offset;
        p.size = D3D9DeclTypeSize(e.Type);
        p.index = e.UsageIndex;
        p.isColor = e.Type == D3DDECLTYPE_D3DCOLOR;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT: p.part = Part::Position; break;
        case D3DDECLUSAGE_BLENDWEIGHT: p.part = Part::BlendWeight; break;
        case D3DDECLUSAGE_NORMAL: p.part = Part::Normal; break;
        case D3DDECLUSAGE_PSIZE: p.part = Part::PointSize; break;
        // Colour 0 is diffuse and every higher colour index counts as specular.
        case D3DDECLUSAGE_COLOR: p.part = e.UsageIndex == 0 ? Part::Diffuse : Part::Specular; break;
        case D3DDECLUSAGE_TEXCOORD: p.part = Part::TexCoord; break;
        case D3DDECLUSAGE_TANGENT: p.part = Part::Tangent; break;
        case D3DDECLUSAGE_BINORMAL: p.part = Part::Binormal; break;
        case D3DDECLUSAGE_TESSFACTOR: p.part = Part::TessFactor; break;
        default: p.part = Part::Other; break;
        }
        // Colour 1 would otherwise keep index 1, and a Find for Specular with its default index 0
        // would miss it.
        if (p.part == Part::Specular) p.index = 0;
        l.parts.push_back(p);
    }
    return l;
}

// The cast is not checked at run time, so the mesh must be one that this class implements.
MeshImpl* AsMesh(ID3DXBaseMesh* mesh) { return static_cast<MeshImpl*>(static_cast<ID3DXMesh*>(mesh)); }

namespace {

// System memory wins when both bits are set; with neither, the buffer goes into the default pool.
// The bits are parameters because vertex and index buffers have separate option flags.
D3DPOOL PoolOf(DWORD options, DWORD systemBit, DWORD managedBit) {
    if (options & systemBit) return D3DPOOL_SYSTEMMEM;
    if (options & managedBit) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The first three flags differ between vertex and index buffers, so the caller passes them in; the
// do-not-clip option applies to both.
DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
    DWORD u = 0;
    if (options & writeOnly) u |= D3DUSAGE_WRITEONLY;
    if (options & dynamic) u |= D3DUSAGE_DYNAMIC;
    if (options & software) u |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP) u |= D3DUSAGE_DONOTCLIP;
    return u;
}

}  // namespace

// Sets the counts and starts over with fresh buffers. Attributes become 0 and the table is
// emptied, since its ranges were made for the old faces. The contents of the new buffers are
// undefined until the caller fills them.
HRESULT MeshImpl::MakeBuffers(DWORD numFaces, DWORD numVertices) {
    numFaces_ = numFaces;
    numVertices_ = numVertices;
    attributes_.assign(numFaces, 0);
    table_.clear();
    vb_.reset();
    ib_.reset();
    // Direct3D refuses a buffer of length zero, hence the minimum of one byte here and of one
    // index below.
    HRESULT hr = device_->CreateVertexBuffer(
        std::max<UINT>(1, numVertices * stride_),
        UsageOf(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), fvf_,
        PoolOf(options_, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), vb_.put(), nullptr);
    if (FAILED(hr)) return hr;
    // With 16-bit indices a box of 12 faces needs 12 * 3 * 2 = 72 bytes, with 32-bit ones 144.
    UINT indexBytes = Uses32BitIndices() ? 4 : 2;
    return device_->CreateIndexBuffer(
        std::max<UINT>(indexBytes, numFaces * 3 * indexBytes),
        UsageOf(options_, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
        Uses32BitIndices() ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
        PoolOf(options_, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), ib_.put(), nullptr);
}

// Makes a mesh with unfilled buffers. On success the caller owns the reference; on failure the
// result is null and hr tells why. The error code is set before the checks, so that each early
// return already carries it.
MeshImpl* MeshImpl::Create(DWORD numFaces, DWORD numVertices, DWORD options, const D3DVERTEXELEMENT9* decl,
                           IDirect3DDevice9* device, HRESULT* hr) {
    *hr = D3DERR_INVALIDCALL;
    if (!device || !decl || numFaces == 0 || numVertices == 0) return nullptr;
    // 16-bit indices are held to 65535 vertices; a larger mesh has to ask for 32-bit ones.
    if (!(options & D3DXMESH_32BIT) && numVertices > 65535) return nullptr;
    UINT n = D3DXGetDeclLength(decl);
    if (n == 0) return nullptr;
    MeshImpl* m = new (std::nothrow) MeshImpl();
    if (!m) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    m->device_ = device;
    m->options_ = options;
    m->decl_.assign(decl, decl + n);
    // The end marker is stored too, so decl_ can be handed to any function that expects a
    // terminated declaration. Loops over the elements must stop one short of its size.
    m->decl_.push_back(D3DDECL_END());
    m->stride_ = D3DXGetDeclVertexSize(decl, 0);
    // Not every declaration has an FVF equivalent. Zero marks that case, and DrawSubset then sets
    // the vertex declaration instead.
    if (FAILED(D3DXFVFFromDeclarator(decl, &m->fvf_))) m->fvf_ = 0;
    *hr = device->CreateVertexDeclaration(m->decl_.data(), m->vdecl_.put());
    if (SUCCEEDED(*hr)) *hr = m->MakeBuffers(numFaces, numVertices);
    if (FAILED(*hr)) {
        // Gives up the only reference, and with it whatever was created so far.
        m->Release();
        return nullptr;
    }
    return m;
}

// Builds a device mesh from arrays whose stride must match the declaration. Create makes the
// buffers and Replace fills them.
MeshImpl* MeshImpl::FromCpu(const CpuMesh& cpu, DWORD options, const D3DVERTEXELEMENT9* decl,
                            IDirect3DDevice9* device, HRESULT* hr) {
    // Switches to 32-bit indices by itself, because Create would refuse this many vertices without
    // the option.
    if (cpu.VertexCount() > 65535) options |= D3DXMESH_32BIT;
    // The minimum of 1 only gets an empty mesh past Create. Replace then refuses it with
    // D3DERR_INVALIDCALL, so the result is null.
    MeshImpl* m = Create(DWORD(std::max<std::size_t>(1, cpu.FaceCount())), DWORD(std::max<std::size_t>(1, cpu.VertexCount())),
                         options, decl, device, hr);
    if (!m) return nullptr;
    *hr = m->Replace(cpu);
    if (FAILED(*hr)) {
        m->Release();
        return nullptr;
    }
    return m;
}

// Copies the whole mesh into plain arrays and widens 16-bit indices, so the algorithms see one
// index size. The copy is independent: changes to it reach the device only through Replace. After
// a failed lock the output is incomplete and must not be used.
HRESULT MeshImpl::ToCpu(CpuMesh& out) {
    out = CpuMesh{};
    out.layout = LayoutOf(decl_.data());
    out.layout.stride = stride_;
    void* p = nullptr;
    HRESULT hr = vb_->Lock(0, 0, &p, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.vertices.assign(b, b + std::size_t(numVertices_) * stride_);
    vb_->Unlock();
    if (FAILED(hr = ib_->Lock(0, 0, &p, D3DLOCK_READONLY))) return hr;
    out.indices.resize(std::size_t(numFaces_) * 3);
    if (Uses32BitIndices()) {
        std::memcpy(out.indices.data(), p, out.indices.size() * 4);
    } else {
        const auto* s = static_cast<const std::uint16_t*>(p);
        for (std::size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = s[i];
    }
    ib_->Unlock();
    out.attributes = attributes_;
    return S_OK;
}

// Writes arrays back into this mesh, whose stride, declaration and index size stay as they are.
// All checks come before the first change, so refused data leaves the mesh untouched.
HRESULT MeshImpl::Replace(const CpuMesh& cpu) {
    if (cpu.layout.stride != stride_ || cpu.FaceCount() == 0 || cpu.VertexCount() == 0) return D3DERR_INVALIDCALL;
    if (!Uses32BitIndices() && cpu.VertexCount() > 65535) return D3DERR_INVALIDCALL;
    // An index past the last vertex would make the device read outside the vertex buffer.
    for (std::uint32_t i : cpu.indices)
        if (i >= cpu.VertexCount()) return D3DXERR_INVALIDMESH;
    // With equal counts the existing buffers are reused, and pointers to them that others hold
    // stay current. Otherwise both are made anew.
    if (cpu.FaceCount() != numFaces_ || cpu.VertexCount() != numVertices_) {
        HRESULT hr = MakeBuffers(DWORD(cpu.FaceCount()), DWORD(cpu.VertexCount()));
        if (FAILED(hr)) return hr;
    }
    void* p = nullptr;
    HRESULT hr = vb_->Lock(0, 0, &p, 0);
    if (FAILED(hr)) return hr;
    std::memcpy(p, cpu.vertices.data(), cpu.vertices.size());
    vb_->Unlock();
    if (FAILED(hr = ib_->Lock(0, 0, &p, 0))) return hr;
    if (Uses32BitIndices()) {
        std::memcpy(p, cpu.indices.data(), cpu.indices.size() * 4);
    } else {
        auto* d = static_cast<std::uint16_t*>(p);
        for (std::size_t i = 0; i < cpu.indices.size(); ++i) d[i] = std::uint16_t(cpu.indices[i]);
    }
    ib_->Unlock();
    attributes_ = cpu.attributes;
    // Faces without an attribute in the input get 0, which keeps one entry per face.
    attributes_.resize(numFaces_, 0);
    // The faces may now be in another order, so old ranges could point at the wrong ones.
    table_.clear();
    return S_OK;
}

HRESULT MeshImpl::DrawSubset(DWORD attribId) {
    IDirect3DDevice9* d = device_.get();
    HRESULT hr = d->SetStreamSource(0, vb_.get(), 0, stride_);
    if (SUCCEEDED(hr)) hr = d->SetIndices(ib_.get());
    // The FVF is used where one exists, otherwise the declaration object.
    if (SUCCEEDED(hr)) hr = fvf_ ? d->SetFVF(fvf_) : d->SetVertexDeclaration(vdecl_.get());
    if (FAILED(hr)) return hr;
    // The first range with this attribute that has faces is drawn and ends the search, so the
    // table should hold one range per attribute. An attribute without faces draws nothing and
    // still succeeds.
    if (!table_.empty()) {
        for (const auto& r : table_)
            if (r.AttribId == attribId && r.FaceCount)
                return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount, r.FaceStart * 3,
                                               r.FaceCount);
        return S_OK;
    }
    // Without a table: every run of faces with that attribute, in face order.
    for (DWORD f = 0; f < numFaces_;) {
        if (attributes_[f] != attribId) {
            ++f;
            continue;
        }
        // For attributes 0, 0, 1, 0 and attribId 0 this makes two calls: faces 0 and 1 from index
        // 0, then face 3 from index 9.
        DWORD start = f;
        while (f < numFaces_ && attributes_[f] == attribId) ++f;
        hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices_, start * 3, f - start);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT MeshImpl::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration) return D3DERR_INVALIDCALL;
    // The end marker is copied along, so the caller's array needs room for it as well.
    std::copy(decl_.begin(), decl_.end(), declaration);
    return S_OK;
}

HRESULT MeshImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_.copy();
    return S_OK;
}

HRESULT MeshImpl::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** cloneMesh) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    HRESULT hr = D3DXDeclaratorFromFVF(fvf, decl);
    if (FAILED(hr)) return hr;
    // From here on both kinds of clone share one path.
    return CloneMesh(options, decl, device, cloneMesh);
}

namespace {

// Copies one element into another layout, converting between float counts
// (missing components are 0, w of a position 1) and leaving colours as bytes.
void ConvertElement(const D3DVERTEXELEMENT9& from, const std::uint8_t* src, const D3DVERTEXELEMENT9& to,
                    std::uint8_t* dst) {
    auto floats = [](BYTE t) -> int {
        switch (t) {
        case D3DDECLTYPE_FLOAT1: return 1;
        case D3DDECLTYPE_FLOAT2: return 2;
        case D3DDECLTYPE_FLOAT3: return 3;
        case D3DDECLTYPE_FLOAT4: return 4;
        default: return 0;
        }
    };
    // A count of 0 marks a type that is not made of plain floats; such an element is copied only
    // between equal types.
    int nf = floats(from.Type), nt = floats(to.Type);
    if (nf && nt) {
        // The defaults go in first and the source overwrites as many as it has. A position (1, 2,
        // 3) widened to four floats becomes (1, 2, 3, 1); a texture coordinate (0.5, 0.25) widened
        // to three becomes (0.5, 0.25, 0). Narrowing drops the last components.
        float v[4] = {0, 0, 0, 1};
        if (to.Usage != D3DDECLUSAGE_POSITION && to.Usage != D3DDECLUSAGE_POSITIONT) v[3] = 0;
        std::memcpy(v, src + from.Offset, std::size_t(nf) * 4);
        std::memcpy(dst + to.Offset, v, std::size_t(nt) * 4);
    } else if (from.Type == to.Type) {
        std::memcpy(dst + to.Offset, src + from.Offset, D3D9DeclTypeSize(from.Type));
    }
}

}  // namespace

// Builds a copy of this mesh in another vertex format, with the same faces, vertex order and
// attributes. A null device means the device of this mesh. The caller owns the clone.
HRESULT MeshImpl::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                            ID3DXMesh** cloneMesh) {
    if (!cloneMesh || !declaration) return D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    CpuMesh src;
    HRESULT hr = ToCpu(src);
    if (FAILED(hr)) return hr;
    CpuMesh dst;
    dst.layout = LayoutOf(declaration);
    dst.indices = src.indices;
    dst.attributes = src.attributes;
    // Zeroed first, so elements that the source lacks end up as 0.
    dst.vertices.assign(std::size_t(numVertices_) * dst.layout.stride, 0);
    UINT nTo = D3DXGetDeclLength(declaration);
    for (UINT t = 0; t < nTo; ++t) {
        const D3DVERTEXELEMENT9& to = declaration[t];
        const D3DVERTEXELEMENT9* from = nullptr;
        // Elements are paired by usage and usage index, not by offset or type. The loop stops
        // before the end marker.
        for (std::size_t f = 0; f + 1 < decl_.size(); ++f)
            if (decl_[f].Usage == to.Usage && decl_[f].UsageIndex == to.UsageIndex) from = &decl_[f];
        if (!from) continue;
        for (DWORD v = 0; v < numVertices_; ++v)
            ConvertElement(*from, src.vertices.data() + std::size_t(v) * stride_, to,
                           dst.vertices.data() + std::size_t(v) * dst.layout.stride);
    }
    MeshImpl* m = FromCpu(dst, options, declaration, device ? device : device_.get(), &hr);
    if (!m) return hr;
    // Set after FromCpu, which leaves the table empty. The ranges still hold because neither faces
    // nor vertices were moved.
    m->table_ = table_;
    *cloneMesh = m;
    return S_OK;
}

HRESULT MeshImpl::GetVertexBuffer(IDirect3DVertexBuffer9** vb) {
    if (!vb) return D3DERR_INVALIDCALL;
    *vb = vb_.copy();
    return S_OK;
}

HRESULT MeshImpl::GetIndexBuffer(IDirect3DIndexBuffer9** ib) {
    if (!ib) return D3DERR_INVALIDCALL;
    *ib = ib_.copy();
    return S_OK;
}

HRESULT MeshImpl::LockVertexBuffer(DWORD flags, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    // Offset and size 0 lock the whole buffer. Each lock needs its matching unlock before the mesh
    // is drawn.
    return vb_->Lock(0, 0, data, flags);
}
HRESULT MeshImpl::UnlockVertexBuffer() { return vb_->Unlock(); }
HRESULT MeshImpl::LockIndexBuffer(DWORD flags, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    return ib_->Lock(0, 0, data, flags);
}
HRESULT MeshImpl::UnlockIndexBuffer() { return ib_->Unlock(); }

HRESULT MeshImpl::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* tableSize) {
    if (!tableSize) return D3DERR_INVALIDCALL;
    // A null table only asks for the number of ranges. Otherwise tableSize is the room in the
    // caller's array: room for 2 with 5 ranges stored copies the first 2.
    if (!table) {
        *tableSize = DWORD(table_.size());
        return S_OK;
    }
    std::copy(table_.begin(), table_.begin() + std::min<std::size_t>(*tableSize, table_.size()), table);
    return S_OK;
}

HRESULT MeshImpl::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD tableSize) {
    if (!table && tableSize) return D3DERR_INVALIDCALL;
    // Every range is checked before anything is stored, so a refused table leaves the old one in
    // place.
    for (DWORD i = 0; i < tableSize; ++i)
        if (table[i].FaceStart + table[i].FaceCount > numFaces_ ||
            table[i].VertexStart + table[i].VertexCount > numVertices_)
            return D3DERR_INVALIDCALL;
    // A size of 0 empties the table, and DrawSubset goes back to scanning the attributes.
    table_.assign(table, table + tableSize);
    return S_OK;
}

// Writes three entries per face, so the caller's array must hold three times the face count.
HRESULT MeshImpl::GenerateAdjacency(float epsilon, DWORD* adjacency) {
    if (!adjacency) return D3DERR_INVALIDCALL;
    CpuMesh cpu;
    HRESULT hr = ToCpu(cpu);
    if (FAILED(hr)) return hr;
    auto adj = meshalgo::GenerateAdjacency(cpu, epsilon);
    std::copy(adj.begin(), adj.end(), adjacency);
    return S_OK;
}

HRESULT MeshImpl::ConvertAdjacencyToPointReps(const DWORD*, DWORD* pointReps) {
    // Each vertex stands for every vertex at its position (the first one).
    if (!pointReps) return D3DERR_INVALIDCALL;
    CpuMesh cpu;
    HRESULT hr = ToCpu(cpu);
    if (FAILED(hr)) return hr;
    // Positions must be exactly equal. For positions A, B, A the result is 0, 1, 0. Each vertex is
    // compared with those before it, so the time grows with the square of the vertex count.
    for (DWORD v = 0; v < numVertices_; ++v) {
        pointReps[v] = v;
        auto p = cpu.Position(v);
        for (DWORD w = 0; w < v; ++w)
            if (cpu.Position(w) == p) {
                pointReps[v] = w;
                break;
            }
    }
    return S_OK;
}

HRESULT MeshImpl::ConvertPointRepsToAdjacency(const DWORD*, DWORD* adjacency) {
    return GenerateAdjacency(0.0f, adjacency);
}

// Gives the existing vertex bytes a new meaning without moving them, which is why the stride must
// stay the same.
HRESULT MeshImpl::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
    if (!declaration || D3DXGetDeclVertexSize(declaration, 0) != stride_) return D3DERR_INVALIDCALL;
    UINT n = D3DXGetDeclLength(declaration);
    ComPtr<IDirect3DVertexDeclaration9> vd;
    // Created before any member changes, so a failure leaves the old declaration in force.
    HRESULT hr = device_->CreateVertexDeclaration(declaration, vd.put());
    if (FAILED(hr)) return hr;
    decl_.assign(declaration, declaration + n);
    decl_.push_back(D3DDECL_END());
    vdecl_ = std::move(vd);
    if (FAILED(D3DXFVFFromDeclarator(declaration, &fvf_))) fvf_ = 0;
    return S_OK;
}

HRESULT MeshImpl::LockAttributeBuffer(DWORD, DWORD** data) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = attributes_.data();
    return S_OK;
}

HRESULT MeshImpl::UnlockAttributeBuffer() { return S_OK; }

// Optimises a copy in memory and writes it back, then fills whichever optional outputs were asked
// for. The remaps and the new adjacency are in the new order and sized by the new counts, which
// can be smaller than before.
HRESULT MeshImpl::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                  ID3DXBuffer** vertexRemap) {
    if (vertexRemap) *vertexRemap = nullptr;
    CpuMesh cpu;
    HRESULT hr = ToCpu(cpu);
    if (FAILED(hr)) return hr;
    std::vector<std::uint32_t> faces, verts;
    // The flags go through unchanged, so the constants in meshalgo::opt must keep the values of
    // their D3DXMESHOPT counterparts.
    meshalgo::Optimize(cpu, flags, &faces, &verts);
    // Compacting can drop every face. This is caught before Replace, so the mesh keeps its old
    // contents.
    if (cpu.FaceCount() == 0) return D3DXERR_INVALIDMESH;
    std::vector<DWORD> oldAdj;
    // Copied now because Replace changes numFaces_, and so that the caller may pass the same array
    // as input and output.
    if (adjacencyIn) oldAdj.assign(adjacencyIn, adjacencyIn + std::size_t(numFaces_) * 3);
    if (FAILED(hr = Replace(cpu))) return hr;
    // Has to follow Replace, which clears the table. Without any of these flags it stays empty.
    if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
        auto ranges = meshalgo::BuildAttributeTable(cpu);
        table_.clear();
        for (const auto& r : ranges)
            table_.push_back({r.attribId, r.faceStart, r.faceCount, r.vertexStart, r.vertexCount});
    }
    if (faceRemap) std::copy(faces.begin(), faces.end(), faceRemap);
    if (adjacencyOut) {
        if (!oldAdj.empty()) {
            // The old neighbours, renumbered to the new face order.
            std::vector<DWORD> newOf(oldAdj.size() / 3, UNUSED32);
            // Turns new-to-old into old-to-new. With four old faces and faces = 2, 0, 3, newOf
            // becomes 1, unused, 0, 2.
            for (std::size_t i = 0; i < faces.size(); ++i) newOf[faces[i]] = DWORD(i);
            for (std::size_t i = 0; i < faces.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    DWORD n = oldAdj[std::size_t(faces[i]) * 3 + std::size_t(k)];
                    // In that example old neighbour 3 becomes 2, while neighbour 1, a dropped
                    // face, becomes UNUSED32. An edge that had no neighbour fails the range test
                    // and also stays UNUSED32.
                    adjacencyOut[i * 3 + std::size_t(k)] = n < newOf.size() ? newOf[n] : UNUSED32;
                }
        } else {
            auto adj = meshalgo::GenerateAdjacency(cpu, 0.0f);
            std::copy(adj.begin(), adj.end(), adjacencyOut);
        }
    }
    // Holds one 32-bit old vertex number per new vertex. The caller releases the buffer.
    if (vertexRemap) *vertexRemap = D3DXMakeBuffer(verts.data(), DWORD(verts.size() * 4));
    return S_OK;
}

// Leaves this mesh alone and optimises a clone with the same options, format and device. The clone
// keeps the face order, so the caller's adjacency fits it too.
HRESULT MeshImpl::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                           ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) {
    if (!optMesh) return D3DERR_INVALIDCALL;
    *optMesh = nullptr;
    ID3DXMesh* copy = nullptr;
    HRESULT hr = CloneMesh(options_, decl_.data(), device_.get(), &copy);
    if (FAILED(hr)) return hr;
    hr = copy->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
    if (FAILED(hr)) {
        // The clone is not handed out on failure, so it is released here and optMesh stays null.
        copy->Release();
        return hr;
    }
    *optMesh = copy;
    return S_OK;
}

}  // namespace d3dx
