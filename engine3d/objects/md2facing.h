// The triangles of an MD2 model's mesh that the device's culling can draw in
// one view: a figure at rest is drawn with its back faces, and the facets
// too small to cover a pixel centre, left out before the device's vertex
// stage, which otherwise shades every vertex of them only to drop them at
// set-up.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

struct ID3DXMesh;

// What the shared mesh holds: the key frame, or the blend of A and B.
struct TMD2MeshContent {
    std::int32_t Frame = -1, A = -1, B = -1;
    float Fraction = 0;
};

// Into Out the first vertex of each triangle (vertices 3t, 3t + 1, 3t + 2)
// that the device may draw for the clip transform WorldViewProjection, the
// viewport and the cull mode: every triangle but those that cover no pixel
// (all three corners at one place) and, among those inside the depth range
// and the viewport by a margin (so that no clipping cuts them into
// slivers), those surely culled (turned the culled way by more than the
// device's rounding of their corners, a fraction of a pixel, can turn them
// back) and those that surely cover no pixel centre (a small facet between
// the centres: no fragment); and wherever its corners lie, a triangle that
// lies wholly beyond a side of the viewport or of Scissor (null: none) by a
// pixel.
void FacingTriangles(const void* vertices, std::uint32_t stride, std::uint32_t triangles,
                     const D3DMATRIX& worldViewProjection, const D3DVIEWPORT9& viewport,
                     DWORD cullMode, std::vector<std::uint16_t>& out,
                     const RECT* scissor = nullptr);

// One object's lists of facing triangles, for the two views it is drawn in
// a frame (the scene and the mirror). A view's list is made the second
// time the same view and mesh content come (a figure at rest under a
// camera at rest); until then, and whenever the device states leave the
// culling in doubt, the whole mesh is drawn.
class TMD2Facing {
public:
    TMD2Facing() = default;
    ~TMD2Facing();
    TMD2Facing(const TMD2Facing&) = delete;
    TMD2Facing& operator=(const TMD2Facing&) = delete;

    // Draws Mesh (one subset; Declaration its vertices') with the list for
    // this view, or whole.
    void Draw(IDirect3DDevice9* device, ID3DXMesh* mesh, IDirect3DVertexDeclaration9* declaration,
              const D3DMATRIX& worldViewProjection, const TMD2MeshContent& content);
    void Release();

private:
    struct TKey {
        D3DMATRIX WorldViewProjection{};
        D3DVIEWPORT9 Viewport{};
        DWORD CullMode = 0;
        bool ScissorOn = false;
        RECT Scissor{};  // while ScissorOn
        TMD2MeshContent Content;
        ID3DXMesh* Mesh = nullptr;
        DWORD Faces = 0;
    };
    struct TSlot {
        TKey Key;
        bool Used = false, Made = false;
        IDirect3DIndexBuffer9* Indices = nullptr;  // null: the whole mesh
        UINT Faces = 0;  // the triangles drawn
        std::uint64_t LastUse = 0;
    };
    TSlot Slots[2];
    std::uint64_t Uses = 0;
    std::vector<std::uint16_t> Scratch;
};
