// Generated height-map pictures: a terrain reads a pixel's height from its
// red component, so these pictures keep green and blue at 0.
#pragma once

#include <QImage>

#include <cstdint>
#include <random>

namespace fixtures {

// Pixel (x, y) gets red Height(x, y), cut to 0..255; row 0 is the far edge.
template <class Height>
QImage HeightMap(int w, int h, Height&& height) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = height(x, y);
            image.setPixel(x, y, qRgb(v < 0 ? 0 : v > 255 ? 255 : v, 0, 0));
        }
    return image;
}

// Heights drawn uniformly from 0..255 by a generator of the given seed.
inline QImage RandomHeightMap(int w, int h, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    return HeightMap(w, h, [&](int, int) { return value(random); });
}

}  // namespace fixtures
