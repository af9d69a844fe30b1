// Evaluation of the built-in player.
#include <cstdlib>

#include "chess/player.h"

namespace {
// Second index of the pawn and rook tables.
constexpr int W = 0, B = 1;
}

int TComputerPlayer::pawnAttacks(int cell, int colour) const {
  // Cells outside the table count as unattacked, so callers may ask about the cell ahead of a pawn
  // on the last row, such as 98 + 10.
  return cell >= 0 && cell < 100 ? tables_.PawnAttacks[static_cast<std::size_t>(cell)][colour] : 0;
}

// Counts, from the current board, how many pawns of each colour attack each cell and how many
// pawns and rooks stand on each file. The pawn functions and EngineEvaluate read these counts, so
// this must run first for every position. Files 0 and 9 stay zero, which lets the edge files look
// at a neighbour on both sides.
void TComputerPlayer::BuildPawnTables() {
  tables_ = TPawnTables{};
  for (int c = 21; c <= 98; ++c) {
    const int code = GameBoard[c];
    const int file = c % 10;
    if (code == Pawn) {
      // A pawn on the last rank attacks cells past the table: not counted.
      for (int t : {c + 9, c + 11})
        if (t < 100) ++tables_.PawnAttacks[t][W];
      ++tables_.PawnsOnFile[file][W];
    } else if (code == -Pawn) {
      // No bounds test is needed downwards: the lowest cell, 21, still gives 12 and 10.
      ++tables_.PawnAttacks[c - 9][B];
      ++tables_.PawnAttacks[c - 11][B];
      ++tables_.PawnsOnFile[file][B];
    } else if (code == Rook) {
      ++tables_.RooksOnFile[file][W];
    } else if (code == -Rook) {
      ++tables_.RooksOnFile[file][B];
    }
  }
}

// Returns the pawn's worth beyond its material, from White's side; the caller adds it. The row r
// is the rank plus one, so a pawn on rank 5 has r = 6.
int TComputerPlayer::EvaluateWhitePawn(int c, int r, int f, int dev) const {
  const int mat = PieceMaterial[SearchPly];
  int s;
  if (mat > EndgameMaterial) {
    // The table ends at cell 88.
    s = c <= 88 ? PawnTableWhite[c] : 0;
    // Until four development points are reached, advancing a, b, f, g or h pawns to rank 4 or
    // beyond costs 15.
    if (dev < 4 && (f == 1 || f == 2 || f == 6 || f == 7 || f == 8) && r > 4) s -= 15;
  } else {
    s = 4 * r;
  }
  const auto& files = tables_.PawnsOnFile;
  // No own pawn on either neighbouring file. With a second pawn on the same file the costs add up
  // to 12 + 12 + 15 = 39 for each of them.
  if (files[f - 1][W] == 0 && files[f + 1][W] == 0) {
    s -= 12;
    if (files[f][W] > 1) s -= 12;
  }
  if (files[f][W] > 1) s -= 15;
  // Counts as supported when an own pawn guards this cell or the cell in front.
  const bool supported = pawnAttacks(c, W) > 0 || pawnAttacks(c + 10, W) > 0;
  if (supported) s += r;
  if (files[f][B] == 0) {
    // With no black pawn on the file, an unguarded pawn whose next cell is attacked by more black
    // pawns than white ones is held back. It loses 10, or 18 with a black rook on the file, and
    // gets no passed-pawn bonus.
    if (pawnAttacks(c, W) == 0 && pawnAttacks(c + 10, B) > pawnAttacks(c + 10, W)) {
      s -= 10;
      if (tables_.RooksOnFile[f][B] > 0) s -= 8;
      return s;
    }
    // Walks from the pawn's own cell up to row 8. One cell attacked by a black pawn means the pawn
    // is not passed, and the score so far stands.
    for (int x = c;; x += 10) {
      if (pawnAttacks(x, B) > 0) return s;
      if (x > 78) break;
    }
    // On r = 6 a passed pawn gains 96, another 24 if supported, and 48 more when no pieces are
    // left. Material of exactly EndgameMaterial takes the smaller bonus below.
    if (mat < EndgameMaterial) {
      s += 16 * r;
      if (tables_.RooksOnFile[f][W] > 0) s += 2 * r;
      if (tables_.RooksOnFile[f][B] > 0) s -= 2 * r;
      if (mat == 0) s += 8 * r;
      if (supported) s += 4 * r;
      const int front = c + 10 < 120 ? GameBoard[c + 10] : OffBoard;
      // A black piece right in front that no white pawn attacks takes part of the bonus back.
      if (front < 0 && pawnAttacks(c + 10, W) == 0) s -= 4 * r;
    } else {
      s += 8 * r;
      if (supported) s += 2 * r;
    }
  }
  return s;
}

// Mirror of EvaluateWhitePawn: ranks run downwards and the colours are swapped. The result is good
// for Black, so the caller subtracts it.
int TComputerPlayer::EvaluateBlackPawn(int c, int row, int f, int dev) const {
  const int mat = PieceMaterial[SearchPly];
  // Row 8, Black's home row, becomes 3, the value White's home row has.
  const int r = 11 - row;
  int s;
  if (mat > EndgameMaterial) {
    s = c <= 88 ? PawnTableBlack[c] : 0;
    if (dev < 4 && (f == 1 || f == 2 || f == 6 || f == 7 || f == 8) && r > 4) s -= 15;
  } else {
    s = 4 * r;
  }
  const auto& files = tables_.PawnsOnFile;
  if (files[f - 1][B] == 0 && files[f + 1][B] == 0) {
    s -= 12;
    if (files[f][B] > 1) s -= 12;
  }
  if (files[f][B] > 1) s -= 15;
  const bool supported = pawnAttacks(c, B) > 0 || pawnAttacks(c - 10, B) > 0;
  if (supported) s += r;
  if (files[f][W] == 0) {
    if (pawnAttacks(c, B) == 0 && pawnAttacks(c - 10, W) > pawnAttacks(c - 10, B)) {
      s -= 10;
      if (tables_.RooksOnFile[f][W] > 0) s -= 8;
      return s;
    }
    for (int x = c;; x -= 10) {
      if (pawnAttacks(x, W) > 0) return s;
      if (x < 41) break;
    }
    if (mat < EndgameMaterial) {
      s += 16 * r;
      if (tables_.RooksOnFile[f][B] > 0) s += 2 * r;
      if (tables_.RooksOnFile[f][W] > 0) s -= 2 * r;
      if (mat == 0) s += 8 * r;
      if (supported) s += 4 * r;
      const int front = c - 10 >= 0 ? GameBoard[c - 10] : OffBoard;
      // The border code must be ruled out here, since the test for a white piece is a test for a
      // positive code.
      if (front > 0 && front != OffBoard && pawnAttacks(c - 10, B) == 0) s -= 4 * r;
    } else {
      s += 8 * r;
      if (supported) s += 2 * r;
    }
  }
  return s;
}

// Scores the position for side s, the side to move, and sets InCheckFlag for it. The steps run
// from cheap to costly: king capture, lazy exit, then the full count over the board.
int TComputerPlayer::EngineEvaluate(int alpha, int beta, int s) {
  ++EvaluationCount;
  const int p = SearchPly;
  const int bal = MaterialBalance[p];
  const int mat = PieceMaterial[p];

  if (s == 1) {
    // If s can take the enemy king, the last move was illegal. Subtracting the ply makes nearer
    // mates score higher: ply 3 gives 31997.
    if (IsCellAttacked(BlackKingCell, 1)) return MateScore - p;
    InCheckFlag = IsCellAttacked(WhiteKingCell, -1);
  } else {
    if (IsCellAttacked(WhiteKingCell, -1)) return MateScore - p;
    InCheckFlag = IsCellAttacked(BlackKingCell, 1);
  }

  // When the material balance misses the window by more than LazyMargin, the positional terms are
  // skipped. With alpha 0 and balance -400, -350 > -400 holds and -400 is returned.
  if (mat > 2 * BishopValue && (alpha - LazyMargin > bal || beta + LazyMargin < bal)) return bal;

  BuildPawnTables();

  // Development runs from 0 to 5: one point for castling and one for each knight or bishop home
  // cell that was moved from or captured on.
  int devW = Castled(1) ? 1 : 0, devB = Castled(-1) ? 1 : 0;
  for (int c : {22, 23, 26, 27})
    if (MoveCounters[c] > 0) ++devW;
  for (int c : {92, 93, 96, 97})
    if (MoveCounters[c] > 0) ++devB;

  const bool endgame = mat < EndgameMaterial;
  const auto& pawnsOnFile = tables_.PawnsOnFile;
  const auto& rooksOnFile = tables_.RooksOnFile;
  // Collected from White's view and turned to side s only at the end.
  int v = 0;
  int whiteBishops = 0, blackBishops = 0, pawns = 0, whiteRooks7 = 0, blackRooks2 = 0;

  for (int c = 21; c <= 98; ++c) {
    const int code = GameBoard[c];
    if (code == Empty || code == OffBoard) continue;
    const int row = c / 10, file = c % 10;
    switch (code) {
      case King:
        if (endgame) {
          v += CentreTable[c];
          // A difference of 20 or 2 means the kings face each other with one cell between them,
          // which counts against the side to move. Handling it under the white king alone avoids
          // counting it twice.
          const int distance = std::abs(WhiteKingCell - BlackKingCell);
          if (distance == 20 || distance == 2) {
            const int bonus = mat == 0 ? 30 : 10;
            v += EngineSide == 1 ? -bonus : bonus;
          }
        } else {
          // Castling is gone for good once the king's cell, or both rook cells, have seen a move.
          if (!Castled(1) && (MoveCounters[25] > 0 || (MoveCounters[28] > 0 && MoveCounters[21] > 0)))
            v -= 35;
          // Before the endgame the centre is bad for a king: e1 costs 4 * 12 = 48, g1 nothing.
          v -= 4 * CentreTable[c];
          for (int d = -1; d <= 1; ++d) {
            if (c + 10 + d < 120 && GameBoard[c + 10 + d] == Pawn) v += 15;
            if (c + 20 + d < 120 && GameBoard[c + 20 + d] == Pawn) v += 6;
            // The index file + d stays within 0..9, the width of the tables.
            if (pawnsOnFile[file + d][B] == 0 && rooksOnFile[file + d][B] > 0) v -= 12;
          }
        }
        break;
      case -King:
        if (endgame) {
          v -= CentreTable[c];
        } else {
          if (!Castled(-1) && (MoveCounters[95] > 0 || (MoveCounters[98] > 0 && MoveCounters[91] > 0)))
            v += 35;
          v += 4 * CentreTable[c];
          for (int d = -1; d <= 1; ++d) {
            if (c - 10 + d >= 0 && GameBoard[c - 10 + d] == -Pawn) v -= 15;
            if (c - 20 + d >= 0 && GameBoard[c - 20 + d] == -Pawn) v -= 6;
            if (pawnsOnFile[file + d][W] == 0 && rooksOnFile[file + d][W] > 0) v += 12;
          }
        }
        break;
      case Queen:
        // Below four development points a queen off her first rank costs 15. Later each row and
        // file between her and the enemy king costs 2.
        if (devW < 4) {
          if (c > 28) v -= 15;
        } else {
          v -= 2 * (std::abs(BlackKingCell / 10 - row) + std::abs(BlackKingCell % 10 - file));
        }
        break;
      case -Queen:
        if (devB < 4) {
          if (c < 91) v += 15;
        } else {
          v += 2 * (std::abs(WhiteKingCell / 10 - row) + std::abs(WhiteKingCell % 10 - file));
        }
        break;
      case Knight: v += CentreTable[c] / 2; break;
      case -Knight: v -= CentreTable[c] / 2; break;
      case Bishop:
        // A bishop on d3 or e3 in front of its own unmoved pawn blocks it.
        if ((c == 44 || c == 45) && GameBoard[c - 10] == Pawn) v -= 20;
        ++whiteBishops;
        break;
      case -Bishop:
        if ((c == 74 || c == 75) && GameBoard[c + 10] == -Pawn) v += 20;
        ++blackBishops;
        break;
      case Rook:
        if (c >= 81) ++whiteRooks7;
        if (file >= 3 && file <= 5) v += 4;
        // A file without enemy pawns gives 8, and one without any pawns 13.
        if (pawnsOnFile[file][B] == 0) {
          v += 8;
          if (pawnsOnFile[file][W] == 0) v += 5;
        }
        break;
      case -Rook:
        if (c <= 38) ++blackRooks2;
        if (file >= 3 && file <= 5) v -= 4;
        if (pawnsOnFile[file][W] == 0) {
          v -= 8;
          if (pawnsOnFile[file][B] == 0) v -= 5;
        }
        break;
      case Pawn:
        v += EvaluateWhitePawn(c, row, file, devW);
        ++pawns;
        break;
      case -Pawn:
        v -= EvaluateBlackPawn(c, row, file, devB);
        ++pawns;
        break;
      default: break;
    }
  }

  // Without pawns, little material is scored as a draw. Bishop against knight has material 675 and
  // balance 25, so it returns 0.
  if (pawns == 0) {
    if (mat <= BishopValue || mat == 2 * KnightValue ||
        (mat <= 2 * BishopValue && std::abs(bal) < PawnValue))
      return 0;
  }
  if (whiteBishops >= 2) v += 15;
  if (blackBishops >= 2) v -= 15;
  // Rooks on the last two ranks count only while the enemy king is there too.
  if (whiteRooks7 > 0 && BlackKingCell >= 81) v += whiteRooks7 >= 2 ? 35 : 10;
  if (blackRooks2 > 0 && WhiteKingCell <= 38) v -= blackRooks2 >= 2 ? 35 : 10;
  if (s == -1) v = -v;
  // Ply 0 has no earlier ply to compare with.
  if (p >= 1) v -= (MobilitySum[p] - MobilitySum[p - 1]) / 16;
  return bal + v;
}
