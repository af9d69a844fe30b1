/*
 * Gathers generated vertices, triangle indices and attribute ids in three separately grown memory
 * buffers, then copies them in bulk into an ID3DXMesh. Init has to come first, since byte offsets
 * and buffer sizes are worked out from the vertex and index sizes it sets. AddVertices and
 * AddFaces append and hand back the first new index, CreateMesh builds from whatever the counts
 * cover, and GenerateAdjacency needs the mesh that CreateMesh made. The object holds one reference
 * to each buffer and mesh and gives them up in its destructor.
 */
#include "engine3d/objects/trimesh.h"

#include "engine3d/objects/engineaccess.h"

#include <cstring>

namespace {

// Counted in entries (vertices or triangles), not bytes.
constexpr std::uint32_t GrowthStep = 100;

// Capacity raised in steps of 100 until it holds Needed.
std::uint32_t Grown(std::uint32_t capacity, std::uint64_t needed) {
    while (capacity < needed) capacity += GrowthStep;
    return capacity;
}

std::uint8_t* Bytes(ID3DXBuffer* b) {
    return b ? static_cast<std::uint8_t*>(b->GetBufferPointer()) : nullptr;
}

// A new buffer of Size bytes holding the first Used bytes of Old.
ID3DXBuffer* GrownBuffer(ID3DXBuffer* old, std::uint64_t size, std::uint64_t used) {
    // D3DXCreateBuffer takes a 32-bit size, so a larger one would be cut short by the cast.
    if (size > 0xFFFFFFFFull) return nullptr;
    ID3DXBuffer* b = nullptr;
    if (FAILED(D3DXCreateBuffer(DWORD(size), &b)) || !b) return nullptr;
    // Old is copied but not released: the caller lets go of it once the new buffers exist, so a
    // failed growth loses nothing.
    if (old && used) std::memcpy(Bytes(b), Bytes(old), std::size_t(used));
    return b;
}

}  // namespace

TTriMesh::~TTriMesh() {
    ReleaseAndClear(Mesh);
    ReleaseBuffers();
    ReleaseAndClear(Adjacency);
}

void TTriMesh::ReleaseBuffers() {
    ReleaseAndClear(Vertices);
    ReleaseAndClear(Indices);
    ReleaseAndClear(Attributes);
}

// The index and attribute buffers may stay because FaceCapacity 0 forces the next AddFaces to
// allocate, and FaceCount 0 means none of their old content is copied over.
void TTriMesh::Init(DWORD fvf, std::uint32_t indexSize) {
    FVF = fvf;
    VertexSize = D3DXGetFVFVertexSize(fvf);
    IndexSize = indexSize;
    ReleaseAndClear(Vertices);
    VertexCount = FaceCount = VertexCapacity = FaceCapacity = 0;
}

std::int32_t TTriMesh::AddVertices(std::uint32_t count, const void* data) {
    const std::uint64_t needed = std::uint64_t(VertexCount) + count;
    // The result is a signed index with -1 for failure, so the total must fit 31 bits.
    if (needed > 0x7FFFFFFF) return -1;
    if (needed > VertexCapacity) {
        const std::uint32_t capacity = Grown(VertexCapacity, needed);
        ID3DXBuffer* b = GrownBuffer(Vertices, std::uint64_t(capacity) * VertexSize,
                                     std::uint64_t(VertexCount) * VertexSize);
        if (!b) return -1;
        ReleaseAndClear(Vertices);
        Vertices = b;
        VertexCapacity = capacity;
    }
    if (data)
        std::memcpy(Bytes(Vertices) + std::size_t(VertexCount) * VertexSize, data,
                    std::size_t(count) * VertexSize);
    // Raised after the copy, which needs the old count as its offset. With 120 vertices present,
    // adding 8 returns 120 and leaves 128.
    VertexCount += count;
    return std::int32_t(VertexCount - count);
}

std::int32_t TTriMesh::AddFaces(std::uint32_t count, const void* data, DWORD attribute) {
    const std::uint64_t needed = std::uint64_t(FaceCount) + count;
    if (needed > 0x7FFFFFFF) return -1;
    if (needed > FaceCapacity) {
        const std::uint32_t capacity = Grown(FaceCapacity, needed);
        // A triangle takes 3 indices here and one DWORD in the attribute buffer: 100 triangles
        // with 16-bit indices need 600 and 400 bytes.
        ID3DXBuffer* indices = GrownBuffer(Indices, std::uint64_t(capacity) * 3 * IndexSize,
                                           std::uint64_t(FaceCount) * 3 * IndexSize);
        ID3DXBuffer* attributes = indices ? GrownBuffer(Attributes, std::uint64_t(capacity) * 4,
                                                        std::uint64_t(FaceCount) * 4)
                                          : nullptr;
        // Both buffers share FaceCapacity, so they are replaced together or not at all.
        if (!indices || !attributes) {
            ReleaseAndClear(indices);
            return -1;
        }
        ReleaseAndClear(Indices);
        ReleaseAndClear(Attributes);
        Indices = indices;
        Attributes = attributes;
        FaceCapacity = capacity;
    }
    if (data)
        std::memcpy(Bytes(Indices) + std::size_t(FaceCount) * 3 * IndexSize, data,
                    std::size_t(count) * 3 * IndexSize);
    auto* ids = reinterpret_cast<DWORD*>(Bytes(Attributes)) + FaceCount;
    for (std::uint32_t i = 0; i < count; ++i) ids[i] = attribute;
    FaceCount += count;
    return std::int32_t(FaceCount - count);
}

void* TTriMesh::GetVertexPointer() const {
    return Bytes(Vertices);
}

void* TTriMesh::GetIndexPointer() const {
    return Bytes(Indices);
}

bool TTriMesh::CreateMesh(DWORD options, bool freeBuffers) {
    if (!Vertices || !Indices || !Attributes) return false;
    ReleaseAndClear(Mesh);
    // The index buffer is filled by a raw copy below, so the mesh's index width must match
    // IndexSize.
    if (IndexSize == 4) options |= D3DXMESH_32BIT;
    if (FAILED(D3DXCreateMeshFVF(FaceCount, VertexCount, options, FVF, EngineDevice(), &Mesh)) ||
        !Mesh)
        return false;
    void* p = nullptr;
    if (FAILED(Mesh->LockVertexBuffer(0, &p)) || !p) return false;
    std::memcpy(p, Bytes(Vertices), std::size_t(VertexCount) * VertexSize);
    Mesh->UnlockVertexBuffer();
    if (FAILED(Mesh->LockIndexBuffer(0, &p)) || !p) return false;
    std::memcpy(p, Bytes(Indices), std::size_t(FaceCount) * 3 * IndexSize);
    Mesh->UnlockIndexBuffer();
    DWORD* ids = nullptr;
    if (FAILED(Mesh->LockAttributeBuffer(0, &ids)) || !ids) return false;
    std::memcpy(ids, Bytes(Attributes), std::size_t(FaceCount) * 4);
    Mesh->UnlockAttributeBuffer();
    if (freeBuffers) {
        ReleaseBuffers();
        // The capacities go to 0 with the buffers, so that a later append allocates instead of
        // writing through a null start.
        VertexCount = FaceCount = VertexCapacity = FaceCapacity = 0;
    }
    return true;
}

HRESULT TTriMesh::GenerateAdjacency(float epsilon) {
    if (!Mesh) return E_FAIL;
    ID3DXBuffer* b = nullptr;
    // Three neighbour DWORDs per face make 12 bytes.
    if (FAILED(D3DXCreateBuffer(Mesh->GetNumFaces() * 12, &b)) || !b) return E_FAIL;
    if (FAILED(Mesh->GenerateAdjacency(epsilon, static_cast<DWORD*>(b->GetBufferPointer())))) {
        b->Release();
        return E_FAIL;
    }
    ReleaseAndClear(Adjacency);
    Adjacency = b;
    return S_OK;
}

// The caller owns the added reference and must release it.
ID3DXMesh* TTriMesh::GetMesh() const {
    if (Mesh) Mesh->AddRef();
    return Mesh;
}

ID3DXBuffer* TTriMesh::GetAdjacency() const {
    if (Adjacency) Adjacency->AddRef();
    return Adjacency;
}
