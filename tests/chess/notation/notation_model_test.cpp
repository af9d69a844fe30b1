// Move entry: SAN with disambiguation and marks, piece letters, the tree
// operations and the repetition and fifty-move events.
#include <gtest/gtest.h>

#include <algorithm>

#include "moves.h"

namespace {

QString LastSan(TNotation& n) {
  TBaum* c = n.CurrentNode();
  // textColumn counts from 1 and mid() from 0. The text includes the move number, as in "1.Nbd2".
  return c ? n.GameText().mid(c->textColumn - 1, c->textLength) : QString();
}

// One position, one move and the expected text. With english false the piece letters are the
// German ones, such as S for the knight and T for the rook.
struct SanCase {
  const char* fen;
  const char* move;
  bool english;
  const char* san;  // number and SAN as laid out
};

TEST(NotationMoveEntry, SanTextOfMoves) {
  const SanCase cases[] = {
      // Two knights on different files: the file.
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", true, "1.Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", false, "1.Sbd2"},
      // Two rooks on one file: the rank.
      {"7k/8/8/8/8/4R3/8/K3R3 w - - 0 1", "e1e2", true, "1.R1e2"},
      {"7k/8/8/8/8/4R3/8/K3R3 w - - 0 1", "e1e2", false, "1.T1e2"},
      // Three queens: one shares the file, another the rank: the full square.
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1c3", true, "1.Qa1c3"},
      // A pinned second knight still counts.
      {"4k3/8/8/8/4b3/5N2/8/1N5K w - - 0 1", "b1d2", true, "1.Nbd2"},
      // Pawn captures, en passant, promotion, castling, check.
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, "1.exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, "1.exd6"},
      {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", true, "1.e8=Q+"},
      {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", false, "1.e8=S"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true, "1.O-O"},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", false, "1...O-O-O"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false, "1.Ta8+"},
      {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1f6", false, "1.Lf6"},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d7", false, "1.Dd7+"},
  };
  for (const SanCase& c : cases) {
    TNotation n;
    n.SetBounds(0, 0, 800, 200);
    n.SetEnglish(c.english);
    // The control and the Game both start from this position, so the record that Play builds fits
    // the board the move is added to.
    Game g = StartFrom(n, c.fen);
    n.AddMove(g.Play(c.move));
    EXPECT_EQ(LastSan(n).toStdString(), c.san) << c.fen << " " << c.move;
  }
}

TEST(NotationMoveEntry, MateMarkComesOnlyWithTheRecord) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  n.SetEnglish(true);
  Game g;
  PlayAll(n, g, {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"});
  // The record is kept because g has now moved on and could not build the same move a second time.
  // Play leaves Marks at 0, so the first text shows the check but no mate.
  TZug mate = g.Play("h5f7");
  n.AddMove(mate);
  EXPECT_EQ(LastSan(n), "4.Qxf7+");
  // Going back one move lets the same record be added again from the position it was built for,
  // this time with the mate mark.
  n.StepBack();
  mate.Marks = MarkMate;
  n.AddMove(mate);
  EXPECT_EQ(LastSan(n), "4.Qxf7+#");  // the mover's check mark and the caller's mate mark
}

TEST(NotationMoveEntry, AddMoveReplacesWhatFollowedAndFromTheStartTheWholeGame) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  n.SetEnglish(true);
  Game g;
  PlayAll(n, g, {"e2e4", "e7e5", "g1f3"});
  TBaum* e5 = MainLine(n)[1];
  // A second Game is needed because g already stands after 2.Nf3; the alternative to e5 has to be
  // built from the position after e4.
  Game alt;
  alt.Play("e2e4");
  TZug c5 = alt.Play("c7c5");
  TNotationTestAccess::AddVariation(n, e5, {c5});
  n.StepBack();
  n.StepBack();  // at e4: e5 (with its alternative) follows
  Game h;
  h.Play("e2e4");
  n.AddMove(h.Play("d7d5"));
  ASSERT_EQ(MainLine(n).size(), 2u);
  // The old e5 carried the variation, so replacing that node takes the variation out of the game
  // as well.
  EXPECT_EQ(MainLine(n)[1]->alternatives, nullptr);
  EXPECT_EQ(n.GameText(), "1.e4 d5   *");
  n.GotoStart();
  // With the start position current, the added move replaces the whole main line, and a fresh Game
  // supplies a move that fits there.
  Game d;
  n.AddMove(d.Play("d2d4"));
  EXPECT_EQ(MainLine(n).size(), 1u);
  EXPECT_EQ(n.GameText(), "1.d4   *");
}

TEST(NotationMoveEntry, GetCurrentZugAndMoveNumberPrefix) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  TZug z{};
  // 77 is a marker: with no current move the call returns false and must leave the record
  // untouched.
  z.From = 77;
  EXPECT_FALSE(n.GetCurrentZug(z));
  EXPECT_EQ(z.From, 77);
  QString prefix;
  n.MoveNumberPrefix(prefix);
  EXPECT_EQ(prefix, "1.");
  Game g;
  PlayAll(n, g, {"e2e4"});
  n.MoveNumberPrefix(prefix);
  EXPECT_EQ(prefix, "1...");
  PlayAll(n, g, {"e7e5"});
  n.MoveNumberPrefix(prefix);
  EXPECT_EQ(prefix, "2.");
  ASSERT_TRUE(n.GetCurrentZug(z));
  EXPECT_EQ(z.To, CellOf(5, 5));
  // SideToMove in a record is the side to play after the move, so Black's e5 carries 1 for White.
  EXPECT_EQ(z.SideToMove, 1);
}

TEST(NotationMoveEntry, ThreefoldRepetitionFiresOnTheThirdOccurrence) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  int fired = 0, firedAt = -1, halfMove = 0;
  n.On3Repetition = [&](TNotation*) {
    ++fired;
    if (firedAt < 0) firedAt = halfMove;
  };
  Game g;
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 8; ++i) {
    // Set before AddMove because the event fires inside that call and the handler reads the value.
    halfMove = i + 1;
    n.AddMove(g.Play(shuffle[i % 4]));
  }
  EXPECT_EQ(fired, 1);
  // The start position counts as the first occurrence; it returns after half-moves 4 and 8.
  EXPECT_EQ(firedAt, 8);  // the start position for the third time
}

// Squares of a rook's walk, one step at a time, over the ranks from..to.
std::vector<std::string> RookWalk(int fromRank, int toRank, char skipFile, int skipRank) {
  std::vector<std::string> squares;
  for (int r = fromRank; r <= toRank; ++r)
    for (int i = 0; i < 8; ++i) {
      // The direction changes with every rank, so a full rank ends on the file where the next
      // begins: h1 is followed by h2.
      char f = static_cast<char>((r - fromRank) % 2 == 0 ? 'a' + i : 'h' - i);
      // White's walk leaves out a1 and Black's h8, where the kings stand, which makes 31 squares
      // each.
      if (f == skipFile && r == skipRank) continue;
      squares.push_back(std::string{f, static_cast<char>('0' + r)});
    }
  return squares;
}

TEST(NotationMoveEntry, FiftyMoveRuleFiresOnTheHundredthReversibleHalfMoveAndAfter) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  std::vector<int> firedAt;
  int halfMove = 0;
  n.On50MovesRule = [&](TNotation*) { firedAt.push_back(halfMove); };
  // Two rooks walk back and forth without a position standing three times.
  Game g = StartFrom(n, "7k/8/8/8/8/8/8/KR6 w - - 0 1");
  std::vector<std::string> white = RookWalk(1, 4, 'a', 1);
  ASSERT_EQ(white[0], "b1");
  std::vector<std::string> black = RookWalk(5, 8, 'h', 8);
  // The FEN has only the white rook. The black one is put on the first square of its walk, and the
  // start position is set again so that the control knows it too.
  g.board[CellOf(5, 1)] = -Rook;  // a5
  n.SetStartPosition(g.board, g.state, 1);
  auto at = [](const std::vector<std::string>& walk, int t) {
    // The walk runs to its last square and back again: with 31 squares the period is 60, index 30
    // is the far end and t = 31 gives index 29. A walk needs at least two squares, otherwise the
    // period is 0 and the remainder below is undefined.
    int period = 2 * (static_cast<int>(walk.size()) - 1);
    int k = t % period;
    return walk[k < static_cast<int>(walk.size()) ? k : period - k];
  };
  ASSERT_EQ(black[0], "a5");
  for (int i = 0; i < 102; ++i) {
    halfMove = i + 1;
    // Each side moves on every second half-move, so t counts the steps of one rook; both rooks use
    // the same t.
    int t = i / 2;
    std::string move = i % 2 == 0 ? at(white, t) + at(white, t + 1) : at(black, t) + at(black, t + 1);
    n.AddMove(g.Play(move));
  }
  // Unlike a single report, the event comes again with each further reversible half-move past 100.
  EXPECT_EQ(firedAt, (std::vector<int>{100, 101, 102}));
}

TEST(NotationMoveEntry, EventsOfNewGameAndSetStartPosition) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  int moveChanges = 0, gameChanges = 0;
  // Starts zeroed, so it can equal StartBoard later only if the event delivered that board.
  TRedudebrett seen{};
  n.OnMoveChange = [&](TNotation*, TZug z, TRedudebrett b, bool next) {
    ++moveChanges;
    seen = b;
    EXPECT_FALSE(next);
    EXPECT_EQ(z.SideToMove, 1);
  };
  n.OnGameChanged = [&](TNotation*) { ++gameChanges; };
  Game g;
  PlayAll(n, g, {"e2e4"});
  EXPECT_EQ(gameChanges, 1);
  EXPECT_TRUE(n.GameChanged());
  n.NewGame();
  // The count is still 1 after a move and NewGame together, so AddMove itself did not fire
  // OnMoveChange.
  EXPECT_EQ(moveChanges, 1);
  EXPECT_EQ(seen, StartBoard);
  EXPECT_FALSE(n.GameChanged());
  EXPECT_EQ(n.RootLine(), nullptr);
  StartFrom(n, "4k3/8/8/8/8/8/8/4K3 w - - 0 30");
  EXPECT_EQ(gameChanges, 2);
  EXPECT_EQ(n.Partiedaten().startMoveNumber, 30);
  EXPECT_EQ(n.WorkingBoard(), n.Partiedaten().startBoard);
}

TEST(NotationMoveEntry, AMoveThatDoesNotFitReportsOnce) {
  TNotation n;
  n.SetBounds(0, 0, 800, 200);
  n.SetEnglish(true);
  std::vector<QString> errors;
  n.OnError = [&](TNotation*, const QString& m) { errors.push_back(m); };
  // Built by hand instead of through Play. The -1 makes Black the side to play next, so this is a
  // move by White.
  TZug bad{CastleAll, 0, -1};
  bad.From = CellOf(4, 4);  // d4: empty
  bad.To = CellOf(5, 4);
  n.AddMove(bad);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error reading moves.");
  // The move is entered despite the error; with no piece on d4 its text is just the target square,
  // like a pawn move.
  EXPECT_EQ(LastSan(n), "1.d5");
}

}  // namespace
