// engine_frame_bench [frames]: the demo scene drawn through RenderFrame on
// the OpenGL device (500 frames unless told), as time per frame with what a
// frame drew.
#include "bench/engine3d/demo/demoscene.h"
#include "engine3d/objects/calllog.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::printf("engine_frame_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    GLWindow window;
    window.resize(640, 480);
    window.show();
    auto* engine = new TEngine();
    engine->Init(&window);
    if (!engine->Initialised) {
        std::printf("engine_frame_bench: no device\n");
        delete engine;
        return 1;
    }
    BuildDemoScene(*engine);
    for (int f = 0; f < 10; ++f) engine->RenderFrame();  // warm-up: programs, buffers
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        PlaceDemoCamera(*engine, f);
        engine->RenderFrame();
        CallLog().Clear();  // the stand-ins' log would grow with every frame
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("engine_frame_bench: %d frames, %.3f ms/frame, %d primitives/frame, %d "
                "objects/frame\n",
                frames, ms / frames, engine->LastFrameStats.Primitives,
                engine->LastFrameStats.Objects);
    engine->FreeAllObjects();
    delete engine;
    return 0;
}
