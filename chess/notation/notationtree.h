// The move tree of the notation: nodes, the records that link alternative
// lines, and the game's fixed data.
#pragma once

#include <QString>
#include <cstdint>

#include "chess/board.h"
#include "chess/pgn_header.h"

struct TVariante;

// One move. For the first node of an alternative line, previous is the node
// it is an alternative to; otherwise the move before it.
struct TBaum {
  TBaum* next = nullptr;
  TBaum* previous = nullptr;
  TVariante* alternatives = nullptr;
  TZug move{};
  QString comment;     // with its braces: "{" + text + "}"
  int textColumn = 0;  // 1-based start of number and SAN in the game text
  int textLength = 0;
  int moveNumber = 0;
};

// A line: its first node; records form a doubly linked list.
struct TVariante {
  TBaum* first = nullptr;
  TVariante* next = nullptr;
  TVariante* previous = nullptr;
};

struct TPartiedaten {
  TEventData header;
  TRedudebrett startBoard = StartBoard;
  TZug startState{};
  uint16_t startMoveNumber = 1;
  QString gameComment;  // the comment before the first move
};

// Annotation codes of TZug::Annotation and their glyphs.
QString AnnotationGlyph(int code);

// The real predecessor of a node: for the first node of an alternative line,
// the move before the node it replaces.
TBaum* PredecessorOf(const TBaum* node);

// Frees a chain of nodes from node on, with their alternative lines.
void DeleteChain(TBaum* node);
// Frees the line record's nodes and every line below them, unlinks the record
// from the list whose head is *head and frees it.
void DeleteLine(TVariante*& head, TVariante* line);
// Frees a whole list of line records.
void DeleteLineList(TVariante*& head);

// True when both lists of lines hold the same moves (every byte of the
// records), comments and alternative lines.
bool SameLines(const TVariante* a, const TVariante* b);
