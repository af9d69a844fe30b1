// Random legal games, with comments, annotations and pawn variations, written
// and read back: the same tree every time.
#include <gtest/gtest.h>

#include "chess/rules.h"
#include "moves.h"

namespace {

// A linear congruential generator with a seed set by the caller, so each run builds the same games
// and a failure can be repeated by its game number.
struct Random {
  unsigned seed;
  // The product wraps as unsigned arithmetic. The low eight bits are dropped from the result
  // because they repeat after short periods.
  unsigned Next() { return seed = seed * 1103515245u + 12345u, (seed >> 8); }
  // Gives 0 to n - 1; n must not be 0, so callers check for an empty move list first.
  std::size_t Below(std::size_t n) { return Next() % n; }
};

// Every legal move of the position as "e2e4" (promotions to a random piece).
std::vector<std::string> LegalMoves(const Game& g, Random& r) {
  std::vector<std::string> out;
  for (int from = 21; from <= 98; ++from) {
    if (!IsPlayingCell(from) || g.board[from] == Empty || (g.board[from] > 0) != (g.state.SideToMove == 1)) continue;
    for (int to = 21; to <= 98; ++to) {
      if (!IsPlayingCell(to)) continue;
      // The candidate starts as a copy of the state, so the legality check sees the side to move,
      // castling rights and en-passant cell.
      TZug m = g.state;
      m.From = static_cast<uint8_t>(from);
      m.To = static_cast<uint8_t>(to);
      if (!IsLegalMove(g.board, m)) continue;
      std::string s = SquareNames[CellToSquare(from)];
      s += SquareNames[CellToSquare(to)];
      // One promotion piece is drawn per move, as in "e7e8q". The draw also advances the
      // generator, so changing it changes every later game.
      if (std::abs(g.board[from]) == Pawn && (RankOfCell(to) == 8 || RankOfCell(to) == 1)) s += "qrbn"[r.Below(4)];
      out.push_back(s);
    }
  }
  return out;
}

TEST(PgnRoundTrip, RandomGamesReadBackTheSame) {
  const char* comments[] = {"Sf3 und Lb5 (nicht Dd1)", "a [bracketed] remark", "!? and ?? in words",
                            "Umlaute: äöü ß", "1. e4 inside a comment"};
  Random r{2024};
  for (int game = 0; game < 12; ++game) {
    TNotation n;
    n.SetBounds(0, 0, 400, 300);
    n.SetEnglish(game % 2 == 0);
    Game g;
    int plies = 20 + static_cast<int>(r.Below(100));
    for (int i = 0; i < plies; ++i) {
      std::vector<std::string> moves = LegalMoves(g, r);
      if (moves.empty()) break;
      // A pawn move other than the one played becomes a variation now and then.
      std::string played = moves[r.Below(moves.size())];
      // Kept because a variation starts from the position before the move it replaces, and g has
      // moved on by then.
      Game before = g;
      n.AddMove(g.Play(played));
      TBaum* node = n.CurrentNode();
      if (r.Below(5) == 0) node->move.Annotation = static_cast<uint8_t>(1 + r.Below(6));
      if (r.Below(6) == 0) node->comment = QStringLiteral("{%1}").arg(QString::fromUtf8(comments[r.Below(5)]));
      if (i > 0 && r.Below(4) == 0) {
        for (const std::string& alt : moves) {
          // Reads the from-square of alt: "e2e4" gives rank 2 and file 5. The piece is looked up
          // in before, where alt has not been played.
          if (alt == played || std::abs(before.board[CellOf(alt[1] - '0', alt[0] - 'a' + 1)]) != Pawn) continue;
          Game line = before;
          TZug first = line.Play(alt);
          std::vector<TZug> variation{first};
          std::vector<std::string> replies = LegalMoves(line, r);
          for (const std::string& reply : replies)
            if (std::abs(line.board[CellOf(reply[1] - '0', reply[0] - 'a' + 1)]) == Pawn) {
              variation.push_back(line.Play(reply));
              break;
            }
          TNotationTestAccess::AddVariation(n, node, variation);
          break;
        }
      }
    }
    // Annotations and comments were set on the nodes directly, so the text is laid out again
    // before it is written.
    n.Layout();
    QString written;
    n.GetPGNText(written);
    TNotation back;
    std::vector<QString> errors;
    back.OnError = [&](TNotation*, const QString& m) { errors.push_back(m); };
    back.LoadPGN(written);
    EXPECT_TRUE(errors.empty()) << "game " << game << "\n" << written.toStdString();
    EXPECT_TRUE(SameLines(n.RootLine(), back.RootLine())) << "game " << game << "\n" << written.toStdString();
    QString again;
    back.GetPGNText(again);
    // Comparing the text as well catches differences that the comparison of the lines does not
    // look at.
    EXPECT_EQ(again, written) << "game " << game;
  }
}

}  // namespace
