/*
 * Computes repeatable noise from a seed and coordinates. Value, gradient and cellular noise all
 * find the lattice cell with floor, wrap its indices into the period and hash them, so equal
 * wrapped cells give equal results. Fractal and Turbulence sum GradientOctave calls at rising
 * frequency, scaling the periods along with the coordinates. TileNoise scales u and v to lattice
 * units and passes them to a temporary Noise whose periods match, so nothing is shared between its
 * calls.
 */
#include "assets/common/noise.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

// The quintic has zero first and second derivatives at 0 and 1, so neighbouring cells join without
// visible creases. For t = 0.25 it gives about 0.104.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

std::uint32_t Noise::Hash(int x, int y, int z) const {
    // Negative coordinates wrap to large unsigned values, so all the arithmetic here is unsigned
    // and overflow is well defined. The three values are mixed in turn, which makes their order
    // matter.
    std::uint32_t h = seed_ * 0x9E3779B9u;
    for (std::uint32_t v : {std::uint32_t(x), std::uint32_t(y), std::uint32_t(z)}) {
        h ^= v + 0x7F4A7C15u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
    }
    return h;
}

float Noise::Value(float x, float y, float z) const {
    const int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    const float fx = Fade(x - float(ix)), fy = Fade(y - float(iy)), fz = Fade(z - float(iz));
    auto v = [&](int dx, int dy, int dz) {
        // Corners are wrapped after the offset is added. With period 4, the right corner of cell 3
        // is 4, which wraps to 0 and matches the first cell.
        return Random(Wrap(ix + dx, px_), Wrap(iy + dy, py_), Wrap(iz + dz, pz_)) * 2 - 1;
    };
    return Lerp(Lerp(Lerp(v(0, 0, 0), v(1, 0, 0), fx), Lerp(v(0, 1, 0), v(1, 1, 0), fx), fy),
                Lerp(Lerp(v(0, 0, 1), v(1, 0, 1), fx), Lerp(v(0, 1, 1), v(1, 1, 1), fx), fy), fz);
}

// The periods are parameters rather than the members because each octave needs its own.
float Noise::GradientOctave(float x, float y, float z, int px, int py, int pz) const {
    const int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    const float rx = x - float(ix), ry = y - float(iy), rz = z - float(iz);
    auto g = [&](int dx, int dy, int dz) {
        const std::uint32_t h = Hash(Wrap(ix + dx, px), Wrap(iy + dy, py), Wrap(iz + dz, pz));
        // Twelve edge directions of a cube, as Perlin's improved noise.
        static constexpr float dirs[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                              {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                              {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
        const float* d = dirs[h % 12];
        // The dot product of the edge direction and the offset from this corner, so the noise is
        // zero at every lattice point.
        return d[0] * (rx - float(dx)) + d[1] * (ry - float(dy)) + d[2] * (rz - float(dz));
    };
    const float u = Fade(rx), v = Fade(ry), w = Fade(rz);
    return Lerp(Lerp(Lerp(g(0, 0, 0), g(1, 0, 0), u), Lerp(g(0, 1, 0), g(1, 1, 0), u), v),
                Lerp(Lerp(g(0, 0, 1), g(1, 0, 1), u), Lerp(g(0, 1, 1), g(1, 1, 1), u), v), w);
}

float Noise::Gradient(float x, float y, float z) const {
    return GradientOctave(x, y, z, px_, py_, pz_);
}

float Noise::Fractal(float x, float y, float z, int octaves, float lacunarity, float gain) const {
    float sum = 0, amp = 1, norm = 0, f = 1;
    int px = px_, py = py_, pz = pz_;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * GradientOctave(x * f, y * f, z * f, px, py, pz);
        norm += amp;
        amp *= gain;
        f *= lacunarity;
        // A period must grow with the frequency to keep the seam closed: period 4 at lacunarity 2
        // becomes 8, then 16. The cast truncates, so tiling needs each product to be whole.
        px = int(float(px) * lacunarity);
        py = int(float(py) * lacunarity);
        pz = int(float(pz) * lacunarity);
    }
    return norm > 0 ? sum / norm : 0;
}

float Noise::Turbulence(float x, float y, float z, int octaves) const {
    float sum = 0, amp = 1, norm = 0, f = 1;
    int px = px_, py = py_, pz = pz_;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * std::fabs(GradientOctave(x * f, y * f, z * f, px, py, pz));
        norm += amp;
        amp *= 0.5f;
        f *= 2;
        px *= 2;
        py *= 2;
        pz *= 2;
    }
    // The average of absolute octaves stays well below 1, so it is stretched by 1.6 and capped.
    // With no octaves norm is 0 and the result is 0.
    return norm > 0 ? std::min(1.0f, sum / norm * 1.6f) : 0;
}

CellularSample Noise::Cellular(float x, float y, float z) const {
    const int ix = int(std::floor(x)), iy = int(std::floor(y)), iz = int(std::floor(z));
    CellularSample s;
    s.f1 = s.f2 = 1e9f;
    // With no z period and z exactly 0 the search is flat: 9 cells rather than 27, with all the
    // feature points on the plane z = 0.
    const int zr = pz_ == 0 && z == 0 ? 0 : 1;
    for (int dz = -zr; dz <= zr; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = ix + dx, cy = iy + dy, cz = iz + dz;
                // Wrapped indices choose the hash, while the unwrapped cell places the point, so
                // distances stay right across the seam.
                const int wx = Wrap(cx, px_), wy = Wrap(cy, py_), wz = Wrap(cz, pz_);
                const std::uint32_t h = Hash(wx, wy, wz);
                const float fx = float(cx) + float(h & 0xFF) / 256.0f;
                const float fy = float(cy) + float((h >> 8) & 0xFF) / 256.0f;
                const float fz = zr ? float(cz) + float((h >> 16) & 0xFF) / 256.0f : 0.0f;
                const float d =
                    std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y) + (fz - z) * (fz - z));
                // A new nearest point pushes the old one down to second place, so f1 <= f2 holds
                // throughout.
                if (d < s.f1) {
                    s.f2 = s.f1;
                    s.f1 = d;
                    s.id = h;
                } else if (d < s.f2) {
                    s.f2 = d;
                }
            }
    return s;
}

float TileNoise::Fractal(float u, float v, int fu, int fv, int octaves, float gain) const {
    // At u = 1 and fu = 4 the coordinate is 4, whose cell wraps to 0, so both edges agree.
    return At(fu, fv).Fractal(u * float(fu), v * float(fv), 0, octaves, 2, gain);
}

float TileNoise::Turbulence(float u, float v, int fu, int fv, int octaves) const {
    return At(fu, fv).Turbulence(u * float(fu), v * float(fv), 0, octaves);
}

float TileNoise::Value(float u, float v, int fu, int fv) const {
    return At(fu, fv).Value(u * float(fu), v * float(fv), 0);
}

CellularSample TileNoise::Cellular(float u, float v, int fu, int fv) const {
    return At(fu, fv).Cellular(u * float(fu), v * float(fv), 0);
}

}  // namespace assets
