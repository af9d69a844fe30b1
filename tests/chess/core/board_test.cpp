/*
 * Pins the conventions the board code rests on: square and cell numbering, the constant boards,
 * the piece letters and the byte image of a TZug. The tests use fixed numbers worked out by hand
 * and share no state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chess/board.h"

TEST(Board, SquareAndCellNumberings) {
  struct Case {
    int square;
    int cell;
    const char* name;
  };
  // A cell is 21 + file + 10 * rank, both counted from 0. Square 28 is file 4, rank 3, hence 21 +
  // 4 + 30 = 55.
  const Case cases[] = {{0, 21, "a1"}, {7, 28, "h1"}, {8, 31, "a2"}, {28, 55, "e4"},
                        {56, 91, "a8"}, {63, 98, "h8"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SquareToCell(c.square), c.cell) << c.name;
    EXPECT_EQ(CellToSquare(c.cell), c.square) << c.name;
    EXPECT_EQ(SquareName(c.square), c.name);
  }
  for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(CellToSquare(SquareToCell(sq)), sq);
  EXPECT_THROW(SquareName(CellToSquare(5)), std::out_of_range);
  EXPECT_THROW(SquareName(64), std::out_of_range);
}

TEST(Board, ConstantBoardsAndLetters) {
  int playing = 0;
  for (int c = 0; c < 120; ++c) {
    if (IsPlayingCell(c)) {
      ++playing;
      EXPECT_EQ(EmptyBoard[c], 0);
    } else {
      EXPECT_EQ(EmptyBoard[c], OffBoard) << c;
      EXPECT_EQ(StartBoard[c], OffBoard) << c;
    }
  }
  EXPECT_EQ(playing, 64);
  const int white[8] = {2, 4, 3, 5, 6, 3, 4, 2};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(StartBoard[21 + f], white[f]);
    EXPECT_EQ(StartBoard[31 + f], 1);
    EXPECT_EQ(StartBoard[81 + f], -1);
    EXPECT_EQ(StartBoard[91 + f], -white[f]);
  }
  EXPECT_EQ(std::strlen(PieceLetters), 13u);
  EXPECT_EQ(PieceLetter(-6), 'k');
  EXPECT_EQ(PieceLetter(0), ' ');
  EXPECT_EQ(PieceLetter(4), 'N');
  EXPECT_EQ(PieceLetter(6), 'K');
}

TEST(Board, ZugKeepsItsByteLayout) {
  TZug z;
  z.CastlingRights = 30;
  z.EnPassantCell = 45;
  z.SideToMove = -1;
  z.From = 35;
  z.To = 55;
  z.Promotion = -5;
  z.Captured = 3;
  z.Marks = MarkCheck;
  z.Annotation = 2;
  unsigned char bytes[13];
  std::memcpy(bytes, &z, sizeof z);
  // Negative fields appear as two's complement bytes: -1 is 0xFF and -5 is 0xFB. The comparison
  // also covers bytes the test leaves unset, so a default TZug must start them at zero.
  const unsigned char expected[13] = {30, 45, 0xFF, 35, 55, 0, 0, 0xFB, 3, 64, 2, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 13), 0);
}
