// shadow_frame_bench: the demo scene at 1024 x 768 drawn through RenderFrame
// with lights.fx on every solid and stencil shadows from the 32 pieces; 300
// frames after 30 of warm-up, as frames per second, the process's CPU time
// per frame (all its threads, the rasteriser's included) and its peak
// resident set.
#include "bench/engine3d/demo/demoscene.h"
#include "bench/engine3d/demo/processclock.h"
#include "engine3d/core/global.h"
#include "platform/d3d9/glwindow.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    constexpr int Width = 1024, Height = 768, WarmUp = 30, Frames = 300;
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::printf("shadow_frame_bench: no OpenGL 3.3 core context\n");
        return 1;
    }
    ProgramFolder = REDUDE_PROGRAM_DIR;  // lights.fx in its Shader folder
    GLWindow window;
    TEngine* engine = StartDemoEngine(window, "shadow_frame_bench", Width, Height);
    if (!engine) return 1;
    if (!UseDemoLighting(*engine)) {
        std::printf("shadow_frame_bench: lights.fx not found below %s\n", REDUDE_PROGRAM_DIR);
        delete engine;
        return 1;
    }
    if (!UseDemoShadows(*engine, false)) {
        std::printf("shadow_frame_bench: no stencil buffer\n");
        delete engine;
        return 1;
    }
    for (int f = 0; f < WarmUp; ++f) RunDemoFrame(*engine, f);
    const double cpu0 = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < Frames; ++f) RunDemoFrame(*engine, WarmUp + f);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    std::printf("shadow_frame_bench: %.1f fps, %.2f ms CPU per frame, %.1f MB peak\n",
                Frames / seconds, cpu * 1000 / Frames, PeakResidentMegabytes());
    engine->FreeAllObjects();
    delete engine;
    return 0;
}
