// The PGN game reader: the text of one game into a header, a start position
// and a move tree with comments, NAGs and nested variations. Every move is
// played through the built-in player's legal-move generator, and a FEN start
// must pass the set-up panel's test. No widget is involved, so any thread may
// read; the notation control adopts what it reads (TNotation::LoadPGN).
#pragma once

#include <QString>

#include "chess/notation/notationtree.h"
#include "chess/pgn_header.h"

// Variations nested deeper than this are the reader's error.
inline constexpr int MaxVariationDepth = 64;

// One game as read. The header's OtherTags points at OtherTags.
struct TPGNGame {
  TPGNGame();
  ~TPGNGame();
  TPGNGame(const TPGNGame&) = delete;
  TPGNGame& operator=(const TPGNGame&) = delete;

  // The tree's ownership passes to the caller.
  TVariante* TakeRoot();

  TPartiedaten Partie;
  TTagList OtherTags;
  TVariante* Root = nullptr;  // nullptr when no move was read
};

enum class TPGNErrorKind {
  None,
  Syntax,       // the move text cannot be read
  IllegalMove,  // a move token that names no legal move of its position
  BadPosition,  // the FEN tag cannot be read or describes no possible position
  TooDeep,      // variations nested deeper than MaxVariationDepth
};

struct TPGNReadError {
  TPGNErrorKind Kind = TPGNErrorKind::None;
  QString Move;  // number and token as written ("14...Rxe7"), when a move is concerned
};

// Reads the text of one game: tag lines, then the move text; lines may end
// with LF, CR LF or CR. False when the text cannot be read; Game then holds
// what was read before the failure (nothing of the moves for a refused
// set-up).
bool ReadPGNGame(const QString& text, TPGNGame& game, TPGNReadError& error);

// A move of the tree made on a board and taken back (castling moves the rook
// too); a move whose cells are off the board changes nothing.
void MakeMoveOn(TRedudebrett& board, const TZug& move);
void UnmakeMoveOn(TRedudebrett& board, const TZug& move);

// The position after the main line of a game read, and its half-moves.
int MainLineEnd(const TPGNGame& game, TRedudebrett& board, TZug& state);

// The notation's message for a failure.
QString PGNErrorText(const TPGNReadError& error, bool english);

// The text of a set-up that the reader and the set-up panel refuse.
inline constexpr const char* ImpossiblePositionText =
    "Situation not possible! Please check if there are two kings on the board and the king of the "
    "side which does not move next is not checked!";
