// The landscapes' height maps: 24-bit BMPs whose red channel is the height
// (0 .. 255, times the terrain's height scale). Each has one level over the
// board's 8 x 8 cells and the ring of cells around them and relief
// elsewhere, so that the board lies flat in the hills. The terrain samples
// grid point (i, j) at pixel (step i, H - 1 - step j) and counts cell rows
// from the far edge (picture row 0).
#pragma once

#include <QImage>

#include <vector>

namespace scenery {

// A place where the scene stands something on the ground at a height of
// its own: the ground there is drawn to that height (world y) within the
// radius.
struct GroundSite {
    float x, z, y, radius;
};

struct Landscape {
    const char* file;        // "amap2.bmp"
    int width, height;       // pixels
    int step;                // pixels a cell
    int boardCol, boardRow;  // the board's first cell (row from the far edge)
    int level;               // red value of the flat area
    unsigned seed;
    float centreX, centreY, centreZ;  // the terrain's position (centred)
    float spacingX, spacingZ;         // world units a pixel
    std::vector<GroundSite> sites;
};

const std::vector<Landscape>& Landscapes();

// The grid's columns and rows as the terrain counts them.
int Cols(const Landscape& l);
int Rows(const Landscape& l);

// The pixel rectangle (inclusive) that the flat cells' corners sample.
struct PixelRect {
    int x0, y0, x1, y1;
};
PixelRect FlatPixels(const Landscape& l);

QImage HeightMap(const Landscape& l);

}  // namespace scenery
