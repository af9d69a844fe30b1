/*
 * Runs UCI chess engines as child processes and turns their text output into moves for the game.
 * Request says which answer is awaited (1 uci, 2 isready, 3 go, 0 none), and HandleOutput reads
 * each line by it. The handshake and isready wait in WaitForAnswer, which keeps the event loop
 * turning, so other calls can come in meanwhile and inWait_ turns further waits away; a search
 * instead returns at once and ends in OnBestMove. Stop, the two timers and ProcessEnded deal with
 * an engine that is silent or gone. The functions at the end keep the list Engines, whose
 * positions are the engine numbers.
 */
#include "app/engines/chessengine.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "app/engines/enginehost.h"
#include "app/engines/enginelog.h"
#include "app/engines/enginesearch.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/global.h"
#include "platform/base/log.h"
#include "platform/base/pascal.h"
#include "platform/base/paths.h"
#include "platform/vcl/vclbitmap.h"

std::vector<std::unique_ptr<TChessEngine>> Engines;
// In seconds; Go brings it into range before use.
int EngineThinkLimit = 300;

namespace {

// The developer switch: the engine's traffic in its own log file, the
// "[Chess Engine]" messages in the view.
constexpr bool DebugMode = DeveloperBuild;

constexpr int AnswerTimeoutMs = 5000;
constexpr int WaitPassMs = 50;
constexpr int MaxWaitPasses = 100;
constexpr TColor MessageRed = 0x0000FF;

void ShowEngineMessage(const std::string& text) {
    if (EngineHost* host = GetEngineHost()) host->ShowCenterMessage(text, 14, MessageRed, 5);
}

// Waits without a host: 50 ms of the event loop.
void WaitProcessingEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// After a refused move or an engine that ends while it thinks: as after an
// unanswered stop (wait state off, stop button hidden, computer players
// stopped, both sides' engines killed), except that only the engine's own
// side is made human, so that the game goes on also when a human plays
// against it.
void EngineFailed(TChessEngine& engine, const std::string& text) {
    ShowEngineMessage(text);
    EngineHost* host = GetEngineHost();
    const int index = engine.Index;
    engine.Terminate();
    if (!host) return;
    // The other player is 1 - side, so the side is first forced to 0 or 1.
    const int side = host->SideIndex() == 1 ? 1 : 0;
    const int toMove = host->PlayerEngineIndex(side);
    const int other = host->PlayerEngineIndex(1 - side);
    host->SetWaitState(false);
    host->HideStopButton();
    // An engine not in the list must not match a player whose index is negative. When both players
    // use this engine, only the side to move becomes human.
    if (index >= 0 && toMove == index)
        host->MakePlayerHuman(side);
    else if (index >= 0 && other == index)
        host->MakePlayerHuman(1 - side);
    host->StopComputerPlayers();
    StopEngine(toMove);
    StopEngine(other);
}

std::string StemOf(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.'));
}

bool SameFolder(const std::string& a, const std::string& b) {
    // Compares the folders themselves, so two spellings or a link match; an error gives false.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// ---- TChessEngine -------------------------------------------------------------------

TChessEngine::TChessEngine(const std::string& path) : Path(path) {
    // Coarse timers may fire 5 % early.
    AnswerTimer.setTimerType(Qt::PreciseTimer);
    ThinkTimer.setTimerType(Qt::PreciseTimer);
    AnswerTimer.setSingleShot(true);
    AnswerTimer.setInterval(AnswerTimeoutMs);
    QObject::connect(&AnswerTimer, &QTimer::timeout, [this] { TimerElapsed(); });
    ThinkTimer.setSingleShot(true);
    QObject::connect(&ThinkTimer, &QTimer::timeout, [this] { ThinkLimitElapsed(); });
    try {
        Process = std::make_unique<TChildProcess>();
        // Set before the start, so no early line is lost. An exception stops here and does not
        // reach the event loop.
        Process->OnLine = [this](const std::string& line) {
            try {
                HandleOutput(line);
            } catch (const std::exception& e) {
                OutputDebugString(std::string("engine output handler: ") + e.what());
            }
        };
        Process->OnFinished = [this] { ProcessEnded(); };
        if (!StartProcess()) return;
        FileName = ExtractFileName(path);
        LoadLogo();
        Handshake();
    } catch (const std::exception& e) {
        OutputDebugString("engine " + path + ": " + e.what());
        Answered = false;
    }
}

TChessEngine::~TChessEngine() {
    if (Process) {
        // Detached first, as Kill could otherwise call back into an object being destroyed.
        Process->OnLine = nullptr;
        Process->OnFinished = nullptr;
        Process->Kill();
    }
}

bool TChessEngine::StartProcess() {
    // Cleared before Start, so that an end reported during it is not overwritten.
    ended_ = false;
    if (Process->Start(Path, ExtractFilePath(Path))) return true;
    OutputDebugString("engine " + Path + " cannot be started: " + Process->LastError());
    ended_ = true;
    return false;
}

void TChessEngine::LoadLogo() {
    const std::string folder = ExtractFilePath(Path);
    std::string stem = StemOf(FileName);
    // Five letters are enough to match: abcdefg.exe takes ABCDE1.bmp. The names are sorted, so
    // with several matches the choice does not hang on the directory's order.
    if (stem.size() > 5) stem.resize(5);
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string logo;
    for (const std::string& name : names) {
        const std::string lower = LowerCase(name);
        if (lower.size() >= stem.size() + 4 &&
            lower.compare(0, stem.size(), LowerCase(stem)) == 0 &&
            lower.compare(lower.size() - 4, 4, ".bmp") == 0) {
            logo = folder + name;
            break;
        }
    }
    // In the common Engines folder one logo.bmp would go to each engine without its own picture,
    // so it counts only elsewhere.
    if (logo.empty() && !SameFolder(folder, ResolvePath(ProgramFolder + "/Engines")))
        for (const std::string& name : names)
            if (LowerCase(name) == "logo.bmp") {
                logo = folder + name;
                break;
            }
    if (logo.empty()) return;
    auto bitmap = std::make_unique<vcl::TBitmap>();
    if (bitmap->LoadFromFile(QString::fromStdString(logo)) && !bitmap->Empty())
        Logo = std::move(bitmap);
}

bool TChessEngine::IsRunning() const {
    return Process && Process->IsRunning();
}

// Puts the engine back to idle: with Request 0 later lines are ignored, and ended_ breaks off a
// running WaitForAnswer. Waiting is left as it is, so that wait answers false.
void TChessEngine::Terminate() {
    if (Process) Process->Kill();
    ended_ = true;
    Thinking = false;
    Request = 0;
    LastCommand = 0;
    AnswerTimer.stop();
    ThinkTimer.stop();
}

bool TChessEngine::Restart() {
    if (inWait_) return false;
    if (!IsRunning() && !StartProcess()) return false;
    const bool answered = Handshake();
    NewGame();
    return answered;
}

bool TChessEngine::Handshake() {
    if (inWait_) return false;
    EmptyEngineLogFile(Index);
    Waiting = false;
    Thinking = false;
    RejectCount = 0;
    LastCommand = 0;
    ThinkTimer.stop();
    // Set before the send, since a line that comes without a request is dropped.
    Request = 1;
    Send("uci");
    if (!WaitForAnswer()) return false;
    Answered = true;
    return true;
}

// Not for use during a search: Request 2 would replace 3, and the move would be dropped.
bool TChessEngine::SendIsReady() {
    if (inWait_) return false;
    Request = 2;
    Send("isready");
    return WaitForAnswer();
}

void TChessEngine::NewGame() {
    SendIsReady();
    SendStartPosition("");
}

void TChessEngine::SendStartPosition(const std::string& moves) {
    const std::string list = Trim(moves);
    Send(list.empty() ? "position startpos" : "position startpos moves " + list);
    MoveList = list;
}

void TChessEngine::SendPositionFEN(const std::string& fen) {
    Send("position fen " + Trim(fen));
    SendIsReady();
}

void TChessEngine::Go() {
    if (Request == 3) return;
    const EngineHost* host = GetEngineHost();
    Send("go depth " + std::to_string(host ? host->SearchDepth() : 1));
    Request = 3;
    Thinking = true;
    // At most 2147483 s, so the milliseconds fit an int; 300 gives 300000.
    const long long ms = std::clamp<long long>(EngineThinkLimit, 1, INT_MAX / 1000) * 1000;
    ThinkTimer.start(static_cast<int>(ms));
    // A program that has already gone tells no more; say so once the
    // caller's dispatch is done.
    if (ended_)
        QTimer::singleShot(0, &ThinkTimer, [this] {
            // Checked again, as the engine may have been stopped or restarted since; ThinkTimer as
            // context drops the call when the engine is freed.
            if (Thinking && !IsRunning()) EngineFailed(*this, EngineName + " has stopped");
        });
}

void TChessEngine::Stop() {
    if (Thinking) {
        Send("stop");
        // 4 marks a stop not yet answered. The next best move clears it; if it still stands when
        // AnswerTimer fires after 5 s, TimerElapsed kills the engine.
        LastCommand = 4;
    }
    AnswerTimer.start();
}

bool TChessEngine::WaitForAnswer() {
    if (inWait_) return false;
    inWait_ = true;
    Waiting = true;
    // The count is compared after it is raised, so up to 101 passes of 50 ms run, a little over 5
    // s.
    int passes = 0;
    do {
        // Asked anew in each pass, since the events may unbind the host.
        if (EngineHost* host = GetEngineHost())
            host->WaitAndRender(WaitPassMs);
        else
            WaitProcessingEvents(WaitPassMs);
        QCoreApplication::processEvents();
        ++passes;
        // A program that has ended (and told all it had) answers no more.
    } while (passes <= MaxWaitPasses && Waiting && !ended_);
    inWait_ = false;
    return !Waiting;
}

void TChessEngine::Send(const std::string& command) {
    if (Process) Process->WriteLine(command);
}

void TChessEngine::LogLine(const std::string& text) {
    UpdateEngineLogWindow();
    FCEngine->AddLine(text);
    if constexpr (DebugMode) {
        try {
            AppendLogLine(ExtractFilePath(Path) + StemOf(FileName) + ".log",
                          DateTimeToStr(Now()) + ": " + text);
        } catch (const std::exception&) {
        }
    }
}

void TChessEngine::HandleOutput(const std::string& line) {
    if constexpr (DebugMode) LogLine(line);
    // Searched in lower case but cut from the line itself, so names keep their capitals; both have
    // the same length.
    const std::string l = LowerCase(line);
    auto contains = [&](const char* word) { return l.find(word) != std::string::npos; };
    auto after = [&](const char* word, std::size_t skip) {
        // Called only for a word already found. In "id name Foo" the word name stands at 3, and
        // skip 5 gives 8, the F.
        const std::size_t at = l.find(word) + skip;
        return at < line.size() ? line.substr(at) : std::string();
    };

    switch (Request) {
        case 1:
            if (contains("id name")) EngineName = after("name", 5);
            if (contains("id author")) EngineAuthor = after("author", 7);
            if (contains("uciok")) {
                Waiting = false;
                Request = 0;
            }
            return;
        case 2:
            if (contains("readyok")) {
                Waiting = false;
                Request = 0;
            }
            return;
        case 3:
            break;
        default:
            return;
    }

    if (contains("info") || contains("bestmove")) LogLine(EngineName + ": " + line);
    // The token after "bestmove" in the trimmed line; a ponder part is dropped.
    const std::string trimmed = Trim(line);
    const std::size_t p = LowerCase(trimmed).find("bestmove");
    if (p == std::string::npos) return;
    const std::string rest = Trim(std::string_view(trimmed).substr(p + 8));
    // "bestmove e2e4 ponder e7e5" leaves e2e4.
    BestMove = rest.substr(0, rest.find_first_of(" \t"));
    // No move here: the search stays open until the think limit.
    if (BestMove.size() < 2) return;
    if (LastCommand == 4) LastCommand = 0;
    // No longer thinking before the move is played: playing it may start
    // this engine's next search.
    Request = 0;
    Thinking = false;
    ThinkTimer.stop();
    if (!OnBestMove) return;
    // False means refused. After a played move Request and Thinking are left alone, as a new
    // search may be running.
    if (OnBestMove(BestMove)) {
        RejectCount = 0;
        return;
    }
    ++RejectCount;
    EngineFailed(*this, EngineName + ": illegal move " + BestMove);
}

void TChessEngine::TimerElapsed() {
    // Kept, because Terminate sets LastCommand to 0.
    const std::uint8_t last = LastCommand;
    AnswerTimer.stop();
    const std::string text = "[Chess Engine]: No response";
    if (last != 4) {
        if (OnMessage) OnMessage(last, text);
        return;
    }
    // Stopped (by the user or at the think limit) and silent since: the
    // engine is killed, whether a player still has it or not, and the game
    // goes on without computers.
    ShowEngineMessage(EngineName + " has stopped");
    Terminate();
    if (OnMessage)
        OnMessage(last, text);
    else
        EngineMessage(last, text);
}

void TChessEngine::ThinkLimitElapsed() {
    if (!Thinking) return;
    // The engine gets 5 s more for its move: with a limit of 300 a silent one is killed after
    // about 305 s.
    Stop();
}

void TChessEngine::ProcessEnded() {
    ended_ = true;
    // An engine that ends while idle is no failure; StartEngine starts it again.
    if (Thinking) EngineFailed(*this, EngineName + " has stopped");
}

// ---- The unit's operations ------------------------------------------------------------

void RegisterEngine(int i) {
    if (i < 0 || i >= static_cast<int>(EngineFiles.size())) return;
    RegisterEngineFile(EngineFiles[static_cast<std::size_t>(i)]);
}

void RegisterEngineFile(const std::string& path) {
    const std::string fileName = ExtractFileName(path);
    for (const auto& e : Engines)
        if (e->FileName == fileName) return;
    if (!IsEngineCandidate(path)) return;
    // The constructor starts the program and waits for uciok; an engine turned down below is
    // killed by its destructor.
    auto engine = std::make_unique<TChessEngine>(path);
    if (!engine->Answered) return;
    for (const auto& e : Engines)
        if (e->EngineName == engine->EngineName) return;
    // Taken before push_back, so it equals the coming position: 0 in an empty list.
    engine->Index = static_cast<int>(Engines.size());
    engine->Terminate();
    Engines.push_back(std::move(engine));
}

int StartEngine(int i) {
    if (i < 0 || i >= static_cast<int>(Engines.size())) return -1;
    TChessEngine& e = *Engines[static_cast<std::size_t>(i)];
    if (e.IsWaiting()) return -1;
    if (!e.IsRunning()) e.Restart();
    return i;
}

void StopEngine(int i) {
    // EngineFailed passes the players' indices unchecked, so one outside the list does nothing.
    if (i < 0 || i >= static_cast<int>(Engines.size())) return;
    Engines[static_cast<std::size_t>(i)]->Terminate();
}

void FreeEngines() {
    Engines.clear();
}
