// Seeded noise for procedural textures: value, gradient (Perlin-style),
// fractal sums, turbulence and cellular (Worley) noise. Everything is a pure
// function of the seed and the coordinates (no tables filled at random, no
// clock), and every kind can tile with an integer period on each axis, so
// that square textures repeat without seams.
#pragma once

#include <cstdint>

namespace assets {

struct CellularSample {
    float f1 = 0;          // distance to the nearest feature point
    float f2 = 0;          // distance to the second nearest
    std::uint32_t id = 0;  // hash of the nearest point's cell
};

class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed_(seed) {}

    // Lattice periods (0 = no tiling); coordinates are in lattice units.
    void SetPeriod(int px, int py, int pz = 0) {
        px_ = px;
        py_ = py;
        pz_ = pz;
    }

    float Value(float x, float y, float z = 0) const;     // -1 .. 1
    float Gradient(float x, float y, float z = 0) const;  // about -1 .. 1
    // Sum of octaves of gradient noise, each `lacunarity` times finer and
    // `gain` times weaker; the periods double with the octaves.
    float Fractal(float x, float y, float z, int octaves, float lacunarity = 2,
                  float gain = 0.5f) const;
    // Sum of the absolute values of the octaves (0 .. about 1).
    float Turbulence(float x, float y, float z, int octaves) const;
    CellularSample Cellular(float x, float y, float z = 0) const;

    // A hash in 0 .. 2^32-1 of three integers and the seed.
    std::uint32_t Hash(int x, int y, int z) const;
    // A float in 0 .. 1 from the hash.
    float Random(int x, int y, int z) const { return float(Hash(x, y, z) >> 8) / 16777216.0f; }

private:
    int Wrap(int v, int period) const { return period > 0 ? ((v % period) + period) % period : v; }
    float GradientOctave(float x, float y, float z, int px, int py, int pz) const;

    std::uint32_t seed_;
    int px_ = 0, py_ = 0, pz_ = 0;
};

// Noise over the unit square that tiles: u and v in 0 .. 1 span fu x fv
// lattice cells, so a picture sampled at (x / width, y / height) repeats
// without a seam. Periods are set per call, so one object serves every
// frequency (and every thread).
class TileNoise {
public:
    explicit TileNoise(std::uint32_t seed) : seed_(seed) {}
    float Fractal(float u, float v, int fu, int fv, int octaves, float gain = 0.5f) const;
    float Turbulence(float u, float v, int fu, int fv, int octaves) const;
    float Value(float u, float v, int fu, int fv) const;
    CellularSample Cellular(float u, float v, int fu, int fv) const;
    std::uint32_t Hash(int x, int y, int z) const { return Noise(seed_).Hash(x, y, z); }
    std::uint32_t Seed() const { return seed_; }

private:
    Noise At(int fu, int fv) const {
        Noise n(seed_);
        n.SetPeriod(fu, fv);
        return n;
    }
    std::uint32_t seed_;
};

}  // namespace assets
