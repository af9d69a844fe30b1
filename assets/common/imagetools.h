// Picture helpers for texture generators: colour ramps and the tangent-space
// normal map of a height field.
#pragma once

#include "assets/common/vecmath.h"

#include <QColor>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

namespace assets {

// Colours at positions 0 .. 1, blended linearly between the stops.
class ColorRamp {
public:
    ColorRamp& Stop(float t, QColor colour);
    QColor At(float t) const;
    QRgb Rgb(float t) const { return At(t).rgb(); }

private:
    struct Entry {
        float t;
        float r, g, b, a;
    };
    std::vector<Entry> stops_;
};

// A height field of width x height values, row by row (row 0 at the top).
struct HeightField {
    int width = 0, height = 0;
    std::vector<float> values;
    float At(int x, int y, bool wrap) const;
};

// Normals of the field as a picture: red along +u (right), green along +v
// (down the picture, as the shaders' binormal runs), blue out of the
// surface, each mapped from -1 .. 1 to 0 .. 255. `strength` scales the
// slopes (height units per pixel); `wrap` makes the edges tile.
QImage NormalMapFromHeights(const HeightField& field, float strength, bool wrap);

// Darkens and lightens a picture by the relief of its height field, as if
// lit from `light` (x right, y up the picture, z out): pixels facing the
// light by up to `amount`, and hollows (below the local mean) by `cavity`.
void ShadeRelief(QImage& image, const HeightField& field, float strength, float amount,
                 float cavity, bool wrap);

// How far a picture's opposite edges step when it is laid next to itself:
// the mean colour difference across the seam divided by the mean difference
// of neighbouring pixels inside (about 1 for a picture that tiles, much
// more for one that does not). Columns when horizontal, else rows.
float SeamStep(const QImage& image, bool horizontal);

// The direction that pixel (x, y) of cube face `face` (Direct3D's order
// +x, -x, +y, -y, +z, -z) looks along, for faces of size x size.
Vec3 CubeFaceDirection(int face, int x, int y, int size);
// The six faces of a cube map, each pixel the colour of its direction.
std::array<QImage, 6> RenderCubeFaces(int size, const std::function<QRgb(Vec3)>& colourOf);

}  // namespace assets
