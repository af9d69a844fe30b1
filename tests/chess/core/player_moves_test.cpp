/*
 * Checks move generation, make and unmake, the attack test and the setting up of positions against
 * known counts and against values recomputed from the board. The board has ten cells to a rank,
 * with a1 at 21, h1 at 28 and h8 at 98; White's pieces have positive codes, Black's negative ones.
 * A typical test sets a FEN, generates the list of the current ply, makes a move by its index in
 * MoveStack and then reads the arrays at the next ply. Tests that play on call ResetSearchPly
 * after each move, so that the next list starts at ply 0 again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "player_support.h"

namespace {

struct PerftCase {
  const char* fen;
  std::vector<uint64_t> counts;  // depth 1, 2, ...
};

// Two of the FENs stop after the en passant field, so SetFEN has to cope without the move
// counters. In the fourth row White starts in check from the bishop on b6, hence just 6 moves at
// depth 1.
const PerftCase PerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
};

// Recomputes what make keeps by difference.
int balanceFor(const TComputerPlayer& p, int side) {
  int v = 0;
  // The range also runs over border cells such as 29 and 30, which is why OffBoard must be skipped
  // before the code is used as an index.
  for (int c = 21; c <= 98; ++c) {
    const int code = p.GameBoard[c];
    if (code == OffBoard || code == Empty) continue;
    v += (code > 0 ? 1 : -1) * p.PieceValues[std::abs(code)];
  }
  // The sum is White minus Black. A White pawn against a Black knight gives 100 - 325 = -225 for
  // side 1 and 225 for side -1.
  return side == 1 ? v : -v;
}
// Adds up both colours without a sign, so a capture of a piece lowers the sum whoever makes it,
// and a promotion raises it.
int nonPawnMaterial(const TComputerPlayer& p) {
  int v = 0;
  for (int c = 21; c <= 98; ++c) {
    const int code = p.GameBoard[c];
    if (code == OffBoard || code == Empty || std::abs(code) == Pawn) continue;
    v += p.PieceValues[std::abs(code)];
  }
  return v;
}
int findKing(const TComputerPlayer& p, int code) {
  for (int c = 21; c <= 98; ++c)
    if (p.GameBoard[c] == code) return c;
  // The player keeps -1 for a missing king as well, so the result can be compared with its king
  // cells directly.
  return -1;
}

}  // namespace

TEST(PlayerMoves, PerftMatchesTheStandardTable) {
  for (const PerftCase& c : PerftCases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    for (std::size_t d = 1; d <= c.counts.size(); ++d)
      EXPECT_EQ(p.Perft(static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
    // One player serves all depths of a row, which works only if Perft takes back every move it
    // makes.
    EXPECT_EQ(p.SearchPly, 0);
  }
}

TEST(PlayerMoves, StartPositionListInGeneratorOrder) {
  TComputerPlayer p;
  p.EngineGenerateMoves(1);
  // The first index of ply 1 is also the end of the list of ply 0, so it gives the number of
  // moves.
  ASSERT_EQ(p.PlyFirstMove[1], 20);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < 20; ++i) got.push_back({p.MoveStack[i].From, p.MoveStack[i].To});
  // Pieces are visited from cell 21 upwards: first the knights on b1 and g1, then the pawns of the
  // second rank, each with its single step before its double step. That puts a2a3 at index 4 and
  // a2a4 at index 5.
  std::vector<std::pair<int, int>> expected = {{22, 41}, {22, 43}, {27, 46}, {27, 48}};
  for (int c = 31; c <= 38; ++c) {
    expected.push_back({c, c + 10});
    expected.push_back({c, c + 20});
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(p.MoveStack[5].EnPassantCell, 41) << "a2a4 passes a3";
  EXPECT_EQ(p.MoveStack[4].EnPassantCell, 0);
}

TEST(PlayerMoves, PromotionsCapturesAndQuiescenceList) {
  TComputerPlayer p;
  SetFEN(p, "4k2r/6P1/8/8/8/8/8/R3K3 w Q - 0 1");
  // With argument 0 the ordinary quiet moves of king and rook are left out, while quiet promotions
  // and castling stay in the list.
  p.EngineGenerateMoves(0);
  std::vector<TMoveRecord> list(p.MoveStack.begin() + p.PlyFirstMove[0],
                                p.MoveStack.begin() + p.PlyFirstMove[1]);
  // g7g8 quiet (Q, N, B, R), g7xh8 (Q, N, B, R) scored 500 - 100 / 8, then long castling.
  ASSERT_EQ(list.size(), 9u);
  const int kinds[4] = {Queen, Knight, Bishop, Rook};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].To, 97);
    EXPECT_EQ(list[i].Promotion, kinds[i]);
    // The quiet promotions and the capturing ones form two blocks of four in the same order of
    // kinds, so index 4 + i is the capture that matches i. Captured holds the kind without its
    // sign: a Black rook is stored as Rook.
    EXPECT_EQ(list[i].Captured, 0);
    EXPECT_EQ(list[4 + i].To, 98);
    EXPECT_EQ(list[4 + i].Promotion, kinds[i]);
    EXPECT_EQ(list[4 + i].Captured, Rook);
    EXPECT_EQ(list[4 + i].Score, 488);
  }
  // Castling 2 is the long side, with the king going to c1 (23). It comes after the pawn's moves
  // although the king stands on a lower cell.
  EXPECT_EQ(list[8].Castling, 2);
  EXPECT_EQ(list[8].To, 23);
}

TEST(PlayerMoves, EnPassantAfterADoubleStep) {
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  p.EngineGenerateMoves(1);
  int doubleStep = -1;
  for (int i = 0; i < p.PlyFirstMove[1]; ++i)
    if (p.MoveStack[i].From == 35 && p.MoveStack[i].To == 55) doubleStep = i;
  ASSERT_GE(doubleStep, 0);
  // For a double step this field holds the cell passed over, here e3 (45) between e2 (35) and e4
  // (55). In the en passant capture below it holds the cell of the pawn to be taken, e4 (55),
  // which differs from the target cell.
  EXPECT_EQ(p.MoveStack[doubleStep].EnPassantCell, 45);
  p.EngineMakeMove(doubleStep, false);
  EXPECT_EQ(p.EnPassantByPly[1], 45);
  // The first move was not folded back, so this list belongs to ply 1 and lies between
  // PlyFirstMove[1] and PlyFirstMove[2].
  p.EngineGenerateMoves(1);
  bool found = false;
  for (int i = p.PlyFirstMove[1]; i < p.PlyFirstMove[2]; ++i) {
    const TMoveRecord& m = p.MoveStack[i];
    if (m.From == 54 && m.To == 45) {
      found = true;
      EXPECT_EQ(m.Score, 100);
      EXPECT_EQ(m.Captured, 1);
      EXPECT_EQ(m.EnPassantCell, 55);
      p.EngineMakeMove(i, false);
      EXPECT_EQ(p.GameBoard[55], Empty) << "the passed pawn is taken";
      // Two moves are pending, so the balance is read at ply 2, where White is to move again.
      EXPECT_EQ(p.MaterialBalance[2], -100) << "White's view, a pawn down";
      p.EngineUnmakeMove(i);
      EXPECT_EQ(p.GameBoard[55], Pawn);
    }
  }
  EXPECT_TRUE(found);
}

TEST(PlayerMoves, CastlingNeedsUntouchedHomeCells) {
  TComputerPlayer p;
  SetFEN(p, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  // Counts the castling moves of the side to move only; White is to move at both calls.
  auto castles = [&] {
    p.EngineGenerateMoves(1);
    int n = 0;
    for (int i = p.PlyFirstMove[p.SearchPly]; i < p.PlyFirstMove[p.SearchPly + 1]; ++i)
      if (p.MoveStack[i].Castling) ++n;
    return n;
  };
  EXPECT_EQ(castles(), 2);
  // The king goes to f1 and back (Black's rook moves meanwhile).
  auto play = [&](int from, int to) {
    p.EngineGenerateMoves(1);
    for (int i = p.PlyFirstMove[p.SearchPly]; i < p.PlyFirstMove[p.SearchPly + 1]; ++i)
      if (p.MoveStack[i].From == from && p.MoveStack[i].To == to) {
        p.EngineMakeMove(i, false);
        p.ResetSearchPly();
        return;
      }
    FAIL() << from << "-" << to;
  };
  play(25, 26);
  play(98, 97);
  play(26, 25);
  play(97, 98);
  // The pieces stand exactly as at the start, so a castling rule that looked just at the board
  // would still offer both moves. The count of 0 below shows that the king's earlier move is
  // remembered.
  EXPECT_EQ(p.GameBoard, ([] {
              TRedudebrett b = EmptyBoard;
              b[21] = b[28] = Rook;
              b[25] = King;
              b[91] = b[98] = -Rook;
              b[95] = -King;
              return b;
            }()));
  EXPECT_EQ(castles(), 0);
}

TEST(PlayerMoves, MaterialAfterACapture) {
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1");
  ASSERT_EQ(p.MaterialBalance[0], -225);
  p.MaterialBalance[0] = 0;  // level before the capture, so the knight's value shows alone
  p.EngineGenerateMoves(1);
  for (int i = 0; i < p.PlyFirstMove[1]; ++i)
    if (p.MoveStack[i].To == 64) {
      p.EngineMakeMove(i, false);
      // From level, White gains 325; the balance at ply 1 is seen by Black, to move next, and so
      // is -325.
      EXPECT_EQ(p.MaterialBalance[1], -325);
      EXPECT_EQ(p.PieceMaterial[1], p.PieceMaterial[0] - 325);
      return;
    }
  FAIL() << "no capture on d5";
}

// Over random walks: make then unmake restores everything, and after make
// the incremental material and king cells agree with the board.
TEST(PlayerMoves, MakeAndUnmakeRestoreEverything) {
  // The fixed seed and the plain remainder below, in place of a library distribution, give the
  // same walks on each run.
  std::mt19937 random(4711);
  for (const PerftCase& c : PerftCases) {
    for (int game = 0; game < 8; ++game) {
      TComputerPlayer p;
      SetFEN(p, c.fen);
      // Absorbs any constant difference between the two ways of counting, such as a value for the
      // kings. Only legal moves are played on, so no king leaves the board and the offset must
      // hold for the whole game.
      const int materialOffset = p.PieceMaterial[0] - nonPawnMaterial(p);
      for (int move = 0; move < 60; ++move) {
        p.EngineGenerateMoves(1);
        const int first = p.PlyFirstMove[0], last = p.PlyFirstMove[1];
        // Taken after the list is generated, so that nothing but a make and an unmake lies between
        // the two snapshots compared.
        const PlayerSnapshot before(p);
        std::vector<int> legal;
        for (int i = first; i < last; ++i) {
          // Must be read before the move is made, because making it passes EngineSide to the
          // opponent.
          const int mover = p.EngineSide;
          p.EngineMakeMove(i, false);
          ASSERT_EQ(p.WhiteKingCell, findKing(p, King));
          ASSERT_EQ(p.BlackKingCell, findKing(p, -King));
          ASSERT_EQ(p.MaterialBalance[1], balanceFor(p, p.EngineSide));
          ASSERT_EQ(p.PieceMaterial[1] - nonPawnMaterial(p), materialOffset);
          const int king = mover == 1 ? p.WhiteKingCell : p.BlackKingCell;
          // The generator also lists moves that leave the own king attacked. They go through the
          // same checks but are not played on.
          if (!p.IsCellAttacked(king, -mover)) legal.push_back(i);
          p.EngineUnmakeMove(i);
          ASSERT_TRUE(PlayerSnapshot(p) == before) << c.fen << " move " << i;
        }
        // Mate or stalemate ends this game early.
        if (legal.empty()) break;
        p.EngineMakeMove(legal[random() % legal.size()], false);
        p.ResetSearchPly();
      }
    }
  }
}

TEST(PlayerMoves, AttackTestByKind) {
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/3q4/8/1N6/5P2/K3R3 w - - 0 1");
  struct Case {
    // The side is the attacker, not the owner of the cell; the cell may be empty or occupied by
    // either colour.
    int cell, side;
    bool attacked;
    const char* why;
  };
  const Case cases[] = {
      {63, 1, true, "knight b3 - c5"},        {54, 1, true, "knight b3 - d4"},
      {23, 1, true, "knight b3 - c1"},        {45, 1, true, "pawn f2 - e3"},
      {47, 1, true, "pawn f2 - g3"},          {46, 1, false, "a pawn does not take ahead"},
      {95, 1, true, "rook e1 up the file"},   {32, 1, true, "king a1 - b2"},
      {33, 1, false, "a king reaches one step"}, {46, -1, true, "queen d5 - f3"},
      {28, -1, true, "queen d5 - h1"},        {42, -1, true, "queen d5 - b3"},
      {31, -1, false, "the knight blocks the diagonal"},
      {-1, 1, false, "a missing king is never attacked"}, {5, -1, false, "off the board"},
  };
  for (const Case& c : cases) EXPECT_EQ(p.IsCellAttacked(c.cell, c.side), c.attacked) << c.why;
}

// A position put on the board keeps its material from the viewpoint of the
// side to move, as make keeps it.
TEST(PlayerMoves, SetPositionTakesTheSideToMoveIntoAccount) {
  struct Case {
    const char* fen;
    // Only the balance depends on the side to move: the first two rows have the same pieces and
    // differ in its sign, while the material stays 325, without the pawn and the kings.
    int balance, material, whiteKing, blackKing, ep;
  };
  const Case cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", -225, 325, 25, 95, 0},
      {"4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", 225, 325, 25, 95, 0},
      {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3 0 1", 0, 0, 25, 95, 45},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 25, -1, 0},
  };
  for (const Case& c : cases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    EXPECT_EQ(p.MaterialBalance[0], c.balance) << c.fen;
    EXPECT_EQ(p.PieceMaterial[0], c.material) << c.fen;
    EXPECT_EQ(p.WhiteKingCell, c.whiteKing) << c.fen;
    EXPECT_EQ(p.BlackKingCell, c.blackKing) << c.fen;
    EXPECT_EQ(p.EnPassantByPly[0], c.ep) << c.fen;
  }
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1");
  // The last argument is the side whose view is wanted. The bound of 100 lies well below the
  // material lead of 225, leaving room for other terms of the evaluation.
  EXPECT_GT(p.EngineEvaluate(-MateScore, MateScore, -1), 100) << "Black is a piece up";
}

// Pieces placed and removed one by one on a set-up board: the recount gives
// what a position put on the board has, and keeps the side and the counters.
TEST(PlayerMoves, RecountAfterPlacingAndRemovingPieces) {
  struct Case {
    int cell, code;  // code 0 removes
    const char* fen;  // the same position put on the board, Black to move
  };
  // The steps build on each other, so each FEN describes the board after all steps so far. Between
  // the third and the fourth Black has no king, and the recount must cope with that.
  const Case cases[] = {
      {55, Pawn, "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1"},
      {64, -Knight, "4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1"},
      {95, Empty, "8/8/8/3n4/4P3/8/8/4K3 b - - 0 1"},
      {98, -King, "7k/8/8/3n4/4P3/8/8/4K3 b - - 0 1"},
      {55, Empty, "7k/8/8/3n4/8/8/8/4K3 b - - 0 1"},
  };
  TComputerPlayer p;
  SetFEN(p, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  const auto counters = p.MoveCounters;
  for (const Case& c : cases) {
    // Writing to the board directly leaves balance, material and king cells out of date until
    // RecountBoard runs.
    p.GameBoard[std::size_t(c.cell)] = c.code;
    p.RecountBoard();
    TComputerPlayer rebuilt;
    SetFEN(rebuilt, c.fen);
    EXPECT_EQ(p.GameBoard, rebuilt.GameBoard) << c.fen;
    EXPECT_EQ(p.MaterialBalance[0], rebuilt.MaterialBalance[0]) << c.fen;
    EXPECT_EQ(p.PieceMaterial[0], rebuilt.PieceMaterial[0]) << c.fen;
    EXPECT_EQ(p.WhiteKingCell, rebuilt.WhiteKingCell) << c.fen;
    EXPECT_EQ(p.BlackKingCell, rebuilt.BlackKingCell) << c.fen;
    EXPECT_EQ(p.EngineSide, -1) << c.fen;
    EXPECT_EQ(p.MoveCounters, counters) << c.fen;
  }
}
