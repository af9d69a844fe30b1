// The triangles of a static mesh's subset that the device's culling can draw
// in one view: a model at rest under a camera at rest is drawn with its back
// faces and the facets too small to cover a pixel centre left out before the
// device's vertex stage, which otherwise shades their vertices and sets them
// up only to drop them.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

struct ID3DXMesh;
class TOpenedTexels;

// Whether the triangle P may cover a texel of Opened (the viewport's pixels,
// as TOpenedTexels::MayMeet works it out).
bool TriangleMayMeet(const float p[3][3], const D3DMATRIX& worldViewProjection,
                     const D3DVIEWPORT9& viewport, const TOpenedTexels& opened);

// Whether the device surely draws nothing of the triangle P (three
// positions) under the clip transform WorldViewProjection, the viewport and
// the cull mode: all three corners at one place (no pixel in any view), or,
// culling on and every corner inside the depth range and the viewport by a
// margin (so that no clipping cuts it into slivers), turned the culled way
// by more than the device's rounding of its corners (a fraction of a pixel)
// can turn it back, or covering no pixel centre even with its corners moved
// by that rounding (a facet between the centres: no fragment).
bool TriangleDrawsNothing(const float p[3][3], const D3DMATRIX& worldViewProjection,
                          const D3DVIEWPORT9& viewport, DWORD cullMode);

// The pixels a draw can write (the viewport's, within the scissor while it
// is on) and the half-spaces of clip space beyond each of their sides by a
// pixel: a triangle whose corners all lie in one of them lies there whole,
// wherever its corners lie towards the eye (a point of the view volume has
// w > 0 and lies beyond that side on the screen), and gives no fragment.
class TDrawnArea {
public:
    TDrawnArea(const D3DVIEWPORT9& viewport, const RECT* scissor);
    // No pixel at all (a scissor outside the viewport): nothing is drawn.
    bool Empty() const { return Nothing; }
    // Whether the triangle P lies wholly beyond a side under the clip
    // transform WorldViewProjection.
    bool Beyond(const float p[3][3], const D3DMATRIX& worldViewProjection) const;

private:
    double A[4]{}, B[4]{}, C[4]{};
    bool Nothing = false;
};

// One mesh's lists of facing triangles by subset and view: the scene's and
// the mirror's for each object that draws the mesh. A view's list is
// made the second time the same view comes; until then, and whenever the
// device states or the vertex format leave the culling in doubt, the
// subset is drawn whole.
class TMeshFacing {
public:
    TMeshFacing() = default;
    ~TMeshFacing();
    TMeshFacing(const TMeshFacing&) = delete;
    TMeshFacing& operator=(const TMeshFacing&) = delete;

    // Draws Subset of Mesh as its DrawSubset does, with the list for the
    // view WorldViewProjection (the viewport and the scissor included). With Opened (the mirror's pass) the list
    // leaves out, too, the triangles that can reach none of its texels:
    // nothing else of that target is read.
    void DrawSubset(IDirect3DDevice9* device, ID3DXMesh* mesh, DWORD subset,
                    const D3DMATRIX& worldViewProjection, const TOpenedTexels* opened = nullptr);
    // Forgets every list (the mesh was rebuilt or let go).
    void Release();

private:
    struct TKey {
        D3DMATRIX WorldViewProjection{};
        D3DVIEWPORT9 Viewport{};
        DWORD CullMode = 0;
        ID3DXMesh* Mesh = nullptr;
        DWORD Subset = 0;
        std::uint64_t Opened = 0;  // the opened texels' tag, 0: none
        bool ScissorOn = false;
        RECT Scissor{};  // while ScissorOn
    };
    struct TSlot {
        TKey Key;
        bool Made = false;
        bool Nothing = false;                      // the device would draw none
        IDirect3DIndexBuffer9* Indices = nullptr;  // null: the whole subset
        UINT Faces = 0;                            // the triangles Indices hold
        DWORD VertexStart = 0, VertexCount = 0;    // the range they use
        std::uint64_t LastUse = 0;
    };
    TSlot* Find(const TKey& key);
    void Make(IDirect3DDevice9* device, TSlot& slot, const TOpenedTexels* opened);
    bool SetVertexFormat(IDirect3DDevice9* device, ID3DXMesh* mesh);

    std::vector<TSlot> Slots;
    std::uint64_t Uses = 0;
    std::vector<std::uint32_t> Scratch;
    // The vertex declaration of a mesh without an FVF, made from its elements.
    ID3DXMesh* DeclarationMesh = nullptr;
    IDirect3DVertexDeclaration9* Declaration = nullptr;
    D3DVERTEXELEMENT9 DeclarationElements[MAXD3DDECLLENGTH + 1]{};
};
