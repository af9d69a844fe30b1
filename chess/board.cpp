/*
 * Supplies the constant tables of the game and the two functions that read them with a range
 * check. Both boards grow from one empty mailbox, so their border cells are the same.
 */
#include "chess/board.h"

#include <stdexcept>

const char PieceLetters[14] = "kqnbrp PRBNQK";

char PieceLetter(int code) {
  if (code < -6 || code > 6) return ' ';
  // The shift by 6 makes the lowest code index 0: -6 gives 'k', 0 gives the space at index 6, and
  // 6 gives 'K' at index 12.
  return PieceLetters[code + 6];
}

const std::array<const char*, 64> SquareNames = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2",
    "f2", "g2", "h2", "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4",
    "c4", "d4", "e4", "f4", "g4", "h4", "a5", "b5", "c5", "d5", "e5", "f5", "g5",
    "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6", "a7", "b7", "c7", "d7",
    "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};

std::string SquareName(int squareIndex) {
  if (squareIndex < 0 || squareIndex > 63)
    throw std::out_of_range("square index " + std::to_string(squareIndex));
  return SquareNames[static_cast<std::size_t>(squareIndex)];
}

namespace {

constexpr TRedudebrett makeEmptyBoard() {
  TRedudebrett b{};
  for (int c = 0; c < 120; ++c) b[c] = IsPlayingCell(c) ? Empty : OffBoard;
  return b;
}

constexpr TRedudebrett makeStartBoard() {
  TRedudebrett b = makeEmptyBoard();
  const int back[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
  for (int f = 0; f < 8; ++f) {
    b[21 + f] = back[f];
    b[31 + f] = Pawn;
    b[81 + f] = -Pawn;
    b[91 + f] = -back[f];
  }
  return b;
}

}  // namespace

// Both initializers are constant expressions, so the boards are filled before any dynamic
// initializer elsewhere can read them.
const TRedudebrett EmptyBoard = makeEmptyBoard();
const TRedudebrett StartBoard = makeStartBoard();
