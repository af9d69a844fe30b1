// What the engine manager's tests share: a temporary program folder with an
// Engines tree, the fake engine installed into it, a host with a real board
// that plays the accepted moves, and waits that keep the event loop running.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/engines/enginehost.h"
#include "chess/player.h"

void EnsureApplication();

// A fresh program folder below the test output folder; ProgramFolder points
// at it while the object lives. Engines, the log window, the host and the
// think limit are reset on both ends.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    const std::string& Root() const { return root_; }
    std::string EnginesDir() const { return root_ + "/Engines"; }

private:
    std::string root_;
};

// Copies the fake engine to Engines/<relPath> with the given settings
// (mode, name, ...) and permissions; returns its full path.
std::string InstallFake(const TempProgramFolder& folder, const std::string& relPath,
                        const std::map<std::string, std::string>& settings, int mode = 0755);
// Lines the fake engine at Path wrote into its marker files.
std::vector<std::string> FakeStarts(const std::string& path);
std::vector<std::string> FakeInput(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// Runs the event loop until Done holds or Ms pass; the result of Done.
bool WaitUntil(const std::function<bool()>& done, int ms);
// Processes of ours that are still children (zombies included), from /proc.
std::vector<pid_t> ChildProcesses();

class FakeHost : public EngineHost {
public:
    struct Player {
        bool isComputer = false;
        int engineIndex = -2;
    };

    FakeHost();
    ~FakeHost() override;

    // Board and side from a FEN; every move counter 0 except what the
    // castling rights leave (the player's own set-up rule).
    void SetFEN(const std::string& fen);
    std::string FEN() const { return player.GetPositionFEN(); }

    const TRedudebrett& GameBoard() const override { return player.GameBoard; }
    int MoveCounter(int cell) const override;
    int EnPassantCell() const override { return player.EnPassantByPly[0]; }
    int SideToMove() const override { return player.SideToMove; }
    int SideIndex() const override { return player.SideToMove == 1 ? 0 : 1; }
    int SearchDepth() const override { return depth; }
    int PlayerEngineIndex(int side) const override;
    void MakePlayerHuman(int side) override;
    TMoveRecord& ComputerMove() override { return player.MoveStack[0]; }
    // Makes MoveStack[0] on the board when it is one of the generated moves
    // (promotion piece included) and passes the turn; False otherwise.
    bool FinishComputerMove() override;
    void WaitAndRender(int ms) override;
    void SetWaitState(bool on) override { waitState = on; }
    void ShowCenterMessage(const std::string& text, int fontSize, TColor colour,
                           int seconds) override;
    void StopComputerPlayers() override { ++stopComputerCalls; }
    void HideStopButton() override { ++hideStopCalls; }
    bool StatisticsButtonDown() const override { return statisticsDown; }

    TComputerPlayer player;
    Player players[2];
    int depth = 3;
    bool statisticsDown = false;
    bool waitState = true;
    int stopComputerCalls = 0;
    int hideStopCalls = 0;
    int finishCalls = 0;
    bool finishFailed = false;
    std::vector<TMoveRecord> played;
    std::vector<std::string> messages;
    // Called at each WaitAndRender pass (re-entrance tests).
    std::function<void()> duringWait;
};
