/*
 * Brings up the shell on process-wide state that is reset before each test, then lets the test
 * push the game forward step by step. SetUp prepares the globals and DModul, StartUp builds the
 * window on them and stops its start timer, and TearDown takes things apart with the window going
 * before DModul. Moves enter through NetEvent and NetMove as a peer's would, and HandleNetEvent
 * plays them; the notation's length tells whether a move was accepted. Turns change only in
 * GameLoopPass, so a test has to run passes between moves.
 */
#include "tests/app/shell/shell_fixture.h"

#include <QApplication>

#include <cctype>
#include <chrono>
#include <mutex>

#include "app/dmodul.h"
#include "app/net/nethandover.h"
#include "app/widgets.h"
#include "chess/board2d/brett.h"
#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "app/net/netsend.h"
#include "app/shellhooks.h"
#include "app/shellsettings.h"
#include "chess/opening_library.h"
#include "chess/player.h"
#include "engine3d/core/engine.h"
#include "game/computer.h"
#include "game/frame.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "platform/d3d9/d3d9.h"

// Follows next from the first node, so side variations are not counted; a notation without a root
// line gives 0.
int Plies(TFMain& w) {
    int n = 0;
    const TVariante* line = w.Notation().RootLine();
    for (const TBaum* node = line ? line->first : nullptr; node; node = node->next) ++n;
    return n;
}

bool Drag(TBrett& board, int from, int to) {
    auto centre = [&board](int cell) {
        const int square = CellToSquare(cell);
        // A mirrored board is turned by 180 degrees, so square 0 is drawn where 63 otherwise lies.
        const TSquareRect& r = board.SquareRect(board.Mirrored() ? 63 - square : square);
        return QPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    };
    const QPoint a = centre(from), b = centre(to);
    board.MouseDown(TMouseButton::mbLeft, ssLeft, a.x(), a.y());
    board.MouseMove(ssLeft, b.x(), b.y());
    board.MouseUp(TMouseButton::mbLeft, 0, b.x(), b.y());
    return GamePlayer().GameBoard[std::size_t(to)] != Empty;
}

// The board has rows of ten cells with a1 at 21: "e2" is 21 + 4 + 10 = 35, "h8" is 21 + 7 + 70 =
// 98. The name is not checked.
int Cell(const char* square) {
    return 21 + (square[0] - 'a') + 10 * (square[1] - '1');
}

void ShellTest::SetUpTestSuite() {
    // Qt reads the platform when the application is created, so this must come before
    // EnsureApplication. A platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureApplication();
    D3D9InstallDirectXVersionProvider();
}

void ShellTest::SetUp() {
    folder = std::make_unique<TempProgramFolder>();
    const std::string data = folder->Root() + "/xdg";
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(data + "/config"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data + "/data"));

    ResetStartupSeams();
    StartupSeams().ProgramFolder = folder->Root();
    StartupSettings() = ShellSettings{};
    ResetShellHooks();
    services.Install();
    // The sink holds this fixture's pointer, so TearDown has to unset it.
    SetNetLineSink([this](const std::string& line) {
        PeerLines.push_back(line);
        return true;
    });
    ResetNetEvent();

    // These globals outlive a test; without the reset one test's players or flags would leak into
    // the next.
    game::GameOptions = game::TGameOptions{};
    game::Players[0] = game::TPlayerInfo{"White"};
    game::Players[1] = game::TPlayerInfo{"Black"};
    game::NetworkGame = false;
    game::GamePaused = false;
    game::WaitingState = false;
    game::MoveAnimating = false;
    game::StatusTextId = -1;
    game::AutoSaveFailed = false;
    game::SideSwitched = false;
    game::GameObjectsReady = false;
    game::Board2DOverlayId = -1;
    QuitFlag = true;
    DModul = new TDModul();
}

void ShellTest::TearDown() {
    // The search thread ends first, before the window and DModul are destroyed.
    game::EndSearchThread();
    window.reset();
    delete DModul;
    DModul = nullptr;
    SetNetLineSink(nullptr);
    ResetShellHooks();
    ResetServices();
    ResetStartupSeams();
    OpeningLibrary() = TOpeningLibrary();
    folder.reset();
}

bool ShellTest::StartUp() {
    window = std::make_unique<TFMain>();
    if (!window->StartedUp()) return false;
    window->show();
    // The splash waits a second, then runs the graphics start-up.
    const bool armed =
        WaitUntil([this] { return window->TStart.isActive() || !window->isVisible(); }, 10000) &&
        window->TStart.isActive();
    // The tests run the loop's passes themselves.
    window->TStart.stop();
    // Read before the timer was stopped, so it still tells whether the start-up got that far; a
    // window that closed or a timeout gives false.
    return armed;
}

void GameTest::SetUp() {
    ShellTest::SetUp();
    Before();
    ASSERT_TRUE(StartUp());
    QuitFlag = false;
    Humans();
    services.Notices.clear();  // the 2D view's notice
}

void GameTest::Humans() {
    for (game::TPlayerInfo& p : game::Players.Items) {
        p.IsComputer = false;
        p.IsRemote = false;
        p.EngineIndex = game::HumanEngine;
    }
}

void GameTest::Computer(int side, int engine) {
    game::Players[side].IsComputer = true;
    game::Players[side].EngineIndex = std::int16_t(engine);
}

bool GameTest::Play(const char* from, const char* to, int promotion) {
    {
        // The lock covers event and move together and is released before HandleNetEvent runs.
        std::lock_guard<TCriticalSection> lock(*GameLock);
        NetEvent = NetEventMove;
        NetMove = {std::int16_t(Cell(from)), std::int16_t(Cell(to)), std::int16_t(promotion)};
    }
    const int plies = Plies(*window);
    // A received move plays only on the remote side's turn: the mover is
    // remote for this one move.
    game::TPlayerInfo& mover = game::Players[GamePlayer().SideToMove == 1 ? 0 : 1];
    // The old flag is put back afterwards, so a side that was really remote stays so.
    const bool remote = mover.IsRemote;
    mover.IsRemote = true;
    window->HandleNetEvent();
    mover.IsRemote = remote;
    return Plies(*window) == plies + 1;
}

void GameTest::PlayLine(const std::vector<std::string>& moves) {
    for (const std::string& move : moves) {
        ASSERT_GE(move.size(), 4u) << move;
        int promotion = 0;
        if (move.size() == 5) {
            // The position in the string is the piece number: "b7a8q" gives 5 for the queen,
            // "b2a1q" gives -5, as only Black promotes on rank 1.
            promotion = std::string("?pRBNQ").find(char(std::toupper(move[4])));
            if (move[3] == '1') promotion = -promotion;  // Black's
        }
        // A failed assertion leaves only PlayLine; the calling test runs on unless it checks for
        // the failure.
        ASSERT_TRUE(Play(move.substr(0, 2).c_str(), move.substr(2, 2).c_str(), promotion)) << move;
        // The next frame hands the turn over, the one after enables the
        // notation again.
        ASSERT_TRUE(Passes([] { return !game::SideSwitched; }));
        window->GameLoopPass();
    }
}

// A condition that already holds runs no pass. It is asked once more at the end, so it should have
// no side effects.
bool GameTest::Passes(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end) window->GameLoopPass();
    return done();
}

std::string GameTest::Message() {
    return window->lb2DMessage->isHidden() ? "" : window->lb2DMessage->Caption();
}
