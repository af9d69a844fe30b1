// A terrain of 255 x 255 cells built from a generated 256 x 256 height map
// (seed 1) at step 1 on the null device, then 100,000 height queries and
// 1,000 ray picks at random points (seed 1).
#include "engine3d/core/engine.h"
#include "engine3d/objects/terrain.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/heightmaps.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace {

// Gives fractional microseconds; main divides by 1000 for the build's milliseconds and by the
// number of calls for the two per-call figures.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main() {
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto* engine = new TEngine();
    engine->Init(nullptr);
    if (!engine->Initialised) {
        std::fprintf(stderr, "terrain_bench: no device\n");
        return 1;
    }
    const QImage map = fixtures::RandomHeightMap(256, 256, 1);
    auto* terrain = new TD3DTerrain(D3DVECTOR{0, 0, 0}, 0, 0);
    engine->Terrains.push_back(terrain);

    auto start = std::chrono::steady_clock::now();
    if (!terrain->BuildFromHeightMap(&map, -1, 1, 1, 0.1f, 1, 1, 1, 1, false, false)) {
        std::fprintf(stderr, "terrain_bench: the build failed\n");
        return 1;
    }
    const double buildUs = Since(start);

    // One generator feeds both loops, so a change to the number of height queries also moves the
    // rays picked afterwards.
    std::mt19937 random(1);
    // The distributions copy SizeX and SizeZ here, after the build; a later change of the
    // terrain's size would not reach them.
    std::uniform_real_distribution<float> x(0, terrain->SizeX), z(0, terrain->SizeZ);
    const int heights = 100000, picks = 1000;
    double sum = 0;  // keeps the queries from being optimised away
    start = std::chrono::steady_clock::now();
    // The random draws lie inside the timed loop, so the time per height includes two of them and
    // the time per pick four.
    for (int i = 0; i < heights; ++i) {
        float h = 0;
        if (terrain->GetHeight(x(random), z(random), h)) sum += h;
    }
    const double heightUs = Since(start);

    int hits = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < picks; ++i) {
        // Each ray starts at height 60 and passes through height 0 over a different random spot,
        // so the rays slant at varying angles.
        const TD3DVector from(x(random), 60, z(random)), through(x(random), 0, z(random));
        float u = 0, v = 0, distance = 0;
        TD3DVector point;
        std::int32_t col = 0, row = 0;
        if (terrain->Pick(from, through, u, v, distance, point, col, row)) ++hits;
    }
    const double pickUs = Since(start);

    std::printf("terrain_bench: %d cells, %.1f ms build, %.3f us/height, %.1f us/pick\n",
                terrain->Cols * terrain->Rows, buildUs / 1000, heightUs / heights, pickUs / picks);
    // The checks go to standard error, which leaves standard output with the result line alone.
    std::fprintf(stderr, "terrain_bench: %d of %d picks hit (height sum %.0f)\n", hits, picks, sum);
    // The engine goes first, while the null device it was initialised on is still selected and the
    // local settings still exist.
    delete engine;
    D3D9UseNullDevice(nullptr);
    return 0;
}
