/*
 * Builds move records and node trees for the notation tests. Game::Play turns a coordinate text
 * into a TZug and advances its own board and state, so each record depends on the moves played
 * before it; legality is not checked. StartFrom and PlayAll hand positions and records to a
 * TNotation, which must stand at the same position as the Game. AddVariation and SetComment change
 * nodes directly and then call Layout, so that the text matches the tree again.
 */
#include "moves.h"

#include <cstdlib>

#include "chess/fen.h"

namespace {
// The rank is passed first: "e2" becomes CellOf(2, 5).
int CellOfName(const std::string& s, std::size_t at) { return CellOf(s[at + 1] - '0', s[at] - 'a' + 1); }
int PieceOf(char c) {
  switch (c) {
    case 'q': return Queen;
    case 'r': return Rook;
    case 'b': return Bishop;
    case 'n': return Knight;
    default: return 0;
  }
}
}  // namespace

TZug Game::Play(const std::string& uci) {
  TZug m = state;
  m.From = static_cast<uint8_t>(CellOfName(uci, 0));
  m.To = static_cast<uint8_t>(CellOfName(uci, 2));
  m.EnPassantTaken = 0;
  m.Castling = 0;
  m.Promotion = 0;
  m.Marks = 0;
  m.Annotation = 0;
  int side = state.SideToMove;
  int piece = board[m.From];
  m.Captured = static_cast<int8_t>(board[m.To]);
  // In an en passant capture the target is empty, and the taken pawn stands one rank behind it:
  // e5d6 goes to cell 74 and clears 64.
  if (std::abs(piece) == Pawn && m.To == state.EnPassantCell && board[m.To] == Empty) {
    m.EnPassantTaken = static_cast<uint8_t>(m.To - side * 10);
    m.Captured = static_cast<int8_t>(-side * Pawn);
  }
  if (std::abs(piece) == King && std::abs(m.To - m.From) == 2) m.Castling = m.To > m.From ? 1 : 2;
  if (uci.size() > 4) m.Promotion = static_cast<int8_t>(side * PieceOf(uci[4]));
  m.EnPassantCell = 0;
  if (std::abs(piece) == Pawn && std::abs(m.To - m.From) == 20) m.EnPassantCell = static_cast<int8_t>(m.From + side * 10);
  if (std::abs(piece) == King) m.CastlingRights &= side == 1 ? ~(CastleWhiteShort | CastleWhiteLong) : ~(CastleBlackShort | CastleBlackLong);
  // Both ends count, since a right is lost when the rook leaves its corner and also when it is
  // captured there.
  for (int cell : {int(m.From), int(m.To)}) {
    if (cell == 28) m.CastlingRights &= ~CastleWhiteShort;
    if (cell == 21) m.CastlingRights &= ~CastleWhiteLong;
    if (cell == 98) m.CastlingRights &= ~CastleBlackShort;
    if (cell == 91) m.CastlingRights &= ~CastleBlackLong;
  }
  m.SideToMove = static_cast<int8_t>(-side);
  // Play it.
  board[m.To] = m.Promotion ? m.Promotion : piece;
  board[m.From] = Empty;
  if (m.EnPassantTaken) board[m.EnPassantTaken] = Empty;
  // For White the rook goes from 28 to 26; in long castling below, from 21 to 24.
  if (m.Castling == 1) { board[m.From + 1] = board[m.From + 3]; board[m.From + 3] = Empty; }
  if (m.Castling == 2) { board[m.From - 1] = board[m.From - 4]; board[m.From - 4] = Empty; }
  state = m;
  return m;
}

Game StartFrom(TNotation& n, const std::string& fen) {
  Game g;
  uint16_t number = 1;
  FENToBoard(fen, g.board, g.state, number);
  n.SetStartPosition(g.board, g.state, number);
  return g;
}

void PlayAll(TNotation& n, Game& g, const std::vector<std::string>& moves) {
  for (const std::string& m : moves) n.AddMove(g.Play(m));
}

TVariante* TNotationTestAccess::AddVariation(TNotation& n, TBaum* node, const std::vector<TZug>& moves) {
  auto* line = new TVariante;
  if (!node->alternatives) {
    node->alternatives = line;
  } else {
    TVariante* last = node->alternatives;
    while (last->next) last = last->next;
    last->next = line;
    line->previous = last;
  }
  TBaum* prev = node;
  for (const TZug& m : moves) {
    auto* b = new TBaum;
    b->move = m;
    b->previous = prev;
    // The first move hangs on the line, not on node->next; its previous still leads back to node.
    if (!line->first) line->first = b; else prev->next = b;
    prev = b;
  }
  n.Layout();
  return line;
}

std::vector<TBaum*> MainLine(const TNotation& n) {
  std::vector<TBaum*> out;
  for (TBaum* b = n.RootLine() ? n.RootLine()->first : nullptr; b; b = b->next) out.push_back(b);
  return out;
}

void SetComment(TNotation& n, TBaum* node, const QString& text) {
  node->comment = QChar('{') + text + QChar('}');
  n.Layout();
}
