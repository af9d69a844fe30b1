/*
 * Gives the engine tests a clean manager, a folder of fake engines and a host that plays on a real
 * board. TempProgramFolder resets the manager's globals and points ProgramFolder at a new
 * directory; InstallFake fills it, and the fakes leave marker files there that FakeStarts and
 * FakeInput read back. FakeHost installs itself as the engine host, so it has to be created after
 * the folder, whose reset clears that pointer. Waiting goes through nested event loops, so timers
 * and process signals still arrive.
 */
#include "enginetestkit.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/engines/chessengine.h"
#include "app/engines/enginelog.h"
#include "app/engines/enginesearch.h"
#include "chess/fen.h"
#include "engine3d/core/global.h"

namespace fs = std::filesystem;

void EnsureApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    // The object is never deleted and serves all later tests.
    static int argc = 1;
    static char name[] = "engine_manager_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

namespace {

// Engines are freed first, while the log window and the host they may report to still exist.
void ResetManager() {
    FreeEngines();
    EngineFiles.clear();
    FreeEngineLogWindow();
    SetEngineHost(nullptr);
    EngineThinkLimit = 300;
}

}  // namespace

TempProgramFolder::TempProgramFolder() {
    EnsureApplication();
    ResetManager();
    const std::string base = std::string(REDUDE_TEST_OUTPUT_DIR) + "/engines";
    fs::create_directories(base);
    // mkdtemp replaces the X characters in place, so it needs this writable string, which then
    // holds the real path.
    std::string pattern = base + "/pf-XXXXXX";
    root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    fs::create_directories(EnginesDir());
    ProgramFolder = root_;
}

TempProgramFolder::~TempProgramFolder() {
    // Engines are stopped before the folder holding their programs and marker files is deleted.
    ResetManager();
    ProgramFolder.clear();
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// A file that cannot be opened gives an empty string, so a marker file not yet written reads as no
// lines.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string InstallFake(const TempProgramFolder& folder, const std::string& relPath,
                        const std::map<std::string, std::string>& settings, int mode) {
    const std::string path = folder.EnginesDir() + "/" + relPath;
    WriteFile(path, ReadFile(std::string(REDUDE_SOURCE_DIR) + "/tests/tools/fake_uci.py"));
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
    // Settings become key=value lines in a file named after the program's full path plus ".cfg",
    // so fakes in one folder do not share them.
    std::string cfg;
    for (const auto& [key, value] : settings) cfg += key + "=" + value + "\n";
    WriteFile(path + ".cfg", cfg);
    return path;
}

namespace {
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

std::vector<std::string> FakeStarts(const std::string& path) {
    return Lines(path + ".started");
}

std::vector<std::string> FakeInput(const std::string& path) {
    return Lines(path + ".in");
}

// The condition is tested before the clock, so it is checked at least once even with ms at 0.
// Between checks the event loop runs for about 5 ms.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::vector<pid_t> ChildProcesses() {
    std::vector<pid_t> children;
    const pid_t me = ::getpid();
    DIR* d = ::opendir("/proc");
    if (!d) return children;
    while (dirent* e = ::readdir(d)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // atoi gives 0 for entries that are not process numbers, such as "self".
        if (pid <= 0) continue;
        // "pid (comm) state ppid ..."; comm may hold blanks, so read past its ')'.
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        // A process may end between the listing and the read; its text is then empty and it is
        // skipped.
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == me) children.push_back(pid);
    }
    ::closedir(d);
    return children;
}

// ---- FakeHost -------------------------------------------------------------------------

FakeHost::FakeHost() {
    player.ResetGameState();
    SetEngineHost(this);
}

FakeHost::~FakeHost() {
    if (GetEngineHost() == this) SetEngineHost(nullptr);
}

void FakeHost::SetFEN(const std::string& fen) {
    TRedudebrett board{};
    TZug state;
    uint16_t moveNumber = 1;
    player.ResetGameState();
    // If the FEN cannot be read, the board stays as ResetGameState left it.
    if (FENToBoard(fen, board, state, moveNumber)) player.SetPositionFromBoard(board, state);
}

int FakeHost::MoveCounter(int cell) const {
    return cell >= 0 && cell < static_cast<int>(player.MoveCounters.size())
               ? player.MoveCounters[static_cast<std::size_t>(cell)]
               : 0;
}

int FakeHost::PlayerEngineIndex(int side) const {
    return side == 0 || side == 1 ? players[side].engineIndex : -2;
}

void FakeHost::MakePlayerHuman(int side) {
    if (side == 0 || side == 1) players[side].isComputer = false;
}

// Copies the requested move before generating, because the generated moves go into the same
// MoveStack. It then looks for one with equal From, To and Promotion and plays that generated
// record, not the engine's copy.
bool FakeHost::FinishComputerMove() {
    ++finishCalls;
    const TMoveRecord wanted = player.MoveStack[0];
    played.push_back(wanted);
    player.EngineGenerateMoves(1);
    int found = -1;
    for (int i = player.PlyFirstMove[0]; i < player.PlyFirstMove[1]; ++i) {
        const TMoveRecord& m = player.MoveStack[static_cast<std::size_t>(i)];
        if (m.From == wanted.From && m.To == wanted.To && m.Promotion == wanted.Promotion) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        finishFailed = true;
        return false;
    }
    player.EngineMakeMove(found, true);
    player.ResetSearchPly();
    // Sides are 1 for White and -1 for Black, so negating passes the turn.
    player.SideToMove = static_cast<int16_t>(-player.SideToMove);
    return true;
}

void FakeHost::WaitAndRender(int ms) {
    // The hook runs inside the manager's own wait, which lets a test call back into an engine that
    // is still busy.
    if (duringWait) duringWait();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void FakeHost::ShowCenterMessage(const std::string& text, int, TColor, int) {
    messages.push_back(text);
}
