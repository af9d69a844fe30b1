// game_selfplay [games] [depth]: the built-in player against itself in the
// 2D loop (window messages, then the game's per-frame update), each game from
// its own two opening moves, library off. Prints the plies, the time per ply
// and the results as white wins - draws - black wins.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "chess/opening_library.h"
#include "chess/notation/notation.h"
#include "chess/player.h"
#include "game/computer.h"
#include "game/frame.h"
#include "game/host/fakemainwindow.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"

using namespace game;

namespace {

// Game g takes pair g modulo 8, so the ninth game starts from the same two moves as the first.
const char* const Openings[][2] = {{"e2e4", "e7e5"}, {"d2d4", "d7d5"}, {"c2c4", "e7e5"},
                                   {"g1f3", "d7d5"}, {"e2e4", "c7c5"}, {"d2d4", "g8f6"},
                                   {"e2e4", "e7e6"}, {"b2b3", "e7e5"}};
// The count includes the two opening moves, so the computer plays at most 298 plies. A game
// stopped here is scored as a draw.
constexpr int MaxPlies = 300;

// An opening library with one empty record, so that nothing is created.
void WriteEmptyLibrary(const std::filesystem::path& folder) {
    TBookRecord r;
    r.Name = "none";
    const auto bytes = EncodeBookRecord(r);
    std::ofstream(folder / "olib.lib", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument means 8 games at depth 3. Zero, a negative number or text that atoi reads
    // as 0 becomes 1.
    const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int depth = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // Must come before the QApplication is built, because Qt picks its platform plugin there. A
    // value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The process id keeps runs going at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("game_selfplay_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    WriteEmptyLibrary(folder);
    OpeningLibrary() = TOpeningLibrary(folder.string());

    GameOptions.UseOpenLib = false;
    GameOptions.UseAutoSave = false;
    FakeMainWindow window;
    SetMainWindow(&window);
    if (!CreateGameObjects()) return 1;

    int plies = 0, white = 0, draws = 0, black = 0;
    double seconds = 0;
    for (int g = 0; g < games; ++g) {
        NewGame();
        Players[0] = TPlayerInfo{"White"};
        Players[1] = TPlayerInfo{"Black"};
        const auto& opening = Openings[g % std::size(Openings)];
        for (const char* move : opening) {
            window.Board2DMoveTry(move);
            UpdateGameFrame();
        }
        // Both sides become computer players only after the opening moves have been entered
        // through the window.
        for (TPlayerInfo& p : Players.Items) {
            p.IsComputer = true;
            p.EngineIndex = BuiltInEngine;
            p.Level = std::int16_t(depth);
        }
        // The loop below ends as soon as either counter is nonzero, so a value left from the
        // previous game would stop this one at once.
        window.Repetitions = window.FiftyMoveRules = 0;
        int gamePlies = 2;
        const auto start = std::chrono::steady_clock::now();
        RequestComputerMove(false);
        while (!GamePlayer().MatedFlag && window.Repetitions == 0 && window.FiftyMoveRules == 0 &&
               gamePlies < MaxPlies) {
            // One pass may end with the search still running. A ply is counted only when SideIndex
            // has changed across the pass.
            const int before = SideIndex;
            QCoreApplication::processEvents();
            UpdateGameFrame();
            if (SideIndex != before) ++gamePlies;
        }
        EndSearchThread();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The clock started after the opening, so its two moves are taken off: 60 gamePlies add
        // 58.
        plies += gamePlies - 2;
        const TComputerPlayer& p = GamePlayer();
        // MatedFlag without check is stalemate and falls to the draws, as do repetition, the
        // fifty-move rule and the ply limit. In a mate the side to move has lost, so SideToMove 1
        // scores for Black.
        if (p.MatedFlag && p.IsKingInCheck(p.SideToMove))
            (p.SideToMove == 1 ? black : white) += 1;
        else
            ++draws;
    }

    std::printf("game_selfplay: %d games, %d plies, %.3f ms/ply, %d-%d-%d\n", games, plies,
                plies > 0 ? seconds * 1000.0 / plies : 0.0, white, draws, black);
    // The window is a local of main, so its pointer is withdrawn before it is destroyed.
    SetMainWindow(nullptr);
    GamePlayer().Hooks = &NullGameHooks();
    OpeningLibrary() = TOpeningLibrary(folder.string());
    // With an error code remove_all reports failure instead of throwing, so a folder that cannot
    // be deleted does not change the exit status.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
