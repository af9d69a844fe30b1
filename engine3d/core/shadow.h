// Stencil shadows: the shadow volume of one object (its silhouette, as seen
// from one light, pulled away from the light) and the full-screen quad that
// darkens the stencil-marked pixels.
#pragma once

#include "engine3d/core/global.h"
#include "engine3d/core/shadowview.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <utility>
#include <vector>

struct ID3DXMesh;

// A silhouette edge: two vertex indices of the source mesh.
using TShadowEdge = std::pair<std::uint32_t, std::uint32_t>;

// The edges of a triangle list that belong to exactly one lit face, in the
// order an edge list gets them when each lit face adds (a, b), (b, c), (c, a)
// and an edge found again takes out its entry by moving the last entry into
// its place. Found through a hash of index pairs, so the cost grows with the
// face count, not its square. A face is lit when N . (Light - centroid) >= 0
// (N the left-handed face normal); with faceNormals, when
// faceNormals[f] . Light >= 0, its indices then from faceIndices. Vertices
// at the same position count as one (the first index among them), so a seam
// of split vertices is no silhouette; edges of no length are left out.
// Closed, when given, tells whether the edges are the border of the lit
// faces with its turn (each edge once, the way its lit face runs), so that
// the side quads and the lit faces close the volume; a mesh that folds or
// turns a face the wrong way leaves some edge otherwise.
std::vector<TShadowEdge> FindSilhouetteEdges(const void* vertices, const void* indices,
                                             bool indices32, std::int32_t stride,
                                             std::int32_t faceCount, const D3DVECTOR& light,
                                             const D3DVECTOR* faceNormals = nullptr,
                                             const void* faceIndices = nullptr,
                                             bool* closed = nullptr);

// Restricts drawing to a rectangle of the target (scissor test) while it
// lives; puts the device's scissor back afterwards.
class TScissorScope {
public:
    TScissorScope(IDirect3DDevice9* device, const RECT& rect);
    ~TScissorScope();
    TScissorScope(const TScissorScope&) = delete;
    TScissorScope& operator=(const TScissorScope&) = delete;

private:
    IDirect3DDevice9* Device;
    DWORD Enabled = FALSE;
    RECT Saved{};
};

class TD3DShadowVolume {
public:
    TD3DShadowVolume();
    ~TD3DShadowVolume();
    TD3DShadowVolume(const TD3DShadowVolume&) = delete;
    TD3DShadowVolume& operator=(const TD3DShadowVolume&) = delete;

    void SetTransform(const D3DXMATRIX& m);
    void Reset(std::int32_t n) { VertexCount = n; }
    // Rebuilds the volume for a light given in object space, unless the light
    // moved by less than 0.01 and Force is off (False). True when rebuilt,
    // also when the mesh could not be made. Range is not used. Indices are
    // 16-bit triples unless indices32.
    bool Build(const void* vertices, const void* indices, std::int32_t stride,
               std::int32_t faceCount, const D3DVECTOR& light, float range, bool force,
               const D3DVECTOR* faceNormals = nullptr, const void* faceIndices = nullptr,
               bool indices32 = false);
    // The mesh's face count (VertexCount without a mesh); 0 unless Active.
    // During the engine's volume pass the volume is drawn only over the part
    // of the screen where it passes through the receivers (ScreenRects),
    // without the faces that miss the receivers' box (MakeParts).
    std::int32_t Render();
    // The part of View.Area that the volume can change: the screen bounds of
    // where it passes through the receivers' box; false when that is empty.
    bool ScreenRect(const TShadowView& view, RECT& rect);
    // Rectangles of View.Area, none overlapping another, that together hold
    // every pixel the volume can change: the screen bounds of where it
    // passes through each of View.Leaves, but for those parts that lie
    // wholly behind View.Depth (ScreenRect's one rectangle when the view has
    // no leaves); false when there are none.
    bool ScreenRects(const TShadowView& view, std::vector<RECT>& rects);
    // Whether Build rebuilds for this light: it moved by 0.01 or more since
    // the last build, or Force.
    bool NeedsBuild(const D3DVECTOR& light, bool force) const;
    // Light + normalise(P - Light) * Length.
    TD3DVector ExtrudePoint(const D3DVECTOR& p) const;

    std::int32_t VertexCount = 0;
    std::int32_t IndexCount = 0;
    D3DXMATRIX World;
    D3DXMATRIX InverseWorld;
    TD3DVector LastLight{0, 0, 0};
    ID3DXMesh* Mesh = nullptr;
    bool Active = false;
    // The silhouette of the last build, and whether its side quads and the
    // lit faces close the volume (FindSilhouetteEdges); an open one is drawn
    // over all of the receivers.
    std::vector<TShadowEdge> Edges;
    bool Closed = true;

private:
    void ReleaseMesh();
    // The draws of the volume over Rects: the faces, in the mesh's order,
    // whose part inside the box of the receivers and the eye lies on them,
    // unless all of that part lies behind the view's opaque depth
    // (PartIndices, a range of them for each of PartDraws, none when no
    // face reaches them), each under its scissor round those parts where
    // the depth does not hide them, within the rectangles' bounds; kept for
    // the camera, rectangles, receivers and depth they were made for. False
    // when the volume is drawn whole over each rectangle (the receivers not
    // bounded, counting where the depth test fails, or no index buffer).
    bool MakeParts(const TShadowView& view, const std::vector<RECT>& rects);
    struct TPartDraw {
        RECT Scissor{};
        UINT Start = 0, Faces = 0;  // the first index and the faces from it
    };
    std::vector<TPartDraw> PartDraws;
    IDirect3DIndexBuffer9* PartIndices = nullptr;
    bool PartsValid = false, PartsMade = false;
    std::vector<RECT> PartsRects;
    D3DXMATRIX PartsViewProjection;
    D3DVIEWPORT9 PartsViewport{};
    TBoundingBox PartsReceivers{};
    TD3DVector PartsEye{};
    std::uint64_t PartsDepthKey = 0;
    // Hull: points in world space whose bounds hold the volume's part inside
    // the box (HullBox); Whole when that cannot be told.
    void MakeHull(const TBoundingBox& box);
    // The points whose bounds hold the volume's part inside Box (as Hull).
    void HullPoints(const TBoundingBox& box, std::vector<TD3DVector>& out);
    // The world corners, light and lit faces' box HullPoints works from.
    void PrepareWorld();
    std::vector<D3DXVECTOR3> WorldCorners;
    D3DXVECTOR3 WorldLight{0, 0, 0};
    TBoundingBox Outline{};
    bool WorldReady = false, LightInside = false;
    // ScreenRects' world points per leaf the volume meets, for LeafKey: one
    // array, leaf i's points from LeafHullStarts[i] to the next start (a
    // vector each cost its header and an allocation for a dozen points).
    std::vector<TD3DVector> LeafHullPoints;
    std::vector<std::uint32_t> LeafHullStarts;
    std::vector<TBoundingBox> LeafHullBoxes;  // the bounds of each
    bool LeafHullsWhole = false;              // the one rectangle (light inside)
    std::uint64_t LeafKey = 0;
    bool LeafHullsValid = false;
    // The last rectangles and the camera and viewport they were made for.
    std::vector<RECT> Rects;
    D3DXMATRIX RectsViewProjection;
    D3DVIEWPORT9 RectsViewport{};
    RECT RectsArea{};
    std::uint64_t RectsDepthKey = 0;
    bool RectsValid = false;
    TD3DVector Light{0, 0, 0};
    float Length = 1000000.0f;
    bool Capped = false;              // built with caps (depth-fail counting)
    std::vector<TD3DVector> Corners;  // P, Q, P', Q' of each edge, object space
    // The lit faces' box in object space: with the side quads they close the
    // volume, so every point of it lies on a ray from the light through them.
    TBoundingBox LitBox{};
    bool HasLitBox = false;
    std::vector<TD3DVector> Hull;
    TBoundingBox HullBox{};
    bool HullValid = false, HullWhole = false;
};

// A pre-transformed vertex of the shadow quad.
struct TQuadVertex {
    float X, Y, Z, Rhw;
    D3DCOLOR Colour;
};

class TD3DShadowQuad {
public:
    TD3DShadowQuad();  // Alpha 80, then Restore
    virtual ~TD3DShadowQuad();
    TD3DShadowQuad(const TD3DShadowQuad&) = delete;
    TD3DShadowQuad& operator=(const TD3DShadowQuad&) = delete;

    // Builds the vertex buffer over the back buffer and records the state blocks.
    HRESULT Restore();
    // Releases the vertex buffer and both state blocks (device lost).
    HRESULT Release();
    void SetAlpha(std::uint8_t value);
    // Darkens the pixels whose stencil value is 1 or more and whose depth is
    // below 1 (a surface was drawn there); DrawPrimitive's result.
    HRESULT Render();
    // The same, only over Covered (rectangles that may overlap): the pass's
    // volumes leave the stencil at zero outside the rectangles they were
    // drawn in.
    HRESULT Render(const std::vector<RECT>& covered);

    IDirect3DVertexBuffer9* VertexBuffer = nullptr;
    IDirect3DStateBlock9* DrawStates = nullptr;
    IDirect3DStateBlock9* SavedStates = nullptr;
    std::uint8_t Alpha = 80;

private:
    HRESULT RecordStateBlock(IDirect3DDevice9* device, IDirect3DStateBlock9** block);
    std::vector<RECT> Parts;
    std::vector<TQuadVertex> RectVertices;
};
