// particle_bench: 20 configurable particle systems of 200 particles each
// (random generator seeded with 1) on the OpenGL device in a 640 x 480
// window, 1,000 frames at a frame time of 0.02 s set by hand: the time of
// their updates and of their drawing per frame.
#include "engine3d/core/engine.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/particles.h"
#include "platform/d3d9/glwindow.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Measures configurable particle systems in their steady state, with update and drawing timed
// apart. The systems are created from Fountain's settings, then each frame updates them and
// afterwards renders them between Clear and Present. The first 150 frames run in full but are not
// counted: at 0.02 s they cover 3 s, longer than the 2 s a particle lives. The seed must be set
// before the systems are made, so that runs draw the same random numbers.
constexpr int Systems = 20, PerSystem = 200, Frames = 1000, WarmUp = 150;
constexpr double Dt = 0.02;

TParticleSettings Fountain(float x, float z) {
    TParticleSettings s;
    s.EmitterPos = TD3DVector(x, 0, z);
    s.EmitRadius = 0.2f;
    s.MinVelocity = TD3DVector(-0.5f, 1.5f, -0.5f);
    s.MaxVelocity = TD3DVector(0.5f, 2.5f, 0.5f);
    s.Acceleration = TD3DVector(0, -1, 0);
    s.SpinSpeed = 1;
    // 100 particles a second living 2 s make 200 alive at once, which is just MaxParticles: the
    // rate and the cap agree, and changing one alone shifts the load being measured.
    s.EmitRate = 100;
    s.ParticleLife = 2;
    s.MaxParticles = PerSystem;
    s.StartSize[0] = s.StartSize[1] = 0.3f;
    s.EndSize[0] = s.EndSize[1] = 0.1f;
    s.StartColor = MakeColorValue(1, 0.8f, 0.3f, 1);
    // Alpha falls from 1 in the start colour to 0 here, so a particle fades out while it shrinks
    // from 0.3 to 0.1.
    s.EndColor = MakeColorValue(0.8f, 0.1f, 0, 0);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::printf("particle_bench: no display or OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    // The engine's folder is pointed at the temporary one before anything is loaded, so spot.bmp
    // has to be written under its Textures directory first.
    ProgramFolder = folder.path().toStdString();
    QDir(folder.path()).mkpath("Textures");
    fixtures::RoundSpot(32).save(folder.filePath("Textures/spot.bmp"), "BMP");

    GLWindow window;
    window.setTitle("particle_bench");
    window.resize(640, 480);
    window.show();
    auto* engine = new TEngine();
    engine->Init(&window);
    if (!engine->Initialised) {
        std::printf("particle_bench: no device\n");
        delete engine;
        return 1;
    }
    SharedRandom().SetSeed(1);
    // Five systems to a row, four rows: k = 7 gives x = 7 % 5 * 2 - 4 = 0 and z = 7 / 5 * 2 = 2,
    // the second division being one of integers.
    for (int k = 0; k < Systems; ++k)
        engine->AddParticleStd(Fountain(float(k % 5) * 2 - 4, float(k / 5) * 2),
                               pfSizeOverLife | pfColorOverLife, "spot.bmp", 1);
    engine->SetCurrentCameraPosition(D3DVECTOR{0, 4, -10}, false);
    engine->SetCurrentCameraRotation(D3DVECTOR{0.35f, 0, 0}, true);

    IDirect3DDevice9* device = engine->Device;
    double updateSeconds = 0, drawSeconds = 0;
    int particles = 0;
    for (int f = 0; f < WarmUp + Frames; ++f) {
        app->processEvents();
        // Set again in every frame so that the step stays 0.02 s however long the frame really
        // took.
        engine->FrameTime = Dt;
        const auto t0 = std::chrono::steady_clock::now();
        for (TParticlesystem* ps : engine->ParticleSystems) ps->Update();
        const auto t1 = std::chrono::steady_clock::now();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        device->BeginScene();
        for (TParticlesystem* ps : engine->ParticleSystems) ps->Render();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The draw time spans Clear to Present. No pixels are read back, so it is the time spent
        // in these calls and need not include all the work of the graphics card.
        const auto t2 = std::chrono::steady_clock::now();
        if (f < WarmUp) continue;
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Restarted in each counted frame, so the printed number is that of the last frame and not
        // a sum.
        particles = 0;
        for (TParticlesystem* ps : engine->ParticleSystems) particles += ps->GetParticleCount();
    }
    std::printf(
        "particle_bench: %d systems, %d particles, %.1f us/frame update, %.3f ms/frame draw\n",
        Systems, particles, updateSeconds / Frames * 1e6, drawSeconds / Frames * 1e3);
    // The engine goes while the window it was initialised with still exists; the window and the
    // temporary folder are locals that end only on return.
    engine->FreeAllObjects();
    delete engine;
    return 0;
}
