/*
 * Chains the D3DX mesh calls into single steps and works only through the ID3DXMesh interface.
 * CleanMesh passes the mesh and its adjacency from one call to the next, so the order of the calls
 * matters, and it swaps the caller's pointer whenever a call yields a new mesh. IntersectMesh and
 * ScaleMesh leave the pointer alone; the latter writes straight into the locked vertex buffer.
 */
#include "platform/d3dx/meshhelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/pascal.h"

namespace {

// Takes the new mesh in place of the old one.
void ReplaceMesh(ID3DXMesh*& mesh, ID3DXMesh* replacement) {
    mesh->Release();
    mesh = replacement;
}

}  // namespace

void CleanMesh(ID3DXMesh*& mesh, std::uint16_t flags, float quality) {
    if (!mesh) return;
    quality = std::clamp(quality, 0.1f, 1.0f);
    // The two arrays take turns: each step reads the neighbours that the step before wrote, three
    // entries per face.
    std::vector<DWORD> adjIn(std::size_t(mesh->GetNumFaces()) * 3), adjOut(adjIn.size());
    if (FAILED(mesh->GenerateAdjacency(0.0f, adjIn.data()))) return;

    ID3DXMesh* cleaned = nullptr;
    if (FAILED(D3DXCleanMesh(D3DXCLEAN_BACKFACING, mesh, adjIn.data(), &cleaned, adjOut.data(), nullptr))) return;
    ReplaceMesh(mesh, cleaned);

    adjIn.resize(std::size_t(mesh->GetNumFaces()) * 3);
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adjOut.data(), adjIn.data(), nullptr,
                                     nullptr)))
        return;

    // Weld-all wins when both flags are set. With neither, the weld is skipped and the adjacency
    // is carried over unchanged.
    DWORD weld = (flags & kCleanWeldAll) ? D3DXWELDEPSILONS_WELDALL
                 : (flags & kCleanWeldPartial) ? D3DXWELDEPSILONS_WELDPARTIALMATCHES
                                               : 0;
    // Sized again because compacting may have dropped faces.
    adjOut.resize(std::size_t(mesh->GetNumFaces()) * 3);
    if (weld) {
        if (FAILED(D3DXWeldVertices(mesh, weld, nullptr, adjIn.data(), adjOut.data(), nullptr, nullptr))) return;
    } else {
        adjOut = adjIn;
    }
    adjIn.resize(std::size_t(mesh->GetNumFaces()) * 3);
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                     adjOut.data(), adjIn.data(), nullptr, nullptr)))
        return;

    if (quality < 1.0f) {
        adjIn.assign(std::size_t(mesh->GetNumFaces()) * 3, 0);
        if (FAILED(mesh->GenerateAdjacency(0.0f, adjIn.data()))) return;
        // 1000 vertices at quality 0.25 give a target of 250.
        auto target = DWORD(Round(double(mesh->GetNumVertices()) * double(quality)));
        ID3DXMesh* simple = nullptr;
        if (SUCCEEDED(D3DXSimplifyMesh(mesh, adjIn.data(), nullptr, nullptr, target, D3DXMESHSIMP_VERTEX, &simple)))
            ReplaceMesh(mesh, simple);
    }
}

std::int32_t IntersectMesh(ID3DXMesh* mesh, const D3DXVECTOR3& rayPos, const D3DXVECTOR3& rayDir, bool& hit,
                           float& u, float& v, float& distance) {
    hit = false;
    if (!mesh) return -1;
    // Starts as FALSE, so a call that fails without setting it reports no hit.
    BOOL h = FALSE;
    HRESULT hr = D3DXIntersect(mesh, &rayPos, &rayDir, &h, nullptr, &u, &v, &distance, nullptr, nullptr);
    hit = h != FALSE;
    return SUCCEEDED(hr) && hit ? 0 : -1;
}

bool ScaleMesh(ID3DXMesh* mesh, const D3DXVECTOR3& s) {
    if (!mesh) return false;
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &data))) return false;
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s.x, s.y, s.z);
    DWORD stride = mesh->GetNumBytesPerVertex();
    auto* p = static_cast<std::uint8_t*>(data);
    for (DWORD i = 0, n = mesh->GetNumVertices(); i < n; ++i, p += stride) {
        // Copied through locals because a vertex is raw bytes at any stride. Position (1, 2, 3)
        // scaled by (2, 1, 0.5) becomes (2, 2, 1.5).
        D3DXVECTOR3 in, out;
        std::memcpy(&in, p, 12);
        D3DXVec3TransformCoord(&out, &in, &m);
        std::memcpy(p, &out, 12);
    }
    mesh->UnlockVertexBuffer();
    return true;
}
