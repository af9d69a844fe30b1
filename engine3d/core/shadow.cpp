#include "engine3d/core/shadow.h"

#include "engine3d/core/engine.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <algorithm>
#include <cmath>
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
    if (std::memcmp(&World, &m, sizeof m) != 0) HullValid = false;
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
    Corners.clear();
    HullValid = false;
    if (!vertices || !indices || faceCount <= 0 || stride < 12) return true;

    const bool depthFail = GameEngine && GameEngine->ShadowDepthFail;
    Length = depthFail ? 5.0f : 1000000.0f;
    Capped = depthFail;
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
        Corners.insert(Corners.end(), out + n, out + n + 4);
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
    const std::int32_t faces = std::int32_t(Mesh->GetNumFaces());
    if (GameEngine->ShadowView.Active) {
        // Only where it passes through a receiver can it change a count that
        // matters; the rest of it is not rasterised at all.
        RECT area{};
        if (!ScreenRect(GameEngine->ShadowView, area)) return faces;
        device->SetScissorRect(&area);
    }
    Mesh->DrawSubset(0);
    return faces;
}

namespace {

using TPolygon = std::vector<D3DXVECTOR3>;

// A coordinate by its axis (0 x, 1 y, 2 z).
double Axis(const D3DXVECTOR3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The part of a convex polygon on the inner side of the plane where the
// coordinate Axis equals Bound: below it for Sign 1, above it for Sign -1.
TPolygon ClipToPlane(const TPolygon& in, int axis, double bound, double sign) {
    TPolygon out;
    auto inside = [&](const D3DXVECTOR3& p) { return (Axis(p, axis) - bound) * sign <= 0; };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const D3DXVECTOR3& a = in[i];
        const D3DXVECTOR3& b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const double t = (bound - Axis(a, axis)) / (Axis(b, axis) - Axis(a, axis));
            out.push_back(D3DXVECTOR3(float(a.x + (double(b.x) - a.x) * t),
                                      float(a.y + (double(b.y) - a.y) * t),
                                      float(a.z + (double(b.z) - a.z) * t)));
        }
    }
    return out;
}

// Whether the segment from A to B meets the box (slabs).
bool SegmentMeetsBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const TBoundingBox& box) {
    double t0 = 0, t1 = 1;
    const float lo[3] = {box.MinX, box.MinY, box.MinZ}, hi[3] = {box.MaxX, box.MaxY, box.MaxZ};
    for (int k = 0; k < 3; ++k) {
        const double d = Axis(b, k) - Axis(a, k);
        if (std::fabs(d) < 1e-12) {
            if (Axis(a, k) < lo[k] || Axis(a, k) > hi[k]) return false;
            continue;
        }
        double u = (lo[k] - Axis(a, k)) / d, v = (hi[k] - Axis(a, k)) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

TBoundingBox Grown(TBoundingBox b, float by) {
    b.MinX -= by, b.MinY -= by, b.MinZ -= by;
    b.MaxX += by, b.MaxY += by, b.MaxZ += by;
    return b;
}

}  // namespace

void TD3DShadowVolume::MakeHull(const TBoundingBox& box) {
    HullBox = box;
    HullValid = true;
    HullWhole = false;
    Hull.clear();
    if (Corners.empty()) return;
    std::vector<D3DXVECTOR3> world(Corners.size());
    for (std::size_t i = 0; i < Corners.size(); ++i)
        D3DXVec3TransformCoord(&world[i], &Corners[i], &World);
    D3DXVECTOR3 light;
    D3DXVec3TransformCoord(&light, &Light, &World);
    // The silhouette's box: every point of the volume lies on a ray from the
    // light through it. A light inside it tells nothing.
    TBoundingBox outline =
        MakeBoundingBox(world[0].x, world[0].x, world[0].y, world[0].y, world[0].z, world[0].z);
    for (std::size_t i = 0; i < world.size(); i += 4)
        for (std::size_t k : {i, i + 1}) {
            outline.MinX = std::min(outline.MinX, world[k].x);
            outline.MaxX = std::max(outline.MaxX, world[k].x);
            outline.MinY = std::min(outline.MinY, world[k].y);
            outline.MaxY = std::max(outline.MaxY, world[k].y);
            outline.MinZ = std::min(outline.MinZ, world[k].z);
            outline.MaxZ = std::max(outline.MaxZ, world[k].z);
        }
    const float margin =
        1e-4f + 1e-4f * std::max({box.MaxX - box.MinX, box.MaxY - box.MinY, box.MaxZ - box.MinZ});
    outline = Grown(outline, margin);
    if (light.x >= outline.MinX && light.x <= outline.MaxX && light.y >= outline.MinY &&
        light.y <= outline.MaxY && light.z >= outline.MinZ && light.z <= outline.MaxZ) {
        HullWhole = true;
        return;
    }
    // Each side quad within the box, and the box's corners the volume may
    // hold.
    const TBoundingBox b = Grown(box, margin);
    const double lo[3] = {b.MinX, b.MinY, b.MinZ}, hi[3] = {b.MaxX, b.MaxY, b.MaxZ};
    for (std::size_t i = 0; i + 3 < world.size(); i += 4) {
        TPolygon p{world[i], world[i + 1], world[i + 3], world[i + 2]};
        for (int axis = 0; axis < 3 && !p.empty(); ++axis) {
            p = ClipToPlane(p, axis, hi[axis], 1);
            if (!p.empty()) p = ClipToPlane(p, axis, lo[axis], -1);
        }
        Hull.insert(Hull.end(), p.begin(), p.end());
    }
    for (int c = 0; c < 8; ++c) {
        const D3DXVECTOR3 corner((c & 1) ? b.MaxX : b.MinX, (c & 2) ? b.MaxY : b.MinY,
                                 (c & 4) ? b.MaxZ : b.MinZ);
        if (SegmentMeetsBox(light, corner, outline)) Hull.push_back(corner);
    }
}

bool TD3DShadowVolume::ScreenRect(const TShadowView& view, RECT& rect) {
    const bool area = view.Area.left < view.Area.right && view.Area.top < view.Area.bottom;
    rect = view.Area;
    if (!area) return false;
    if (!view.Bounded || Capped) return true;
    if (!HullValid || std::memcmp(&HullBox, &view.Receivers, sizeof HullBox) != 0)
        MakeHull(view.Receivers);
    if (HullWhole) return true;
    if (Hull.empty()) return false;
    TScreenBounds bounds(view.ViewProjection, view.Viewport);
    for (const TD3DVector& p : Hull)
        if (!bounds.AddPoint(p)) return true;  // partly behind the eye: all of the area
    RECT own{};
    return bounds.Rect(own) && IntersectRects(own, view.Area, rect);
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
