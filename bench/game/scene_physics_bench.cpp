// scene_physics_bench [steps]: the game's scene physics on the null device:
// the 32 figures of the start position resting on the board with physics
// on (ground plane, table box, board surface, the game's near callback).
// The callback enables every touching body again in each step, so resting
// figures never sleep: the count of awake bodies after 5 s shows it.
// Prints: scene_physics_bench: <bodies> bodies, <us> us/step, <awake> awake after 5 s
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
#include "bench/game/bench_board.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t Set = 0;

int AwakeBodies() {
    int awake = 0;
    for (auto& f : Figures)
        if (f->Body && dBodyIsEnabled(f->Body)) ++awake;
    return awake;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const fs::path folder = benchboard::MakeFolder("scene_physics_bench");
    benchboard::WriteBoxModels(folder / "Data", Set);

    FakeMainWindow window;
    SetMainWindow(&window);
    RegisterLibraryClasses();
    D3D9NullSettings settings;
    D3D9UseNullDevice(&settings);
    int result = 0;
    {
        TEngine engine;
        engine.OnDeviceCreated = InstallEngineHandlers;
        engine.Init(nullptr);
        if (!engine.Initialised) {
            std::fprintf(stderr, "scene_physics_bench: the null device did not start\n");
            result = 1;
        } else {
            engine.CreatePhysicsWorld();
            benchboard::MakeBoard(engine);
            GroundLevel = -6.4f;
            TableBounds = MakeBoundingBox(-4, 4, -1.0f, -0.05f, -4, 4);
            GameObjectsReady = true;
            benchboard::AddStartFigures();
            GameOptions.PhysicsOn = true;
            GameOptions.UseODEStatic = true;
            ChangePieceSet(Set, 1, true);
            ChangePieceSet(Set, -1, true);
            CreateScenePhysics();

            using Clock = std::chrono::steady_clock;
            Clock::duration total{};
            engine.FrameTime = PhysicsStepSize;
            const int fiveSeconds = int(5.0f / PhysicsStepSize + 0.5f);
            int awake = -1;
            for (int i = 0; i < std::max(steps, fiveSeconds); ++i) {
                const auto t0 = Clock::now();
                engine.StepPhysics();
                for (auto& f : Figures) f->Update();
                total += Clock::now() - t0;
                if (i + 1 == fiveSeconds) awake = AwakeBodies();
            }
            int bodies = 0;
            for (auto& f : Figures) bodies += f->Body ? 1 : 0;
            const double us = std::chrono::duration<double, std::micro>(total).count() /
                              std::max(steps, fiveSeconds);
            std::printf("scene_physics_bench: %d bodies, %.2f us/step, %d awake after 5 s\n",
                        bodies, us, awake);
            DestroyScenePhysics();
            Figures.clear();
        }
    }
    GameEngine = nullptr;
    D3D9UseNullDevice(nullptr);
    SetMainWindow(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
