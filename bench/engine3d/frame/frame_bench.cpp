// engine_frame_bench [frames]: the demo scene drawn through RenderFrame on
// the OpenGL device into a shown window (500 frames unless told), at 640 x 480
// and at 1024 x 768, as time per frame with what a frame drew. Window events
// are processed every frame, as the game loop does, so that Present draws
// into the exposed window.
#include "bench/engine3d/demo/demoscene.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

bool Measure(int width, int height, int frames) {
    GLWindow window;
    TEngine* engine = StartDemoEngine(window, "engine_frame_bench", width, height);
    if (!engine) return false;
    for (int f = 0; f < 10; ++f) RunDemoFrame(*engine, f);  // warm-up: programs, buffers
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) RunDemoFrame(*engine, f);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "engine_frame_bench: %d x %d%s, %d frames, %.3f ms/frame, %d primitives/frame, "
        "%d objects/frame\n",
        width, height, window.isExposed() ? "" : " (window not exposed)", frames, ms / frames,
        engine->LastFrameStats.Primitives, engine->LastFrameStats.Objects);
    engine->FreeAllObjects();
    delete engine;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::printf("engine_frame_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1024, 768}})
        if (!Measure(w, h, frames)) return 1;
    return 0;
}
