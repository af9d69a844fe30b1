// What the engine manager needs of the game and the main window. The main
// window binds the real game to it; tests use a fake with a real board.
#pragma once

#include <string>

#include "chess/board.h"
#include "chess/player.h"
#include "platform/base/pascal.h"

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // The game position: GameBoard, MoveCounters, EnPassantByPly[0] (0 when
    // none), SideToMove (1 White, -1 Black), SideIndex (0 White, 1 Black).
    virtual const TRedudebrett& GameBoard() const = 0;
    virtual int MoveCounter(int cell) const = 0;
    virtual int EnPassantCell() const = 0;
    virtual int SideToMove() const = 0;
    virtual int SideIndex() const = 0;
    // The level of the player to move, sent with "go depth".
    virtual int SearchDepth() const = 0;

    // Players[side].EngineIndex (-2 human, -1 built-in, 0.. an outside engine).
    virtual int PlayerEngineIndex(int sideIndex) const = 0;
    // Players[side].IsComputer := False.
    virtual void MakePlayerHuman(int sideIndex) = 0;

    // MoveStack[0], from which FinishComputerMove plays the computer move.
    virtual TMoveRecord& ComputerMove() = 0;
    // Plays MoveStack[0] when it is exactly one of the position's legal
    // moves; False, with nothing played, otherwise.
    virtual bool FinishComputerMove() = 0;

    // Returns after ms milliseconds, handling window messages and rendering.
    virtual void WaitAndRender(int ms) = 0;
    virtual void SetWaitState(bool on) = 0;
    // A message across the middle of the view for Seconds.
    virtual void ShowCenterMessage(const std::string& text, int fontSize, TColor colour,
                                   int seconds) = 0;
    // The shell's StopComputerPlayers, and hiding the stop button btStop.
    virtual void StopComputerPlayers() = 0;
    virtual void HideStopButton() = 0;
    // The statistics button btStatistik is down.
    virtual bool StatisticsButtonDown() const = 0;
};

// The one host of the manager; null until the main window binds it.
void SetEngineHost(EngineHost* host);
EngineHost* GetEngineHost();
