#include "engine3d/objects/md2facing.h"

#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/meshfacing.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A corner on the screen, placed as TriangleSurelyCulled places it.
struct TScreenCorner {
    double X, Y;
    bool Inside;  // within the depth range and the viewport, by the margins
};

TScreenCorner Project(const float* p, const D3DMATRIX& m, const D3DVIEWPORT9& v) {
    const double x = p[0], y = p[1], z = p[2];
    const double cx = x * m._11 + y * m._21 + z * m._31 + m._41;
    const double cy = x * m._12 + y * m._22 + z * m._32 + m._42;
    const double cz = x * m._13 + y * m._23 + z * m._33 + m._43;
    const double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
    TScreenCorner c{0, 0, false};
    if (!(cw > 1e-6) || !(cz >= 1e-5 * cw) || !(cz <= (1 - 1e-5) * cw)) return c;
    c.X = double(v.X) + (cx / cw + 1) * 0.5 * double(v.Width);
    c.Y = double(v.Y) + (1 - cy / cw) * 0.5 * double(v.Height);
    // A pixel clear of the viewport's edges: no clipping plane can cut it.
    c.Inside = c.X >= double(v.X) + 1 && c.X <= double(v.X) + double(v.Width) - 1 &&
               c.Y >= double(v.Y) + 1 && c.Y <= double(v.Y) + double(v.Height) - 1;
    return c;
}

// Each corner may move by up to this on the screen: the device's
// sub-pixel grid and its single-precision transform, with room to spare.
constexpr double CornerMove = 1.0 / 50;

// Whether the triangle may cover a pixel centre (whole coordinates, the
// layer's convention) once its corners have moved by CornerMove: false only
// when every centre near it lies outside one of its edges by more than that
// move can bring it across. Triangles over more than a few centres are kept
// untested. (The corners as TriangleSurelyCulled places them.)
bool MayCoverACentre(const TScreenCorner& a, const TScreenCorner& b, const TScreenCorner& c,
                     double area) {
    const double x0 = std::ceil(std::min({a.X, b.X, c.X}) - CornerMove);
    const double x1 = std::floor(std::max({a.X, b.X, c.X}) + CornerMove);
    const double y0 = std::ceil(std::min({a.Y, b.Y, c.Y}) - CornerMove);
    const double y1 = std::floor(std::max({a.Y, b.Y, c.Y}) + CornerMove);
    if (x0 > x1 || y0 > y1) return false;
    constexpr double MostCentres = 16;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > MostCentres) return true;
    // Nearly no area: its turn is in doubt, and so is which side is inside.
    if (std::fabs(area) < 0.01) return true;
    const double turn = area > 0 ? 1 : -1;
    const TScreenCorner* corners[3] = {&a, &b, &c};
    for (double y = y0; y <= y1; ++y)
        for (double x = x0; x <= x1; ++x) {
            bool outside = false;
            for (int k = 0; k < 3 && !outside; ++k) {
                const TScreenCorner& p = *corners[k];
                const TScreenCorner& q = *corners[(k + 1) % 3];
                const double length = std::hypot(q.X - p.X, q.Y - p.Y);
                if (length < 0.01) continue;  // a short edge decides nothing
                // The centre's distance inside the edge's line (the third
                // corner's side positive), and how far moving the edge's
                // corners can shift that line at the centre.
                const double inside = turn * ((q.X - p.X) * (y - p.Y) - (q.Y - p.Y) * (x - p.X)) / length;
                const double shift = CornerMove * (std::hypot(x - p.X, y - p.Y) +
                                                   std::hypot(x - q.X, y - q.Y)) / length;
                outside = inside < -2 * shift - 0.001;
            }
            if (!outside) return true;
        }
    return false;
}

}  // namespace

void FacingTriangles(const void* vertices, std::uint32_t stride, std::uint32_t triangles,
                     const D3DMATRIX& worldViewProjection, const D3DVIEWPORT9& viewport,
                     DWORD cullMode, std::vector<std::uint16_t>& out) {
    out.clear();
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            std::memcpy(p[k], bytes + (std::size_t(3) * t + k) * stride, sizeof p[k]);
        if (TriangleSurelyCulled(p, worldViewProjection, viewport, cullMode)) continue;
        // A facet smaller than the pixels between their centres (a small
        // figure far off) gives no fragment: left out too, where no
        // clipping can cut it.
        if (cullMode == D3DCULL_CCW || cullMode == D3DCULL_CW) {
            const TScreenCorner a = Project(p[0], worldViewProjection, viewport);
            const TScreenCorner b = Project(p[1], worldViewProjection, viewport);
            const TScreenCorner c = Project(p[2], worldViewProjection, viewport);
            if (a.Inside && b.Inside && c.Inside) {
                // Twice the signed area, y running down.
                const double area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
                if (!MayCoverACentre(a, b, c, area)) continue;
            }
        }
        out.push_back(std::uint16_t(3 * t));
    }
}

// ---- TMD2Facing ---------------------------------------------------------------------------

TMD2Facing::~TMD2Facing() {
    Release();
}

void TMD2Facing::Release() {
    for (TSlot& s : Slots) {
        ReleaseAndClear(s.Indices);
        s = TSlot{};
    }
}

void TMD2Facing::Draw(IDirect3DDevice9* device, ID3DXMesh* mesh,
                      IDirect3DVertexDeclaration9* declaration,
                      const D3DMATRIX& worldViewProjection, const TMD2MeshContent& content) {
    if (!device || !mesh) return;
    const DWORD faces = mesh->GetNumFaces(), stride = mesh->GetNumBytesPerVertex();
    DWORD cull = D3DCULL_NONE, fill = D3DFILL_SOLID, clipPlanes = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    TKey key;
    key.WorldViewProjection = worldViewProjection;
    key.CullMode = cull;
    key.Content = content;
    key.Mesh = mesh;
    key.Faces = faces;
    // Whole: nothing to leave out, or user clip planes or wire frame, where
    // the culling is not the plain one of filled triangles; a mesh whose
    // vertices 16-bit indices cannot reach.
    if (cull == D3DCULL_NONE || fill != D3DFILL_SOLID || clipPlanes != 0 || stride < 12 ||
        mesh->GetNumVertices() != 3 * faces || mesh->GetNumVertices() > 65536 ||
        (mesh->GetOptions() & D3DXMESH_32BIT) || FAILED(device->GetViewport(&key.Viewport))) {
        mesh->DrawSubset(0);
        return;
    }
    const auto same = [&](const TKey& k) {
        return std::memcmp(&k.WorldViewProjection, &key.WorldViewProjection, sizeof(D3DMATRIX)) ==
                   0 &&
               std::memcmp(&k.Viewport, &key.Viewport, sizeof(D3DVIEWPORT9)) == 0 &&
               k.CullMode == key.CullMode && k.Content.Frame == key.Content.Frame &&
               k.Content.A == key.Content.A && k.Content.B == key.Content.B &&
               std::memcmp(&k.Content.Fraction, &key.Content.Fraction, sizeof(float)) == 0 &&
               k.Mesh == key.Mesh && k.Faces == key.Faces;
    };
    TSlot* slot = nullptr;
    for (TSlot& s : Slots)
        if (s.Used && same(s.Key)) slot = &s;
    ++Uses;
    if (!slot) {
        // The first time: the whole mesh; the list comes if the view stays.
        TSlot& oldest = Slots[0].LastUse <= Slots[1].LastUse ? Slots[0] : Slots[1];
        ReleaseAndClear(oldest.Indices);
        oldest = TSlot{};
        oldest.Key = key;
        oldest.Used = true;
        oldest.Faces = faces;
        oldest.LastUse = Uses;
        mesh->DrawSubset(0);
        return;
    }
    slot->LastUse = Uses;
    if (!slot->Made) {
        // The second time: make the list (all of it kept leaves none).
        slot->Made = true;
        void* data = nullptr;
        if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) && data) {
            FacingTriangles(data, stride, faces, worldViewProjection, key.Viewport, cull, Scratch);
            mesh->UnlockVertexBuffer();
            void* out = nullptr;
            const UINT size = UINT(Scratch.size() * 3 * sizeof(std::uint16_t));
            if (Scratch.empty()) {
                slot->Faces = 0;  // nothing the device would draw
            } else if (Scratch.size() < faces &&
                       SUCCEEDED(device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                           D3DPOOL_MANAGED, &slot->Indices,
                                                           nullptr)) &&
                       slot->Indices && SUCCEEDED(slot->Indices->Lock(0, 0, &out, 0)) && out) {
                auto* index = static_cast<std::uint16_t*>(out);
                for (const std::uint16_t first : Scratch) {
                    *index++ = first;
                    *index++ = std::uint16_t(first + 1);
                    *index++ = std::uint16_t(first + 2);
                }
                slot->Indices->Unlock();
                slot->Faces = UINT(Scratch.size());
            } else {
                ReleaseAndClear(slot->Indices);
            }
        }
    }
    if (slot->Faces == 0) return;
    IDirect3DVertexBuffer9* vertices = nullptr;
    if (!slot->Indices || !declaration || FAILED(mesh->GetVertexBuffer(&vertices)) || !vertices) {
        mesh->DrawSubset(0);
        return;
    }
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, stride);
    device->SetIndices(slot->Indices);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->GetNumVertices(), 0, slot->Faces);
    vertices->Release();
}
