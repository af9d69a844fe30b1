/*
 * Checks the chess rules functions in two ways: against hand-written FEN positions with known
 * answers, and against a separate, simpler move generator written here. The generator works in
 * stages: pseudoMoves proposes moves, play carries each out on a copy, and bruteForceLegal keeps
 * those after which attackedBy does not find the own king attacked. The random-game test walks
 * from position to position with play and demands the same verdict from IsLegalMove for every pair
 * of playing cells. Sides are 1 for White and -1 for Black, and piece codes carry the same sign.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "chess/fen.h"
#include "chess/rules.h"

namespace {

struct Position {
  TRedudebrett board = EmptyBoard;
  TZug state;
};

// ASSERT_TRUE cannot be used in a function that returns a value, so a bad FEN is recorded as a
// failure and the test runs on with whatever p holds.
Position fromFEN(const std::string& fen) {
  Position p;
  uint16_t n = 0;
  EXPECT_TRUE(FENToBoard(fen, p.board, p.state, n)) << fen;
  return p;
}

// The name must be a lower-case file letter followed by a rank digit. "e2" gives CellOf(2, 5),
// which is cell 35: a1 is 21 and each rank adds ten.
int cellOf(const char* name) { return CellOf(name[1] - '0', name[0] - 'a' + 1); }

// Copies the whole state before filling in From and To, so that the side to move, the castling
// rights and the en passant cell count in the verdict.
bool legal(const Position& p, const char* from, const char* to) {
  TZug m = p.state;
  m.From = static_cast<uint8_t>(cellOf(from));
  m.To = static_cast<uint8_t>(cellOf(to));
  return IsLegalMove(p.board, m);
}

// Cell lists are compared as sets, so the order in which cells are found and duplicates play no
// part.
std::set<int> sorted(const TCellList& l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(Rules, TargetsInTheStartPosition) {
  TCellList l;
  EXPECT_EQ(KnightTargets(22, 1, StartBoard, &l), 0);
  EXPECT_EQ(sorted(l), (std::set<int>{41, 43}));
  TZug white;
  EXPECT_EQ(PawnTargets(35, white, StartBoard, &l), 0);
  EXPECT_EQ(sorted(l), (std::set<int>{45, 55}));
  // The list still holds the two pawn cells from the call before, so the empty result also shows
  // that RookTargets clears it.
  EXPECT_EQ(RookTargets(21, 1, StartBoard, &l), 0);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(KnightTargets(22, 1, StartBoard, nullptr), -1);
  EXPECT_EQ(QueenAttackers(55, 1, StartBoard, nullptr), -1);
  EXPECT_EQ(QueenAttackers(500, 1, StartBoard, &l), -1) << "a cell outside the array";
}

TEST(Rules, AttackersOfEachKind) {
  const Position p = fromFEN("4k3/8/8/3q4/2P1n3/3K4/8/4R3 w - - 0 1");
  TCellList l;
  // d3 (44): the Black queen on d5 along the file, the knight on e4 does not reach.
  QueenAttackers(44, -1, p.board, &l);
  EXPECT_EQ(sorted(l), (std::set<int>{64}));
  KnightAttackers(44, -1, p.board, &l);
  EXPECT_TRUE(l.empty());
  // d5 (64) is attacked by the c4 pawn.
  PawnAttackers(64, 1, p.board, &l);
  EXPECT_EQ(sorted(l), (std::set<int>{53}));
  // e4 (55): the king on d3 next to it; the rook on e1 along the file.
  KingAttackers(55, 1, p.board, &l);
  EXPECT_EQ(sorted(l), (std::set<int>{44}));
  RookAttackers(55, 1, p.board, &l);
  EXPECT_EQ(sorted(l), (std::set<int>{25}));
  // The side argument turns round here: the Attackers functions take the side that attacks,
  // IsSquareAttacked the side that is attacked. So 1 asks whether Black reaches d3.
  EXPECT_TRUE(IsSquareAttacked(44, 1, p.board)) << "Black attacks d3";
  EXPECT_TRUE(IsSquareAttacked(64, -1, p.board)) << "White attacks d5";
  EXPECT_FALSE(IsSquareAttacked(98, 1, p.board));
  EXPECT_EQ(FindKing(true, p.board), 44);
  EXPECT_EQ(FindKing(false, p.board), 95);
  EXPECT_EQ(FindKing(true, EmptyBoard), -1);
}

TEST(Rules, CastlingTargets) {
  struct Case {
    const char* fen;
    std::set<int> castles;  // castling targets among the king's list
  };
  // Cells 27 and 23 are g1 and c1, 97 and 93 are g8 and c8. An attack matters only on the cells
  // the king stands on, crosses or reaches; b1 must be empty but may be attacked.
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {27, 23}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", {23}},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {}},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {23}},       // f1 attacked
      {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", {23}},       // g1 attacked
      {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", {27}},       // d1 attacked
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", {27, 23}},   // b1 attacked only
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", {27}},        // b1 occupied
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", {}},         // in check
      {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", {23}},
      {"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", {27}},        // no rook on a1
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {97, 93}},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", {97}},
      {"r3k2r/8/8/8/8/8/8/R4RK1 b KQkq - 0 1", {93}},         // f8 attacked
  };
  for (const Case& c : cases) {
    const Position p = fromFEN(c.fen);
    const int king = p.state.SideToMove == 1 ? 25 : 95;
    TCellList l;
    ASSERT_EQ(KingTargets(king, p.state, p.board, &l), 0);
    std::set<int> castles;
    // An ordinary king step changes the cell by 1, 9, 10 or 11, so a difference of 2 can only be
    // castling.
    for (int t : l)
      if (t == king + 2 || t == king - 2) castles.insert(t);
    EXPECT_EQ(castles, c.castles) << c.fen;
  }
}

TEST(Rules, LegalityCases) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    bool legal;
    const char* why;
  };
  // In the en passant pin, e5 takes d6 and empties both e5 and d5 at once, which opens the rank
  // from the rook on h5 to the king on a5. A check that lifts only the moving pawn would miss it.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2", "e4", true, "double step"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e7", "e5", false, "Black piece, White to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e3", "e4", false, "empty from cell"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "b1", "b3", false, "not a knight move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a1", "a3", false, "blocked rook"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "g1", true, "short castling"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "c1", true, "long castling"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1", "g1", false, "castling without the right"},
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", "e1", "g1", false, "castling out of check"},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1", "g1", false, "castling through check"},
      {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", "e1", "g1", false, "castling into check"},
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "e1", "c1", true, "b1 attacked is no obstacle"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "c8", true, "Black long castling"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", true, "en passant"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "d6", false, "en passant without the cell"},
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5", "d6", false, "en passant exposing the king on the rank"},
      {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "e5", "d6", true, "the same without the rook"},
      {"8/8/8/8/3Pp3/8/8/k3K2R b - d3 0 1", "e4", "d3", true, "Black en passant"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", true, "promotion"},
      {"n3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", "a8", true, "promotion by capture"},
      {"r3k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "a8", false, "blocked promotion"},
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "d3", false, "pinned bishop leaves the line"},
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e5", true, "pinned rook along the line"},
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", "e7", true, "pinned rook takes the pinner"},
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1", "e2", true, "the king steps out of check"},
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1", "d1", false, "the king stays on the attacked rank"},
      {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3", "d4", false, "king next to king"},
      {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3", "c3", true, "king away from king"},
      {"8/8/8/8/8/8/8/R7 w - - 0 1", "a1", "a5", false, "no own king: nothing is legal"},
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1", "d2", true, "the king takes an unprotected queen"},
      {"4k3/8/8/8/8/2b5/3q4/4K3 w - - 0 1", "e1", "d2", false, "the queen is protected"},
  };
  for (const Case& c : cases) {
    const Position p = fromFEN(c.fen);
    // IsLegalMove must leave the board as it was, whether the move is legal or not.
    const TRedudebrett before = p.board;
    EXPECT_EQ(legal(p, c.from, c.to), c.legal) << c.why << ": " << c.fen;
    EXPECT_EQ(p.board, before);
  }
}

// ---- An independent brute-force legality test over random games ----

namespace {

// Border cells must count as neither side. white() excludes OffBoard by name, black() only by its
// sign, so OffBoard must not be negative.
bool white(int code) { return code > 0 && code != OffBoard; }
bool black(int code) { return code < 0; }
bool ownOf(int code, int side) { return side == 1 ? white(code) : black(code); }

// Whether any piece of side bySide can reach target, scanning from the pieces.
bool attackedBy(const TRedudebrett& b, int target, int bySide) {
  for (int c = 21; c <= 98; ++c) {
    const int code = b[c];
    if (!ownOf(code, bySide)) continue;
    // Multiplying by the side makes the code positive, so one set of comparisons serves both
    // colours.
    const int kind = code * bySide;
    const int delta = target - c;
    if (kind == Pawn) {
      // A white pawn on 53 attacks 62 and 64; a black one on 64 attacks 55 and 53.
      if (delta == 9 * bySide || delta == 11 * bySide) return true;
      continue;
    }
    if (kind == Knight) {
      for (int d : {8, 12, 19, 21})
        if (delta == d || delta == -d) return true;
      continue;
    }
    if (kind == King) {
      for (int d : {1, 9, 10, 11})
        if (delta == d || delta == -d) return true;
      continue;
    }
    std::vector<int> dirs;
    if (kind == Rook || kind == Queen) dirs.insert(dirs.end(), {1, -1, 10, -10});
    if (kind == Bishop || kind == Queen) dirs.insert(dirs.end(), {9, -9, 11, -11});
    for (int d : dirs)
      for (int x = c + d; b[x] != OffBoard; x += d) {
        // The target is tested before the blocker, so an occupied target still counts as reached,
        // while cells behind the first piece do not.
        if (x == target) return true;
        if (b[x] != Empty) break;
      }
  }
  return false;
}

// A promotion is a single Move without the chosen piece, since that choice does not affect
// legality.
struct Move {
  int from, to;
};

// Pseudo-legal moves by the book: castling needs the right, the home squares,
// empty cells between and a king that neither stands in nor passes check.
std::vector<Move> pseudoMoves(const Position& p) {
  std::vector<Move> out;
  const TRedudebrett& b = p.board;
  const int s = p.state.SideToMove;
  for (int c = 21; c <= 98; ++c) {
    if (!ownOf(b[c], s)) continue;
    const int kind = b[c] * s;
    auto add = [&](int to) {
      if (b[to] != OffBoard && !ownOf(b[to], s)) out.push_back({c, to});
    };
    if (kind == Pawn) {
      if (b[c + 10 * s] == Empty) {
        out.push_back({c, c + 10 * s});
        // The double step is tried only after the first cell proved empty, so a piece there blocks
        // both steps.
        const int rank = RankOfCell(c);
        if ((s == 1 ? rank == 2 : rank == 7) && b[c + 20 * s] == Empty) out.push_back({c, c + 20 * s});
      }
      for (int t : {c + 9 * s, c + 11 * s})
        if ((b[t] != OffBoard && ownOf(b[t], -s)) || (t == p.state.EnPassantCell && t != 0))
          out.push_back({c, t});
      continue;
    }
    if (kind == Knight) {
      // These jumps reach from 21 - 21 = 0 to 98 + 21 = 119, so the array needs two border rows at
      // each end for add to reject those that leave the board.
      for (int d : {8, 12, 19, 21, -8, -12, -19, -21}) add(c + d);
      continue;
    }
    std::vector<int> dirs;
    if (kind == Rook || kind == Queen || kind == King) dirs.insert(dirs.end(), {1, -1, 10, -10});
    if (kind == Bishop || kind == Queen || kind == King) dirs.insert(dirs.end(), {9, -9, 11, -11});
    for (int d : dirs)
      for (int x = c + d; b[x] != OffBoard && !ownOf(b[x], s); x += d) {
        out.push_back({c, x});
        // The king shares the sliding directions but stops after one step.
        if (b[x] != Empty || kind == King) break;
      }
    if (kind == King) {
      const int home = s == 1 ? 25 : 95;
      const uint8_t shortBit = s == 1 ? CastleWhiteShort : CastleBlackShort;
      const uint8_t longBit = s == 1 ? CastleWhiteLong : CastleBlackLong;
      // The cell where the king lands is not tested for attack here; bruteForceLegal rejects such
      // castling after playing it.
      if (c == home && !attackedBy(b, home, -s)) {
        if ((p.state.CastlingRights & shortBit) && b[home + 3] == s * Rook && b[home + 1] == Empty &&
            b[home + 2] == Empty && !attackedBy(b, home + 1, -s))
          out.push_back({c, home + 2});
        if ((p.state.CastlingRights & longBit) && b[home - 4] == s * Rook && b[home - 1] == Empty &&
            b[home - 2] == Empty && b[home - 3] == Empty && !attackedBy(b, home - 1, -s))
          out.push_back({c, home - 2});
      }
    }
  }
  return out;
}

// Makes a move fully (castling rook, en passant, queen promotion, rights).
Position play(const Position& p, Move m) {
  Position n = p;
  TRedudebrett& b = n.board;
  const int s = p.state.SideToMove;
  const int piece = b[m.from];
  const int kind = piece * s;
  n.state.EnPassantCell = 0;
  // This must read the old state, because the new en passant cell was just cleared, and must run
  // before the pawn lands, while its target is still empty. For White, e5 to d6 is 65 to 74, and
  // the captured pawn stands on 74 - 10 = 64.
  if (kind == Pawn && m.to == p.state.EnPassantCell && b[m.to] == Empty) b[m.to - 10 * s] = Empty;
  // The rook crosses to the king's other side: from 28 to 26 in White's short castling, from 21 to
  // 24 in the long one.
  if (kind == King && m.to - m.from == 2) {
    b[m.from + 1] = b[m.from + 3];
    b[m.from + 3] = Empty;
  }
  if (kind == King && m.from - m.to == 2) {
    b[m.from - 1] = b[m.from - 4];
    b[m.from - 4] = Empty;
  }
  b[m.to] = piece;
  b[m.from] = Empty;
  if (kind == Pawn && (RankOfCell(m.to) == 8 || RankOfCell(m.to) == 1)) b[m.to] = s * Queen;
  // The en passant cell is the midpoint, so 35 to 55 gives 45. It is set after every double step,
  // even when no enemy pawn could capture there.
  if (kind == Pawn && (m.to - m.from == 20 || m.from - m.to == 20))
    n.state.EnPassantCell = static_cast<int8_t>((m.from + m.to) / 2);
  // Testing both ends covers a king or rook leaving home and a rook captured at home: a rook
  // taking from 28 to 98 ends short castling for both sides.
  auto drop = [&](int cell, uint8_t bits) {
    if (m.from == cell || m.to == cell) n.state.CastlingRights &= static_cast<uint8_t>(~bits);
  };
  drop(25, CastleWhiteShort | CastleWhiteLong);
  drop(95, CastleBlackShort | CastleBlackLong);
  drop(28, CastleWhiteShort);
  drop(21, CastleWhiteLong);
  drop(98, CastleBlackShort);
  drop(91, CastleBlackLong);
  n.state.SideToMove = static_cast<int8_t>(-s);
  return n;
}

// The legal moves as (from, to) pairs: make each and look at the own king.
std::set<std::pair<int, int>> bruteForceLegal(const Position& p) {
  std::set<std::pair<int, int>> out;
  const int s = p.state.SideToMove;
  for (Move m : pseudoMoves(p)) {
    const Position n = play(p, m);
    // The king is looked up after the move, since it may be the piece that moved. Without an own
    // king nothing is inserted, which matches the last rule LegalityCases checks for such boards.
    for (int c = 21; c <= 98; ++c)
      if (n.board[c] == s * King) {
        if (!attackedBy(n.board, c, -s)) out.insert({m.from, m.to});
        break;
      }
  }
  return out;
}

}  // namespace

TEST(Rules, IsLegalMoveAgreesWithBruteForceOverRandomGames) {
  // The fixed seed and the ascending order of legalMoves make each run play the same games, so a
  // failure can be repeated.
  std::mt19937 random(20091);
  const char* const starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  };
  int positions = 0, legalSeen = 0;
  for (int game = 0; game < 60; ++game) {
    Position p = fromFEN(starts[game % 4]);
    for (int ply = 0; ply < 80; ++ply) {
      ++positions;
      const std::set<std::pair<int, int>> reference = bruteForceLegal(p);
      std::vector<Move> legalMoves;
      for (int from = 21; from <= 98; ++from) {
        if (!IsPlayingCell(from)) continue;
        for (int to = 21; to <= 98; ++to) {
          if (!IsPlayingCell(to)) continue;
          TZug m = p.state;
          m.From = static_cast<uint8_t>(from);
          m.To = static_cast<uint8_t>(to);
          const bool mine = IsLegalMove(p.board, m);
          // The first mismatch ends the whole test, so the game continues only with moves on which
          // both methods agree.
          ASSERT_EQ(mine, reference.count({from, to}) == 1) << BoardToFEN(p.board, p.state, 1) << " move "
                                     << SquareName(CellToSquare(from)) << SquareName(CellToSquare(to));
          if (mine) legalMoves.push_back({from, to});
        }
      }
      legalSeen += static_cast<int>(legalMoves.size());
      if (legalMoves.empty()) break;
      p = play(p, legalMoves[random() % legalMoves.size()]);
    }
  }
  // These floors keep the test from passing on games that broke off after a few moves.
  EXPECT_GT(positions, 1000);
  EXPECT_GT(legalSeen, 10000);
}

TEST(Rules, MessageTexts) {
  // The text is UTF-8. The escape \xBC ends before the g because g is not a hexadecimal digit.
  EXPECT_EQ(MessageText(4, false), "Beim Einlesen der Z\xC3\xBCge ist ein Fehler aufgetreten.");
  EXPECT_EQ(MessageText(4, true), "Error reading moves.");
  EXPECT_EQ(MessageText(3, true), "Error in PGN.");
  EXPECT_EQ(MessageText(6, false), "Partie konnte nicht gespeichert werden.");
  EXPECT_EQ(MessageText(0, true), "");
}
