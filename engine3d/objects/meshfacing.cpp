#include "engine3d/objects/meshfacing.h"

#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/mirrortexels.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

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
// untested.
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
                const double inside =
                    turn * ((q.X - p.X) * (y - p.Y) - (q.Y - p.Y) * (x - p.X)) / length;
                const double shift = CornerMove *
                                     (std::hypot(x - p.X, y - p.Y) + std::hypot(x - q.X, y - q.Y)) /
                                     length;
                outside = inside < -2 * shift - 0.001;
            }
            if (!outside) return true;
        }
    return false;
}

// Two views (the scene and the mirror) for each of up to 32 objects.
constexpr int kMaxViews = 64;

// Whether the mesh's vertices begin with their position (three floats in
// the one stream DrawSubset binds), as the lists read them.
bool PositionLeads(ID3DXMesh* mesh) {
    const DWORD fvf = mesh->GetFVF();
    if (fvf) return (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ;
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(elements))) return false;
    bool position = false;
    for (UINT k = 0; k < MAX_FVF_DECL_SIZE && elements[k].Stream != 0xFF; ++k) {
        const D3DVERTEXELEMENT9& e = elements[k];
        if (e.Stream != 0) return false;
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0)
            position = e.Offset == 0 && e.Type == D3DDECLTYPE_FLOAT3;
    }
    return position;
}

bool SameKey(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof(D3DMATRIX)) == 0;
}

}  // namespace

TDrawnArea::TDrawnArea(const D3DVIEWPORT9& v, const RECT* scissor) {
    RECT r{LONG(v.X), LONG(v.Y), LONG(v.X + v.Width), LONG(v.Y + v.Height)};
    if (scissor) {
        r.left = std::max(r.left, scissor->left);
        r.top = std::max(r.top, scissor->top);
        r.right = std::min(r.right, scissor->right);
        r.bottom = std::min(r.bottom, scissor->bottom);
        Nothing = r.left >= r.right || r.top >= r.bottom;
    }
    const double w = std::max<DWORD>(v.Width, 1), h = std::max<DWORD>(v.Height, 1);
    // Screen x < left - 1: x / w' < 2 (left - 1 - X) / Width - 1; and so on.
    const double left = 2 * (r.left - 1.0 - v.X) / w - 1, right = 2 * (r.right + 1.0 - v.X) / w - 1;
    const double top = 1 - 2 * (r.top - 1.0 - v.Y) / h, bottom = 1 - 2 * (r.bottom + 1.0 - v.Y) / h;
    const double a[4] = {1, -1, 0, 0}, b[4] = {0, 0, -1, 1}, c[4] = {-left, right, top, -bottom};
    for (int k = 0; k < 4; ++k) A[k] = a[k], B[k] = b[k], C[k] = c[k];
}

bool TDrawnArea::Beyond(const float p[3][3], const D3DMATRIX& m) const {
    double x[3], y[3], cw[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = p[k][0] * double(m._11) + p[k][1] * double(m._21) + p[k][2] * double(m._31) + m._41;
        y[k] = p[k][0] * double(m._12) + p[k][1] * double(m._22) + p[k][2] * double(m._32) + m._42;
        cw[k] = p[k][0] * double(m._14) + p[k][1] * double(m._24) + p[k][2] * double(m._34) + m._44;
    }
    for (int side = 0; side < 4; ++side) {
        bool all = true;
        for (int k = 0; k < 3 && all; ++k) all = A[side] * x[k] + B[side] * y[k] + C[side] * cw[k] < 0;
        if (all) return true;
    }
    return false;
}

bool TriangleMayMeet(const float p[3][3], const D3DMATRIX& worldViewProjection,
                     const D3DVIEWPORT9& viewport, const TOpenedTexels& opened) {
    // The viewport's pixels are the target's texels where it starts at 0, 0.
    if (viewport.X != 0 || viewport.Y != 0) return true;
    const double corners[3][3] = {{p[0][0], p[0][1], p[0][2]},
                                  {p[1][0], p[1][1], p[1][2]},
                                  {p[2][0], p[2][1], p[2][2]}};
    return opened.MayMeet(corners, 3, worldViewProjection, int(viewport.Width),
                          int(viewport.Height));
}

bool TriangleDrawsNothing(const float p[3][3], const D3DMATRIX& worldViewProjection,
                          const D3DVIEWPORT9& viewport, DWORD cullMode) {
    // Three corners at one place cover no pixel centre in any view.
    if (std::memcmp(p[0], p[1], sizeof p[0]) == 0 && std::memcmp(p[0], p[2], sizeof p[0]) == 0)
        return true;
    const bool cullCounterClockwise = cullMode == D3DCULL_CCW;
    if (!cullCounterClockwise && cullMode != D3DCULL_CW) return false;
    const TScreenCorner a = Project(p[0], worldViewProjection, viewport);
    const TScreenCorner b = Project(p[1], worldViewProjection, viewport);
    const TScreenCorner c = Project(p[2], worldViewProjection, viewport);
    if (!a.Inside || !b.Inside || !c.Inside) return false;
    // Twice the signed area, y running down: positive when the corners turn
    // clockwise on the screen.
    const double area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    const double turned = cullCounterClockwise ? -area : area;
    // Each corner moved by CornerMove changes twice the area by less than
    // this.
    const double perimeter = std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - b.X, c.Y - b.Y) +
                             std::hypot(a.X - c.X, a.Y - c.Y);
    if (turned > 0.05 * perimeter + 0.01) return true;
    // A facet smaller than the pixels between their centres (a small model
    // far off) gives no fragment either.
    return !MayCoverACentre(a, b, c, area);
}

// ---- TMeshFacing ----------------------------------------------------------------------------

TMeshFacing::~TMeshFacing() {
    Release();
}

void TMeshFacing::Release() {
    for (TSlot& s : Slots) ReleaseAndClear(s.Indices);
    Slots.clear();
    ReleaseAndClear(Declaration);
    DeclarationMesh = nullptr;
}

bool TMeshFacing::SetVertexFormat(IDirect3DDevice9* device, ID3DXMesh* mesh) {
    // As DrawSubset does: the mesh's FVF, or else its declaration.
    if (const DWORD fvf = mesh->GetFVF()) return SUCCEEDED(device->SetFVF(fvf));
    // Made again whenever the mesh's elements change (new semantics).
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(elements))) return false;
    if (DeclarationMesh != mesh || std::memcmp(elements, DeclarationElements, sizeof elements) != 0) {
        ReleaseAndClear(Declaration);
        DeclarationMesh = mesh;
        std::memcpy(DeclarationElements, elements, sizeof elements);
        if (FAILED(device->CreateVertexDeclaration(elements, &Declaration))) Declaration = nullptr;
    }
    return Declaration && SUCCEEDED(device->SetVertexDeclaration(Declaration));
}

TMeshFacing::TSlot* TMeshFacing::Find(const TKey& key) {
    for (TSlot& s : Slots)
        if (s.Key.Mesh == key.Mesh && s.Key.Subset == key.Subset &&
            s.Key.CullMode == key.CullMode && s.Key.Opened == key.Opened &&
            s.Key.ScissorOn == key.ScissorOn &&
            std::memcmp(&s.Key.Scissor, &key.Scissor, sizeof(RECT)) == 0 &&
            std::memcmp(&s.Key.Viewport, &key.Viewport, sizeof(D3DVIEWPORT9)) == 0 &&
            SameKey(s.Key.WorldViewProjection, key.WorldViewProjection))
            return &s;
    return nullptr;
}

void TMeshFacing::DrawSubset(IDirect3DDevice9* device, ID3DXMesh* mesh, DWORD subset,
                             const D3DMATRIX& worldViewProjection, const TOpenedTexels* opened) {
    if (!device || !mesh) return;
    DWORD cull = D3DCULL_NONE, fill = D3DFILL_SOLID, clipPlanes = 0, scissorOn = FALSE;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorOn);
    TKey key;
    key.ScissorOn = scissorOn != FALSE;
    if (key.ScissorOn && FAILED(device->GetScissorRect(&key.Scissor))) {
        mesh->DrawSubset(subset);
        return;
    }
    key.WorldViewProjection = worldViewProjection;
    key.CullMode = cull;
    key.Mesh = mesh;
    key.Subset = subset;
    if (opened && opened->Empty()) opened = nullptr;
    key.Opened = opened ? opened->Tag() : 0;
    // Whole: nothing to leave out, user clip planes or wire frame (not the
    // plain culling of filled triangles), or vertices that do not begin with
    // their position.
    if (cull == D3DCULL_NONE || fill != D3DFILL_SOLID || clipPlanes != 0 || !PositionLeads(mesh) ||
        FAILED(device->GetViewport(&key.Viewport))) {
        mesh->DrawSubset(subset);
        return;
    }
    TSlot* slot = Find(key);
    ++Uses;
    if (!slot) {
        // The first time: whole; the list comes if the view stays. A subset
        // keeps kMaxViews views (a mesh shared by several objects has two
        // for each), the one unused longest gives way.
        TSlot* oldest = nullptr;
        int views = 0;
        for (TSlot& s : Slots)
            if (s.Key.Subset == subset) {
                ++views;
                if (!oldest || s.LastUse < oldest->LastUse) oldest = &s;
            }
        if (views < kMaxViews || !oldest) {
            Slots.emplace_back();
            oldest = &Slots.back();
        }
        ReleaseAndClear(oldest->Indices);
        *oldest = TSlot{};
        oldest->Key = key;
        oldest->LastUse = Uses;
        mesh->DrawSubset(subset);
        return;
    }
    slot->LastUse = Uses;
    if (!slot->Made) Make(device, *slot, opened);
    if (slot->Nothing) return;
    IDirect3DVertexBuffer9* vertices = nullptr;
    if (!slot->Indices || FAILED(mesh->GetVertexBuffer(&vertices)) || !vertices) {
        mesh->DrawSubset(subset);
        return;
    }
    if (!SetVertexFormat(device, mesh)) {
        vertices->Release();
        mesh->DrawSubset(subset);
        return;
    }
    device->SetStreamSource(0, vertices, 0, mesh->GetNumBytesPerVertex());
    device->SetIndices(slot->Indices);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, slot->VertexStart, slot->VertexCount, 0,
                                 slot->Faces);
    vertices->Release();
}

void TMeshFacing::Make(IDirect3DDevice9* device, TSlot& slot, const TOpenedTexels* opened) {
    // The second time: make the list. Anything in doubt leaves the subset
    // whole (no indices).
    slot.Made = true;
    ID3DXMesh* mesh = slot.Key.Mesh;
    const DWORD stride = mesh->GetNumBytesPerVertex(), vertexCount = mesh->GetNumVertices();
    const DWORD faceCount = mesh->GetNumFaces();
    if (stride < 3 * sizeof(float)) return;
    // The subset's faces in the order DrawSubset draws them: the first range
    // of the attribute table, or without a table every face of the subset.
    std::vector<DWORD> faces;
    DWORD ranges = 0;
    if (FAILED(mesh->GetAttributeTable(nullptr, &ranges))) return;
    if (ranges) {
        std::vector<D3DXATTRIBUTERANGE> table(ranges);
        if (FAILED(mesh->GetAttributeTable(table.data(), &ranges))) return;
        for (const D3DXATTRIBUTERANGE& r : table)
            if (r.AttribId == slot.Key.Subset && r.FaceCount) {
                if (std::uint64_t(r.FaceStart) + r.FaceCount > faceCount) return;
                for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) faces.push_back(f);
                slot.VertexStart = r.VertexStart;
                slot.VertexCount = r.VertexCount;
                break;
            }
    } else {
        DWORD* attributes = nullptr;
        if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)) || !attributes) return;
        for (DWORD f = 0; f < faceCount; ++f)
            if (attributes[f] == slot.Key.Subset) faces.push_back(f);
        mesh->UnlockAttributeBuffer();
        slot.VertexStart = 0;
        slot.VertexCount = vertexCount;
    }
    if (faces.empty()) return;
    const TDrawnArea area(slot.Key.Viewport, slot.Key.ScissorOn ? &slot.Key.Scissor : nullptr);
    if (area.Empty()) {
        slot.Nothing = true;  // a scissor that leaves no pixel
        return;
    }
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertexData)) || !vertexData) return;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indexData)) || !indexData) {
        mesh->UnlockVertexBuffer();
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(vertexData);
    Scratch.clear();
    bool sound = true;
    for (const DWORD f : faces) {
        if (!sound) break;
        std::uint32_t index[3];
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const std::size_t at = std::size_t(f) * 3 + std::size_t(k);
            index[k] = wide ? static_cast<const std::uint32_t*>(indexData)[at]
                            : static_cast<const std::uint16_t*>(indexData)[at];
            if (index[k] >= vertexCount) {
                sound = false;
                break;
            }
            std::memcpy(p[k], bytes + std::size_t(index[k]) * stride, sizeof p[k]);
        }
        if (sound &&
            !TriangleDrawsNothing(p, slot.Key.WorldViewProjection, slot.Key.Viewport,
                                  slot.Key.CullMode) &&
            !area.Beyond(p, slot.Key.WorldViewProjection) &&
            (!opened ||
             TriangleMayMeet(p, slot.Key.WorldViewProjection, slot.Key.Viewport, *opened)))
            Scratch.insert(Scratch.end(), index, index + 3);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    if (!sound) return;
    const UINT kept = UINT(Scratch.size() / 3);
    if (kept == 0) {
        slot.Nothing = true;
        return;
    }
    if (kept == faces.size()) return;  // all of it kept: whole
    const UINT size = UINT(Scratch.size() * (wide ? 4 : 2));
    void* out = nullptr;
    if (FAILED(device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY,
                                         wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &slot.Indices, nullptr)) ||
        !slot.Indices || FAILED(slot.Indices->Lock(0, 0, &out, 0)) || !out) {
        ReleaseAndClear(slot.Indices);
        return;
    }
    if (wide) {
        std::memcpy(out, Scratch.data(), size);
    } else {
        auto* narrow = static_cast<std::uint16_t*>(out);
        for (const std::uint32_t i : Scratch) *narrow++ = std::uint16_t(i);
    }
    slot.Indices->Unlock();
    slot.Faces = kept;
}
