// The shell in one process, offscreen: a temporary program folder (the
// engine manager's test kit), scripted services that record notices and
// answer questions, and the start-up of a real main window through its
// splash up to the point where the game loop would begin. Tests then drive
// the loop's pass themselves.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/services.h"
#include "chess/board.h"
#include "tests/app/engines/enginetestkit.h"

class TBrett;

// The half-moves of the notation's main line.
int Plies(TFMain& w);
// A drag on the 2D board from square centre to square centre, as the user
// makes it; True when the target cell then holds a piece.
bool Drag(TBrett& board, int from, int to);
// The cell of a square name ("e2" is 35).
int Cell(const char* square);

class ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    // Creates the main window (FormCreate), shows it and lets the splash run
    // the graphics start-up; True when the start timer is then armed.
    bool StartUp();
    // The lines the fake peer received.
    std::vector<std::string> PeerLines;

    std::unique_ptr<TempProgramFolder> folder;
    TScriptedServices services;
    std::unique_ptr<TFMain> window;
};

// A started main window (2D view) with the game loop's flag cleared, both
// sides local humans; game moves come in as the peer's moves do.
class GameTest : public ShellTest {
protected:
    void SetUp() override;
    // Runs before the start-up (an engine to install).
    virtual void Before() {}

public:
    void Humans();
    void Computer(int side, int engine = -1);
    // One game move, as the remote side's: tested, played on the boards,
    // recorded, the turn passed; True when it was recorded.
    bool Play(const char* from, const char* to, int promotion = 0);
    // Moves ("e2e4", "b7a8q"), each with the loop's passes that hand the
    // turn over.
    void PlayLine(const std::vector<std::string>& moves);
    // Passes of the game loop until Done holds or 30 seconds pass.
    bool Passes(const std::function<bool()>& done);
    // The 2D message label's text, "" while it is hidden.
    std::string Message();
};
