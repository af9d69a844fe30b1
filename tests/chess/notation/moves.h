// Test helpers: move records as the game builds them, a position to feed the
// control from, and access to the tree for building variations by hand.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/notation/notation.h"

// A position and the moves played on it, kept like the game keeps them.
struct Game {
  TRedudebrett board = StartBoard;
  TZug state{CastleAll, 0, 1};
  // "e2e4", "e7e8q", "e1g1": builds the move record and plays it.
  TZug Play(const std::string& uci);
};

// Sets up the position of a FEN text as the control's start.
Game StartFrom(TNotation& n, const std::string& fen);
// Plays the moves on the control through AddMove.
void PlayAll(TNotation& n, Game& g, const std::vector<std::string>& moves);

struct TNotationTestAccess {
  // Adds an alternative line to node made of moves (played from the position
  // before node) and lays out again.
  static TVariante* AddVariation(TNotation& n, TBaum* node, const std::vector<TZug>& moves);
  static void SetCurrent(TNotation& n, TBaum* node) { n.MakeCurrent(node); n.Layout(); }
};

// Gives a node a comment (stored with its braces) and lays out again.
void SetComment(TNotation& n, TBaum* node, const QString& text);

// Nodes of the main line, first move first.
std::vector<TBaum*> MainLine(const TNotation& n);
