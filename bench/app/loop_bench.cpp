// loop_bench [seconds]: the game loop's passes, each kind for Seconds (10):
// in the 2D view, and with a device the frames of the 3D view, with the
// process's CPU time against the wall clock. Run it under a display
// (xvfb-run) for the 3D part.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/dmodul.h"
#include "app/mainwindow.h"
#include "app/services.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "engine3d/core/engine.h"
#include "game/options.h"
#include "platform/d3d9/d3d9.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct TFigures {
    double PerSecond = 0;
    double CpuPercent = 0;
};

TFigures Measure(TFMain& w, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    long passes = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        w.GameLoopPass();
        ++passes;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {double(passes) / wall, 100.0 * (CpuSeconds() - cpu) / wall};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (folder.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    TScriptedServices services;
    services.Install();
    D3D9InstallDirectXVersionProvider();
    StartupSeams().ProgramFolder = folder.path().toStdString();

    auto window = std::make_unique<TFMain>();
    DModul = new TDModul(&app);
    window->show();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window->TStart.isActive() && std::chrono::steady_clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!window->TStart.isActive()) {
        std::fprintf(stderr, "loop_bench: the start-up did not finish\n");
        return 1;
    }
    window->TStart.stop();
    QuitFlag = false;

    char view3D[64] = "3D no device";
    if (game::GameOptions.GrafikMode && GameEngine && GameEngine->Initialised) {
        const TFigures f = Measure(*window, seconds);
        std::snprintf(view3D, sizeof view3D, "3D %.0f fps %.0f%% cpu", f.PerSecond, f.CpuPercent);
        // The same window in the 2D view.
        game::GameOptions.GrafikMode = false;
        window->pOut->hide();
        window->p2D->show();
        window->Brett2D().show();
        Layout2DPending = true;
    }
    const TFigures f2 = Measure(*window, seconds);
    std::printf("loop_bench: 2D %.0f/s %.0f%% cpu, %s\n", f2.PerSecond, f2.CpuPercent, view3D);
    QuitFlag = true;
    window.reset();
    return 0;
}
