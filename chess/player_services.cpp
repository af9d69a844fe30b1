// The built-in player's position serving the game as its rules engine.
#include <cctype>
#include <cstdlib>

#include "chess/fen.h"
#include "chess/player.h"

// Scans the board for the king instead of using the stored king cells, so it also works on a
// position that is still being set up. Without a king of that side the result is false.
bool TComputerPlayer::IsKingInCheck(int side) const {
  bool attacked = false;
  for (int c = 21; c <= 98; ++c)
    if (GameBoard[c] == side * King && IsCellAttacked(c, -side)) attacked = true;
  return attacked;
}

// Requires exactly one king per colour, no pawn on an end rank, and that the side which is not to
// move is not in check, since its king could otherwise be captured at once.
bool TComputerPlayer::IsSetupPositionValid() const {
  int whiteKings = 0, blackKings = 0;
  for (int c = 21; c <= 98; ++c) {
    const int code = GameBoard[c];
    if (code == King) ++whiteKings;
    if (code == -King) ++blackKings;
    // Pawns on the first or last rank have no place in the player's tables.
    const int rank = RankOfCell(c);
    if ((code == Pawn || code == -Pawn) && (rank == 1 || rank == 8)) return false;
  }
  if (whiteKings != 1 || blackKings != 1) return false;
  return EngineSide == 1 ? !IsKingInCheck(-1) : !IsKingInCheck(1);
}

// Accepts upper-case letters only and ignores whatever follows the second character. E4 gives (3 +
// 2) * 10 + 5 = 55; 0 reports a bad name, as no playing cell has that number.
int TComputerPlayer::SquareNameToCell(const std::string& text) {
  if (text.size() < 2) return 0;
  const char l = text[0], d = text[1];
  if (l < 'A' || l > 'H' || d < '1' || d > '8') return 0;
  return (d - '1' + 2) * 10 + (l - 'A' + 1);
}

std::string TComputerPlayer::CellToSquareName(int c) const {
  // The range test must come first, because it keeps the GameBoard index within bounds. The
  // OffBoard test then catches border cells between the ranks, such as 30.
  if (c < 21 || c > 98 || GameBoard[c] == OffBoard) return "--";
  std::string name;
  // Cell 55 gives 5 + 64, the letter E, lowered to e, and then 5 + 47, the digit 4.
  name += static_cast<char>(std::tolower(c % 10 + 64));
  name += static_cast<char>(c / 10 + 47);
  return name;
}

// Finds the text among the generated moves, makes the move and then tests the mover's king,
// because a generated move may still expose it. A legal move stays on the board unless testOnly is
// set; a rejected one is taken back. The result is false for short text, an unknown move or an
// exposed king.
bool TComputerPlayer::TryMoveText(const std::string& moveText, bool testOnly) {
  std::string text = moveText;
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (text.size() < 4) return false;
  const int from = SquareNameToCell(text.substr(0, 2));
  const int to = SquareNameToCell(text.substr(2, 2));

  EngineGenerateMoves(1);
  const int ply = SearchPly;
  int found = -1;
  for (int i = PlyFirstMove[ply]; i < PlyFirstMove[ply + 1] && i < MoveStackSize; ++i)
    if (MoveStack[i].From == from && MoveStack[i].To == to) {
      found = i;
      break;
    }
  if (found < 0) return false;

  // The four promotions follow each other: queen, knight, bishop, rook.
  if (MoveStack[found].Promotion != 0 && text.size() >= 5) {
    // The text is in upper case by now, so e7e8s reaches this as E7E8S and selects the knight, one
    // entry after the queen. A missing or different letter leaves the queen.
    const int step = text[4] == 'S' ? 1 : text[4] == 'L' ? 2 : text[4] == 'T' ? 3 : 0;
    if (found + step < PlyFirstMove[ply + 1]) found += step;
  }

  ResetSearchPly();
  // Both values are read before the move is made: one to restore LastMadeMove after a rejection,
  // the other so that the king test concerns the side that moved.
  const int lastMade = LastMadeMove;
  const int mover = EngineSide;
  EngineMakeMove(found, !testOnly);
  const bool exposed =
      mover == 1 ? IsCellAttacked(WhiteKingCell, -1) : IsCellAttacked(BlackKingCell, 1);
  if (exposed) {
    const int king = mover == 1 ? WhiteKingCell : BlackKingCell;
    Hooks->ShowCenterMessage(std::string(mover == 1 ? "White king at " : "Black king at ") +
                                 CellToSquareName(king) + " is checked!",
                             24, 30, 0x80FFFF);
    Hooks->ApplyMoveToViews(found, false);
    EngineUnmakeMove(found);
    LastMadeMove = lastMade;
    return false;
  }
  if (testOnly) EngineUnmakeMove(found);
  return true;
}

std::string TComputerPlayer::GetPositionFEN() const {
  TZug state;
  state.CastlingRights = 0;
  // Castling rights are not stored but derived: king and rook must stand on their home cells with
  // move counters of zero.
  if (GameBoard[25] == King && MoveCounters[25] == 0) {
    if (GameBoard[28] == Rook && MoveCounters[28] == 0) state.CastlingRights |= CastleWhiteShort;
    if (GameBoard[21] == Rook && MoveCounters[21] == 0) state.CastlingRights |= CastleWhiteLong;
  }
  if (GameBoard[95] == -King && MoveCounters[95] == 0) {
    if (GameBoard[98] == -Rook && MoveCounters[98] == 0) state.CastlingRights |= CastleBlackShort;
    if (GameBoard[91] == -Rook && MoveCounters[91] == 0) state.CastlingRights |= CastleBlackLong;
  }
  state.SideToMove = SideToMove == 1 ? 1 : -1;
  const int ep = EnPassantByPly[0];
  state.EnPassantCell = static_cast<int8_t>(IsPlayingCell(ep) ? ep : 0);
  // MoveNumber counts single moves from zero, so 0 and 1 both give full move 1, and 2 gives full
  // move 2.
  return BoardToFEN(GameBoard, state, MoveNumber / 2 + 1, false);
}

void TComputerPlayer::CollectMoveTargets(int p, int c) {
  TargetCells.clear();
  if (!IsPlayingCell(c)) return;
  // Converts a cell to zero-based column and row, with row 0 at the eighth rank: cell 21 becomes
  // 0, 7 and cell 98 becomes 7, 0.
  auto add = [this](int cell) { TargetCells.push_back({cell % 10 - 1, 9 - cell / 10}); };
  const bool white = p > 0;
  auto enemy = [&](int code) {
    return code != OffBoard && code != Empty && (white ? code < 0 : code > 0);
  };

  if (p == Pawn || p == -Pawn) {
    // The pawn code doubles as the direction of travel, which relies on Pawn being 1.
    const int s = p;
    if (GameBoard[c + 10 * s] == Empty) {
      add(c + 10 * s);
      if ((s == 1 ? c <= 38 : c >= 81) && GameBoard[c + 20 * s] == Empty) add(c + 20 * s);
    }
    for (int t : {c + 11 * s, c + 9 * s})
      if (enemy(GameBoard[t])) add(t);
    const int e = EnPassantByPly[static_cast<std::size_t>(SearchPly)];
    // Only the side to move may capture en passant. For a target of 75 the white pawn must stand
    // on 66 or 64.
    if (e != 0 && IsPlayingCell(e) && p == EngineSide) {
      if (EngineSide == 1) {
        if (GameBoard[e - 9] == p && c == e - 9) add(e);
        if (GameBoard[e - 11] == p && c == e - 11) add(e);
      } else {
        if (GameBoard[e + 9] == p && c == e + 9) add(e);
        if (GameBoard[e + 11] == p && c == e + 11) add(e);
      }
    }
    return;
  }

  const int kind = std::abs(p);
  if (kind < Rook || kind > King) return;
  const TPieceMoveRange& range = PieceMoveRanges[static_cast<std::size_t>(kind)];
  for (int d = range.First; d <= range.Last; ++d) {
    const int step = DirectionOffsets[static_cast<std::size_t>(d)];
    int to = c + step;
    while (GameBoard[to] == Empty) {
      add(to);
      // A piece that does not slide stops here with to still on an empty cell, so the enemy test
      // after the loop cannot add that cell a second time.
      if (!range.Slides) break;
      to += step;
    }
    if (enemy(GameBoard[to])) add(to);
  }

  if (p == King && c == 25 && MoveCounters[25] == 0) {
    if (GameBoard[28] == Rook && MoveCounters[28] == 0 && GameBoard[26] == Empty &&
        GameBoard[27] == Empty && !IsCellAttacked(25, -1) && !IsCellAttacked(26, -1) &&
        !IsCellAttacked(27, -1))
      add(27);
    // The king's start, transit and target cells must not be attacked. Cell 22 is crossed by the
    // rook alone, so it only has to be empty.
    if (GameBoard[21] == Rook && MoveCounters[21] == 0 && GameBoard[24] == Empty &&
        GameBoard[23] == Empty && GameBoard[22] == Empty && !IsCellAttacked(25, -1) &&
        !IsCellAttacked(24, -1) && !IsCellAttacked(23, -1))
      add(23);
  }
  if (p == -King && c == 95 && MoveCounters[95] == 0) {
    if (GameBoard[98] == -Rook && MoveCounters[98] == 0 && GameBoard[96] == Empty &&
        GameBoard[97] == Empty && !IsCellAttacked(95, 1) && !IsCellAttacked(96, 1) &&
        !IsCellAttacked(97, 1))
      add(97);
    if (GameBoard[91] == -Rook && MoveCounters[91] == 0 && GameBoard[94] == Empty &&
        GameBoard[93] == Empty && GameBoard[92] == Empty && !IsCellAttacked(95, 1) &&
        !IsCellAttacked(94, 1) && !IsCellAttacked(93, 1))
      add(93);
  }
}
