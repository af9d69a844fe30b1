// Cube maps of a generated photo studio: soft rectangular light boxes on a
// dim backdrop over a dark floor, as polished metal and glass reflect it.
#pragma once

#include "assets/common/vecmath.h"

#include <QImage>

#include <array>
#include <vector>

namespace textures {

struct LightBox {
    float azimuth, elevation;  // degrees; azimuth 0 looks along +z, 90 along +x
    float width, height;       // half sizes, as tangents of the angle
    float intensity;
    assets::Vec3 colour;
};

struct Studio {
    assets::Vec3 floor, horizon, wallLow, wallHigh;
    std::vector<LightBox> boxes;
    float softness = 0.08f;
};

std::array<QImage, 6> StudioFaces(const Studio& s, int size);

}  // namespace textures
