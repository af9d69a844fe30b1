// A mesh collected while it is generated: vertices, triangles and their
// attribute ids in buffers that grow by 100 entries at a time, turned into
// a D3DX mesh with its adjacency at the end.
#pragma once

#include "platform/d3dx/d3dx9mesh.h"

#include <cstdint>

class TTriMesh {
public:
    TTriMesh() = default;
    ~TTriMesh();
    TTriMesh(const TTriMesh&) = delete;
    TTriMesh& operator=(const TTriMesh&) = delete;

    // Takes the vertex format and index size (2 or 4); the vertices are
    // dropped, the old index and attribute buffers replaced at the next growth.
    void Init(DWORD fvf, std::uint32_t indexSize);
    // Count vertices appended, copied from Data when it is given (else left
    // for the caller to write through GetVertexPointer); the first one's
    // index, -1 when no room could be made.
    std::int32_t AddVertices(std::uint32_t count, const void* data);
    // Count triangles appended (3 indices each from Data when given), all
    // with attribute id Attribute; the first one's index, -1 on failure.
    std::int32_t AddFaces(std::uint32_t count, const void* data, DWORD attribute);
    // The buffers' starts (null without one); read again after any growth.
    void* GetVertexPointer() const;
    void* GetIndexPointer() const;
    // The mesh of what was collected (32-bit indices added for index size
    // 4); false without faces or when creating or filling it fails. FreeBuffers
    // then empties the builder.
    bool CreateMesh(DWORD options, bool freeBuffers);
    HRESULT GenerateAdjacency(float epsilon);
    // New references, or null.
    ID3DXMesh* GetMesh() const;
    ID3DXBuffer* GetAdjacency() const;

    ID3DXMesh* Mesh = nullptr;
    std::uint32_t VertexSize = 0;
    DWORD FVF = 0;
    std::uint32_t IndexSize = 2;
    std::uint32_t VertexCount = 0, FaceCount = 0;
    std::uint32_t VertexCapacity = 0, FaceCapacity = 0;
    ID3DXBuffer* Indices = nullptr;
    ID3DXBuffer* Vertices = nullptr;
    ID3DXBuffer* Attributes = nullptr;
    ID3DXBuffer* Adjacency = nullptr;

private:
    void ReleaseBuffers();
};
