// Round trips of the UCI controller with real engines: per engine the
// handshake ("uci" to "uciok"), "isready" to "readyok" and "go depth 1" to
// an accepted "bestmove", each averaged over 20 runs.
//
// The host's WaitAndRender returns as soon as the engine has answered, in
// place of the game's fixed 50 ms slices, so the figures show the process
// layer and the controller rather than the wait's granularity.
//
// Usage: uci_bench [engine program ...]; without arguments the build's own
// engines and /usr/games/stockfish when present.
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/engines/chessengine.h"
#include "app/engines/enginehost.h"
#include "engine3d/core/global.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Runs = 20;

class BenchHost : public EngineHost {
public:
    TComputerPlayer player;
    TChessEngine* engine = nullptr;

    BenchHost() { player.ResetGameState(); }
    const TRedudebrett& GameBoard() const override { return player.GameBoard; }
    int MoveCounter(int cell) const override {
        return player.MoveCounters[static_cast<std::size_t>(cell)];
    }
    int EnPassantCell() const override { return 0; }
    int SideToMove() const override { return 1; }
    int SideIndex() const override { return 0; }
    int SearchDepth() const override { return 1; }
    int PlayerEngineIndex(int) const override { return -2; }
    void MakePlayerHuman(int) override {}
    TMoveRecord& ComputerMove() override { return player.MoveStack[0]; }
    bool FinishComputerMove() override { return true; }  // the position stays the start
    void WaitAndRender(int ms) override {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end && !(engine && !engine->Waiting)) Slice();
    }
    void SetWaitState(bool) override {}
    void ShowCenterMessage(const std::string& text, int, TColor, int) override {
        std::fprintf(stderr, "uci_bench: %s\n", text.c_str());
    }
    void StopComputerPlayers() override {}
    void HideStopButton() override {}
    bool StatisticsButtonDown() const override { return false; }

    // Handles the next events, waiting at most 5 ms for them.
    static void Slice() {
        QTimer guard;
        guard.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

double Average(const std::function<void()>& step) {
    double total = 0;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        step();
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    return total / Runs;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) programs.emplace_back(argv[i]);
    if (programs.empty()) {
        const std::string built = std::string(REDUDE_PROGRAM_DIR) + "/Engines/";
        for (const char* name : {"BrannicSloam", "sloam065e37", "sloam065e35"})
            programs.push_back(built + name + "/" + name);
        if (fs::exists("/usr/games/stockfish")) programs.emplace_back("/usr/games/stockfish");
    }

    // A program folder of our own, so that the log files land there.
    std::string folder = (fs::temp_directory_path() / "uci_bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    fs::create_directories(folder + "/Engines");
    ProgramFolder = folder;
    BenchHost host;
    SetEngineHost(&host);

    int failures = 0;
    for (const std::string& program : programs) {
        TChessEngine engine(program);
        if (!engine.Answered) {
            std::printf("uci_bench: %s did not answer\n", program.c_str());
            ++failures;
            continue;
        }
        host.engine = &engine;
        engine.OnBestMove = [](const std::string&) { return true; };
        const double handshake = Average([&] { engine.Handshake(); });
        const double isready = Average([&] { engine.SendIsReady(); });
        engine.SendStartPosition("");
        engine.SendIsReady();
        const double go = Average([&] {
            engine.Go();
            while (engine.Thinking && engine.IsRunning()) BenchHost::Slice();
        });
        std::printf("uci_bench: %s handshake %.2f ms, isready %.2f ms, go depth 1 %.2f ms\n",
                    engine.EngineName.c_str(), handshake, isready, go);
        host.engine = nullptr;
    }
    SetEngineHost(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return failures == 0 ? 0 : 1;
}
