// engine-demo [--frames N] [--shot FILE.png] [--size W H] [--lights]
// [--shadows pieces|all]: the demo scene drawn through the engine's frame in
// a window, optionally lit through lights.fx and with stencil shadows; writes
// the last frame as a PNG and prints the frame statistics, the frames per
// second of the whole run and, for runs of more than 1,000 frames, the
// resident set after the first 1,000 and at the end.
#include "bench/engine3d/demo/demoscene.h"
#include "bench/engine3d/demo/processclock.h"
#include "engine3d/core/global.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/surfaceimage.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int frames = 100, width = 640, height = 480;
    bool lights = false;
    std::string shot, shadows;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
            shot = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 2 < argc) {
            width = std::max(16, std::atoi(argv[++i]));
            height = std::max(16, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--lights")) {
            lights = true;
        } else if (!std::strcmp(argv[i], "--shadows") && i + 1 < argc &&
                   (!std::strcmp(argv[i + 1], "pieces") || !std::strcmp(argv[i + 1], "all"))) {
            shadows = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: engine-demo [--frames N] [--shot FILE.png] [--size W H] "
                         "[--lights] [--shadows pieces|all]\n");
            return 2;
        }
    }
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::fprintf(stderr, "engine-demo: no OpenGL 3.3 core context\n");
        return 1;
    }
    ProgramFolder = REDUDE_PROGRAM_DIR;  // lights.fx in its Shader folder
    GLWindow window;
    TEngine* engine = StartDemoEngine(window, "engine-demo", width, height);
    if (!engine) return 1;
    if (lights && !UseDemoLighting(*engine))
        std::fprintf(stderr, "engine-demo: lights.fx not found below %s\n", REDUDE_PROGRAM_DIR);
    if (!shadows.empty() && !UseDemoShadows(*engine, shadows == "all"))
        std::fprintf(stderr, "engine-demo: no stencil buffer, no shadows\n");
    QImage last;
    // The run's figures leave out the first 30 frames (programs, buffers) of a
    // longer run.
    const int warmUp = frames > 60 ? 30 : 0;
    double residentAt1000 = 0;
    double cpu0 = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (f == warmUp) {
            cpu0 = ProcessCpuSeconds();
            start = std::chrono::steady_clock::now();
        }
        RunDemoFrame(*engine, f);
        if (f + 1 == 1000) residentAt1000 = ResidentMegabytes();
        if (f == frames - 1 && !shot.empty()) last = BackBufferImage(engine->Device);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpu0;
    const TFrameStats& s = engine->LastFrameStats;
    std::printf(
        "engine-demo: %d frames, %d primitives, %d objects (%d simple solids), render "
        "%.3f ms, statistics %.3f ms, update %.3f ms, %.1f fps; over the run %.1f fps, "
        "%.2f ms CPU per frame, %.1f MB peak\n",
        frames, s.Primitives, s.Objects, s.SimpleObjects, s.RenderTime * 1000,
        s.StatisticsTime * 1000, s.UpdateTime * 1000, double(engine->FPS),
        (frames - warmUp) / seconds, cpu * 1000 / (frames - warmUp), PeakResidentMegabytes());
    // What a long run keeps: the resident set after 1,000 frames and now.
    if (frames > 1000)
        std::printf("engine-demo: resident %.1f MB after 1000 frames, %.1f MB after %d\n",
                    residentAt1000, ResidentMegabytes(), frames);
    int rc = 0;
    if (!shot.empty() && (last.isNull() || !last.save(QString::fromStdString(shot), "PNG"))) {
        std::fprintf(stderr, "engine-demo: cannot write %s\n", shot.c_str());
        rc = 1;
    }
    engine->FreeAllObjects();
    delete engine;
    return rc;
}
