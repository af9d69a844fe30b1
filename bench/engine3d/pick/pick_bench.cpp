// Mouse picks at random pixels over a chess board of 64 flat solids with 32
// box pieces on it, on the null device: the ray from the pixel, the walk over
// the kinds and the mesh ray tests of the solids.
#include "engine3d/core/engine.h"
#include "engine3d/objects/simpleobj.h"
#include "platform/d3d9/d3d9test.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace {

// Times PickAt on a scene built straight into SimpleObjects, with no window and no drawing. Each
// pick writes a pixel into the global MouseState, clears anyHit and calls PickAt; the engine
// reports its list to CountHit, which leaves the outcome in anyHit for the loop to read. The null
// device must be chosen before the engine is initialised and is switched off only after the engine
// is deleted.
bool anyHit = false;
bool CountHit(const TArrCollisionInfo& hits) {
    anyHit = !hits.empty();
    return true;
}

}  // namespace

int main() {
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    auto* engine = new TEngine();
    engine->Init(nullptr);
    if (!engine->Initialised) {
        std::fprintf(stderr, "pick_bench: no device\n");
        return 1;
    }
    // Init got no window, so the size of the picture the pixels refer to is given by hand; it
    // matches the 800 and 600 of the random ranges below.
    engine->PresentParams.BackBufferWidth = 800;
    engine->PresentParams.BackBufferHeight = 600;
    engine->SetProjection(0.2f, 150.0f, 0.7853982f);
    engine->MoveCamera(D3DVECTOR{3.5f, 9.0f, -5.0f}, D3DVECTOR{0.85f, 0, 0}, true);
    engine->PickKinds = 1u << 11;
    engine->OnPickList = CountHit;

    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            // The size before push_back is the slot the new object will take, so its index and its
            // place in the vector agree.
            const auto index = std::int32_t(engine->SimpleObjects.size());
            const D3DCOLOR colour = (rank + file) % 2 ? 0xFFEEEEDD : 0xFF553311;
            engine->SimpleObjects.push_back(
                new TSObjCube(index, D3DVECTOR{float(file), 0, float(rank)}, D3DVECTOR{0, 0, 0},
                              D3DVECTOR{1, 0.1f, 1}, colour));
        }
    // The height 0.55 is half a square's thickness, 0.05, plus half a piece's height, 0.5, which
    // puts the pieces on top of the squares.
    for (int rank : {0, 1, 6, 7})
        for (int file = 0; file < 8; ++file) {
            const auto index = std::int32_t(engine->SimpleObjects.size());
            engine->SimpleObjects.push_back(
                new TSObjCube(index, D3DVECTOR{float(file), 0.55f, float(rank)}, D3DVECTOR{0, 0, 0},
                              D3DVECTOR{0.5f, 1, 0.5f}, 0xFF808080));
        }

    // A fixed seed repeats the same pixels from run to run, which keeps times and hit counts
    // comparable.
    std::mt19937 random(20260);
    std::uniform_int_distribution<int> x(0, 800), y(0, 600);
    const int picks = 1000;
    int hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < picks; ++i) {
        MouseState.X = x(random);
        MouseState.Y = y(random);
        // Cleared before each pick, or a hit left from an earlier one would count again if the
        // callback were not called.
        anyHit = false;
        if (engine->PickAt(true) && anyHit) ++hits;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("pick_bench: %d picks, %.1f us/pick, %d hits\n", picks, us / picks, hits);

    delete engine;
    D3D9UseNullDevice(nullptr);
    return 0;
}
