// Move generation, make and unmake of the built-in player.
#include <cstdlib>

#include "chess/player.h"

namespace {

// Off-board cells must be excluded by name, as a sign test alone would take them for white pieces.
bool isWhite(int code) { return code > 0 && code != OffBoard; }
bool isBlack(int code) { return code < 0; }
bool ofSide(int code, int side) { return side == 1 ? isWhite(code) : isBlack(code); }
// Piece codes outside -6..6 (other than off-board) are not pieces.
int kindOf(int code) {
  const int k = std::abs(code);
  return k <= King ? k : 0;
}
// Compares only the two cells, so all four promotions of one pawn step match the same entry.
bool sameMove(const TMovePair& p, int from, int to) { return p.From == from && p.To == to; }

}  // namespace

int TComputerPlayer::pieceAt(int cell) const {
  return cell >= 0 && cell < 120 ? GameBoard[static_cast<std::size_t>(cell)] : OffBoard;
}

// Takes the next free slot, resets it and returns it for the caller to complete. The reference
// stays valid because the stack is a fixed array.
TMoveRecord& TComputerPlayer::pushRecord(int from, int to) {
  // Past the last slot nothing is written any more.
  thread_local TMoveRecord discard;
  if (MoveStackTop >= MoveStackSize) {
    // Callers still write through the reference, so they get a scratch record; being thread_local,
    // it is not shared between searching threads.
    discard = TMoveRecord{};
    return discard;
  }
  TMoveRecord& r = MoveStack[static_cast<std::size_t>(MoveStackTop)];
  r = TMoveRecord{};
  r.Figure = 0;
  r.From = static_cast<int16_t>(from);
  r.To = static_cast<int16_t>(to);
  ++MoveStackTop;
  // Filling the guard slot is what raises the overflow. With 19 * 218 + 1 slots that is index
  // 4142. StackOverflow makes StopRequested true, so a running search can unwind.
  if (MoveStackTop == MoveStackSize) {
    StackOverflow = true;
    Hooks->FatalError(MoveStackOverflowText);
  }
  return r;
}

void TComputerPlayer::PushQuietMove(int from, int to) {
  if (MoveStackTop >= MoveStackSize) return;
  const int ply = SearchPly;
  // Multiplying by the side makes the mover's own pieces positive for both colours.
  const int mover = GameBoard[from] * EngineSide;
  // Mobility is a by-product of generation: each quiet bishop or rook move adds the centre value
  // of its target.
  if (mover == Bishop || mover == Rook) MobilitySum[ply] += CentreTable[to];
  TMoveRecord& r = pushRecord(from, to);
  // The first match decides: the principal variation before the first and second killer. Other
  // quiet moves keep score 0.
  if (sameMove(PrincipalVariation[0][ply], from, to))
    r.Score = 250;
  else if (sameMove(KillerMoves[ply].First, from, to))
    r.Score = 200;
  else if (sameMove(KillerMoves[ply].Second, from, to))
    r.Score = 150;
}

void TComputerPlayer::PushCaptureMove(int from, int to) {
  if (MoveStackTop >= MoveStackSize) return;
  const int captured = kindOf(GameBoard[to]);
  // Taking a king is never generated; EngineEvaluate reports such a position by its mate score
  // instead.
  if (captured == King) return;
  const int ply = SearchPly;
  // A valuable victim and a cheap attacker come first: pawn takes queen scores 900 - 12 = 888,
  // queen takes pawn 100 - 112 = -12.
  const int score = PieceValues[captured] - PieceValues[kindOf(GameBoard[from])] / 8;
  TMoveRecord& r = pushRecord(from, to);
  r.Captured = static_cast<int16_t>(captured);
  r.Score = score;
  if (ply > 0 && to == LastTargetCell[ply - 1]) r.Score += 300;
  if (sameMove(PrincipalVariation[0][ply], from, to))
    r.Score += 250;
  else if (sameMove(KillerMoves[ply].First, from, to))
    r.Score += 200;
  else if (sameMove(KillerMoves[ply].Second, from, to))
    r.Score += 150;
}

void TComputerPlayer::PushEnPassantMove(int from, int to, int taken) {
  if (MoveStackTop >= MoveStackSize) return;
  // The guard slot is filled here directly, because pushRecord would report the other text.
  if (MoveStackTop == MoveStackSize - 1) {
    // This list has its own wording of the overflow message.
    TMoveRecord& r = MoveStack[static_cast<std::size_t>(MoveStackTop)];
    r = TMoveRecord{};
    r.Figure = 0;
    r.From = static_cast<int16_t>(from);
    r.To = static_cast<int16_t>(to);
    r.Captured = 1;
    r.EnPassantCell = static_cast<int16_t>(taken);
    r.Score = PawnValue;
    ++MoveStackTop;
    StackOverflow = true;
    Hooks->FatalError(EnPassantStackOverflowText);
    return;
  }
  TMoveRecord& r = pushRecord(from, to);
  r.Captured = 1;
  r.EnPassantCell = static_cast<int16_t>(taken);
  r.Score = PawnValue;
}

// Adds one record per promotion kind, queen first, as a capture or a quiet move depending on the
// target cell.
void TComputerPlayer::PushPromotionMoves(int from, int to) {
  for (int kind : {Queen, Knight, Bishop, Rook}) {
    const int before = MoveStackTop;
    if (GameBoard[to] != Empty)
      PushCaptureMove(from, to);
    else
      PushQuietMove(from, to);
    // The push may have added nothing, for a king on the target or a full stack. Only a stack that
    // grew has a new record at the old top.
    if (MoveStackTop > before && before < MoveStackSize)
      MoveStack[static_cast<std::size_t>(before)].Promotion = static_cast<int16_t>(kind);
  }
}

// Writes the moves of EngineSide for the current ply to the stack without testing whether the own
// king is left in check; callers find that out after making the move. With a at 0 or below,
// ordinary quiet moves are left out, while captures, promotions, en passant and castling still
// come.
void TComputerPlayer::EngineGenerateMoves(int a) {
  const int ply = SearchPly;
  // Restarting at the ply's first slot discards its old list and those of deeper plies.
  MoveStackTop = PlyFirstMove[ply];
  MobilitySum[ply] = 0;
  const int side = EngineSide;

  for (int cell = 21; cell <= 98; ++cell) {
    const int code = GameBoard[cell];
    if (code == Empty || code == OffBoard || !ofSide(code, side)) continue;
    const int kind = kindOf(code);
    if (kind == 0) continue;
    if (kind == Pawn) {
      if (side == 1) {
        if (GameBoard[cell + 10] == Empty) {
          if (cell >= 81) {
            PushPromotionMoves(cell, cell + 10);
          } else if (a > 0) {
            PushQuietMove(cell, cell + 10);
            // Only reached when the single step was free, so both cells are known to be empty.
            // Cells up to 38 are White's pawn row.
            if (cell <= 38 && GameBoard[cell + 20] == Empty) {
              const int top = MoveStackTop;
              PushQuietMove(cell, cell + 20);
              // The passed cell marks the double step: 35 to 55 stores 45. EngineMakeMove turns it
              // into the next ply's en-passant cell.
              if (MoveStackTop > top && top < MoveStackSize)
                MoveStack[static_cast<std::size_t>(top)].EnPassantCell = static_cast<int16_t>(cell + 10);
            }
          }
        }
        for (int t : {cell + 11, cell + 9})
          if (isBlack(GameBoard[t])) {
            if (cell >= 81)
              PushPromotionMoves(cell, t);
            else
              PushCaptureMove(cell, t);
          }
      } else {
        // Black's mirror: promotion from row 3, double step from row 8.
        if (GameBoard[cell - 10] == Empty) {
          if (cell <= 38) {
            PushPromotionMoves(cell, cell - 10);
          } else if (a > 0) {
            PushQuietMove(cell, cell - 10);
            if (cell >= 81 && GameBoard[cell - 20] == Empty) {
              const int top = MoveStackTop;
              PushQuietMove(cell, cell - 20);
              if (MoveStackTop > top && top < MoveStackSize)
                MoveStack[static_cast<std::size_t>(top)].EnPassantCell = static_cast<int16_t>(cell - 10);
            }
          }
        }
        for (int t : {cell - 11, cell - 9})
          if (isWhite(GameBoard[t])) {
            if (cell <= 38)
              PushPromotionMoves(cell, t);
            else
              PushCaptureMove(cell, t);
          }
      }
      continue;
    }
    const TPieceMoveRange& range = PieceMoveRanges[static_cast<std::size_t>(kind)];
    // The test d >= 0 skips a kind whose span is -1.
    for (int d = range.First; d <= range.Last && d >= 0; ++d) {
      const int step = DirectionOffsets[static_cast<std::size_t>(d)];
      int to = cell + step;
      // Border cells are not Empty, so a slide ends there without a bounds test.
      while (GameBoard[to] == Empty) {
        if (a > 0) PushQuietMove(cell, to);
        if (!range.Slides) break;
        to += step;
      }
      // A piece that does not slide left the loop on an empty cell, which must not be taken for a
      // capture.
      const int target = GameBoard[to];
      if (target != Empty && target != OffBoard && ofSide(target, -side)) PushCaptureMove(cell, to);
    }
  }

  const int e = EnPassantByPly[ply];
  // The range keeps e - 11 and e + 11 inside the 120-cell board.
  if (e != 0 && e > 20 && e < 99) {
    if (side == 1) {
      // After Black's 85 to 65 the passed cell is 75: White pawns on 66 or 64 may take, and the
      // pawn removed stands on 65.
      if (GameBoard[e - 9] == Pawn) PushEnPassantMove(e - 9, e, e - 10);
      if (GameBoard[e - 11] == Pawn) PushEnPassantMove(e - 11, e, e - 10);
    } else {
      if (GameBoard[e + 9] == -Pawn) PushEnPassantMove(e + 9, e, e + 10);
      if (GameBoard[e + 11] == -Pawn) PushEnPassantMove(e + 11, e, e + 10);
    }
  }

  if (side == 1) {
    // A zero counter means nothing has left or entered the cell, so the king and rook are still
    // the original ones. The king's start, middle and target cells must not be attacked; in long
    // castling the rook also passes 22, which only has to be empty.
    if (WhiteKingCell == 25 && MoveCounters[25] == 0) {
      if (GameBoard[28] == Rook && MoveCounters[28] == 0 && GameBoard[26] == Empty &&
          GameBoard[27] == Empty && !IsCellAttacked(25, -1) && !IsCellAttacked(26, -1) &&
          !IsCellAttacked(27, -1)) {
        const int top = MoveStackTop;
        PushQuietMove(25, 27);
        // Castling is stored as a king move with a mark, and make and unmake move the rook from
        // that mark.
        if (MoveStackTop > top && top < MoveStackSize) MoveStack[static_cast<std::size_t>(top)].Castling = 1;
      }
      if (GameBoard[21] == Rook && MoveCounters[21] == 0 && GameBoard[22] == Empty &&
          GameBoard[23] == Empty && GameBoard[24] == Empty && !IsCellAttacked(25, -1) &&
          !IsCellAttacked(24, -1) && !IsCellAttacked(23, -1)) {
        const int top = MoveStackTop;
        PushQuietMove(25, 23);
        if (MoveStackTop > top && top < MoveStackSize) MoveStack[static_cast<std::size_t>(top)].Castling = 2;
      }
    }
  } else {
    if (BlackKingCell == 95 && MoveCounters[95] == 0) {
      if (GameBoard[98] == -Rook && MoveCounters[98] == 0 && GameBoard[96] == Empty &&
          GameBoard[97] == Empty && !IsCellAttacked(95, 1) && !IsCellAttacked(96, 1) &&
          !IsCellAttacked(97, 1)) {
        const int top = MoveStackTop;
        PushQuietMove(95, 97);
        if (MoveStackTop > top && top < MoveStackSize) MoveStack[static_cast<std::size_t>(top)].Castling = 1;
      }
      if (GameBoard[91] == -Rook && MoveCounters[91] == 0 && GameBoard[92] == Empty &&
          GameBoard[93] == Empty && GameBoard[94] == Empty && !IsCellAttacked(95, 1) &&
          !IsCellAttacked(94, 1) && !IsCellAttacked(93, 1)) {
        const int top = MoveStackTop;
        PushQuietMove(95, 93);
        if (MoveStackTop > top && top < MoveStackSize) MoveStack[static_cast<std::size_t>(top)].Castling = 2;
      }
    }
  }

  // The end of this list is also the start of the next ply's, so a search needs this set before it
  // goes one ply deeper.
  PlyFirstMove[ply + 1] = MoveStackTop;
}

// Plays stack record i for EngineSide and opens a new ply with its own balance, material and
// en-passant cell. With g set it also updates the figures through the hooks. A refused move
// changes nothing but shows a message, so the caller must not unmake it.
void TComputerPlayer::EngineMakeMove(int i, bool g) {
  if (i < 0 || i >= MoveStackSize) {
    Hooks->ShowMessage(OutOfBoundsText);
    return;
  }
  TMoveRecord& m = MoveStack[static_cast<std::size_t>(i)];
  const int from = m.From, to = m.To, t = m.EnPassantCell;
  // MoveCounters ends at cell 98, and the per-ply arrays have just one entry past MaxPly - 1.
  if (from < 0 || from > 98 || to < 0 || to > 98 || t < 0 || t > 98 || SearchPly >= MaxPly) {
    Hooks->ShowMessage(OutOfBoundsText);
    return;
  }
  ++MoveNumber;
  LastMadeMove = i;
  const int p = ++SearchPly;

  LastTargetCell[p] = to;
  EnPassantByPly[p] = 0;
  // The balance belongs to the side to move, so it changes sign each ply. White taking a rook from
  // an even position leaves Black with -500.
  MaterialBalance[p] = -MaterialBalance[p - 1];
  PieceMaterial[p] = PieceMaterial[p - 1];
  ++MoveCounters[from];
  // Counting the target too ends castling with a rook that was captured on its home cell.
  ++MoveCounters[to];

  const bool grafik = g && Hooks->GrafikMode();
  int takenFigure = -1;
  // An empty cell here is the one passed by a double step; an occupied one holds the pawn taken en
  // passant. The test must come before the board changes.
  if (t != 0 && GameBoard[t] == Empty) {
    EnPassantByPly[p] = t;
  } else if (t != 0) {
    if (g) {
      // Converts a cell to file and row counted from rank 8: cell 65 becomes 4, 3.
      takenFigure = Hooks->FindFigureAt(t % 10 - 1, 9 - t / 10);
      // Stored plus one, so an index of -1 becomes 0.
      m.Figure = static_cast<int16_t>(takenFigure + 1);
    }
    GameBoard[t] = Empty;
    MaterialBalance[p] -= PawnValue;
  } else if (m.Captured != 0) {
    if (g) m.Figure = static_cast<int16_t>(Hooks->FindFigureAt(to % 10 - 1, 9 - to / 10) + 1);
    const int v = PieceValues[static_cast<std::size_t>(kindOf(m.Captured))];
    MaterialBalance[p] -= v;
    // Pawns are not part of PieceMaterial, and no other kind has the value 100.
    if (v != PawnValue) PieceMaterial[p] -= v;
  }

  GameBoard[to] = GameBoard[from];
  GameBoard[from] = Empty;

  const int k = kindOf(m.Promotion);
  if (k != 0) {
    // Overwrites the pawn that was just moved here.
    GameBoard[to] = EngineSide * k;
    // The pawn is exchanged for the piece: a new queen costs the opponent another 900 - 100 = 800.
    MaterialBalance[p] -= PieceValues[k] - PawnValue;
    PieceMaterial[p] += PieceValues[k];
  } else if (m.Castling == 1) {
    // The king is already on 27, so the rook goes from 28 to 26. In long castling, with the king
    // on 23, it goes from 21 to 24.
    GameBoard[to + 1] = Empty;
    GameBoard[to - 1] = Rook * EngineSide;
    CastledBySide[static_cast<std::size_t>(EngineSide + 1)] = true;
  } else if (m.Castling == 2) {
    GameBoard[to - 2] = Empty;
    GameBoard[to + 1] = Rook * EngineSide;
    CastledBySide[static_cast<std::size_t>(EngineSide + 1)] = true;
  }

  if (GameBoard[to] == King) WhiteKingCell = to;
  if (GameBoard[to] == -King) BlackKingCell = to;

  if (g) {
    if (grafik) {
      // Both conditions hold only for en passant, where the taken pawn is not on the target cell.
      if (t != 0 && takenFigure >= 0) {
        Hooks->PlayAttack(takenFigure);
        Hooks->PlaceCapturedFigure(takenFigure);
      }
      if (k != 0) {
        Hooks->ChangeFigureKindAt(from % 10 - 1, 9 - from / 10,
                                  Hooks->PieceCodeToKind(EngineSide * k));
        Hooks->PlayPromotionSound();
      }
    } else {
      Hooks->RebuildFiguresFromBoard();
    }
  }

  // Flipped last, because every step above needs the mover's side. SideToMove is left to the game.
  EngineSide = static_cast<int16_t>(-EngineSide);
}

// Takes back record i, which must be the last move made. The balance, material and en-passant cell
// need no repair, as stepping down a ply brings back the older entries.
void TComputerPlayer::EngineUnmakeMove(int i) {
  if (i < 0 || i >= MoveStackSize) return;
  TMoveRecord& m = MoveStack[static_cast<std::size_t>(i)];
  const int from = m.From, to = m.To, t = m.EnPassantCell;
  if (from < 0 || from > 98 || to < 0 || to > 98 || t < 0 || t > 98) return;
  --MoveNumber;
  // Flipped first, so that EngineSide is the mover again for the steps below.
  EngineSide = static_cast<int16_t>(-EngineSide);
  // A game move taken back after its ply was folded keeps the ply at 0.
  if (SearchPly > 0) --SearchPly;

  GameBoard[from] = GameBoard[to];
  GameBoard[to] = Empty;
  // A double step also has an en-passant cell but captures nothing, so Captured tells the two
  // apart.
  if (t != 0 && m.Captured == 1)
    GameBoard[t] = -EngineSide * Pawn;
  else if (m.Captured != 0)
    GameBoard[to] = -EngineSide * kindOf(m.Captured);
  --MoveCounters[from];
  --MoveCounters[to];

  if (m.Castling == 1) {
    GameBoard[to + 1] = GameBoard[to - 1];
    GameBoard[to - 1] = Empty;
    // A side castles at most once in a game, so before this move the flag was false.
    CastledBySide[static_cast<std::size_t>(EngineSide + 1)] = false;
  } else if (m.Castling == 2) {
    GameBoard[to - 2] = GameBoard[to + 1];
    GameBoard[to + 1] = Empty;
    CastledBySide[static_cast<std::size_t>(EngineSide + 1)] = false;
  }
  // Pawns have code 1 or -1, the same as the side, so this puts the pawn back.
  if (m.Promotion != 0) GameBoard[from] = EngineSide;

  if (GameBoard[from] == King) WhiteKingCell = from;
  if (GameBoard[from] == -King) BlackKingCell = from;
  m.Figure = -1;
}

// Folds the state after one game move into ply 0, so that the next move or search starts there
// again. It copies entry 1, so it suits a position exactly one ply deep.
void TComputerPlayer::ResetSearchPly() {
  if (SearchPly == 0) return;
  EnPassantByPly[0] = EnPassantByPly[1];
  MaterialBalance[0] = MaterialBalance[1];
  PieceMaterial[0] = PieceMaterial[1];
  SearchPly = 0;
}

// Looks outward from the cell for a piece of side s that could reach it, which avoids generating
// that side's moves.
bool TComputerPlayer::IsCellAttacked(int c, int s) const {
  // A missing king (cell -1) or any other off-board cell is never attacked.
  if (!IsPlayingCell(c)) return false;
  if (s == 1) {
    // White pawns capture upwards, so they stand one row below the cell; Black's stand one row
    // above.
    if (GameBoard[c - 9] == Pawn || GameBoard[c - 11] == Pawn) return true;
  } else {
    if (GameBoard[c + 9] == -Pawn || GameBoard[c + 11] == -Pawn) return true;
  }
  const int knight = s == 1 ? Knight : -Knight;
  // Offsets 8 to 15 are the knight jumps, whose pattern is symmetric, so looking from the target
  // works too.
  for (int d = 8; d <= 15; ++d)
    if (GameBoard[c + DirectionOffsets[d]] == knight) return true;
  for (int d = 0; d <= 7; ++d) {
    const int step = DirectionOffsets[d];
    int x = c + step;
    // The distance matters only for a king, which attacks just the next cell.
    int steps = 1;
    while (GameBoard[x] == Empty) {
      x += step;
      ++steps;
    }
    const int code = GameBoard[x];
    if (code == OffBoard || !ofSide(code, s)) continue;
    const int kind = kindOf(code);
    if (kind == King) {
      // The direction must belong to the piece found: a rook counts on rays 4 to 7, a bishop on 0
      // to 3, a queen on all eight. Knights and pawns never match here and were tested above.
      if (steps == 1) return true;
    } else if (kind != 0 && d >= PieceMoveRanges[kind].First && d <= PieceMoveRanges[kind].Last) {
      return true;
    }
  }
  return false;
}

// Counts the move paths of the given depth, for checking the generator. Each move is made and
// taken back on this object, so the position is unchanged afterwards.
uint64_t TComputerPlayer::Perft(int depth) {
  if (depth <= 0) return 1;
  EngineGenerateMoves(1);
  // Deeper calls write their lists from last onwards, so the records from first to last - 1
  // survive the recursion.
  const int first = PlyFirstMove[SearchPly], last = PlyFirstMove[SearchPly + 1];
  uint64_t nodes = 0;
  for (int i = first; i < last; ++i) {
    const int mover = EngineSide;
    EngineMakeMove(i, false);
    const int king = mover == 1 ? WhiteKingCell : BlackKingCell;
    // A move that leaves the mover's king attacked is not counted. At depth 1 the legal moves are
    // counted directly, which saves a call for each.
    if (!IsCellAttacked(king, -mover)) nodes += depth == 1 ? 1 : Perft(depth - 1);
    EngineUnmakeMove(i);
  }
  return nodes;
}
