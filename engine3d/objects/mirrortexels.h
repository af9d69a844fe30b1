// Which texels of the mirror's texture the quad can read: the quad samples
// its texture once per pixel of the view, bilinearly, so that from the
// default camera it reads about two of every nine texel rows. The rest can
// be closed to the reflection pass (a depth that every fragment fails), so
// that llvmpipe shades none of the blocks that lie wholly in them.
#pragma once

#include "engine3d/core/global.h"

#include <cstdint>
#include <vector>

// A point of the texture's texel space: texel (i, j) at (i, j), as the
// render target's pixel centres lie.
struct TTexelPoint {
    double U = 0, V = 0;
};

using TTexelPolygon = std::vector<TTexelPoint>;

// Convex polygons of texel space that hold no texel that the quad (corners
// with their texture coordinates, 0 to 1 over the texture) can read in a
// bilinear look-up from any pixel of a Width x Height view with this view
// and projection, each texel's centre at least Margin texels inside the
// border of what can be read. The quad must be a parallelogram whose texture
// coordinates are affine over it. The texture's two outer rows and columns
// on each side are never closed (a wrapping look-up at the edge reads the
// other side). Empty when the closing cannot be worked out safely (a corner
// behind the eye, the pixel rows' images crossing in the texture).
std::vector<TTexelPolygon> UnreadTexels(const D3DXMATRIX& viewProjection, const TVertexPNT quad[4],
                                        int width, int height, int textureWidth, int textureHeight,
                                        double margin);

// Texels [U0, U1) x [V0, V1) of the texture.
struct TTexelRect {
    int U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};

// The rectangle that holds every texel the quad can read (as UnreadTexels
// works it out, Margin texels more each side): the whole texture where that
// cannot be worked out or a look-up may wrap round an edge, empty where no
// pixel shows the quad.
TTexelRect ReadBounds(const D3DXMATRIX& viewProjection, const TVertexPNT quad[4], int width,
                      int height, int textureWidth, int textureHeight, double margin);

// The texels whose centres lie within the polygons, as rectangles whose
// columns start and end at multiples of four and rows at multiples of two:
// llvmpipe shades by blocks of 4 x 2 pixels, so that a block closed only in
// part is shaded all the same. Rows of the same columns in one polygon are
// one rectangle.
std::vector<TTexelRect> ClosedBlocks(const std::vector<TTexelPolygon>& polygons);

// The texels of a width x height texture outside the rectangles (which do
// not overlap, and start and end at even rows), as rectangles of two-row
// bands, those of the same columns in neighbouring bands as one. Drawn over
// a depth cleared to 0 they leave what the closed rectangles drawn over a
// depth cleared to 1 leave, in fewer fragments: about a third of the
// texture's texels are read from the default camera.
std::vector<TTexelRect> OpenBlocks(const std::vector<TTexelRect>& closed, int width, int height);

// Opened rectangles (that do not overlap) for quick questions about boxes of
// texel space: whether a triangle or a box drawn into the reflection can
// reach a texel that the quad reads.
class TOpenedTexels {
public:
    void Assign(const std::vector<TTexelRect>& rects);
    void Clear();
    bool Empty() const { return Rects.empty(); }
    // Whether a texel of the rectangles lies within [U0, U1) x [V0, V1).
    bool Meets(int u0, int v0, int u1, int v1) const;
    // Whether the convex hull of Count points, drawn with the clip transform
    // WorldViewProjection into a Width x Height target, may cover a texel of
    // the rectangles: the box of the points on the target, a texel more each
    // side, meets one; true wherever a point lies at or behind the eye.
    bool MayMeet(const double (*points)[3], int count, const D3DMATRIX& worldViewProjection,
                 int width, int height) const;
    // Changes whenever the rectangles do; 0 while there are none.
    std::uint64_t Tag() const { return Generation; }

private:
    std::vector<TTexelRect> Rects;
    // The rectangles that reach each two-row band: Index[First[b]] to
    // Index[First[b + 1]].
    std::vector<std::uint32_t> First, Index;
    std::uint64_t Generation = 0;
};
