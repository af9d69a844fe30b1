#include "assets/scenery/landscapes.h"

#include "assets/common/noise.h"

#include <algorithm>
#include <cmath>

namespace scenery {

const std::vector<Landscape>& Landscapes() {
    // Sizes chosen so that the board's centre lies near the scene's origin:
    // amap2 at (0, -6.5, 0) with 32 x 28 cells of 3.2 x 4, the board at
    // level 10 (y -6.0); amap1 at (10, -0.1, -20) with 68 x 75 cells of 3.2,
    // the board at level 18 (y 0.8).
    // The sites are where the scenes' rows stand scenery at heights of their
    // own: the small volcanoes, the bases and the landing pad; the stones,
    // crystals, trees, camp fire, crate, boulder and trunk of the meadow.
    static const std::vector<Landscape> list = {
        {"amap1.bmp",
         138,
         152,
         2,
         27,
         27,
         18,
         611,
         10,
         -0.1f,
         -20,
         1.6f,
         1.6f,
         {{-50, -18, -0.1f, 24},
          {-40, 20, 0.3f, 24},
          {-30, -65, 0.3f, 24},
          {10, -140, 6.2f, 32},
          {120, 0, 5.2f, 32},
          {-20, 85, 1.6f, 28},
          {40, 76, 1.2f, 26}}},
        {"amap2.bmp",
         132,
         116,
         4,
         12,
         10,
         10,
         612,
         0,
         -6.5f,
         0,
         0.8f,
         1.0f,
         {{32, 41, -0.8f, 20},
          {15, 55, -4.6f, 15},
          {-4, -60, -1.6f, 15},
          {-42, 11.4f, 0.2f, 15},
          {-35, 30, -4.7f, 14},
          {-20, 45, -6.2f, 20},
          {-10, -34.7f, -6.5f, 15},
          {18, -35, -6.2f, 14},
          {4, -35, -6.2f, 14},
          {-20, 26, -6.3f, 14},
          {-34.5f, 3.36f, -6.0f, 22}}},
    };
    return list;
}

int Cols(const Landscape& l) {
    return int(std::lround(double(l.width) / l.step)) - 1;
}
int Rows(const Landscape& l) {
    return int(std::lround(double(l.height) / l.step)) - 1;
}

PixelRect FlatPixels(const Landscape& l) {
    // Cells boardCol - 1 .. boardCol + 8, rows boardRow - 1 .. boardRow + 8;
    // cell row r is quad j = Rows - 1 - r.
    const int i0 = l.boardCol - 1, i1 = l.boardCol + 9;
    const int j0 = Rows(l) - 1 - (l.boardRow + 8), j1 = Rows(l) - 1 - (l.boardRow - 1) + 1;
    return {i0 * l.step, l.height - 1 - j1 * l.step, i1 * l.step, l.height - 1 - j0 * l.step};
}

QImage HeightMap(const Landscape& l) {
    const assets::Noise noise(l.seed);
    const PixelRect flat = FlatPixels(l);
    const float cx = 0.5f * (flat.x0 + flat.x1), cy = 0.5f * (flat.y0 + flat.y1);
    const float halfW = 0.5f * (flat.x1 - flat.x0) + 1, halfH = 0.5f * (flat.y1 - flat.y0) + 1;
    const float maxR = 0.5f * std::hypot(float(l.width), float(l.height));
    QImage img(l.width, l.height, QImage::Format_RGB32);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            // Distance outside the flat rectangle (0 inside it).
            const float dx = std::max(0.0f, std::fabs(x - cx) - halfW);
            const float dy = std::max(0.0f, std::fabs(y - cy) - halfH);
            const float d = std::hypot(dx, dy);
            const float fx = float(x) / 24, fy = float(y) / 24;
            // Rolling hills that rise toward the edges, with ridges.
            float h = 0.5f + 0.5f * noise.Fractal(fx, fy, 0, 5);
            const float ridge = 1 - std::fabs(noise.Gradient(fx * 0.7f + 13, fy * 0.7f + 7));
            const float rim = std::clamp(d / (0.6f * maxR), 0.0f, 1.0f);
            h = 30 * h + 50 * ridge * ridge * rim + 100 * rim * rim;
            // Blend from the board's level over the first cells around it,
            // never dipping below it near the board.
            const float t = std::clamp(d / (6.0f * l.step), 0.0f, 1.0f);
            const float s = t * t * (3 - 2 * t);
            float v = float(l.level) + s * h;
            // The sites: drawn to their heights, blended over their radii.
            const float wx =
                l.centreX - 0.5f * float(Cols(l) * l.step) * l.spacingX + float(x) * l.spacingX;
            const float wz = l.centreZ - 0.5f * float(Rows(l) * l.step) * l.spacingZ +
                             float(l.height - 1 - y) * l.spacingZ;
            for (const GroundSite& g : l.sites) {
                const float q = std::hypot(wx - g.x, wz - g.z) / g.radius;
                if (q >= 1) continue;
                const float w = s * (1 - q * q * (3 - 2 * q));  // never on the board's cells
                v += w * ((g.y - l.centreY) / 0.05f - v);
            }
            const int r = std::clamp(int(std::lround(v)), 0, 255);
            img.setPixel(x, y, qRgb(r, r, r));
        }
    return img;
}

}  // namespace scenery
