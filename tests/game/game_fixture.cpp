/*
 * Builds a fresh game for each test and takes it down again. The game's state is global, so SetUp
 * writes the options, players, flags and figures back to known values before it installs the clock
 * and the window and starts a new game. Tests then drive the game one pass at a time through
 * Frame, which Play and RunUntil also use. TearDown takes the installed clock and window out of
 * the globals again.
 */
#include "game_fixture.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <fstream>

#include "chess/notation/notation.h"
#include "chess/notation/notationtree.h"
#include "chess/player.h"
#include "chess/think_thread.h"
#include "game/computer.h"
#include "game/frame.h"
#include "game/hooks.h"
#include "game/input3d.h"
#include "game/messages.h"
#include "game/objects.h"
#include "game/options.h"
#include "game/state.h"
#include "tests/engine3d/support/testfolder.h"

using namespace game;

// Reads Ms without advancing it, unlike SteadyMilliseconds. Taking off the floor keeps the result
// in [0, 1) past midnight: half a day after a start of 0.5 the sum is 1.0 and the result 0.0.
TDateTime TStepClock::TimeOfDay() {
    const double day = StartOfDay + double(Ms - 10'000'000) / MillisecondsPerDay;
    return day - std::floor(day);
}

TRecordingFigur::TRecordingFigur(TBoardPos home, std::uint8_t kind, int colour)
    : TFigur(home, kind) {
    SetColor(colour);
}

void WriteOpeningLibrary(const std::filesystem::path& folder,
                         const std::vector<std::vector<TLibraryLine>>& records) {
    std::ofstream out(folder / "olib.lib", std::ios::binary | std::ios::trunc);
    for (const auto& lines : records) {
        TBookRecord r;
        r.Name = "Test line";
        r.Count = std::uint8_t(lines.size());
        // Slots beyond the given lines keep BookNoRecord as their next record.
        for (std::size_t i = 0; i < 6; ++i) r.Entries[i] = TBookEntry{0, 0, BookNoRecord, 0};
        for (std::size_t i = 0; i < lines.size(); ++i)
            r.Entries[i] =
                TBookEntry{std::uint8_t(CellToBookSquare(lines[i].From)),
                           std::uint8_t(CellToBookSquare(lines[i].To)), lines[i].Next, 0};
        const auto bytes = EncodeBookRecord(r);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

void MakeOffscreenApplication() {
    // Hidden widgets only (one ctest variable per test: the sanitizer's).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must live as long as it does;
        // hence the statics.
        static int argc = 1;
        static char name[] = "game_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

void GameTest::SetUpTestSuite() {
    MakeOffscreenApplication();
}

void GameTest::SetUp() {
    folder = MakeTestProgramFolder("game");
    // A library with an empty first record: no book moves unless a test
    // writes some.
    WriteOpeningLibrary(folder, {{}});
    OpeningLibrary() = TOpeningLibrary(folder.string());

    GameOptions = TGameOptions{};
    GameOptions.UseOpenLib = false;
    Players[0] = TPlayerInfo{"White"};
    Players[1] = TPlayerInfo{"Black"};
    NetworkGame = false;
    GamePaused = false;
    WaitingState = false;
    MoveAnimating = false;
    PauseMessageId = -1;
    StatusTextId = -1;
    AutoSaveFailed = false;
    SideSwitched = false;
    GameObjectsReady = false;
    SendGameStateNext = false;
    EdgeScrollTime = 0;
    EdgeScrollCode = 0;
    CurrentMove = TFigureMove{};
    SuggestionActive = false;
    Figures.clear();

    SetGameClock(&clock);
    window = std::make_unique<FakeMainWindow>();
    SetMainWindow(window.get());
    // A failure here returns before NewGame; the test body is then skipped, but TearDown still
    // runs.
    ASSERT_TRUE(CreateGameObjects());
    NewGame();
}

void GameTest::TearDown() {
    // The search thread ends first, while the figures, hooks and window are still there.
    EndSearchThread();
    Figures.clear();
    GamePlayer().Hooks = &NullGameHooks();
    OpeningLibrary() = TOpeningLibrary(folder.string());
    OpeningLibrary().Hooks = &NullGameHooks();
    // The global pointer is cleared before the window is destroyed, so it never dangles.
    SetMainWindow(nullptr);
    window.reset();
    SetGameClock(nullptr);
}

void GameTest::Frame() {
    QCoreApplication::processEvents();
    UpdateGameFrame();
}

bool GameTest::RunUntil(const std::function<bool()>& done, int milliseconds) {
    // Real time, not the fixture's clock, which moves only when read. The limit is tested between
    // passes, so one long pass can overrun it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Frame();
    }
    return true;
}

bool GameTest::Play(std::initializer_list<const char*> moves) {
    for (const char* move : moves) {
        if (!window->Board2DMoveTry(move)) {
            // This failure does not end the test; callers must check the result.
            ADD_FAILURE() << "refused: " << move;
            return false;
        }
        Frame();
    }
    return true;
}

void GameTest::UseLibrary(const std::vector<std::vector<TLibraryLine>>& records) {
    WriteOpeningLibrary(folder, records);
    OpeningLibrary() = TOpeningLibrary(folder.string());
    InstallGameHooks();
    OpeningLibrary().OpenOpeningLibrary();
    GameOptions.UseOpenLib = true;
}

int GameTest::NotationMoves() {
    // Counts along the root line only, so moves inside variations are left out; no line gives 0.
    int n = 0;
    const TVariante* line = window->Notation().RootLine();
    for (const TBaum* node = line ? line->first : nullptr; node; node = node->next) ++n;
    return n;
}

bool GameTest::WasShown(TMessageLabelId id, const std::string& text) {
    for (const std::string& s : Shown(id))
        if (s == text) return true;
    return false;
}
