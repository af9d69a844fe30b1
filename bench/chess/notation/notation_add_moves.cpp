// Time of TNotation::AddMove on a growing game with comments and variations:
// every move lays the whole game out again, so the time grows with the game.
// Usage: notation_add_moves [half-moves]   (default 200)
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chess/board.h"
#include "chess/notation/notation.h"
#include "chess/rules.h"

// Builds trees by hand: variations are otherwise only made by the PGN reader.
struct TNotationTestAccess {
  // Puts the new line at the head of the node's alternatives, before those already there. Its
  // first move points back to the node it replaces, but the node's own next is left alone, so the
  // main line stays as it was. Nothing is laid out here; the caller has to call Layout.
  static void AddVariation(TNotation&, TBaum* node, const std::vector<TZug>& moves) {
    auto* line = new TVariante;
    line->next = node->alternatives;
    if (line->next) line->next->previous = line;
    node->alternatives = line;
    TBaum* prev = node;
    for (const TZug& m : moves) {
      auto* b = new TBaum;
      b->move = m;
      b->previous = prev;
      if (!line->first) line->first = b; else prev->next = b;
      prev = b;
    }
  }
};

namespace {

// A board with the record of the last move, which also holds the castling rights, en passant cell
// and side to move for the next one. Moves yields complete records, and Play takes one of them and
// makes it the new state. Side 1 owns the positive pieces, side -1 the negative ones.
struct Position {
  TRedudebrett board = StartBoard;
  TZug state{CastleAll, 0, 1};

  // All legal moves, as records the game would pass.
  std::vector<TZug> Moves() const {
    std::vector<TZug> out;
    // Cells are numbered ten to a rank, from 21 to 28 on the first up to 91 to 98 on the last; the
    // numbers between are border cells and are skipped.
    for (int from = 21; from <= 98; ++from) {
      if (!IsPlayingCell(from) || board[from] == Empty || (board[from] > 0) != (state.SideToMove == 1)) continue;
      for (int to = 21; to <= 98; ++to) {
        if (!IsPlayingCell(to)) continue;
        TZug m = state;
        m.From = static_cast<uint8_t>(from);
        m.To = static_cast<uint8_t>(to);
        if (IsLegalMove(board, m)) out.push_back(Record(from, to));
      }
    }
    return out;
  }

  // Must run before the move is played, as it reads the moving and the captured piece from the
  // board. Starting from a copy of the state carries the castling rights over.
  TZug Record(int from, int to) const {
    TZug m = state;
    int side = state.SideToMove, piece = board[from];
    m.From = static_cast<uint8_t>(from);
    m.To = static_cast<uint8_t>(to);
    m.EnPassantTaken = 0;
    m.Castling = 0;
    m.Promotion = 0;
    m.Marks = 0;
    m.Annotation = 0;
    m.Captured = static_cast<int8_t>(board[to]);
    m.EnPassantCell = 0;
    // Tests the cell in state, since the one in m has just been cleared. The taken pawn stands one
    // rank behind the target: after black's 86 to 66 the cell is 76, and a white pawn going from
    // 65 to 76 takes on 66.
    if (std::abs(piece) == Pawn && to == state.EnPassantCell && board[to] == Empty) {
      m.EnPassantTaken = static_cast<uint8_t>(to - side * 10);
      m.Captured = static_cast<int8_t>(-side);
    }
    if (std::abs(piece) == Pawn && std::abs(to - from) == 20) m.EnPassantCell = static_cast<int8_t>(from + side * 10);
    // Each pair of cells gives one record, so a pawn always becomes a queen.
    if (std::abs(piece) == Pawn && (RankOfCell(to) == 8 || RankOfCell(to) == 1)) m.Promotion = static_cast<int8_t>(side * Queen);
    if (std::abs(piece) == King && std::abs(to - from) == 2) m.Castling = to > from ? 1 : 2;
    if (std::abs(piece) == King) m.CastlingRights &= side == 1 ? ~(CastleWhiteShort | CastleWhiteLong) : ~(CastleBlackShort | CastleBlackLong);
    // Both ends count: a right is lost when the rook leaves its corner and also when it is
    // captured there.
    for (int cell : {from, to}) {
      if (cell == 28) m.CastlingRights &= ~CastleWhiteShort;
      if (cell == 21) m.CastlingRights &= ~CastleWhiteLong;
      if (cell == 98) m.CastlingRights &= ~CastleBlackShort;
      if (cell == 91) m.CastlingRights &= ~CastleBlackLong;
    }
    m.SideToMove = static_cast<int8_t>(-side);
    return m;
  }

  // The rook is found from the king's start cell: from 25, short castling moves it from 28 to 26,
  // long castling from 21 to 24.
  void Play(const TZug& m) {
    board[m.To] = m.Promotion ? m.Promotion : board[m.From];
    board[m.From] = Empty;
    if (m.EnPassantTaken) board[m.EnPassantTaken] = Empty;
    if (m.Castling == 1) { board[m.From + 1] = board[m.From + 3]; board[m.From + 3] = Empty; }
    if (m.Castling == 2) { board[m.From - 1] = board[m.From - 4]; board[m.From - 4] = Empty; }
    state = m;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int halfMoves = argc > 1 ? std::atoi(argv[1]) : 200;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TNotation n;
  n.SetBounds(0, 0, 300, 400);
  n.SetEnglish(true);

  Position p;
  unsigned seed = 12345;
  // The fixed seed gives the same game on each run. The low bits of such a generator repeat after
  // short periods, so the lowest eight are dropped.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  double total = 0, last20 = 0;
  int played = 0;
  for (int i = 0; i < halfMoves; ++i) {
    std::vector<TZug> moves = p.Moves();
    // Mate or stalemate ends the game before the requested length.
    if (moves.empty()) break;
    std::size_t k = next() % moves.size();
    TZug m = moves[k];
    // Every tenth move gets a variation of two moves, every fourth a comment.
    if (i % 10 == 5 && moves.size() > 1 && n.CurrentNode()) {
      // The variation replaces m, so it starts from the position before m; p itself is advanced
      // only at the end of the loop.
      Position alt = p;
      // An offset of 1 to size - 1 never lands on k again: with 20 moves, k = 18 and a draw of 5
      // it picks (18 + 1 + 5) % 20 = 4.
      TZug a = moves[(k + 1 + next() % (moves.size() - 1)) % moves.size()];
      alt.Play(a);
      std::vector<TZug> replies = alt.Moves();
      std::vector<TZug> line{a};
      if (!replies.empty()) line.push_back(replies[next() % replies.size()]);
      // The clock starts after the moves are generated, so the search for legal moves stays out of
      // the time.
      auto start = std::chrono::steady_clock::now();
      n.AddMove(m);
      TNotationTestAccess::AddVariation(n, n.CurrentNode(), line);
      n.Layout();
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    } else {
      auto start = std::chrono::steady_clock::now();
      n.AddMove(m);
      if (i % 4 == 0) {
        n.CurrentNode()->comment = QStringLiteral("{a comment of a few words on this move}");
        // The comment was set directly on the node after AddMove had done its layout, so a second
        // one is needed to include it.
        n.Layout();
      }
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      total += ms;
      if (i >= halfMoves - 20) last20 += ms;
    }
    p.Play(m);
    ++played;
  }
  std::printf("%d half-moves added, game text %lld characters, %zu display lines\n", played,
              static_cast<long long>(n.GameText().size()), n.DisplayLines().size());
  std::printf("total %.1f ms, %.3f ms per move, %.3f ms per plain move over the last 20\n", total,
              played ? total / played : 0.0, last20 / 20.0);
  return 0;
}
