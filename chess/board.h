// The board and the move record shared by every part of the game: the 10 x 12
// mailbox TRedudebrett, the 13-byte TZug, piece codes and square numberings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Piece codes: White positive, Black negative, 0 empty, 100 off the board.
enum : int {
  Empty = 0,
  Pawn = 1,
  Rook = 2,
  Bishop = 3,
  Knight = 4,
  Queen = 5,
  King = 6,
  OffBoard = 100
};

// Cell = 10 x row + column; playing cells are rows 2..9, columns 1..8
// (a1 = 21, h1 = 28, a8 = 91, h8 = 98). Every other cell holds 100.
using TRedudebrett = std::array<int32_t, 120>;

// Position and move record. Bytes 0..2 describe a position; the rest a move.
// Stored in saved games and passed by value between the controls: the byte
// layout is fixed.
struct TZug {
  uint8_t CastlingRights = 0;  // 0: bits 2 K, 4 Q, 8 k, 16 q
  int8_t EnPassantCell = 0;    // 1: cell passed by the last double step, 0 none
  int8_t SideToMove = 1;       // 2: 1 White, -1 Black (after the move)
  uint8_t From = 0;            // 3
  uint8_t To = 0;              // 4
  uint8_t EnPassantTaken = 0;  // 5: cell of the pawn taken en passant
  uint8_t Castling = 0;        // 6: 0 none, 1 short, 2 long, 3/4 Chess960
  int8_t Promotion = 0;        // 7: signed piece code
  int8_t Captured = 0;         // 8: signed piece code
  uint8_t Marks = 0;           // 9: 16 from-file, 32 from-rank, 64 "+", 128 "#"
  uint8_t Annotation = 0;      // 10: 0 none, 1 "!", 2 "!!", 3 "?", 4 "??", 5 "!?", 6 "?!"
  uint8_t Reserved1 = 0;       // 11: written as 0
  uint8_t Reserved2 = 0;       // 12: written as 0

  friend bool operator==(const TZug&, const TZug&) = default;
};

static_assert(sizeof(TZug) == 13, "TZug is a 13-byte record");
static_assert(std::is_standard_layout_v<TZug> && std::is_trivially_copyable_v<TZug>);
static_assert(offsetof(TZug, CastlingRights) == 0 && offsetof(TZug, EnPassantCell) == 1 &&
              offsetof(TZug, SideToMove) == 2 && offsetof(TZug, From) == 3 &&
              offsetof(TZug, To) == 4 && offsetof(TZug, EnPassantTaken) == 5 &&
              offsetof(TZug, Castling) == 6 && offsetof(TZug, Promotion) == 7 &&
              offsetof(TZug, Captured) == 8 && offsetof(TZug, Marks) == 9 &&
              offsetof(TZug, Annotation) == 10 && offsetof(TZug, Reserved1) == 11 &&
              offsetof(TZug, Reserved2) == 12);

// Castling-right bits of TZug::CastlingRights.
enum : uint8_t {
  CastleWhiteShort = 2,
  CastleWhiteLong = 4,
  CastleBlackShort = 8,
  CastleBlackLong = 16,
  CastleAll = 30
};

// Marks of TZug::Marks.
enum : uint8_t { MarkFromFile = 16, MarkFromRank = 32, MarkCheck = 64, MarkMate = 128 };

// Chess960 castling facts read from a FEN text (7 bytes).
struct TFischerInfo {
  uint8_t Flag = 0;        // 1 when the FEN carried the Chess960 marker
  uint8_t WhiteRook1 = 0;  // first White rook met (rank 8 to 1, file a to h)
  uint8_t WhiteRook2 = 0;  // last further White rook
  uint8_t BlackRook1 = 0;
  uint8_t BlackRook2 = 0;
  uint8_t WhiteKing = 0;
  uint8_t BlackKing = 0;

  friend bool operator==(const TFischerInfo&, const TFischerInfo&) = default;
};
static_assert(sizeof(TFischerInfo) == 7);

// "kqnbrp PRBNQK": the letter of piece code c is PieceLetters[c + 6].
extern const char PieceLetters[14];
char PieceLetter(int code);  // ' ' for codes outside -6..6

// Square index 0..63: a1 = 0, h1 = 7, a2 = 8, h8 = 63.
extern const std::array<const char*, 64> SquareNames;
// Throws std::out_of_range for an index outside 0..63.
std::string SquareName(int squareIndex);

extern const TRedudebrett StartBoard;
extern const TRedudebrett EmptyBoard;

// (index div 8) x 10 + (index mod 8) + 21.
constexpr int SquareToCell(int square) { return (square / 8) * 10 + (square % 8) + 21; }
// Defined for playing cells; an off-board cell gives a value outside 0..63.
constexpr int CellToSquare(int cell) { return (cell / 10 - 2) * 8 + (cell % 10 - 1); }

// Cell of a rank and a file, both counted from 1.
constexpr int CellOf(int rank, int file) { return (rank + 1) * 10 + file; }
constexpr int RankOfCell(int cell) { return cell / 10 - 1; }
constexpr int FileOfCell(int cell) { return cell % 10; }
constexpr bool IsPlayingCell(int cell) {
  return cell >= 21 && cell <= 98 && cell % 10 >= 1 && cell % 10 <= 8;
}
