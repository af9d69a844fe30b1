// The manager of outside UCI engines: one TChessEngine per registered engine
// program, the registered engines in Engines, and the controller's dialogue.
//
// The controller sends only "uci", "isready", "position startpos [moves ...]",
// "position fen ...", "go depth N" and "stop". It never sends "ucinewgame",
// "setoption" or "quit": the engines keep their default options, and the 2006
// engine's book sees no move history (the game sends positions as FEN).
//
// Every command ends with LF alone. Windows pipes in text mode turned the
// original CR LF into LF; here an engine would read the CR. Tried by hand:
// toga2 3.0 never answers "uci" or "isready" sent with CR LF and ignores such
// a "stop"; stockfish 15.1 and glaurung 2.2 take both; all three answer
// LF-ended commands.
//
// Engine output is untrusted. Everything runs on the GUI thread: the process
// layer delivers each output line as a window message, often inside
// WaitForAnswer's nested event loop. While an engine waits for an answer, a
// second StartEngine, Restart or Handshake of it fails at once.
#pragma once

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/childprocess.h"

namespace vcl {
class TBitmap;
}

class TChessEngine {
public:
    using TBestMoveFunc = bool (*)(const std::string& moveText);
    using TMessageFunc = void (*)(std::uint8_t lastCommand, const std::string& text);

    // Starts the program at Path and makes the handshake; never throws. A
    // failure leaves Answered false.
    explicit TChessEngine(const std::string& path);
    ~TChessEngine();
    TChessEngine(const TChessEngine&) = delete;
    TChessEngine& operator=(const TChessEngine&) = delete;

    std::unique_ptr<TChildProcess> Process;
    int Index = -1;
    bool Waiting = false;
    bool Answered = false;
    bool Thinking = false;
    std::string Path;      // the program as found
    std::string FileName;  // without folder
    std::string EngineName;
    std::string EngineAuthor;
    std::string MoveList;
    std::string BestMove;
    int RejectCount = 0;
    std::uint8_t Request = 0;      // 0 none, 1 "uci", 2 "isready", 3 "go"
    QTimer AnswerTimer;            // 5000 ms after Stop
    QTimer ThinkTimer;             // EngineThinkLimit after Go
    std::uint8_t LastCommand = 0;  // 4 after "stop" to a thinking engine
    TBestMoveFunc OnBestMove = nullptr;
    TMessageFunc OnMessage = nullptr;
    std::unique_ptr<vcl::TBitmap> Logo;

    bool IsRunning() const;
    // Kills the process; a killed engine thinks no more and waits for nothing.
    void Terminate();
    // Starts the process when it does not run, then Handshake and NewGame.
    bool Restart();
    bool Handshake();
    bool SendIsReady();
    void NewGame();
    void SendStartPosition(const std::string& moves);
    void SendPositionFEN(const std::string& fen);
    void Go();
    void Stop();
    bool WaitForAnswer();
    bool IsWaiting() const { return inWait_; }
    void LogLine(const std::string& text);
    void HandleOutput(const std::string& line);

private:
    void Send(const std::string& command);
    bool StartProcess();
    void LoadLogo();
    void TimerElapsed();
    void ThinkLimitElapsed();
    void ProcessEnded();

    bool inWait_ = false;
    bool ended_ = true;  // no process, or its end and last line delivered
};

// The registered engines in registration order; the index is a player's
// EngineIndex.
extern std::vector<std::unique_ptr<TChessEngine>> Engines;

// Seconds an engine may think before it is sent "stop" (the setting
// "EngineThinkLimit", read with the other settings).
extern int EngineThinkLimit;

void RegisterEngine(int i);
void RegisterEngineFile(const std::string& path);
// -1 outside Engines or while the engine waits for an answer; otherwise
// engine I runs (restarted when needed) and I is returned.
int StartEngine(int i);
void StopEngine(int i);
void FreeEngines();

// The main window's callbacks, installed into every registered engine.
bool EngineBestMove(const std::string& moveText);
void EngineMessage(std::uint8_t lastCommand, const std::string& text);
