/*
 * Checks FENToBoard and BoardToFEN against each other and against hand-worked texts. Reading fills
 * a board, a TZug and a move number owned by the caller, and optionally a TFischerInfo. The tests
 * therefore preload these with marker values, which show what a read overwrites, what it keeps and
 * that a failed read changes nothing. Writing is checked field by field on an empty board, then on
 * a small mixed one.
 */
#include <gtest/gtest.h>

#include "chess/fen.h"

namespace {

const char* const StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets the three fields the FEN writer's cases vary; the rest keep their defaults.
TZug positionState(uint8_t rights, int8_t ep, int8_t side) {
  TZug z;
  z.CastlingRights = rights;
  z.EnPassantCell = ep;
  z.SideToMove = side;
  return z;
}

}  // namespace

TEST(Fen, StartPositionRoundTrip) {
  TRedudebrett board = EmptyBoard;
  TZug state;
  uint16_t moveNumber = 0;
  ASSERT_TRUE(FENToBoard(StartFEN, board, state, moveNumber));
  EXPECT_EQ(board, StartBoard);
  EXPECT_EQ(state.CastlingRights, 30);
  EXPECT_EQ(state.SideToMove, 1);
  EXPECT_EQ(state.EnPassantCell, 0);
  EXPECT_EQ(moveNumber, 1);
  EXPECT_EQ(BoardToFEN(board, state, moveNumber), StartFEN);
}

TEST(Fen, ReadingCases) {
  struct Case {
    const char* fen;
    int castling;
    int ep;
    int side;
    int moveNumber;  // the caller's value before is 77
  };
  // The en passant cell follows the side to move, not the written rank: with Black to move both e3
  // and e6 give 45, which is 21 + 4 + 20. Unusable fields such as x3 give 0. Castling bits add up,
  // so "Kq" is 2 | 16, and a missing or "-" move number leaves the caller's 77.
  const Case cases[] = {
      {"8/8/8/8/8/8/8/8 w - - 0 1", 0, 0, 1, 1},
      {"8/8/8/88/8/8/8 w - - 0 1", 0, 0, 1, 1},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 45, -1, 1},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e6 0 1", 0, 45, -1, 1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 23", 0, 74, 1, 23},
      {"4k3/8/8/8/8/8/8/4K3 w Kq - 0 -", 2 | 16, 0, 1, 77},
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0, 1, 77},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq f1 0 12", 30, 0, 1, 12},
      {"4k3/8/8/8/8/8/8/4K3 w - x3 0 5", 0, 0, 1, 5},
  };
  for (const Case& c : cases) {
    TRedudebrett board = StartBoard;
    TZug state;
    state.From = 11;
    state.Reserved1 = 9;
    state.Marks = 64;
    uint16_t moveNumber = 77;
    ASSERT_TRUE(FENToBoard(c.fen, board, state, moveNumber)) << c.fen;
    EXPECT_EQ(state.CastlingRights, c.castling) << c.fen;
    EXPECT_EQ(state.EnPassantCell, c.ep) << c.fen;
    EXPECT_EQ(state.SideToMove, c.side) << c.fen;
    EXPECT_EQ(moveNumber, c.moveNumber) << c.fen;
    EXPECT_EQ(state.From, 11) << "byte 3 is kept";
    EXPECT_EQ(state.Reserved1, 9) << "byte 11 is kept";
    EXPECT_EQ(state.Marks, 0) << "bytes 5..10 are reset";
  }
  // Both boards start full, so the result also proves that the reader clears them. The second text
  // has six separators yet is accepted, because "88" covers two ranks and the total is still 64
  // squares.
  TRedudebrett a = StartBoard, b = StartBoard;
  TZug sa, sb;
  uint16_t na = 0, nb = 0;
  ASSERT_TRUE(FENToBoard("8/8/8/8/8/8/8/8 w - - 0 1", a, sa, na));
  ASSERT_TRUE(FENToBoard("8/8/8/88/8/8/8 w - - 0 1", b, sb, nb));
  EXPECT_EQ(a, EmptyBoard);
  EXPECT_EQ(b, EmptyBoard);
}

TEST(Fen, ChessFischerRecord) {
  TRedudebrett board;
  TZug state;
  uint16_t moveNumber = 0;
  TFischerInfo info;
  info.Flag = 9;
  // Rank 8 starts at cell 91, so "rk2r3" puts the rooks on 91 and 95 and the king on 92. The f1 in
  // the en passant field must not become a cell.
  ASSERT_TRUE(FENToBoard("rk2r3/8/8/8/8/8/8/1R2KR2 w KQkq f1 0 12", board, state, moveNumber, &info));
  EXPECT_EQ(info.Flag, 1);
  EXPECT_EQ(info.BlackRook1, 91);
  EXPECT_EQ(info.BlackRook2, 95);
  EXPECT_EQ(info.BlackKing, 92);
  EXPECT_EQ(info.WhiteRook1, 22);
  EXPECT_EQ(info.WhiteRook2, 26);
  EXPECT_EQ(info.WhiteKing, 25);
  EXPECT_EQ(moveNumber, 12);
  EXPECT_EQ(state.EnPassantCell, 0);
}

// Every failing text leaves all the caller's values exactly as they were.
TEST(Fen, FailuresLeaveTheCallerUnchanged) {
  const char* const failing[] = {
      "",
      "8/8/8/8/8/8/8 w - - 0 1",              // six separators
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 70000",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 -3",
      "ppppppppp/8/8/8/8/8/8/8 w - - 0 1",    // nine squares run past h8
      "1/1/1/1/1/1/1/1p w - - 0 1",           // below a1
  };
  for (const char* fen : failing) {
    TRedudebrett board = StartBoard;
    // An extra queen on e4 makes this board differ from both constant boards, so a reset to either
    // would be noticed as well as a partial write.
    board[55] = Queen;
    TZug state;
    state.CastlingRights = 5;
    state.EnPassantCell = 44;
    state.SideToMove = -1;
    state.Marks = 128;
    const TZug stateBefore = state;
    const TRedudebrett boardBefore = board;
    uint16_t moveNumber = 41;
    TFischerInfo info{7, 1, 2, 3, 4, 5, 6};
    const TFischerInfo infoBefore = info;
    EXPECT_FALSE(FENToBoard(fen, board, state, moveNumber, &info)) << fen;
    EXPECT_EQ(board, boardBefore) << fen;
    EXPECT_EQ(state, stateBefore) << fen;
    EXPECT_EQ(moveNumber, 41) << fen;
    EXPECT_EQ(info, infoBefore) << fen;
  }
}

TEST(Fen, WritingCases) {
  struct Case {
    TZug state;
    int moveNumber;
    bool chess960;
    const char* tail;  // the text after the board field
  };
  // The castling field is "-" for the value 0 alone. Rights of 1 match no letter and leave the
  // field empty, hence two spaces, and 31 writes the same letters as 30. In the chess960 case f1
  // is written although the state holds cell 45.
  const Case cases[] = {
      {positionState(30, 0, 1), 1, false, " w KQkq - 0 1"},
      {positionState(0, 45, -1), 1, false, " b - e3 0 1"},
      {positionState(1, 0, 1), 9, false, " w  - 0 9"},
      {positionState(31, 0, -1), 2, false, " b KQkq - 0 2"},
      {positionState(2 | 16, 74, 1), 30, false, " w Kq d6 0 30"},
      {positionState(30, 45, 1), 1, true, " w KQkq f1 0 1"},
  };
  for (const Case& c : cases) {
    const std::string fen = BoardToFEN(EmptyBoard, c.state, c.moveNumber, c.chess960);
    EXPECT_EQ(fen, std::string("8/8/8/8/8/8/8/8") + c.tail);
  }
  TRedudebrett board = EmptyBoard;
  board[25] = King;
  board[95] = -King;
  board[55] = Pawn;
  board[83] = -Rook;
  EXPECT_EQ(BoardToFEN(board, positionState(0, 0, 1), 3), "4k3/2r5/8/8/4P3/8/8/4K3 w - - 0 3");
}
