#include "engine3d/core/shadow.h"

#include "engine3d/core/engine.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <cstring>
#include <new>
#include <unordered_map>

namespace {

struct TXYZRHWVertex {
    float X, Y, Z, Rhw;
    D3DCOLOR Colour;
};
static_assert(sizeof(TXYZRHWVertex) == 20);

constexpr DWORD QuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

TD3DVector ReadPosition(const void* vertices, std::int32_t stride, std::uint32_t index) {
    TD3DVector p;
    std::memcpy(&p, static_cast<const std::uint8_t*>(vertices) + std::size_t(index) * std::size_t(stride),
                sizeof(float) * 3);
    return p;
}

std::uint32_t ReadIndex(const void* indices, bool indices32, std::size_t i) {
    if (indices32) return static_cast<const std::uint32_t*>(indices)[i];
    return static_cast<const std::uint16_t*>(indices)[i];
}

// The edge list with a hash of its unordered index pairs: adding an edge that
// is there takes it out (the last entry moves into its place), as a plain
// scan of the list would, without the scan.
class TEdgeSet {
public:
    explicit TEdgeSet(std::size_t capacity) {
        Edges.reserve(capacity);
        Where.reserve(capacity);
    }
    void Add(std::uint32_t a, std::uint32_t b) {
        const std::uint64_t key = a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
        auto it = Where.find(key);
        if (it == Where.end()) {
            Where.emplace(key, Edges.size());
            Edges.emplace_back(a, b);
            return;
        }
        const std::size_t slot = it->second;
        Where.erase(it);
        if (slot + 1 != Edges.size()) {
            const TShadowEdge last = Edges.back();
            Edges[slot] = last;
            const std::uint64_t lastKey = last.first < last.second
                                              ? (std::uint64_t(last.first) << 32 | last.second)
                                              : (std::uint64_t(last.second) << 32 | last.first);
            Where[lastKey] = slot;
        }
        Edges.pop_back();
    }
    std::vector<TShadowEdge> Edges;

private:
    std::unordered_map<std::uint64_t, std::size_t> Where;
};

// The faces a build walks, with a hook for each lit one.
template <class LitFace>
void ForEachLitFace(const void* vertices, const void* indices, bool indices32, std::int32_t stride,
                    std::int32_t faceCount, const D3DVECTOR& light, const D3DVECTOR* faceNormals,
                    const void* faceIndices, LitFace&& lit) {
    const void* source = faceNormals && faceIndices ? faceIndices : indices;
    for (std::int32_t f = 0; f < faceCount; ++f) {
        const std::size_t base = std::size_t(f) * 3;
        const std::uint32_t a = ReadIndex(source, indices32, base);
        const std::uint32_t b = ReadIndex(source, indices32, base + 1);
        const std::uint32_t c = ReadIndex(source, indices32, base + 2);
        const TD3DVector A = ReadPosition(vertices, stride, a);
        const TD3DVector B = ReadPosition(vertices, stride, b);
        const TD3DVector C = ReadPosition(vertices, stride, c);
        bool isLit;
        if (faceNormals) {
            isLit = VecDot(faceNormals[f], light) >= 0;
        } else {
            const TD3DVector n = VecCross(B - A, C - A);
            const TD3DVector centroid = (A + B + C) * (1.0f / 3.0f);
            isLit = VecDot(n, light - centroid) >= 0;
        }
        if (isLit) lit(a, b, c, A, B, C);
    }
}

}  // namespace

std::vector<TShadowEdge> FindSilhouetteEdges(const void* vertices, const void* indices,
                                             bool indices32, std::int32_t stride,
                                             std::int32_t faceCount, const D3DVECTOR& light,
                                             const D3DVECTOR* faceNormals,
                                             const void* faceIndices) {
    if (!vertices || !indices || faceCount <= 0) return {};
    TEdgeSet set(std::size_t(faceCount) * 6);
    ForEachLitFace(vertices, indices, indices32, stride, faceCount, light, faceNormals, faceIndices,
                   [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, const TD3DVector&,
                       const TD3DVector&, const TD3DVector&) {
                       set.Add(a, b);
                       set.Add(b, c);
                       set.Add(c, a);
                   });
    return std::move(set.Edges);
}

// ---- TScissorScope ----------------------------------------------------------

TScissorScope::TScissorScope(IDirect3DDevice9* device, const RECT& rect) : Device(device) {
    Device->GetRenderState(D3DRS_SCISSORTESTENABLE, &Enabled);
    Device->GetScissorRect(&Saved);
    Device->SetScissorRect(&rect);
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

TScissorScope::~TScissorScope() {
    Device->SetScissorRect(&Saved);
    Device->SetRenderState(D3DRS_SCISSORTESTENABLE, Enabled);
}

// ---- TD3DShadowVolume ----------------------------------------------------------

TD3DShadowVolume::TD3DShadowVolume() {
    D3DXMatrixIdentity(&World);
    D3DXMatrixIdentity(&InverseWorld);
}

TD3DShadowVolume::~TD3DShadowVolume() {
    ReleaseMesh();
}

void TD3DShadowVolume::ReleaseMesh() {
    if (Mesh) Mesh->Release();
    Mesh = nullptr;
}

void TD3DShadowVolume::SetTransform(const D3DXMATRIX& m) {
    World = m;
    D3DXMatrixInverse(&InverseWorld, nullptr, &World);
}

bool TD3DShadowVolume::NeedsBuild(const D3DVECTOR& light, bool force) const {
    return force || VecLength(light - LastLight) >= 0.01f;
}

TD3DVector TD3DShadowVolume::ExtrudePoint(const D3DVECTOR& p) const {
    return Light + VecNormalize(p - Light) * Length;
}

bool TD3DShadowVolume::Build(const void* vertices, const void* indices, std::int32_t stride,
                             std::int32_t faceCount, const D3DVECTOR& light, float,
                             bool force, const D3DVECTOR* faceNormals,
                             const void* faceIndices, bool indices32) {
    if (!NeedsBuild(light, force)) return false;
    LastLight = light;
    Light = light;
    ReleaseMesh();
    VertexCount = IndexCount = 0;
    Edges.clear();
    if (!vertices || !indices || faceCount <= 0 || stride < 12) return true;

    const bool depthFail = GameEngine && GameEngine->ShadowDepthFail;
    Length = depthFail ? 5.0f : 1000000.0f;
    std::vector<TD3DVector> caps;
    try {
        Edges = FindSilhouetteEdges(vertices, indices, indices32, stride, faceCount, light,
                                    faceNormals, faceIndices);
        if (depthFail) {
            caps.reserve(1000);
            ForEachLitFace(vertices, indices, indices32, stride, faceCount, light, faceNormals,
                           faceIndices,
                           [&](std::uint32_t, std::uint32_t, std::uint32_t, const TD3DVector& A,
                               const TD3DVector& B, const TD3DVector& C) {
                               if (caps.size() + 6 > caps.capacity())
                                   caps.reserve(caps.capacity() + 1000);
                               caps.insert(caps.end(), {A, B, C, ExtrudePoint(A),
                                                        ExtrudePoint(B), ExtrudePoint(C)});
                           });
        }
    } catch (const std::bad_alloc&) {
        Edges.clear();
        return false;
    }
    VertexCount = std::int32_t(caps.size());

    const std::size_t edgeCount = Edges.size();
    const std::size_t faces = std::size_t(VertexCount) / 3 + 2 * edgeCount;
    const std::size_t vertexTotal = std::size_t(VertexCount) + 4 * edgeCount;
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device || faces == 0 || vertexTotal > 0xFFFFFFFFu) return true;
    // 16-bit indices reach 65,535 vertices; larger volumes take 32-bit ones.
    const bool wide = vertexTotal > 65535;
    if (FAILED(D3DXCreateMeshFVF(DWORD(faces), DWORD(vertexTotal),
                                 D3DXMESH_MANAGED | (wide ? D3DXMESH_32BIT : 0), D3DFVF_XYZ, device,
                                 &Mesh)) ||
        !Mesh) {
        Mesh = nullptr;
        return true;
    }
    void* vb = nullptr;
    void* ib = nullptr;
    if (FAILED(Mesh->LockVertexBuffer(0, &vb))) {
        ReleaseMesh();
        return true;
    }
    if (FAILED(Mesh->LockIndexBuffer(0, &ib))) {
        Mesh->UnlockVertexBuffer();
        ReleaseMesh();
        return true;
    }
    auto* out = static_cast<TD3DVector*>(vb);
    auto putIndex = [&](std::uint32_t v) {
        if (wide)
            static_cast<std::uint32_t*>(ib)[IndexCount++] = v;
        else
            static_cast<std::uint16_t*>(ib)[IndexCount++] = std::uint16_t(v);
    };
    std::uint32_t n = 0;
    for (const TD3DVector& p : caps) {
        out[n] = p;
        putIndex(n++);
    }
    for (const TShadowEdge& e : Edges) {
        const TD3DVector P = ReadPosition(vertices, stride, e.first);
        const TD3DVector Q = ReadPosition(vertices, stride, e.second);
        out[n] = P;
        out[n + 1] = Q;
        out[n + 2] = ExtrudePoint(P);
        out[n + 3] = ExtrudePoint(Q);
        // (P, Q, P') and (Q, Q', P')
        putIndex(n);
        putIndex(n + 1);
        putIndex(n + 2);
        putIndex(n + 1);
        putIndex(n + 3);
        putIndex(n + 2);
        n += 4;
    }
    VertexCount = std::int32_t(n);
    Mesh->UnlockIndexBuffer();
    Mesh->UnlockVertexBuffer();
    CleanMesh(Mesh, 3, 1.0f);
    return true;
}

std::int32_t TD3DShadowVolume::Render() {
    if (!Active) return 0;
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device) return 0;
    device->SetFVF(D3DFVF_XYZ);
    device->SetTransform(D3DTS_WORLD, &World);
    if (!Mesh) return VertexCount;
    Mesh->DrawSubset(0);
    return std::int32_t(Mesh->GetNumFaces());
}

// ---- TD3DShadowQuad ------------------------------------------------------------

TD3DShadowQuad::TD3DShadowQuad() {
    Restore();
}

TD3DShadowQuad::~TD3DShadowQuad() {
    Release();
}

HRESULT TD3DShadowQuad::RecordStateBlock(IDirect3DDevice9* device, IDirect3DStateBlock9** block) {
    HRESULT hr = device->BeginStateBlock();
    if (FAILED(hr)) return hr;
    // The quad lies at depth 1 and passes only where a surface was drawn: the
    // cleared background is never darkened, whatever counts the open far ends
    // of the volumes left there.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    return device->EndStateBlock(block);
}

HRESULT TD3DShadowQuad::Restore() {
    Release();
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    HRESULT hr = device->CreateVertexBuffer(80, D3DUSAGE_WRITEONLY, QuadFVF, D3DPOOL_MANAGED,
                                            &VertexBuffer, nullptr);
    if (FAILED(hr)) {
        VertexBuffer = nullptr;
        return hr;
    }
    UINT w = 0, h = 0;
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(back->GetDesc(&desc))) {
            w = desc.Width;
            h = desc.Height;
        }
        back->Release();
    }
    // Pixel centres sit at whole coordinates: a quad from -0.5 to W - 0.5
    // holds every centre of the back buffer strictly inside, edges included.
    const float x0 = -0.5f, y0 = -0.5f, x1 = float(w) - 0.5f, y1 = float(h) - 0.5f;
    const D3DCOLOR colour = D3DCOLOR(Alpha) << 24;
    const TXYZRHWVertex quad[4] = {{x0, y1, 1, 1, colour},
                                   {x0, y0, 1, 1, colour},
                                   {x1, y1, 1, 1, colour},
                                   {x1, y0, 1, 1, colour}};
    void* data = nullptr;
    if (FAILED(hr = VertexBuffer->Lock(0, 0, &data, 0))) {
        Release();
        return hr;
    }
    std::memcpy(data, quad, sizeof(quad));
    VertexBuffer->Unlock();
    if (FAILED(hr = RecordStateBlock(device, &SavedStates)) ||
        FAILED(hr = RecordStateBlock(device, &DrawStates))) {
        Release();
        return hr;
    }
    return D3D_OK;
}

HRESULT TD3DShadowQuad::Release() {
    if (VertexBuffer) VertexBuffer->Release();
    if (DrawStates) DrawStates->Release();
    if (SavedStates) SavedStates->Release();
    VertexBuffer = nullptr;
    DrawStates = SavedStates = nullptr;
    return S_OK;
}

void TD3DShadowQuad::SetAlpha(std::uint8_t value) {
    Alpha = value;
    Release();
    Restore();
}

HRESULT TD3DShadowQuad::Render() {
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device || !VertexBuffer || !DrawStates || !SavedStates) return D3DERR_INVALIDCALL;
    SavedStates->Capture();
    DrawStates->Apply();
    device->SetFVF(QuadFVF);
    device->SetStreamSource(0, VertexBuffer, 0, sizeof(TXYZRHWVertex));
    HRESULT hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    SavedStates->Apply();
    return hr;
}
