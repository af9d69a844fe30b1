/*
 * Finds the triangles of an unindexed mesh that can put pixels on the target and draws just those.
 * Draw gathers what the choice depends on, such as transform, viewport, culling, scissor and pose,
 * into a key and looks for it among its slots. A new key draws the whole mesh and takes the slot
 * used longest ago; when the key comes again, FacingTriangles makes the list, and later draws
 * reuse it. Where a list cannot be used or made, the whole mesh is drawn.
 */
#include "engine3d/objects/md2facing.h"

#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/meshfacing.h"
#include "platform/d3dx/d3dx9mesh.h"

#include <algorithm>
#include <cstring>

// Needs the position as the first 12 bytes of each vertex and three vertices of its own per
// triangle. The result holds first vertices: triangle 5 is stored as 15. They are 16 bits wide, so
// the caller must keep the vertex count within that range.
void FacingTriangles(const void* vertices, std::uint32_t stride, std::uint32_t triangles,
                     const D3DMATRIX& worldViewProjection, const D3DVIEWPORT9& viewport,
                     DWORD cullMode, std::vector<std::uint16_t>& out, const RECT* scissor) {
    out.clear();
    const auto* bytes = static_cast<const std::uint8_t*>(vertices);
    // The pixels the draw can write: the viewport's, within the scissor.
    const TDrawnArea outside(viewport, scissor);
    if (outside.Empty()) return;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        float p[3][3];
        // Copied bytewise, so the stride need not suit float alignment. With 52-byte vertices,
        // corner 1 of triangle 2 is vertex 7, at byte 364.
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
        // Clears Used as well, so the next draw with the same key counts as the first again.
        s = TSlot{};
    }
}

void TMD2Facing::Draw(IDirect3DDevice9* device, ID3DXMesh* mesh,
                      IDirect3DVertexDeclaration9* declaration,
                      const D3DMATRIX& worldViewProjection, const TMD2MeshContent& content) {
    if (!device || !mesh) return;
    const DWORD faces = mesh->GetNumFaces(), stride = mesh->GetNumBytesPerVertex();
    // These values stand if a read fails; no culling then leads to the whole mesh below.
    DWORD cull = D3DCULL_NONE, fill = D3DFILL_SOLID, clipPlanes = 0, scissorOn = FALSE;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes);
    device->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorOn);
    TKey key;
    key.ScissorOn = scissorOn != FALSE;
    // With an unknown scissor rectangle no triangle can be ruled out.
    if (key.ScissorOn && FAILED(device->GetScissorRect(&key.Scissor))) {
        mesh->DrawSubset(0);
        return;
    }
    key.WorldViewProjection = worldViewProjection;
    key.CullMode = cull;
    // The mesh is shared and refilled, so its pointer alone does not tell which pose it holds.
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
    // Floats are compared bit by bit: 0 and -0 count as different, which costs a new list but
    // cannot reuse a wrong one.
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
    // Serves as the clock for LastUse: of slots last used at 7 and 9, the first gives way.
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
            // Six bytes per triangle: 100 of them take 600.
            const UINT size = UINT(Scratch.size() * 3 * sizeof(std::uint16_t));
            if (Scratch.empty()) {
                slot->Faces = 0;  // nothing the device would draw
            } else if (Scratch.size() < faces &&
                       SUCCEEDED(device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                           D3DPOOL_MANAGED, &slot->Indices,
                                                           nullptr)) &&
                       slot->Indices && SUCCEEDED(slot->Indices->Lock(0, 0, &out, 0)) && out) {
                // The three corners keep their order, so the winding and the device's own culling
                // stay the same.
                auto* index = static_cast<std::uint16_t*>(out);
                for (const std::uint16_t first : Scratch) {
                    *index++ = first;
                    *index++ = std::uint16_t(first + 1);
                    *index++ = std::uint16_t(first + 2);
                }
                slot->Indices->Unlock();
                slot->Faces = UINT(Scratch.size());
            } else {
                // Reached when every triangle was kept or the buffer could not be made or locked;
                // without indices the draw below takes the whole mesh.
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
    // Drawing past DrawSubset means binding declaration, stream and indices here; they stay bound
    // afterwards.
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, stride);
    device->SetIndices(slot->Indices);
    // The list may name any vertex, so the full vertex range is given; only the triangle count
    // shrinks.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->GetNumVertices(), 0, slot->Faces);
    // GetVertexBuffer added a reference.
    vertices->Release();
}
