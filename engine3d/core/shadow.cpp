#include "engine3d/core/shadow.h"

#include "engine3d/core/engine.h"
#include "engine3d/core/shadowdepth.h"
#include "engine3d/core/shadowfaces.h"
#include "engine3d/core/shadowtiles.h"
#include "platform/d3dx/d3dx9mesh.h"
#include "platform/d3dx/meshhelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <unordered_map>

namespace {

using TXYZRHWVertex = TQuadVertex;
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

std::uint64_t EdgeKey(std::uint32_t a, std::uint32_t b) {
    return a < b ? (std::uint64_t(a) << 32 | b) : (std::uint64_t(b) << 32 | a);
}

// B grown to hold P.
void ExtendToPoint(TBoundingBox& b, const D3DVECTOR& p) {
    b.MinX = std::min(b.MinX, p.x), b.MaxX = std::max(b.MaxX, p.x);
    b.MinY = std::min(b.MinY, p.y), b.MaxY = std::max(b.MaxY, p.y);
    b.MinZ = std::min(b.MinZ, p.z), b.MaxZ = std::max(b.MaxZ, p.z);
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

// Each vertex index as the first index of a vertex at the same position: a
// mesh split at a seam (its normals or texture coordinates differ there)
// then meets itself along the seam, so an edge between two lit faces on
// either side of it is taken out instead of leaving two side quads that
// cover each other; the volume is the same without them, and their two
// triangulations need not cover the same pixels.
class TWeld {
public:
    TWeld(const void* vertices, std::int32_t stride, std::size_t count)
        : Vertices(vertices), Stride(stride), Canonical(count, Unset) {
    }
    std::uint32_t operator()(std::uint32_t index) {
        // An index past the table is looked up each time instead of kept.
        if (index < Canonical.size() && Canonical[index] != Unset) return Canonical[index];
        const TD3DVector p = ReadPosition(Vertices, Stride, index);
        // -0 and +0 are one place.
        const float xyz[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::array<std::uint32_t, 3> key;
        std::memcpy(key.data(), xyz, sizeof xyz);
        const std::uint32_t c = First.try_emplace(key, index).first->second;
        if (index < Canonical.size()) Canonical[index] = c;
        return c;
    }

private:
    struct TKeyHash {
        std::size_t operator()(const std::array<std::uint32_t, 3>& k) const {
            return std::size_t((std::uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^
                               (std::uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Full) ^
                               (std::uint64_t(k[2]) * 0x165667B19E3779F9ull));
        }
    };
    static constexpr std::uint32_t Unset = 0xFFFFFFFFu;
    const void* Vertices;
    std::int32_t Stride;
    std::vector<std::uint32_t> Canonical;
    std::unordered_map<std::array<std::uint32_t, 3>, std::uint32_t, TKeyHash> First;
};

}  // namespace

std::vector<TShadowEdge> FindSilhouetteEdges(const void* vertices, const void* indices,
                                             bool indices32, std::int32_t stride,
                                             std::int32_t faceCount, const D3DVECTOR& light,
                                             const D3DVECTOR* faceNormals,
                                             const void* faceIndices, bool* closed) {
    if (closed) *closed = true;
    if (!vertices || !indices || faceCount <= 0) return {};
    const void* source = faceNormals && faceIndices ? faceIndices : indices;
    std::uint32_t highest = 0;
    for (std::size_t i = 0; i < std::size_t(faceCount) * 3; ++i)
        highest = std::max(highest, ReadIndex(source, indices32, i));
    TWeld weld(vertices, stride, std::min<std::size_t>(std::size_t(highest) + 1, std::size_t(faceCount) * 6));
    TEdgeSet set(std::size_t(faceCount) * 6);
    // Per edge, its lit faces that run from the lower index to the higher
    // one less those that run back.
    std::unordered_map<std::uint64_t, std::int32_t> net;
    const auto add = [&](std::uint32_t a, std::uint32_t b) {
        // A side of no length makes a quad of no area.
        if (a == b) return;
        set.Add(a, b);
        if (closed) net[EdgeKey(a, b)] += a < b ? 1 : -1;
    };
    ForEachLitFace(vertices, indices, indices32, stride, faceCount, light, faceNormals, faceIndices,
                   [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, const TD3DVector&,
                       const TD3DVector&, const TD3DVector&) {
                       a = weld(a), b = weld(b), c = weld(c);
                       add(a, b);
                       add(b, c);
                       add(c, a);
                   });
    if (closed) {
        // The side quads and the lit faces close the volume when the edges
        // are the lit faces' border with its turn: no edge runs twice the same
        // way, and each kept edge runs the way its lit face does.
        *closed = std::all_of(net.begin(), net.end(), [](const auto& e) { return std::abs(e.second) <= 1; }) &&
                  std::all_of(set.Edges.begin(), set.Edges.end(), [&](const TShadowEdge& e) {
                      return net[EdgeKey(e.first, e.second)] == (e.first < e.second ? 1 : -1);
                  });
    }
    // The set reserved room for every side; the volume keeps only the silhouette.
    set.Edges.shrink_to_fit();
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
    if (PartIndices) PartIndices->Release();
    PartIndices = nullptr;
    PartDraws.clear();
    PartsValid = false;
}

void TD3DShadowVolume::SetTransform(const D3DXMATRIX& m) {
    if (std::memcmp(&World, &m, sizeof m) != 0)
        HullValid = WorldReady = LeafHullsValid = RectsValid = PartsValid = false;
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
    HullValid = WorldReady = LeafHullsValid = RectsValid = false;
    if (!vertices || !indices || faceCount <= 0 || stride < 12) return true;

    const bool depthFail = GameEngine && GameEngine->ShadowDepthFail;
    Length = depthFail ? 5.0f : 1000000.0f;
    Capped = depthFail;
    std::vector<TD3DVector> caps;
    HasLitBox = false;
    try {
        Edges = FindSilhouetteEdges(vertices, indices, indices32, stride, faceCount, light,
                                    faceNormals, faceIndices, &Closed);
        ForEachLitFace(vertices, indices, indices32, stride, faceCount, light, faceNormals,
                       faceIndices,
                       [&](std::uint32_t, std::uint32_t, std::uint32_t, const TD3DVector& A,
                           const TD3DVector& B, const TD3DVector& C) {
                           for (const TD3DVector* p : {&A, &B, &C}) {
                               if (!HasLitBox) {
                                   LitBox = MakeBoundingBox(p->x, p->x, p->y, p->y, p->z, p->z);
                                   HasLitBox = true;
                                   continue;
                               }
                               ExtendToPoint(LitBox, *p);
                           }
                       });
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
        // matters; the rest of it is not rasterised at all. Each pixel lies
        // in one rectangle at most, so it is counted once.
        std::vector<RECT>& rects = GameEngine->ShadowRects;
        if (!ScreenRects(GameEngine->ShadowView, rects)) return faces;
        std::vector<RECT>& covered = GameEngine->ShadowCovered;
        if (MakeParts(GameEngine->ShadowView, rects)) {
            IDirect3DVertexBuffer9* vertices = nullptr;
            if (SUCCEEDED(Mesh->GetVertexBuffer(&vertices)) && vertices) {
                device->SetStreamSource(0, vertices, 0, sizeof(TD3DVector));
                device->SetIndices(PartIndices);
                for (const TPartDraw& d : PartDraws) {
                    device->SetScissorRect(&d.Scissor);
                    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, Mesh->GetNumVertices(),
                                                 d.Start, d.Faces);
                    covered.push_back(d.Scissor);
                }
                vertices->Release();
                return faces;
            }
        }
        for (const RECT& r : rects) {
            device->SetScissorRect(&r);
            Mesh->DrawSubset(0);
        }
        covered.insert(covered.end(), rects.begin(), rects.end());
        return faces;
    }
    Mesh->DrawSubset(0);
    return faces;
}

namespace {

using TPolygon = std::vector<D3DXVECTOR3>;

// The point a fraction T of the way from A to B, worked out in doubles.
D3DXVECTOR3 PointBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b, double t) {
    return D3DXVECTOR3(float(a.x + (double(b.x) - a.x) * t), float(a.y + (double(b.y) - a.y) * t),
                       float(a.z + (double(b.z) - a.z) * t));
}

// A coordinate by its axis (0 x, 1 y, 2 z).
double Axis(const D3DXVECTOR3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Into Out, the part of a convex polygon on the inner side of the plane
// where the coordinate Axis equals Bound: below it for Sign 1, above it for
// Sign -1.
void ClipToPlane(const TPolygon& in, int axis, double bound, double sign, TPolygon& out) {
    out.clear();
    auto inside = [&](const D3DXVECTOR3& p) { return (Axis(p, axis) - bound) * sign <= 0; };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const D3DXVECTOR3& a = in[i];
        const D3DXVECTOR3& b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const double t = (bound - Axis(a, axis)) / (Axis(b, axis) - Axis(a, axis));
            out.push_back(PointBetween(a, b, t));
        }
    }
}

// P clipped to the box from Lo to Hi, plane by plane; Scratch is its work
// space (both keep their room from one polygon to the next).
void ClipToBox(TPolygon& p, TPolygon& scratch, const double (&lo)[3], const double (&hi)[3]) {
    for (int axis = 0; axis < 3 && !p.empty(); ++axis) {
        ClipToPlane(p, axis, hi[axis], 1, scratch);
        p.swap(scratch);
        if (p.empty()) break;
        ClipToPlane(p, axis, lo[axis], -1, scratch);
        p.swap(scratch);
    }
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

// The least depth (0 to 1) of a convex polygon's points, at one of its
// corners; -1 when one lies before the near plane or behind the eye.
double NearestDepth(const TShadowView& view, const TPolygon& p) {
    const D3DXMATRIX& m = view.ViewProjection;
    double nearest = 2;
    for (const D3DXVECTOR3& q : p) {
        const double cz = q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2];
        const double cw = q.x * m.m[0][3] + q.y * m.m[1][3] + q.z * m.m[2][3] + m.m[3][3];
        if (!(cw > 1e-6) || !(cz >= 0)) return -1;
        nearest = std::min(nearest, cz / cw);
    }
    return nearest;
}

TPolygon BoxCorners(const TBoundingBox& b) {
    TPolygon out;
    for (int c = 0; c < 8; ++c)
        out.emplace_back((c & 1) ? b.MaxX : b.MinX, (c & 2) ? b.MaxY : b.MinY, (c & 4) ? b.MaxZ : b.MinZ);
    return out;
}

// A clip-space coordinate (0 x, 1 y, 2 z, 3 w) of a world point.
double ClipCoordinate(const D3DXMATRIX& m, const D3DXVECTOR3& q, int k) {
    return q.x * m.m[0][k] + q.y * m.m[1][k] + q.z * m.m[2][k] + m.m[3][k];
}

// The part of a convex polygon where clip-space z lies on the side Sign of
// zero (1 beyond the near plane, -1 before it).
TPolygon ClipToSide(const TPolygon& in, const D3DXMATRIX& m, int k, double sign) {
    TPolygon out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const D3DXVECTOR3& a = in[i];
        const D3DXVECTOR3& b = in[(i + 1) % in.size()];
        const double da = sign * ClipCoordinate(m, a, k), db = sign * ClipCoordinate(m, b, k);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out.push_back(PointBetween(a, b, t));
        }
    }
    return out;
}

// Whether the part of P before the near plane lies wholly beside one edge
// of the view (or there is none): every corner of it past the same side
// plane, so every point of it is, and none reaches a pixel.
bool BeforeNearOffScreen(const TShadowView& view, const TPolygon& p) {
    const TPolygon near = ClipToSide(p, view.ViewProjection, 2, -1);
    if (near.empty()) return true;
    for (int k = 0; k < 2; ++k)
        for (const double sign : {1.0, -1.0}) {
            bool beyond = true;
            for (const D3DXVECTOR3& q : near)
                beyond = beyond && sign * ClipCoordinate(view.ViewProjection, q, k) >
                                       ClipCoordinate(view.ViewProjection, q, 3) + 1e-6;
            if (beyond) return true;
        }
    return false;
}

// Whether some of a face's part P (wholly before the eye) can lie before
// the view's opaque depth within Bounds, which then shrinks to the tiles
// where it can.
bool Unhidden(const TShadowView& view, const TPolygon& p, RECT& bounds,
              std::vector<TOccluderDepth::TScreenPoint>& polygon, std::vector<std::uint32_t>& tiles) {
    if (!view.Depth) return true;
    const double nearest = NearestDepth(view, p);
    if (view.Depth->Hides(bounds, nearest)) return false;
    if (nearest < 0) {
        view.Depth->Tiles(bounds, tiles);
        return true;
    }
    const D3DXMATRIX& m = view.ViewProjection;
    const double w = view.Viewport.Width, h = view.Viewport.Height;
    polygon.clear();
    for (const D3DXVECTOR3& q : p) {
        const double cx = q.x * m.m[0][0] + q.y * m.m[1][0] + q.z * m.m[2][0] + m.m[3][0];
        const double cy = q.x * m.m[0][1] + q.y * m.m[1][1] + q.z * m.m[2][1] + m.m[3][1];
        const double cz = q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2];
        const double cw = q.x * m.m[0][3] + q.y * m.m[1][3] + q.z * m.m[2][3] + m.m[3][3];
        polygon.push_back({(cx / cw + 1) / 2 * w, (1 - cy / cw) / 2 * h, cz / cw});
    }
    return view.Depth->Unhidden(polygon, nearest, bounds, &tiles);
}

// Faces drawn together under one scissor.
struct TFaceDraw {
    RECT Scissor{};
    std::vector<std::uint32_t> Faces;
};

TBoundingBox Grown(TBoundingBox b, float by) {
    b.MinX -= by, b.MinY -= by, b.MinZ -= by;
    b.MaxX += by, b.MaxY += by, b.MaxZ += by;
    return b;
}

}  // namespace

void TD3DShadowVolume::PrepareWorld() {
    if (WorldReady) return;
    WorldReady = true;
    WorldCorners.resize(Corners.size());
    for (std::size_t i = 0; i < Corners.size(); ++i)
        D3DXVec3TransformCoord(&WorldCorners[i], &Corners[i], &World);
    D3DXVec3TransformCoord(&WorldLight, &Light, &World);
    if (WorldCorners.empty()) return;
    // The box of the silhouette and the lit faces, which close the volume
    // with the side quads: a ray from the light enters the volume through
    // them (it never crosses a side quad), so every point of the volume lies
    // on a ray from the light through that box, and so does every point
    // where the volume's boundary is not a side quad.
    const std::vector<D3DXVECTOR3>& world = WorldCorners;
    Outline =
        MakeBoundingBox(world[0].x, world[0].x, world[0].y, world[0].y, world[0].z, world[0].z);
    for (std::size_t i = 0; i < world.size(); i += 4)
        for (std::size_t k : {i, i + 1}) ExtendToPoint(Outline, world[k]);
    if (HasLitBox)
        for (int c = 0; c < 8; ++c) {
            const D3DXVECTOR3 corner((c & 1) ? LitBox.MaxX : LitBox.MinX,
                                     (c & 2) ? LitBox.MaxY : LitBox.MinY,
                                     (c & 4) ? LitBox.MaxZ : LitBox.MinZ);
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &corner, &World);
            ExtendToPoint(Outline, p);
        }
}

void TD3DShadowVolume::HullPoints(const TBoundingBox& box, std::vector<TD3DVector>& out) {
    out.clear();
    LightInside = false;
    PrepareWorld();
    if (WorldCorners.empty()) return;
    const std::vector<D3DXVECTOR3>& world = WorldCorners;
    const D3DXVECTOR3& light = WorldLight;
    const float margin =
        1e-4f + 1e-4f * std::max({box.MaxX - box.MinX, box.MaxY - box.MinY, box.MaxZ - box.MinZ});
    const TBoundingBox outline = Grown(Outline, margin);
    // A light inside that box tells nothing.
    if (light.x >= outline.MinX && light.x <= outline.MaxX && light.y >= outline.MinY &&
        light.y <= outline.MaxY && light.z >= outline.MinZ && light.z <= outline.MaxZ) {
        LightInside = true;
        return;
    }
    // Each side quad within the box, and the box's corners the volume may
    // hold.
    const TBoundingBox b = Grown(box, margin);
    const double lo[3] = {b.MinX, b.MinY, b.MinZ}, hi[3] = {b.MaxX, b.MaxY, b.MaxZ};
    TPolygon p, scratch;
    for (std::size_t i = 0; i + 3 < world.size(); i += 4) {
        // A quad wholly on the far side of one of the box's planes has no part in it.
        bool outside = false;
        for (int axis = 0; axis < 3 && !outside; ++axis) {
            bool above = true, below = true;
            for (std::size_t k = i; k < i + 4; ++k) {
                above = above && Axis(world[k], axis) > hi[axis];
                below = below && Axis(world[k], axis) < lo[axis];
            }
            outside = above || below;
        }
        if (outside) continue;
        p.assign({world[i], world[i + 1], world[i + 3], world[i + 2]});
        ClipToBox(p, scratch, lo, hi);
        out.insert(out.end(), p.begin(), p.end());
    }
    for (int c = 0; c < 8; ++c) {
        const D3DXVECTOR3 corner((c & 1) ? b.MaxX : b.MinX, (c & 2) ? b.MaxY : b.MinY,
                                 (c & 4) ? b.MaxZ : b.MinZ);
        if (SegmentMeetsBox(light, corner, outline)) out.push_back(corner);
    }
    // Where the lit faces close the volume inside the box, no side quad
    // bounds it: the box's part in the lit faces' box holds those places.
    const TBoundingBox in = MakeBoundingBox(
        std::max(b.MinX, outline.MinX), std::min(b.MaxX, outline.MaxX), std::max(b.MinY, outline.MinY),
        std::min(b.MaxY, outline.MaxY), std::max(b.MinZ, outline.MinZ), std::min(b.MaxZ, outline.MaxZ));
    if (in.MinX <= in.MaxX && in.MinY <= in.MaxY && in.MinZ <= in.MaxZ)
        for (int c = 0; c < 8; ++c)
            out.push_back(TD3DVector((c & 1) ? in.MaxX : in.MinX, (c & 2) ? in.MaxY : in.MinY,
                                     (c & 4) ? in.MaxZ : in.MinZ));
}

void TD3DShadowVolume::MakeHull(const TBoundingBox& box) {
    HullBox = box;
    HullValid = true;
    HullPoints(box, Hull);
    HullWhole = LightInside;
    if (HullWhole) Hull.clear();
}

bool TD3DShadowVolume::ScreenRect(const TShadowView& view, RECT& rect) {
    const bool area = view.Area.left < view.Area.right && view.Area.top < view.Area.bottom;
    rect = view.Area;
    if (!area) return false;
    // An open volume can leave a count wherever it lies before a receiver.
    if (!view.Bounded || Capped || !Closed) return true;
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

namespace {

// The union of Rects as rectangles none of which overlaps another: bands
// between the rectangles' top and bottom rows, each band's runs merged, a
// run going on downwards while the next band has it too.
void DisjointRects(const std::vector<RECT>& rects, std::vector<RECT>& out) {
    out.clear();
    std::vector<LONG> rows;
    for (const RECT& r : rects) rows.push_back(r.top), rows.push_back(r.bottom);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<LONG, LONG>> runs, previous;
    std::vector<std::size_t> open;  // out's entries of the previous band's runs
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        const LONG top = rows[k], bottom = rows[k + 1];
        runs.clear();
        for (const RECT& r : rects)
            if (r.top <= top && r.bottom >= bottom) runs.emplace_back(r.left, r.right);
        std::sort(runs.begin(), runs.end());
        std::vector<std::pair<LONG, LONG>> merged;
        for (const auto& run : runs)
            if (!merged.empty() && run.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, run.second);
            else
                merged.push_back(run);
        std::vector<std::size_t> now;
        for (const auto& run : merged) {
            std::size_t found = out.size();
            for (std::size_t j = 0; j < previous.size(); ++j)
                if (previous[j] == run && out[open[j]].bottom == top) found = open[j];
            if (found < out.size()) {
                out[found].bottom = bottom;
            } else {
                out.push_back(RECT{run.first, top, run.second, bottom});
                found = out.size() - 1;
            }
            now.push_back(found);
        }
        previous = std::move(merged);
        open = std::move(now);
    }
}

RECT Bounds(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

double Area(const RECT& r) {
    return double(r.right - r.left) * double(r.bottom - r.top);
}

// Fewer rectangles that hold the same pixels: those inside another go, then
// while more than Limit are left, the two whose bounds add the least area
// become those bounds.
void MergeParts(std::vector<RECT>& parts, std::size_t limit = 4) {
    std::sort(parts.begin(), parts.end(), [](const RECT& a, const RECT& b) { return Area(a) > Area(b); });
    std::vector<RECT> kept;
    for (const RECT& r : parts) {
        const bool inside = std::any_of(kept.begin(), kept.end(), [&](const RECT& k) {
            return k.left <= r.left && k.top <= r.top && k.right >= r.right && k.bottom >= r.bottom;
        });
        if (!inside) kept.push_back(r);
    }
    while (kept.size() > limit) {
        std::size_t bestA = 0, bestB = 1;
        double best = 1e300;
        for (std::size_t a = 0; a < kept.size(); ++a)
            for (std::size_t b = a + 1; b < kept.size(); ++b) {
                const double added = Area(Bounds(kept[a], kept[b])) - Area(kept[a]) - Area(kept[b]);
                if (added < best) best = added, bestA = a, bestB = b;
            }
        kept[bestA] = Bounds(kept[bestA], kept[bestB]);
        kept.erase(kept.begin() + std::ptrdiff_t(bestB));
    }
    parts = std::move(kept);
}

}  // namespace

bool TD3DShadowVolume::ScreenRects(const TShadowView& view, std::vector<RECT>& rects) {
    rects.clear();
    RECT coarse{};
    if (!ScreenRect(view, coarse)) return false;
    rects.push_back(coarse);
    if (!view.Bounded || Capped || !Closed || HullWhole || view.Leaves.empty()) return true;
    if (RectsValid && LeafHullsValid && LeafKey == view.LeavesKey &&
        std::memcmp(&RectsViewProjection, &view.ViewProjection, sizeof RectsViewProjection) == 0 &&
        std::memcmp(&RectsViewport, &view.Viewport, sizeof RectsViewport) == 0 &&
        std::memcmp(&RectsArea, &coarse, sizeof RectsArea) == 0 && RectsDepthKey == view.DepthKey) {
        rects = Rects;
        return !rects.empty();
    }
    RectsValid = false;
    if (!LeafHullsValid || LeafKey != view.LeavesKey) {
        LeafHullsValid = true;
        LeafKey = view.LeavesKey;
        LeafHullPoints.clear();
        LeafHullStarts.clear();
        LeafHullBoxes.clear();
        LeafHullsWhole = false;
        // The volume's part in the receivers' box lies within the hull's box.
        TBoundingBox reach = MakeBoundingBox(Hull[0].x, Hull[0].x, Hull[0].y, Hull[0].y,
                                             Hull[0].z, Hull[0].z);
        for (const TD3DVector& p : Hull) ExtendToPoint(reach, p);
        std::vector<TD3DVector> points;
        for (const TBoundingBox& leaf : view.Leaves) {
            if (leaf.MinX > reach.MaxX || leaf.MaxX < reach.MinX || leaf.MinY > reach.MaxY ||
                leaf.MaxY < reach.MinY || leaf.MinZ > reach.MaxZ || leaf.MaxZ < reach.MinZ)
                continue;
            HullPoints(leaf, points);
            if (LightInside) {
                // Cannot happen once the receivers' box told otherwise; keep the one rectangle.
                LeafHullPoints.clear();
                LeafHullStarts.clear();
                LeafHullBoxes.clear();
                LeafHullsWhole = true;
                return true;
            }
            if (points.empty()) continue;
            LeafHullStarts.push_back(std::uint32_t(LeafHullPoints.size()));
            LeafHullPoints.insert(LeafHullPoints.end(), points.begin(), points.end());
            TBoundingBox box = MakeBoundingBox(points[0].x, points[0].x, points[0].y, points[0].y,
                                               points[0].z, points[0].z);
            for (const TD3DVector& p : points) ExtendToPoint(box, p);
            LeafHullBoxes.push_back(box);
        }
        // Kept until the leaves or the volume change: no slack.
        LeafHullPoints.shrink_to_fit();
        LeafHullStarts.shrink_to_fit();
        LeafHullBoxes.shrink_to_fit();
    }
    if (LeafHullsWhole) return true;
    std::vector<RECT> parts;
    for (std::size_t i = 0; i < LeafHullStarts.size(); ++i) {
        const std::size_t end =
            i + 1 < LeafHullStarts.size() ? LeafHullStarts[i + 1] : LeafHullPoints.size();
        const std::span<const TD3DVector> points(LeafHullPoints.data() + LeafHullStarts[i],
                                                 end - LeafHullStarts[i]);
        // A part that opaque surfaces hide holds no stored surface: the
        // volume's count there is seen nowhere.
        if (view.Depth && i < LeafHullBoxes.size() && view.Depth->Hides(LeafHullBoxes[i])) continue;
        TScreenBounds bounds(view.ViewProjection, view.Viewport);
        for (const TD3DVector& p : points)
            if (!bounds.AddPoint(p)) return true;  // partly behind the eye: the one rectangle
        RECT own{}, in{};
        if (!bounds.Rect(own) || !IntersectRects(own, coarse, in)) continue;
        // Only over the tiles where the opaque depth lets a point as far as
        // the part's nearest corner be seen.
        if (view.Depth && i < LeafHullBoxes.size()) {
            const double nearest = NearestDepth(view, BoxCorners(LeafHullBoxes[i]));
            if (nearest >= 0 && !CutToDepth(*view.Depth, view.Viewport, nearest, in)) continue;
        }
        parts.push_back(in);
    }
    if (parts.empty()) {
        rects.clear();
        Rects.clear();
        RectsViewProjection = view.ViewProjection;
        RectsViewport = view.Viewport;
        RectsArea = coarse;
        RectsDepthKey = view.DepthKey;
        RectsValid = true;
        return false;
    }
    MergeParts(parts);
    DisjointRects(parts, rects);
    if (rects.size() > 6) {
        // Too many drawings: the bounds of the parts instead.
        RECT all = parts[0];
        for (const RECT& r : parts) all = Bounds(all, r);
        rects.assign(1, all);
    }
    Rects = rects;
    RectsViewProjection = view.ViewProjection;
    RectsViewport = view.Viewport;
    RectsArea = coarse;
    RectsDepthKey = view.DepthKey;
    RectsValid = true;
    return true;
}

namespace {

// A draw's cost in fragments beside its faces', and a face's in each draw
// (its vertices, clipping, set-up and binning on the drawing thread, which
// the rasteriser's threads wait for: about 0.4 us on llvmpipe, nearly every
// face going through its clipper, where the threads shade several hundred
// fragments in that time; the drawing thread bounds the frame).
constexpr double DrawCost = 10000, FaceCost = 600;

double Overlap(const RECT& a, const RECT& b) {
    RECT in{};
    return IntersectRects(a, b, in) ? Area(in) : 0;
}

// What a face covers on the screen, to weigh its draws by: the polygon
// (target pixels) of its part before the eye, or (N 0) its bounds.
struct TFootprint {
    RECT Box{};
    double X[4]{}, Y[4]{};
    int N = 0;
};

// What a draw under the scissor R shades for the face: the rasteriser
// shades blocks of 4 x 4 pixels, and the blocks a convex polygon meets
// number about (A + 4 (w + h) + 16) / 16 for its area A and its bounds'
// width and height within R.
double Covered(const TFootprint& f, const RECT& r) {
    if (f.N == 0) return Overlap(f.Box, r);
    RECT in{};
    if (!IntersectRects(f.Box, r, in)) return 0;
    // The polygon clipped to the four sides (Sutherland-Hodgman).
    double x[2][8]{}, y[2][8]{};
    int n = f.N;
    for (int k = 0; k < n; ++k) x[0][k] = f.X[k], y[0][k] = f.Y[k];
    int from = 0;
    const double edge[4] = {double(r.left), double(r.right), double(r.top), double(r.bottom)};
    for (int side = 0; side < 4 && n > 0; ++side) {
        const bool vertical = side < 2;  // the left and right sides cut x
        const double bound = edge[side], sign = (side % 2) ? -1 : 1;
        const double* c = vertical ? x[from] : y[from];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            const bool inI = (c[i] - bound) * sign >= 0, inJ = (c[j] - bound) * sign >= 0;
            if (inI && m < 8) x[1 - from][m] = x[from][i], y[1 - from][m] = y[from][i], ++m;
            if (inI != inJ && m < 8) {
                const double t = (bound - c[i]) / (c[j] - c[i]);
                x[1 - from][m] = x[from][i] + (x[from][j] - x[from][i]) * t;
                y[1 - from][m] = y[from][i] + (y[from][j] - y[from][i]) * t;
                ++m;
            }
        }
        n = m;
        from = 1 - from;
    }
    if (n == 0) return 0;
    double twice = 0, x0 = x[from][0], x1 = x0, y0 = y[from][0], y1 = y0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        twice += x[from][i] * y[from][j] - x[from][j] * y[from][i];
        x0 = std::min(x0, x[from][i]), x1 = std::max(x1, x[from][i]);
        y0 = std::min(y0, y[from][i]), y1 = std::max(y1, y[from][i]);
    }
    return std::fabs(twice) / 2 + 4 * ((x1 - x0) + (y1 - y0)) + 16;
}

// Draws[0], the faces that reach All, split into draws over rectangles,
// none overlapping another, each with the faces whose tiles (Seen, of
// SeenFace) reach it under a scissor round their parts there, when that
// shades less (by the blocks the faces' polygons, Footprint, meet within
// the scissors, and a cost per draw and face) than the one draw. The
// rectangles are runs of cells of a coarse grid that hold seen tiles,
// merged down to a few; several cell sizes and numbers of rectangles are
// weighed: where the faces are long side quads drawn over a small part
// each (a figure's volume over the board, a frame's over the floor round
// it), small cells leave out most of their pixels.
void SplitDraws(const TShadowView& view, const RECT& all, const std::vector<RECT>& bounds,
                const std::vector<TFootprint>& footprint, const std::vector<std::uint32_t>& seen,
                const std::vector<std::uint32_t>& seenFace, std::vector<TFaceDraw>& draws) {
    const TOccluderDepth& depth = *view.Depth;
    std::vector<std::uint8_t> drawn(bounds.size(), 0);
    for (std::uint32_t f : draws[0].Faces) drawn[f] = 1;
    // Each seen tile's part within its face's bounds and All; empty where none.
    std::vector<RECT> parts(seen.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        RECT& in = parts[k];
        if (!drawn[seenFace[k]] || !IntersectRects(depth.TileRect(seen[k]), bounds[seenFace[k]], in) ||
            !IntersectRects(in, all, in))
            in = RECT{};
    }
    const auto cost = [&](const std::vector<TFaceDraw>& list) {
        double c = 0;
        for (const TFaceDraw& d : list) {
            if (d.Faces.empty()) continue;
            c += DrawCost;
            for (std::uint32_t f : d.Faces) c += FaceCost + Covered(footprint[f], d.Scissor);
        }
        return c;
    };
    double best = cost(draws);
    std::vector<TFaceDraw> chosen, split;
    std::vector<RECT> runs, kept, areas;
    std::vector<std::uint8_t> cells;
    std::vector<std::int32_t> where;
    for (const int cell : {4, 2, 1}) {
        // The seen tiles on a grid of Cell x Cell tiles, as rectangles of
        // runs of its cells.
        const int columns = (depth.Columns + cell - 1) / cell, rows = (depth.Rows + cell - 1) / cell;
        const auto cellOf = [&](std::uint32_t tile) {
            const int col = int(tile % std::uint32_t(depth.Columns)), row = int(tile / std::uint32_t(depth.Columns));
            return std::size_t(row / cell) * std::size_t(columns) + std::size_t(col / cell);
        };
        cells.assign(std::size_t(columns) * std::size_t(rows), 0);
        for (std::size_t k = 0; k < seen.size(); ++k)
            if (parts[k].left < parts[k].right) cells[cellOf(seen[k])] = 1;
        const LONG side = TOccluderDepth::TileSize * cell;
        runs.clear();
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns;) {
                if (!cells[std::size_t(row) * std::size_t(columns) + std::size_t(col)]) {
                    ++col;
                    continue;
                }
                int end = col;
                while (end < columns && cells[std::size_t(row) * std::size_t(columns) + std::size_t(end)]) ++end;
                RECT r{LONG(view.Viewport.X) + col * side, LONG(view.Viewport.Y) + row * side,
                       LONG(view.Viewport.X) + end * side, LONG(view.Viewport.Y) + (row + 1) * side};
                if (IntersectRects(r, all, r)) runs.push_back(r);
                col = end;
            }
        DisjointRects(runs, kept);
        // Merged down step by step: the merges to fewer go on from those
        // to more.
        for (const std::size_t limit : {std::size_t(32), std::size_t(16), std::size_t(8), std::size_t(4)}) {
            const std::size_t before = kept.size();
            MergeParts(kept, limit);
            if (kept.size() == before && limit != 32) continue;  // the same areas as the last
            DisjointRects(kept, areas);
            if (areas.size() < 2) continue;
            // Every cell's part within All lies in one area: their edges
            // run along the cells' edges or All's.
            where.assign(cells.size(), -1);
            for (std::size_t j = 0; j < areas.size(); ++j) {
                const RECT& a = areas[j];
                const LONG vx = LONG(view.Viewport.X), vy = LONG(view.Viewport.Y);
                for (LONG y = (a.top - vy) / side; y * side + vy < a.bottom && y < rows; ++y)
                    for (LONG x = (a.left - vx) / side; x * side + vx < a.right && x < columns; ++x)
                        where[std::size_t(y) * std::size_t(columns) + std::size_t(x)] = std::int32_t(j);
            }
            split.assign(areas.size(), TFaceDraw{});
            bool whole = true;  // every seen part inside its area
            for (std::size_t k = 0; k < seen.size() && whole; ++k) {
                const RECT& part = parts[k];
                if (!(part.left < part.right)) continue;
                const std::int32_t j = where[cellOf(seen[k])];
                const RECT* a = j < 0 ? nullptr : &areas[std::size_t(j)];
                whole = a && a->left <= part.left && a->top <= part.top && a->right >= part.right &&
                        a->bottom >= part.bottom;
                if (!whole) break;
                TFaceDraw& d = split[std::size_t(j)];
                const std::uint32_t f = seenFace[k];
                d.Scissor = d.Faces.empty() ? part : Bounds(d.Scissor, part);
                // A face's tiles come one after another.
                if (d.Faces.empty() || d.Faces.back() != f) d.Faces.push_back(f);
            }
            if (!whole) continue;
            const double c = cost(split);
            if (c < best) best = c, chosen.swap(split);
        }
    }
    if (!chosen.empty()) draws = std::move(chosen);
}

}  // namespace

bool TD3DShadowVolume::MakeParts(const TShadowView& view, const std::vector<RECT>& rects) {
    if (!Mesh || rects.empty()) return false;
    if (PartsValid && PartsRects.size() == rects.size() &&
        std::memcmp(PartsRects.data(), rects.data(), rects.size() * sizeof(RECT)) == 0 &&
        std::memcmp(&PartsViewProjection, &view.ViewProjection, sizeof PartsViewProjection) == 0 &&
        std::memcmp(&PartsViewport, &view.Viewport, sizeof PartsViewport) == 0 &&
        std::memcmp(&PartsReceivers, &view.Receivers, sizeof PartsReceivers) == 0 &&
        std::memcmp(&PartsEye, &view.Eye, sizeof PartsEye) == 0 && PartsDepthKey == view.DepthKey)
        return PartsMade;
    PartsValid = true;
    PartsRects = rects;
    PartsViewProjection = view.ViewProjection;
    PartsViewport = view.Viewport;
    PartsReceivers = view.Receivers;
    PartsEye = view.Eye;
    PartsDepthKey = view.DepthKey;
    PartsMade = false;
    PartDraws.clear();
    if (PartIndices) PartIndices->Release();
    PartIndices = nullptr;
    // Every surface drawn lies inside the receivers' box, and the box that
    // holds it and the eye holds every line of sight to one of them, so a
    // point of a face outside that box lies behind what is drawn at its pixel
    // (or before the cleared background, which is never darkened) and fails
    // the depth test there. A face that misses the box is left out.
    const TD3DVector& eye = view.Eye;
    TBoundingBox r = view.Receivers;
    ExtendToPoint(r, eye);
    const TBoundingBox box =
        Grown(r, 0.01f + 0.001f * std::max({r.MaxX - r.MinX, r.MaxY - r.MinY, r.MaxZ - r.MinZ}));
    // Counting where the depth test fails, a face behind the surfaces counts.
    if (Capped || (GameEngine && GameEngine->ShadowDepthFail)) return false;
    if (!view.Bounded) return false;
    const DWORD faceCount = Mesh->GetNumFaces(), vertexCount = Mesh->GetNumVertices();
    const bool wide = (Mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    void* vb = nullptr;
    void* ib = nullptr;
    if (FAILED(Mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb))) return false;
    if (FAILED(Mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib))) {
        Mesh->UnlockVertexBuffer();
        return false;
    }
    std::vector<D3DXVECTOR3> world(vertexCount);
    for (DWORD i = 0; i < vertexCount; ++i)
        D3DXVec3TransformCoord(&world[i], &static_cast<const TD3DVector*>(vb)[i], &World);
    std::vector<std::uint32_t> indices(std::size_t(faceCount) * 3);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = wide ? static_cast<const std::uint32_t*>(ib)[i] : static_cast<const std::uint16_t*>(ib)[i];
    Mesh->UnlockIndexBuffer();
    Mesh->UnlockVertexBuffer();
    // Each face's part in the box on the screen: all of the rectangles when
    // some of it lies behind the eye, nothing when it misses the box.
    enum : std::uint8_t { Nowhere, Within, Everywhere };
    std::vector<std::uint8_t> reach(faceCount, Nowhere);
    std::vector<RECT> bounds(faceCount);
    const double lo[3] = {box.MinX, box.MinY, box.MinZ}, hi[3] = {box.MaxX, box.MaxY, box.MaxZ};
    TPolygon p, scratch;
    std::vector<TOccluderDepth::TScreenPoint> polygon;
    // The tiles where each face can lie before the opaque depth (by face),
    // and what each whole face covers on the screen.
    std::vector<std::uint32_t> seen, seenFace;
    std::vector<TFootprint> footprint(faceCount);
    // Each face's part in the box, where its fragments can pass the depth
    // test (partStart[f] to partStart[f + 1] of partPoints).
    std::vector<D3DXVECTOR3> partPoints;
    std::vector<std::uint32_t> partStart(std::size_t(faceCount) + 1, 0);
    // And its tiles where the opaque depth lets it be seen (of Seen; none
    // known without the depth).
    std::vector<std::uint32_t> seenStart(faceCount, 0), seenEnd(faceCount, 0);
    for (DWORD f = 0; f < faceCount; ++f) {
        partStart[f + 1] = partStart[f];
        p.assign({world[indices[3 * f]], world[indices[3 * f + 1]], world[indices[3 * f + 2]]});
        ClipToBox(p, scratch, lo, hi);
        if (p.empty()) continue;
        // The part's screen bounds; false where some of it lies behind the eye.
        TScreenBounds screen(view.ViewProjection, view.Viewport);
        const auto place = [&] {
            screen = TScreenBounds(view.ViewProjection, view.Viewport);
            bool before = true;
            for (const D3DXVECTOR3& q : p) before = screen.AddPoint(TD3DVector(q.x, q.y, q.z)) && before;
            return before;
        };
        if (!place()) {
            // Of a part reaching behind the eye only what lies beyond the
            // near plane can be placed; the rest is drawn too (the depth is
            // clamped), so it must lie off the screen.
            if (!BeforeNearOffScreen(view, p)) {
                reach[f] = Everywhere;
                continue;
            }
            p = ClipToSide(p, view.ViewProjection, 2, 1);
            if (p.empty()) continue;
            if (!place()) {
                reach[f] = Everywhere;
                continue;
            }
        }
        const std::size_t seenBefore = seen.size();
        if (!screen.Rect(bounds[f]) || !Unhidden(view, p, bounds[f], polygon, seen)) {
            seen.resize(seenBefore);
            continue;
        }
        reach[f] = Within;  // unless all of it lies behind opaque surfaces
        partPoints.insert(partPoints.end(), p.begin(), p.end());
        partStart[f + 1] = std::uint32_t(partPoints.size());
        if (view.Depth) {
            seenStart[f] = std::uint32_t(seenBefore);
            seenEnd[f] = std::uint32_t(seen.size());
        }
        for (std::size_t k = seenBefore; k < seen.size(); ++k) seenFace.push_back(f);
        // What the whole face covers on the screen, to weigh the draws by.
        TScreenBounds whole(view.ViewProjection, view.Viewport);
        TFootprint& print = footprint[f];
        bool ahead = true;
        const D3DXMATRIX& m = view.ViewProjection;
        // The face in clip space cut where w falls to the plane before the
        // eye (the depth is clamped: nothing else clips it), then on the screen.
        constexpr double EyeW = 1e-5;
        double clip[3][3];
        for (int k = 0; k < 3; ++k) {
            const D3DXVECTOR3& q = world[indices[3 * f + k]];
            ahead = whole.AddPoint(TD3DVector(q.x, q.y, q.z)) && ahead;
            for (int c = 0; c < 2; ++c) clip[k][c] = ClipCoordinate(m, q, c);
            clip[k][2] = ClipCoordinate(m, q, 3);
        }
        for (int k = 0; k < 3; ++k) {
            const double* a = clip[k];
            const double* b = clip[(k + 1) % 3];
            const auto put = [&](double cx, double cy, double cw) {
                if (print.N >= 4) return;
                print.X[print.N] = view.Viewport.X + (cx / cw + 1) / 2 * view.Viewport.Width;
                print.Y[print.N] = view.Viewport.Y + (1 - cy / cw) / 2 * view.Viewport.Height;
                ++print.N;
            };
            if (a[2] >= EyeW) put(a[0], a[1], a[2]);
            if ((a[2] >= EyeW) != (b[2] >= EyeW)) {
                const double t = (EyeW - a[2]) / (b[2] - a[2]);
                put(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, EyeW);
            }
        }
        // Reaching behind the eye, its bounds are the view's.
        if (!ahead || !whole.Rect(print.Box)) print.Box = view.Area;
        if (print.N < 3) print.N = 0;
    }
    // The faces that reach a rectangle, in the mesh's order, under a
    // scissor round their parts. Where the opaque depth leaves them to
    // tiles apart (a rim along the view's top and a column down its side),
    // a few draws, each over a rectangle of its own (none overlapping
    // another) with the faces seen there, shade less than one over their
    // bounds; with counts that wrap, the order of the faces at a pixel does
    // not change its count. (Tiles with the faces of each cost more than
    // they save: a face drawn over several of them goes through the
    // driver's vertex stage and binning, on the drawing thread, once each.)
    RECT all = rects[0];
    for (const RECT& rect : rects) all = Bounds(all, rect);
    std::vector<TFaceDraw> draws(1);
    bool everywhere = false;
    for (DWORD f = 0; f < faceCount; ++f) {
        RECT in = all;
        if (reach[f] == Nowhere || (reach[f] == Within && !IntersectRects(bounds[f], all, in))) continue;
        everywhere = everywhere || reach[f] == Everywhere;
        draws[0].Scissor = draws[0].Faces.empty() ? in : Bounds(draws[0].Scissor, in);
        draws[0].Faces.push_back(f);
    }
    if (!everywhere && view.Depth && !draws[0].Faces.empty()) SplitDraws(view, all, bounds, footprint, seen, seenFace, draws);
    std::vector<std::uint32_t> list;
    std::vector<RECT> tiles;
    PartDraws.clear();
    for (const TFaceDraw& d : draws) {
        // A face that gives no fragment under this draw's scissor where it
        // can pass the depth test (its part in the box) changes no count
        // that is seen; the driver would still shade, clip and bin it.
        // Elsewhere in the scissor than its seen tiles, its fragments fail
        // the depth test too.
        const TScissorFaces scissor(view.ViewProjection, view.Viewport, d.Scissor);
        const std::size_t start = list.size();
        for (std::uint32_t f : d.Faces) {
            const std::uint32_t* t = &indices[3 * std::size_t(f)];
            const std::uint32_t from = partStart[f], to = partStart[std::size_t(f) + 1];
            bool misses;
            if (reach[f] != Within) {
                misses = scissor.Misses(world[t[0]], world[t[1]], world[t[2]]);
            } else if (view.Depth) {
                tiles.clear();
                for (std::uint32_t k = seenStart[f]; k < seenEnd[f]; ++k) {
                    RECT in{};
                    if (IntersectRects(view.Depth->TileRect(seen[k]), d.Scissor, in)) tiles.push_back(in);
                }
                misses = scissor.Misses(partPoints.data() + from, to - from, tiles.data(), tiles.size());
            } else {
                misses = scissor.Misses(partPoints.data() + from, to - from);
            }
            if (misses) continue;
            list.insert(list.end(), {t[0], t[1], t[2]});
        }
        if (list.size() == start) continue;
        PartDraws.push_back({d.Scissor, UINT(start), UINT((list.size() - start) / 3)});
    }
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device) return false;
    if (list.empty()) return PartsMade = true;
    const bool wideList = vertexCount > 65535;
    const UINT size = UINT(list.size() * (wideList ? 4 : 2));
    void* out = nullptr;
    if (FAILED(device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, wideList ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &PartIndices, nullptr)) ||
        !PartIndices || FAILED(PartIndices->Lock(0, 0, &out, 0))) {
        if (PartIndices) PartIndices->Release();
        PartIndices = nullptr;
        PartDraws.clear();
        return false;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (wideList)
            static_cast<std::uint32_t*>(out)[i] = list[i];
        else
            static_cast<std::uint16_t*>(out)[i] = std::uint16_t(list[i]);
    PartIndices->Unlock();
    return PartsMade = true;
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

HRESULT TD3DShadowQuad::Render(const std::vector<RECT>& covered) {
    IDirect3DDevice9* device = GameEngine ? GameEngine->Device : nullptr;
    if (!device || !DrawStates || !SavedStates) return D3DERR_INVALIDCALL;
    // Each pixel once: the quad blends, so no two rectangles may overlap.
    DisjointRects(covered, Parts);
    if (Parts.empty()) return D3D_OK;
    const D3DCOLOR colour = D3DCOLOR(Alpha) << 24;
    RectVertices.clear();
    for (const RECT& r : Parts) {
        // Pixel centres sit at whole coordinates (as in Restore).
        const float x0 = float(r.left) - 0.5f, y0 = float(r.top) - 0.5f;
        const float x1 = float(r.right) - 0.5f, y1 = float(r.bottom) - 0.5f;
        RectVertices.insert(RectVertices.end(), {{x0, y1, 1, 1, colour},
                                                 {x0, y0, 1, 1, colour},
                                                 {x1, y1, 1, 1, colour},
                                                 {x1, y1, 1, 1, colour},
                                                 {x0, y0, 1, 1, colour},
                                                 {x1, y0, 1, 1, colour}});
    }
    SavedStates->Capture();
    DrawStates->Apply();
    device->SetFVF(QuadFVF);
    const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(2 * Parts.size()),
                                               RectVertices.data(), sizeof(TQuadVertex));
    SavedStates->Apply();
    return hr;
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
