/*
 * Sets up the computer player's position state, either for a new game or from a given board.
 * ResetGameState also fills the movement and value tables that generation, attack tests and
 * evaluation index, so the constructor runs it before anything else can use the object.
 * SetPositionFromBoard replaces only the position and relies on those tables being filled.
 * Everything derived from the board goes into ply 0, and the later plies are built from it as
 * moves are made.
 */
#include "chess/player.h"

#include <cstdlib>

// The literal is split after \xBC because the following 'b' is a hex digit and would be read as
// part of the escape.
const char* const MoveStackOverflowText = "FEHLER: Zugstapel\xC3\xBC" "berlauf, Programm wird beendet";
const char* const EnPassantStackOverflowText =
    "FEHLER: Zugstapel \xC3\xBC" "berlauf, Programm wird beendet";
const char* const OutOfBoundsText = "Out of bounds!";

// A function-local static is built on first use, so a player constructed during static
// initialisation can already point to it.
IGameHooks& NullGameHooks() {
  static TNullGameHooks hooks;
  return hooks;
}

TComputerPlayer& GamePlayer() {
  static TComputerPlayer player;
  return player;
}

namespace {

// Rows from rank 8 down to rank 1, files a..h.
constexpr int CentreRows[8][8] = {
    {4, 0, 8, 12, 12, 8, 0, 4},     {4, 8, 12, 16, 16, 12, 8, 4},
    {8, 12, 16, 20, 20, 16, 12, 8}, {12, 16, 20, 24, 24, 20, 16, 12},
    {12, 16, 20, 24, 24, 20, 16, 12}, {8, 12, 16, 20, 20, 16, 12, 8},
    {4, 8, 12, 16, 16, 12, 8, 4},   {4, 0, 8, 12, 12, 8, 0, 4}};

// White pawns, rows from rank 7 down to rank 1.
constexpr int PawnRows[7][8] = {
    {18, 18, 28, 32, 32, 20, 20, 20}, {12, 12, 22, 28, 28, 14, 14, 14},
    {10, 10, 20, 26, 26, 10, 10, 10}, {8, 8, 16, 22, 22, 4, 4, 4},
    {6, 6, 8, 8, 8, 4, 6, 6},         {4, 4, 0, 0, 0, 6, 6, 6},
    {0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

TComputerPlayer::TComputerPlayer() { ResetGameState(); }

void TComputerPlayer::ResetGameState() {
  GameBoard = StartBoard;
  MoveNumber = 0;
  WhiteKingCell = 25;
  BlackKingCell = 95;
  CastledBySide = {};
  for (int c = 21; c <= 98; ++c) MoveCounters[c] = 0;
  EnPassantByPly = {};
  PieceMaterial[0] = StartMaterial;
  MaterialBalance[0] = 0;
  PlyFirstMove[0] = 0;
  SearchPly = 0;
  EngineSide = 1;
  SideToMove = 1;
  // A mate or stalemate of the old game ends with it.
  MatedFlag = false;

  DirectionOffsets = {-9, -11, 9, 11, -1, 10, 1, -10, 19, 21, 12, -8, -19, -21, -12, 8};
  // Indexed by piece kind, in the same order as PieceValues; each entry is a span of
  // DirectionOffsets. Kind 3, the bishop, uses the diagonals 0..3, the rook 4..7 and the knight
  // 8..15. The pawn's -1 means it has no span, as its moves are generated separately.
  PieceMoveRanges = {TPieceMoveRange{0, 0, false}, {-1, -1, false}, {4, 7, true}, {0, 3, true},
                     {8, 15, false},               {0, 7, true},    {0, 7, false}};
  PieceValues = {0, PawnValue, RookValue, BishopValue, KnightValue, QueenValue, KingValue};

  CentreTable = {};
  PawnTableWhite = {};
  PawnTableBlack = {};
  for (int rank = 1; rank <= 8; ++rank)
    for (int file = 1; file <= 8; ++file) {
      // The rows are written from rank 8 down: rank 1, file 5 reads CentreRows[7][4], which is 12.
      CentreTable[CellOf(rank, file)] = CentreRows[8 - rank][file - 1];
      if (rank <= 7) {
        PawnTableWhite[CellOf(rank, file)] = PawnRows[7 - rank][file - 1];
        // Black's value on rank r is White's on rank 9 - r.
        if (rank >= 2) PawnTableBlack[CellOf(9 - rank, file)] = PawnRows[7 - rank][file - 1];
      }
    }
}

void TComputerPlayer::SetPositionFromBoard(const TRedudebrett& board, const TZug& state) {
  GameBoard = board;
  // Any value other than 1 means Black. This must precede RecountBoard, which takes the balance
  // from EngineSide's view.
  EngineSide = SideToMove = state.SideToMove == 1 ? 1 : -1;
  SearchPly = 0;
  RecountBoard();

  // A home cell counts as untouched exactly while a right that needs it is held.
  for (int c : {25, 21, 28, 95, 91, 98}) MoveCounters[c] = 1;
  const uint8_t rights = state.CastlingRights;
  // Both rights of a side clear the king's counter, so holding just one leaves the other rook at 1
  // and that castling blocked.
  if (rights & CastleWhiteShort) MoveCounters[25] = MoveCounters[28] = 0;
  if (rights & CastleWhiteLong) MoveCounters[25] = MoveCounters[21] = 0;
  if (rights & CastleBlackLong) MoveCounters[95] = MoveCounters[91] = 0;
  if (rights & CastleBlackShort) MoveCounters[95] = MoveCounters[98] = 0;

  EnPassantByPly[0] = state.EnPassantCell;
}

void TComputerPlayer::RecountBoard() {
  WhiteKingCell = BlackKingCell = -1;
  int white = 0, black = 0, material = 0;
  for (int c = 21; c <= 98; ++c) {
    const int code = GameBoard[c];
    // Codes outside -6..6 would index past PieceValues.
    if (code == OffBoard || code == Empty || code < -6 || code > 6) continue;
    const int kind = std::abs(code);
    if (code == King) WhiteKingCell = c;
    if (code == -King) BlackKingCell = c;
    (code > 0 ? white : black) += PieceValues[kind];
    // Material counts pieces without pawns, while the balance includes them. EngineMakeMove keeps
    // the same split.
    if (kind != Pawn) material += PieceValues[kind];
  }
  PieceMaterial[0] = material;
  MaterialBalance[0] = EngineSide == 1 ? white - black : black - white;
}

void TComputerPlayer::ClearMoveStack() {
  TMoveRecord zero;
  // A fresh record has Figure -1; cleared records hold 0 there.
  zero.Figure = 0;
  MoveStack.fill(zero);
}
