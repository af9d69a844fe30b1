// loop_bench [seconds]: the game loop's passes, each kind for Seconds (10):
// in the 2D view, and with a device the frames of the 3D view, with the
// process's CPU time against the wall clock. Run it under a display
// (xvfb-run) for the 3D part. Then, in the 2D view, the passes while an
// engine floods its output (1,000,000 "info" lines on "go", a think limit of
// 5 s): their longest, 99th percentile and mean, and how the search ended.
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/dmodul.h"
#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/mainwindow.h"
#include "app/net/nethandover.h"
#include "app/services.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "engine3d/core/engine.h"
#include "game/options.h"
#include "game/state.h"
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

// An engine that answers "go" with a million "info" lines, then its move.
void WriteFloodEngine(const std::string& programFolder) {
    const std::string dir = programFolder + "/Engines/flood";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/flood";
    std::ofstream(path) << "#!/bin/sh\n"
                           "while read -r line; do\n"
                           "  case \"$line\" in\n"
                           "    uci) echo 'id name Flood'; echo uciok ;;\n"
                           "    isready) echo readyok ;;\n"
                           "    go*) yes 'info depth 1 score cp 0 nodes 100 pv e7e5' | head -n 1000000\n"
                           "         echo 'bestmove e7e5' ;;\n"
                           "  esac\n"
                           "done\n";
    ::chmod(path.c_str(), 0755);
}

// Human White plays e4 against the flooding engine as Black; the passes of
// the 2D loop until its move is played or it is stopped and killed.
void MeasureFlood(TFMain& w) {
    using Clock = std::chrono::steady_clock;
    if (Engines.empty()) {
        std::printf("loop_bench: flood: the engine did not register\n");
        return;
    }
    EngineThinkLimit = 5;
    game::Players[0].IsComputer = false;
    game::Players[0].EngineIndex = game::HumanEngine;
    game::Players[1].IsComputer = true;
    game::Players[1].EngineIndex = 0;
    {
        std::lock_guard<TCriticalSection> lock(*GameLock);
        NetEvent = NetEventMove;
        NetMove = {35, 55, 0};
    }
    w.HandleNetEvent();
    w.GameLoopPass();  // Black's turn: the engine starts and is sent "go"
    TChessEngine& engine = *Engines[0];
    std::vector<double> passes;
    const auto start = Clock::now();
    auto plies = [&w] {
        int n = 0;
        const TVariante* line = w.Notation().RootLine();
        for (const TBaum* m = line ? line->first : nullptr; m; m = m->next) ++n;
        return n;
    };
    while ((engine.Thinking || engine.IsRunning()) && plies() < 2 &&
           std::chrono::duration<double>(Clock::now() - start).count() < 60) {
        const auto t0 = Clock::now();
        w.GameLoopPass();
        passes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (passes.empty()) return;
    std::vector<double> sorted = passes;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double p : passes) sum += p;
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    std::printf("loop_bench: flood: %zu passes in %.1f s, longest %.1f ms, p99 %.1f ms, "
                "mean %.2f ms; %s\n",
                passes.size(), seconds, sorted.back(), p99, sum / double(passes.size()),
                plies() >= 2 ? "its move was played" : "stopped at its think limit and killed");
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
    WriteFloodEngine(folder.path().toStdString());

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
    MeasureFlood(*window);
    QuitFlag = true;
    window.reset();
    return 0;
}
