// The figures on the null-device engine with the static set 0 for both
// colours (box models), the game's hooks in the built-in player, and the
// figures stepped in every pass of a wait.
#pragma once

#include <string>

#include "figure_fixture.h"

class Board3DTest : public FigureTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The figure on a square ("e2"); fails the test when none stands there.
    game::TFigur& At(const char* square);
    // Every figure to the captured rows, the rows reset first.
    void CaptureAll();
    // Every figure on its start square, the rows free.
    void ResetFigures();
    // GameBoard, the figures and the 2D board from a FEN text.
    void SetUpPosition(const std::string& fen);
    // A legal move ("e1g1") made by the built-in player, its figures moved
    // as the game moves them; the move's entry in MoveStack, -1 refused.
    int PlayMove(const std::string& move);
};
