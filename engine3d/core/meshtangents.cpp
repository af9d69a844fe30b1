/*
 * Lends a D3DX mesh's raw vertex and index memory to ComputeTangents for one call, holding both
 * locks around it and handing back its result.
 */
#include "engine3d/core/meshtangents.h"

#include "engine3d/core/geometry.h"
#include "platform/d3dx/d3dx9mesh.h"

bool ComputeMeshTangents(ID3DXMesh* mesh, TVectorarray& normals, TVectorarray& tangents,
                         TVectorarray& binormals) {
    if (!mesh) return false;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &vertices))) return false;
    if (FAILED(mesh->LockIndexBuffer(0, &indices))) {
        mesh->UnlockVertexBuffer();
        return false;
    }
    // The index size comes from the mesh: reading a 32-bit index buffer as
    // 16-bit indices would pair the wrong vertices.
    const bool indices16 = (mesh->GetOptions() & D3DXMESH_32BIT) == 0;
    // The last argument counts indices, three per face, so 12 faces give 36. The arrays go in as
    // binormals, normals, tangents, a different order from this function's own parameters.
    const bool ok = ComputeTangents(vertices, indices, static_cast<std::int32_t>(mesh->GetNumVertices()),
                                    indices16, &binormals, &normals, &tangents,
                                    static_cast<std::int32_t>(mesh->GetNumBytesPerVertex()),
                                    static_cast<std::int32_t>(mesh->GetNumFaces() * 3));
    // The result waits in ok so that both buffers are unlocked even when the computation fails.
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    return ok;
}
