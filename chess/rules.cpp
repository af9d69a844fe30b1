/*
 * Works out moves and attacks directly on a board array of 120 cells, where a step of 10 changes
 * the rank and a step of 1 the file. Finders for each kind of piece share a few templates that
 * walk rays or single jumps and fill the caller's list. IsSquareAttacked combines the attacker
 * finders, and IsLegalMove combines the target finders with a trial move on a copy of the board,
 * followed by an attack test on the mover's king. No state is kept between calls, and piece codes
 * carry the colour in their sign, so side is 1 for White and -1 for Black.
 */
#include "chess/rules.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int BishopRays[4] = {-9, -11, 9, 11};
constexpr int RookRays[4] = {-1, 10, 1, -10};
// Each jump is two steps along one axis and one along the other: 21 is two ranks up and one file
// to the right, 8 is one rank up and two files to the left.
constexpr int KnightJumps[8] = {19, 21, 12, -8, -19, -21, -12, 8};
constexpr int QueenRays[8] = {-9, -11, 9, 11, -1, 10, 1, -10};

// Cells outside the array raise; the public operations turn that into -1.
int at(const TRedudebrett& board, int cell) {
  if (cell < 0 || cell >= 120) throw std::out_of_range("cell");
  return board[static_cast<std::size_t>(cell)];
}

// OffBoard is excluded explicitly in both tests, because a comparison by sign alone could take a
// border cell for a piece.
bool isOwn(int code, int side) { return code != OffBoard && (side == 1 ? code > 0 : code < 0); }
bool isOther(int code, int side) { return code != OffBoard && (side == 1 ? code < 0 : code > 0); }

// Runs work on an emptied list and turns an exception into -1. Cells found before the exception
// stay in the list, so a caller must check the result before using them.
template <class Work>
int guarded(TCellList* list, Work work) {
  if (!list) return -1;
  list->clear();
  try {
    work(*list);
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

// Walks outwards from the target, so the first cell on each ray that is not empty decides: either
// it holds the sought piece or it blocks the ray. The target's own content is not looked at.
template <std::size_t N>
int rayAttackers(int target, int sought, const TRedudebrett& board, TCellList* list,
                 const int (&rays)[N]) {
  return guarded(list, [&](TCellList& out) {
    for (int d : rays) {
      int c = target + d;
      while (at(board, c) == Empty) c += d;
      if (at(board, c) == sought) out.push_back(c);
    }
  });
}

template <std::size_t N>
int stepAttackers(int target, int sought, const TRedudebrett& board, TCellList* list,
                  const int (&steps)[N]) {
  return guarded(list, [&](TCellList& out) {
    for (int d : steps)
      if (at(board, target + d) == sought) out.push_back(target + d);
  });
}

// Collects the empty cells of each ray and adds the blocking cell only when it holds an enemy
// piece. An own piece or the border ends the ray without an entry.
template <std::size_t N>
int rayTargets(int from, int side, const TRedudebrett& board, TCellList* list,
               const int (&rays)[N]) {
  return guarded(list, [&](TCellList& out) {
    for (int d : rays) {
      int c = from + d;
      while (at(board, c) == Empty) {
        out.push_back(c);
        c += d;
      }
      if (isOther(at(board, c), side)) out.push_back(c);
    }
  });
}

int sideOf(const TZug& state) { return state.SideToMove == 1 ? 1 : -1; }

}  // namespace

int QueenAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return rayAttackers(t, side * Queen, b, l, QueenRays);
}
int RookAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return rayAttackers(t, side * Rook, b, l, RookRays);
}
int BishopAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return rayAttackers(t, side * Bishop, b, l, BishopRays);
}
int KnightAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return stepAttackers(t, side * Knight, b, l, KnightJumps);
}
int KingAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return stepAttackers(t, side * King, b, l, QueenRays);
}
int PawnAttackers(int t, int side, const TRedudebrett& b, TCellList* l) {
  return guarded(l, [&](TCellList& out) {
    // Looks backwards along the pawn's capture directions: cell 55 is attacked by white pawns on
    // 46 and 44, and by black pawns on 64 and 66.
    for (int c : {t - 9 * side, t - 11 * side})
      if (at(b, c) == side * Pawn) out.push_back(c);
  });
}

// Here side is the defender, whereas the finders expect the attacker's colour, hence the changed
// sign. A finder that fails counts as finding no attacker.
bool IsSquareAttacked(int cell, int side, const TRedudebrett& board) {
  using Attackers = int (*)(int, int, const TRedudebrett&, TCellList*);
  static constexpr Attackers order[] = {QueenAttackers,  RookAttackers, BishopAttackers,
                                        KnightAttackers, PawnAttackers, KingAttackers};
  TCellList list;
  for (Attackers find : order)
    if (find(cell, -side, board, &list) == 0 && !list.empty()) return true;
  return false;
}

int QueenTargets(int f, int side, const TRedudebrett& b, TCellList* l) {
  return rayTargets(f, side, b, l, QueenRays);
}
int RookTargets(int f, int side, const TRedudebrett& b, TCellList* l) {
  return rayTargets(f, side, b, l, RookRays);
}
int BishopTargets(int f, int side, const TRedudebrett& b, TCellList* l) {
  return rayTargets(f, side, b, l, BishopRays);
}
int KnightTargets(int f, int side, const TRedudebrett& b, TCellList* l) {
  return guarded(l, [&](TCellList& out) {
    for (int d : KnightJumps) {
      const int code = at(b, f + d);
      if (code == Empty || isOther(code, side)) out.push_back(f + d);
    }
  });
}

// Lists the single steps first and then castling. Ordinary steps are not tested for attacks, but
// castling is, because the later test of the final position would not notice an attacked start or
// transit cell.
int KingTargets(int from, const TZug& state, const TRedudebrett& b, TCellList* l) {
  return guarded(l, [&](TCellList& out) {
    const int side = sideOf(state);
    for (int d : QueenRays) {
      const int code = at(b, from + d);
      if (code == Empty || isOther(code, side)) out.push_back(from + d);
    }
    const uint8_t rights = state.CastlingRights;
    // Home cells of king and rooks, the cells between, and the cells that
    // must not be attacked, per colour.
    const int k = side == 1 ? 25 : 95;
    const uint8_t shortBit = side == 1 ? CastleWhiteShort : CastleBlackShort;
    const uint8_t longBit = side == 1 ? CastleWhiteLong : CastleBlackLong;
    // Leaves only the lambda, so the ordinary steps stay in the list and the result is still 0.
    if (at(b, k) != side * King) return;
    auto safe = [&](std::initializer_list<int> cells) {
      return std::none_of(cells.begin(), cells.end(),
                          [&](int c) { return IsSquareAttacked(c, side, b); });
    };
    if ((rights & shortBit) && at(b, k + 3) == side * Rook && at(b, k + 1) == Empty &&
        at(b, k + 2) == Empty && safe({k + 1, k + 2, k}))
      out.push_back(k + 2);
    // For White this needs the rook on 21 and cells 22, 23 and 24 empty, while only 23, 24 and 25
    // must be free of attack. The target is 23.
    if ((rights & longBit) && at(b, k - 4) == side * Rook && at(b, k - 3) == Empty &&
        at(b, k - 2) == Empty && at(b, k - 1) == Empty && safe({k - 1, k - 2, k}))
      out.push_back(k - 2);
  });
}

int PawnTargets(int from, const TZug& state, const TRedudebrett& b, TCellList* l) {
  return guarded(l, [&](TCellList& out) {
    const int s = sideOf(state);
    if (at(b, from + 10 * s) == Empty) {
      out.push_back(from + 10 * s);
      // The bounds reach beyond the rank into border cells; the pawns that matter stand on 31 to
      // 38 or 81 to 88. The double step is tried only after the single step was found empty, so a
      // pawn cannot jump over a piece.
      const bool startRank = s == 1 ? (from >= 29 && from <= 40) : (from >= 79 && from <= 90);
      if (startRank && at(b, from + 20 * s) == Empty) out.push_back(from + 20 * s);
    }
    // The en passant cell is empty, so isOther alone would miss it and it is compared by number.
    for (int c : {from + 9 * s, from + 11 * s})
      if (isOther(at(b, c), s) || (state.EnPassantCell != 0 && c == state.EnPassantCell))
        out.push_back(c);
  });
}

int FindKing(bool white, const TRedudebrett& board) {
  const int king = white ? King : -King;
  for (int sq = 0; sq < 64; ++sq)
    if (board[SquareToCell(sq)] == king) return SquareToCell(sq);
  return -1;
}

bool IsLegalMove(const TRedudebrett& board, const TZug& move) {
  const int from = move.From, to = move.To;
  if (from >= 120 || to >= 120) return false;
  const int piece = board[from];
  if (piece == Empty || piece == OffBoard) return false;
  const int side = sideOf(move);
  if (!isOwn(piece, side)) return false;

  TCellList targets;
  int rc = -1;
  // Multiplying by side removes the colour, so one set of cases serves both sides.
  switch (piece * side) {
    case Pawn: rc = PawnTargets(from, move, board, &targets); break;
    case Rook: rc = RookTargets(from, side, board, &targets); break;
    case Bishop: rc = BishopTargets(from, side, board, &targets); break;
    case Knight: rc = KnightTargets(from, side, board, &targets); break;
    case Queen: rc = QueenTargets(from, side, board, &targets); break;
    case King: rc = KingTargets(from, move, board, &targets); break;
    default: return false;
  }
  if (rc != 0 || std::find(targets.begin(), targets.end(), to) == targets.end()) return false;

  // The trial move is played on a copy, so the caller's board stays unchanged. A promoting pawn
  // remains a pawn here, which does not matter: it shields its king just as a new piece would.
  TRedudebrett copy = board;
  copy[to] = copy[from];
  copy[from] = Empty;
  // The captured pawn stands behind the target cell: with White capturing on 75 it is removed from
  // 65. Left in place, it could hide an attack along the line it was blocking.
  if (piece * side == Pawn && move.EnPassantCell != 0 && to == move.EnPassantCell)
    copy[to - 10 * side] = Empty;

  // The king is looked up after the trial move because it may be the piece that moved.
  const int king = FindKing(side == 1, copy);
  if (king < 0) return false;
  return !IsSquareAttacked(king, side, copy);
}

std::string MessageText(int number, bool english) {
  static const char* const texts[6][2] = {
      {"Kann Datei nicht lesen.", "Cannot read file."},
      {"Partie nicht gefunden.", "Game not found."},
      {"Fehler im PGN-Format.", "Error in PGN."},
      {"Beim Einlesen der Z\xC3\xBCge ist ein Fehler aufgetreten.", "Error reading moves."},
      {"Datei nicht gefunden.", "File not found."},
      {"Partie konnte nicht gespeichert werden.", "Could not save game."}};
  // Numbers start at 1 and the table at 0, so 3 in English reads row 2, column 1. A number outside
  // the table gives an empty string.
  if (number < 1 || number > 6) return {};
  return texts[number - 1][english ? 1 : 0];
}
