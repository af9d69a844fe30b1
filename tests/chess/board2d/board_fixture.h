// Shared helpers of the 2D board tests: one QApplication, a board with an
// owner that plays accepted moves into the board's position, square pictures
// and synthetic mouse input.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

#include "chess/board2d/brett.h"

void EnsureApplication();
QString TestOutputDir();

// Cells by name: Cell("e4") == 55.
int Cell(const char* square);

// The picture of one board square as shown (mirror applied).
QImage SquareImage(const TBrett& board, int cell);
int CountColor(const QImage& image, QRgb color);
// Equal pictures; otherwise how many pixels differ and where.
::testing::AssertionResult SameImage(const QImage& a, const QImage& b);
QRgb SquareColorAt(const TBrett& board, int cell);  // its top-left pixel

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pieces and state for a new position; side 1 or -1.
    void SetPosition(const std::vector<std::pair<const char*, int>>& pieces, int side,
                     std::uint8_t castling = 0);

    // Left-button drag from one cell to another through Qt mouse events.
    void Drag(int fromCell, int toCell, Qt::KeyboardModifiers keys = Qt::NoModifier);
    void Click(int cell, Qt::KeyboardModifiers keys = Qt::NoModifier);
    QPoint Centre(int cell) const;
    void Press(const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier);
    void MoveTo(const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier,
                Qt::MouseButtons held = Qt::LeftButton);
    void Release(const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier);

    std::unique_ptr<TBrett> board;
    // The owner: accepts moves while acceptMoves is set and then writes the
    // result into the board's position, as the main window does.
    bool acceptMoves = true;
    std::vector<std::pair<int, int>> tried;  // from, to seen by OnMoveTry
    int movesDone = 0;
    std::vector<QString> messages;
};
