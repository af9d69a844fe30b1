// figure_bench [frames]: the figures' per-frame step and one physics step
// on the null device, for 32 figures of an animated set walking back and
// forth between squares (their boxes fixed obstacles, as the game has its
// movers) and 32 of a static set with rigid bodies dropped onto the board.
// Prints per set: figure_bench: <figures> figures, <us> us/update, <us> us/physics step.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "engine3d/core/engine.h"
#include "engine3d/objects/objectclasses.h"
#include "engine3d/objects/terrain.h"
#include "game/environment.h"
#include "game/figure.h"
#include "game/figure_lookup.h"
#include "game/host/fakemainwindow.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/physics.h"
#include "game/piecesets.h"
#include "game/state.h"
#include "platform/d3d9/d3d9test.h"
#include "tests/engine3d/support/md2writer.h"
#include "bench/game/bench_board.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

// Both sets go into the same folder, each piece kind in its own file: the static set as box
// models, the animated one as a single MD2 creature whose bytes are written six times.
void WriteModels(const fs::path& data, std::uint8_t staticSet, std::uint8_t animatedSet) {
    benchboard::WriteBoxModels(data, staticSet);
    // A creature of 40 key frames and 600 triangles.
    fixtures::MD2File m;
    for (int f = 0; f < 40; ++f) {
        fixtures::MD2Frame frame;
        frame.Translate = {-12, -12, 0};
        // The first two coordinates stay within 0 to 24, and the translation of -12 is half that
        // range. Adding f moves the second coordinate by one per key frame, wrapping at 25, so
        // neighbouring frames differ: vertex 30 has 1 in frame 0, 2 in frame 1 and 0 in frame 24.
        // The last value stays below 162, the number of normals in the MD2 table.
        for (int i = 0; i < 302; ++i)
            frame.Vertices.push_back({std::uint8_t(i % 25), std::uint8_t((i / 25 + f) % 25),
                                      std::uint8_t(i / 8), std::uint8_t(i % 162)});
        m.Frames.push_back(frame);
    }
    fixtures::MD2Command strip;
    for (int i = 0; i < 302; ++i) strip.Vertices.push_back({float(i % 2), float(i) / 302, i});
    m.Commands = {strip};
    for (std::uint8_t kind = 0; kind <= 5; ++kind)
        fixtures::WriteBytes((data / PieceModelFile(animatedSet, kind)).string(),
                             fixtures::MD2Bytes(m));
}

struct TFigures {
    double UpdateUs = 0;
    double PhysicsUs = 0;
};

// The 32 figures of the start position in Set, Frames frames of 0.03 s.
TFigures Run(TEngine& engine, std::uint8_t set, bool walking, int frames) {
    // Figures is global and still holds the previous run's pieces, so it is emptied before 32 new
    // ones are added.
    Figures.clear();
    benchboard::AddStartFigures();
    GameOptions.PhysicsOn = true;
    ChangePieceSet(set, 1, true);
    ChangePieceSet(set, -1, true);
    // Every figure gets its physics first. Walkers then have it switched off, while the others are
    // lifted by 0.5, so that the timed steps include their fall and landing.
    for (auto& f : Figures) {
        f->CreatePhysics();
        if (walking)
            f->SetPhysics(false);
        else
            f->SetPosition(f->GetPosition() + TD3DVector(0, 0.5f, 0));
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration update{}, physics{};
    // Simulated time per frame is fixed, so the work done does not depend on how fast the machine
    // runs the loop.
    engine.FrameTime = PhysicsStepSize;
    for (int frame = 0; frame < frames; ++frame) {
        // New moves are handed out before the first clock reading, so their cost is in neither
        // figure.
        if (walking)
            for (auto& f : Figures) {
                if (f->IsMoving()) continue;
                // Two rows towards the middle and back again.
                const TBoardPos home = f->HomeCell;
                // Colour 1 starts on rows 6 and 7 and walks to 4 and 5; colour -1 goes from rows 0
                // and 1 to 2 and 3. No two figures share a target cell.
                const int dy = f->GetColor() == 1 ? -2 : 2;
                const TBoardPos to =
                    f->GetBoardPos() == home ? TBoardPos{home.X, home.Y + dy} : home;
                f->MoveToCell(to, true, -1);
            }
        const auto t0 = Clock::now();
        for (auto& f : Figures) f->Update();
        const auto t1 = Clock::now();
        engine.StepPhysics();
        const auto t2 = Clock::now();
        update += t1 - t0;
        physics += t2 - t1;
    }
    // The mean is per frame for all figures together: 50 ms over 2000 frames gives 25 us. It
    // divides by frames, which main keeps at 1 or more.
    const auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / frames;
    };
    return TFigures{us(update), us(physics)};
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number becomes 0 in atoi and is then raised to 1.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    // Qt picks its platform plugin when QApplication is constructed, so this must come before it;
    // a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const fs::path folder = benchboard::MakeFolder("figure_bench");
    constexpr std::uint8_t StaticSet = 2, AnimatedSet = 7;
    WriteModels(folder / "Data", StaticSet, AnimatedSet);

    FakeMainWindow window;
    SetMainWindow(&window);
    RegisterLibraryClasses();
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    int result = 0;
    {
        // The inner block destroys the engine before the null device is switched off and the
        // folder deleted. A failed start sets result instead of returning, so that this cleanup
        // still runs.
        TEngine engine;
        engine.Init(nullptr);
        if (!engine.Initialised) {
            std::fprintf(stderr, "figure_bench: the null device did not start\n");
            result = 1;
        } else {
            engine.CreatePhysicsWorld();
            engine.ContactCallback = GameNearCallback;
            benchboard::MakeBoard(engine);
            BoardSurface()->CreateTriMeshPhysics(false);
            GameObjectsReady = true;
            GameOptions.Animated = true;

            const TFigures walking = Run(engine, AnimatedSet, true, frames);
            std::printf(
                "figure_bench: %zu figures, %.2f us/update, %.2f us/physics step (set %d "
                "walking)\n",
                Figures.size(), walking.UpdateUs, walking.PhysicsUs, AnimatedSet);
            // The walking line is printed before this call because Run replaces the contents of
            // Figures.
            const TFigures bodies = Run(engine, StaticSet, false, frames);
            std::printf(
                "figure_bench: %zu figures, %.2f us/update, %.2f us/physics step (set %d with "
                "bodies)\n",
                Figures.size(), bodies.UpdateUs, bodies.PhysicsUs, StaticSet);
            // The figures are released while the engine still exists.
            Figures.clear();
        }
    }
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    SetMainWindow(nullptr);
    std::error_code ec;
    // With an error code passed, a failed removal does not throw and leaves the exit status as it
    // is.
    fs::remove_all(folder, ec);
    return result;
}
