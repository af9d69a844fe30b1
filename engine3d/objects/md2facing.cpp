#include "engine3d/objects/md2facing.h"

#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/meshfacing.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cstring>

namespace {

// The half-spaces of clip space (a x + b y + c w < 0) beyond each side of
// Rect by a pixel: a triangle whose corners all lie in one of them lies
// there whole, wherever its corners lie towards the eye (a point of the
// view volume has w > 0 and lies beyond that side on the screen), and
// gives no fragment within Rect.
struct TOutside {
    double A[4], B[4], C[4];
    TOutside(const D3DVIEWPORT9& v, const RECT& r) {
        const double w = std::max<DWORD>(v.Width, 1), h = std::max<DWORD>(v.Height, 1);
        // Screen x < left - 1: x / w' < 2 (left - 1 - X) / Width - 1; and so on.
        const double left = 2 * (r.left - 1.0 - v.X) / w - 1, right = 2 * (r.right + 1.0 - v.X) / w - 1;
        const double top = 1 - 2 * (r.top - 1.0 - v.Y) / h, bottom = 1 - 2 * (r.bottom + 1.0 - v.Y) / h;
        const double a[4] = {1, -1, 0, 0}, b[4] = {0, 0, -1, 1}, c[4] = {-left, right, top, -bottom};
        for (int k = 0; k < 4; ++k) A[k] = a[k], B[k] = b[k], C[k] = c[k];
    }
    bool Beyond(const float p[3][3], const D3DMATRIX& m) const {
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
};

}  // namespace

void FacingTriangles(const void* vertices, std::uint32_t stride, std::uint32_t triangles,
                     const D3DMATRIX& worldViewProjection, const D3DVIEWPORT9& viewport,
                     DWORD cullMode, std::vector<std::uint16_t>& out, const RECT* scissor) {
    out.clear();
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    // The pixels the draw can write: the viewport's, within the scissor.
    RECT area{LONG(viewport.X), LONG(viewport.Y), LONG(viewport.X + viewport.Width),
              LONG(viewport.Y + viewport.Height)};
    if (scissor) {
        area.left = std::max(area.left, scissor->left);
        area.top = std::max(area.top, scissor->top);
        area.right = std::min(area.right, scissor->right);
        area.bottom = std::min(area.bottom, scissor->bottom);
        if (area.left >= area.right || area.top >= area.bottom) return;
    }
    const TOutside outside(viewport, area);
    for (std::uint32_t t = 0; t < triangles; ++t) {
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            std::memcpy(p[k], bytes + (std::size_t(3) * t + k) * stride, sizeof p[k]);
        if (TriangleDrawsNothing(p, worldViewProjection, viewport, cullMode)) continue;
        // Beyond a side of the view or the scissor (a figure whose box
        // reaches into the view with part of it only): no fragment.
        if (outside.Beyond(p, worldViewProjection)) continue;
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
    DWORD cull = D3DCULL_NONE, fill = D3DFILL_SOLID, clipPlanes = 0, scissorOn = FALSE;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorOn);
    TKey key;
    key.ScissorOn = scissorOn != FALSE;
    if (key.ScissorOn && FAILED(device->GetScissorRect(&key.Scissor))) {
        mesh->DrawSubset(0);
        return;
    }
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
               k.Mesh == key.Mesh && k.Faces == key.Faces && k.ScissorOn == key.ScissorOn &&
               std::memcmp(&k.Scissor, &key.Scissor, sizeof(RECT)) == 0;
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
            FacingTriangles(data, stride, faces, worldViewProjection, key.Viewport, cull, Scratch,
                            key.ScissorOn ? &key.Scissor : nullptr);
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
