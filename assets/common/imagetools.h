// Picture helpers for texture generators: colour ramps and the tangent-space
// normal map of a height field.
#pragma once

#include <QColor>
#include <QImage>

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

}  // namespace assets
