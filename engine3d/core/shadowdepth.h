// A coarse depth picture, on the processor, of large surfaces drawn opaque
// with depth writes: for each 16 x 16 tile of the view, the farthest depth
// those surfaces can leave at any of its pixels where they cover all of it.
// A volume needs no rectangle for its part in a receiver's leaf that lies
// wholly behind it: no pixel's stored surface can lie there.
#pragma once

#include "engine3d/core/global.h"
#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TOccluderDepth {
public:
    static constexpr int TileSize = 16;
    // How much farther than the stored depth (0 to 1) a leaf's nearest
    // point must lie: far above the rounding of the vertex stage and a
    // 24-bit depth buffer.
    static constexpr double Margin = 1e-5;

    // Empty tiles over the viewport, seen through the view-projection.
    void Reset(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport);
    // A triangle list drawn with depth writes, every fragment kept, faces
    // turning counter-clockwise on the screen culled. Only its front faces
    // wholly between the near and far planes and of some size count; a
    // tile counts as covered only where it lies, with a margin, inside
    // their union away from its border (edges not shared, the same way
    // back, by two of them), so that the rasteriser's pixel rules and
    // rounding cannot leave a pixel of it open.
    // Mesh names it: which faces meet is kept for it while its indices stay.
    void AddMesh(const void* mesh, const void* vertices, std::int32_t stride,
                 std::uint32_t vertexCount, const void* indices, bool indices32,
                 std::uint32_t faceCount, const D3DXMATRIX& world);
    // Whether every point of the box lies behind the surfaces at every
    // pixel it can reach, by Margin: false when it reaches an uncovered
    // tile, lies partly before the near plane or off the viewport's depth.
    bool Hides(const TBoundingBox& box) const;
    // Whether the tiles of a screen rectangle (viewport pixels) all hide a
    // depth, by Margin.
    bool Hides(const RECT& rect, double depth) const;
    // A point of a plane polygon on the screen: viewport pixels, depth.
    struct TScreenPoint {
        double X = 0, Y = 0, Z = 0;
    };
    // Within Bounds (target pixels), the bounds of the tiles where some
    // point of a convex plane polygon, wholly before the eye, can lie
    // before the surfaces by Margin: a tile is left out only where the
    // least depth the polygon's plane takes over its part of the tile,
    // grown by a pixel, and Nearest (the least depth of its corners) both
    // lie behind it. False when every tile hides it.
    // Tiles, when given, gets the indices of those tiles.
    bool Unhidden(const std::vector<TScreenPoint>& polygon, double nearest, RECT& bounds,
                  std::vector<std::uint32_t>* tiles = nullptr) const;
    // The indices of the tiles a rectangle (target pixels) reaches, and the
    // rectangle of a tile.
    void Tiles(const RECT& rect, std::vector<std::uint32_t>& tiles) const;
    RECT TileRect(std::uint32_t tile) const;
    // The tiles a rectangle (viewport pixels) reaches, columns C0 to C1 and
    // rows R0 to R1; false when it reaches none.
    bool TileSpan(const RECT& rect, int& c0, int& c1, int& r0, int& r1) const;
    // Whether the tile's surfaces lie before a depth by Margin.
    bool TileHides(int col, int row, double depth) const;
    std::size_t CoveredTiles() const;

    int Columns = 0, Rows = 0;
    // Per tile (row by row), the farthest depth of the covering surfaces;
    // above 1 where none covers it.
    std::vector<float> Far;

private:
    // Per face edge, the face it shares that edge with, one each way, as
    // the only two faces on it (vertices at one place counting as one); -1
    // for none. Sum: a hash of the indices it was made from.
    struct TTopology {
        std::vector<std::int32_t> Twins;
        std::uint64_t Sum = 0;
        bool Used = false;
    };
    const TTopology& Topology(const void* mesh, const void* vertices, std::int32_t stride,
                              std::uint32_t vertexCount, const void* indices, bool indices32,
                              std::uint32_t faceCount);
    std::unordered_map<const void*, TTopology> Topologies;
    struct TScreenVertex {
        double X = 0, Y = 0, Z = 0;
        bool Ok = false;
    };
    std::vector<TScreenVertex> Screen;
    std::vector<std::uint8_t> Kept;
    D3DXMATRIX ViewProjection;
    D3DVIEWPORT9 Viewport{};
    // Per mesh: tiles whose centre lies inside a front face, tiles near
    // the faces' border, the farthest depth of the faces near each tile.
    std::vector<std::uint8_t> Inside, Border;
    std::vector<float> MeshFar;
    // Per row, the farthest depth of each run of Run tiles (made at the
    // first Unhidden after a change).
    static constexpr int Run = 8;
    mutable std::vector<float> RunFar;
};
