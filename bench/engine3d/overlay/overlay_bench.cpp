// overlay_bench: on the OpenGL device in a 640 x 480 window, 200 screen
// texts created, drawn for 100 frames and faded out; then 50 fires of 30
// particles (random generator seeded with 1) for 1,000 frames at a frame
// time of 0.02 s set by hand. Prints the time per text created, per frame
// of texts and per frame of fires.
#include "engine3d/core/engine.h"
#include "engine3d/core/enginetimer.h"
#include "engine3d/core/random.h"
#include "engine3d/objects/particles.h"
#include "engine3d/objects/sprites.h"
#include "platform/d3d9/glwindow.h"
#include "tests/engine3d/support/glscene.h"
#include "tests/engine3d/support/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int Texts = 200, TextFrames = 100, Fires = 50, FireFrames = 1000;
constexpr double Dt = 0.02;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// One frame of the overlay: every sprite updated, drawn and removed when done.
void OverlayFrame(TEngine& e) {
    IDirect3DDevice9* d = e.Device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
    d->BeginScene();
    e.RenderOverlay();
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

std::size_t LiveSprites(const TEngine& e) {
    std::size_t n = 0;
    for (const TD3DSprite* s : e.Sprites) n += s != nullptr;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QGuiApplication> app = fixtures::MakeGLApplication(argc, argv);
    if (!app) {
        std::printf("overlay_bench: no display or OpenGL 3.3 core context\n");
        return 1;
    }
    QTemporaryDir folder;
    ProgramFolder = folder.path().toStdString();
    QDir(folder.path()).mkpath("Textures");
    fixtures::RoundSpot(64).save(folder.filePath("Textures/flame.jpg"), "JPG");

    GLWindow window;
    window.setTitle("overlay_bench");
    window.resize(640, 480);
    window.show();
    auto* engine = new TEngine();
    engine->Init(&window);
    if (!engine->Initialised) {
        std::printf("overlay_bench: no device\n");
        delete engine;
        return 1;
    }
    EngineClockTest::SetManual(true);
    engine->FrameTime = Dt;

    // Texts: made, shown, then faded out until the overlay has removed them.
    const auto c0 = Clock::now();
    for (int k = 0; k < Texts; ++k)
        engine->AddScreenText("Arial", "Move " + std::to_string(k + 1) + ": Nf3 Nc6", 14, 0xFFFFFF,
                              D3DXVECTOR2{float(k % 4) * 160, float(k / 4) * 9}, 1, -1, 5, 1, 0, 0,
                              0, false);
    const auto c1 = Clock::now();
    double textSeconds = 0;
    int textFrames = 0;
    for (int f = 0; f < TextFrames || LiveSprites(*engine) > 0; ++f) {
        if (f == TextFrames)
            for (std::size_t i = 0; i < engine->Sprites.size(); ++i)
                engine->FadeOutScreenText(std::int32_t(i));
        app->processEvents();
        EngineClockTest::AdvanceManual(Dt);
        engine->FrameTime = Dt;
        const auto t0 = Clock::now();
        OverlayFrame(*engine);
        textSeconds += Seconds(t0, Clock::now());
        ++textFrames;
        if (f > TextFrames + 200) break;  // a text that never ends
    }

    // Fires: the factory's kind 12, 30 particles each.
    SharedRandom().SetSeed(1);
    for (int k = 0; k < Fires; ++k)
        engine->AddParticleSystem(D3DVECTOR{float(k % 10) - 4.5f, 0, float(k / 10) * 1.5f}, 12, 0,
                                  nullptr, -1);
    engine->SetCurrentCameraPosition(D3DVECTOR{0, 3, -9}, false);
    engine->SetCurrentCameraRotation(D3DVECTOR{0.3f, 0, 0}, true);
    IDirect3DDevice9* d = engine->Device;
    int particles = 0;
    const auto f0 = Clock::now();
    for (int f = 0; f < FireFrames; ++f) {
        app->processEvents();
        engine->FrameTime = Dt;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        d->BeginScene();
        for (TParticlesystem* ps : engine->ParticleSystems) {
            ps->Update();
            ps->Render();
        }
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
    const double fireSeconds = Seconds(f0, Clock::now());
    for (TParticlesystem* ps : engine->ParticleSystems) particles += ps->GetParticleCount();
    std::printf(
        "overlay_bench: %d texts, %.1f us/text created, %.3f ms/frame texts, %d fires, %.3f "
        "ms/frame fires\n",
        Texts, Seconds(c0, c1) / Texts * 1e6, textSeconds / textFrames * 1e3, Fires,
        fireSeconds / FireFrames * 1e3);
    std::fprintf(stderr, "overlay_bench: %d fire particles, %d text frames\n", particles,
                 textFrames);
    EngineClockTest::Reset();
    engine->FreeAllObjects();
    delete engine;
    return 0;
}
