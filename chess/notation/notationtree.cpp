/*
 * Maps annotation codes to glyphs and walks, frees and compares the move tree. Freeing and
 * comparing both recurse from a chain of nodes into its alternative lines and back, so the call
 * depth follows the nesting of variations, not the length of the game.
 */
#include "chess/notation/notationtree.h"

QString AnnotationGlyph(int code) {
  switch (code) {
    case 1: return QStringLiteral("!");
    case 2: return QStringLiteral("!!");
    case 3: return QStringLiteral("?");
    case 4: return QStringLiteral("??");
    case 5: return QStringLiteral("!?");
    case 6: return QStringLiteral("?!");
    default: return {};
  }
}

// A previous node whose next is not this node is the one being replaced, so the answer lies one
// further back.
TBaum* PredecessorOf(const TBaum* node) {
  TBaum* prev = node->previous;
  if (prev && prev->next != node) return prev->previous;
  return prev;
}

void DeleteChain(TBaum* node) {
  while (node) {
    TBaum* next = node->next;
    DeleteLineList(node->alternatives);
    delete node;
    node = next;
  }
}

void DeleteLine(TVariante*& head, TVariante* line) {
  if (!line) return;
  DeleteChain(line->first);
  line->first = nullptr;
  if (line->previous) line->previous->next = line->next;
  if (line->next) line->next->previous = line->previous;
  if (head == line) head = line->next;
  delete line;
}

void DeleteLineList(TVariante*& head) {
  while (head) DeleteLine(head, head);
}

namespace {
// Order counts, and a chain that is only the beginning of the other differs; text columns and move
// numbers are ignored.
bool SameChain(const TBaum* a, const TBaum* b) {
  for (; a && b; a = a->next, b = b->next)
    if (!(a->move == b->move) || a->comment != b->comment || !SameLines(a->alternatives, b->alternatives))
      return false;
  return !a && !b;
}
}  // namespace

bool SameLines(const TVariante* a, const TVariante* b) {
  for (; a && b; a = a->next, b = b->next)
    if (!SameChain(a->first, b->first)) return false;
  return !a && !b;
}
