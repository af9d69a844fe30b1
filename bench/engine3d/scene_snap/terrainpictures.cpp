/*
 * Paints the terrain pictures pixel by pixel from seeded noise. Hash gives a lattice point its
 * number, Value blends the four points round a position, and Fractal sums octaves of Value; the
 * painters turn these sums into colours, normals or heights. No state is kept, so the same size
 * and seed give the same picture. Seamless tiling rests on sampling the full 0 .. 1 range with a
 * whole number of cells.
 */
#include "bench/engine3d/scene_snap/terrainpictures.h"

#include <algorithm>
#include <cmath>

namespace snapterrain {

namespace {

// Unsigned arithmetic wraps by definition, so overflow here is intended. The shifts carry high
// bits down into the low 16 that Value reads.
std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise on a lattice that repeats every Period cells: 0 .. 1.
float Value(float x, float y, int period, std::uint32_t seed) {
    // floor, unlike a plain cast, keeps the fraction in 0 .. 1 below zero: -0.25 gives cell -1 and
    // fraction 0.75.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The second modulo brings negative cells into range: with period 4, -1 becomes 3 and 4
        // becomes 0. So the last cell blends into the first. The period must be positive.
        const int pi = ((i % period) + period) % period, pj = ((j % period) + period) % period;
        return float(Hash(pi, pj, seed) & 0xFFFF) / 65535.0f;
    };
    // The smoothed fraction has slope 0 at both ends, which hides creases along the lattice lines.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves of value noise over [0, 1) x [0, 1), Base cells across at first.
float Fractal(float u, float v, int base, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    int cells = base;
    // The period doubles with the cells, so each octave still repeats at 1. Base 4 with 3 octaves
    // gives 4, 8 and 16 cells, weighted 1, 0.5 and 0.25.
    for (int o = 0; o < octaves; ++o, cells *= 2, amplitude *= 0.5f) {
        sum +=
            amplitude * Value(u * float(cells), v * float(cells), cells, seed + std::uint32_t(o));
        weight += amplitude;
    }
    // Dividing by the weights (1.75 for 3 octaves) brings the sum back to 0 .. 1; at least one
    // octave is needed.
    return sum / weight;
}

QRgb Mix(QRgb a, QRgb b, float t) {
    // Callers rely on this clamp: WoodSquare can reach 1.1 and Ground goes below 0.
    t = std::clamp(t, 0.0f, 1.0f);
    auto c = [t](int x, int y) { return int(std::lround(float(x) + (float(y) - float(x)) * t)); };
    return qRgb(c(qRed(a), qRed(b)), c(qGreen(a), qGreen(b)), c(qBlue(a), qBlue(b)));
}

}  // namespace

QImage WoodSquare(int size, bool light, std::uint32_t seed) {
    QImage image(size, size, QImage::Format_RGB32);
    const QRgb early = light ? qRgb(232, 205, 160) : qRgb(122, 78, 46);
    const QRgb late = light ? qRgb(205, 168, 118) : qRgb(82, 48, 26);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Rings bent by slow noise, streaked along the grain.
            const float bend = Fractal(u * 0.5f, v * 0.12f, 4, 3, seed) * 6.0f;
            const float rings = 0.5f + 0.5f * std::sin((u * 9.0f + bend) * 6.2831853f);
            const float streak = Fractal(u * 4.0f, v * 0.25f, 8, 2, seed + 17);
            // The cube narrows the dark rings: a ring value of 0.5 adds only 0.125 * 0.75, about
            // 0.09.
            const float t = std::pow(rings, 3.0f) * 0.75f + streak * 0.35f;
            image.setPixel(x, y, Mix(early, late, t));
        }
    return image;
}

QImage Ground(int size, std::uint32_t seed) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Few soft earth patches and a slow change of the grass's tone,
            // so that the repeats of the tiling do not stand out as a lattice.
            const float patches = Fractal(u, v, 2, 5, seed);
            const float tone = Fractal(u, v, 3, 3, seed + 11);
            const float blades = Fractal(u, v, 32, 2, seed + 5);
            const QRgb grass = Mix(Mix(qRgb(66, 106, 42), qRgb(96, 128, 50), tone),
                                   Mix(qRgb(104, 140, 58), qRgb(132, 152, 70), tone), blades);
            const QRgb earth = Mix(qRgb(112, 92, 62), qRgb(138, 118, 84), blades);
            // Pure grass up to 0.57, pure earth from about 0.9; a patch value of 0.72 gives 45
            // percent earth.
            image.setPixel(x, y, Mix(grass, earth, (patches - 0.57f) * 3.0f));
        }
    return image;
}

QImage GroundNormals(int size, std::uint32_t seed) {
    QImage image(size, size, QImage::Format_RGB32);
    // Wraps the neighbours of border pixels to the opposite side, so the slopes agree across the
    // seam. Adding size once is enough for the -1 asked for below.
    auto height = [&](int x, int y) {
        x = (x + size) % size;
        y = (y + size) % size;
        return Fractal(float(x) / float(size), float(y) / float(size), 16, 3, seed);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (height(x + 1, y) - height(x - 1, y)) * 4.0f;
            const float dy = (height(x, y + 1) - height(x, y - 1)) * 4.0f;
            const float len = std::sqrt(dx * dx + dy * dy + 1);
            // Maps -1 .. 1 to 0 .. 255; flat ground becomes (128, 128, 255).
            auto byte = [](float c) { return int(std::lround((c * 0.5f + 0.5f) * 255)); };
            image.setPixel(x, y, qRgb(byte(-dx / len), byte(-dy / len), byte(1 / len)));
        }
    return image;
}

QImage Hills(int size, std::uint32_t seed) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Dividing by size - 1 puts the last pixel exactly on 1, so size must be at least 2.
            const float u = float(x) / float(size - 1), v = float(y) / float(size - 1);
            const float hills = Fractal(u, v, 3, 5, seed);
            // A valley along the middle, the hills higher towards the far side.
            const float valley = 1.0f - std::exp(-std::pow((u - 0.5f) * 4.0f, 2.0f));
            // At u = 0.5 the valley term is 0 and leaves 35 percent of the height, at the sides
            // nearly 99; from v = 0 to v = 1 the height drops to 60 percent.
            const float h = hills * (0.35f + 0.65f * valley) * (0.6f + 0.4f * (1 - v));
            image.setPixel(x, y, qRgb(std::clamp(int(h * 255), 0, 255), 0, 0));
        }
    return image;
}

}  // namespace snapterrain
