// engine-demo --frames N --shot FILE.png: the demo scene drawn through the
// engine's frame in a window; writes the last frame as a PNG and prints the
// frame statistics.
#include "bench/engine3d/demo/demoscene.h"
#include "engine3d/core/global.h"
#include "engine3d/objects/calllog.h"
#include "platform/d3d9/glwindow.h"
#include "platform/d3d9/surfaceimage.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    int frames = 100;
    std::string shot;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) {
            shot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: engine-demo [--frames N] [--shot FILE.png]\n");
            return 2;
        }
    }
    QGuiApplication app(argc, argv);
    if (!D3D9LayerAvailable()) {
        std::fprintf(stderr, "engine-demo: no OpenGL 3.3 core context\n");
        return 1;
    }
    GLWindow window;
    window.setTitle("engine-demo");
    window.resize(640, 480);
    window.show();
    auto* engine = new TEngine();
    engine->Init(&window);
    if (!engine->Initialised) {
        std::fprintf(stderr, "engine-demo: no device\n");
        delete engine;
        return 1;
    }
    BuildDemoScene(*engine);
    QImage last;
    for (int f = 0; f < frames; ++f) {
        QGuiApplication::processEvents();
        PlaceDemoCamera(*engine, f);
        engine->RenderFrame();
        CallLog().Clear();  // the stand-ins' log would grow with every frame
        if (f == frames - 1 && !shot.empty()) last = BackBufferImage(engine->Device);
    }
    const TFrameStats& s = engine->LastFrameStats;
    std::printf("engine-demo: %d frames, %d primitives, %d objects (%d simple solids), "
                "render %.3f ms, statistics %.3f ms, update %.3f ms, %.1f fps\n",
                frames, s.Primitives, s.Objects, s.SimpleObjects, s.RenderTime * 1000,
                s.StatisticsTime * 1000, s.UpdateTime * 1000, double(engine->FPS));
    int rc = 0;
    if (!shot.empty() && (last.isNull() || !last.save(QString::fromStdString(shot), "PNG"))) {
        std::fprintf(stderr, "engine-demo: cannot write %s\n", shot.c_str());
        rc = 1;
    }
    engine->FreeAllObjects();
    delete engine;
    return rc;
}
