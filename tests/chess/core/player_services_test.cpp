/*
 * Checks what the player offers around the search: moves entered as text, square names, the FEN of
 * the current position, target cells for a piece and the validity of a set-up position. Most tests
 * run a table of FENs, with a new player for each row. A text move that is accepted stays pending
 * at ply 1 until ResetSearchPly folds it into ply 0, and the caller has to flip SideToMove itself.
 * Messages to the user are caught through the player's hooks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "player_support.h"

namespace {

// Records the calls and checks their fixed arguments on the spot, so a test using it needs to look
// only at the texts and the number of calls.
struct CenterMessages : TNullGameHooks {
  std::vector<std::string> texts;
  std::vector<int> applied;
  void ShowCenterMessage(const std::string& text, int size, int position, uint32_t colour) override {
    texts.push_back(text);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(position, 30);
    EXPECT_EQ(colour, 0x80FFFFu);
  }
  void ApplyMoveToViews(int index, bool flag) override {
    applied.push_back(index);
    EXPECT_FALSE(flag);
  }
};

// Plays moves as the game does: each made at ply 0, the side flipped.
void play(TComputerPlayer& p, const std::vector<const char*>& moves) {
  for (const char* m : moves) {
    ASSERT_TRUE(p.TryMoveText(m, false)) << m;
    p.ResetSearchPly();
    p.SideToMove = static_cast<int16_t>(-p.SideToMove);
  }
}

}  // namespace

TEST(PlayerServices, TryMoveText) {
  struct Case {
    const char* fen;
    const char* text;
    bool legal;
    // For a refused move this is the start cell, which must still hold the pawn. For castling it
    // is d1 (24), where the rook lands, and for en passant d5 (64), which the captured pawn has
    // left.
    int cell;   // cell to look at after the move
    int piece;  // what stands there
  };
  // The promotion letters S, L, T and D are the German initials for knight, bishop, rook and
  // queen. Q works too, case does not matter, and without a letter the pawn becomes a queen.
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", true, 55, Pawn},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "E2E4", true, 55, Pawn},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e5", false, 35, Pawn},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2", false, 35, Pawn},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "i2i4", false, 35, Pawn},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", true, 91, Queen},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8S", true, 91, Knight},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8l", true, 91, Bishop},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8T", true, 91, Rook},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8D", true, 91, Queen},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8Q", true, 91, Queen},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a2a1s", true, 21, -Knight},
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, 24, Rook},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, 64, Empty},
  };
  for (const Case& c : cases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    EXPECT_EQ(p.TryMoveText(c.text, false), c.legal) << c.fen << " " << c.text;
    EXPECT_EQ(p.GameBoard[c.cell], c.piece) << c.fen << " " << c.text;
  }
}

TEST(PlayerServices, ExposedKingIsRefusedWithItsMessage) {
  for (bool testOnly : {true, false}) {
    CenterMessages hooks;
    TComputerPlayer p;
    p.Hooks = &hooks;
    // The bishop on e2 shields its king from the rook on e7, so leaving the e-file for d3 exposes
    // the king.
    SetFEN(p, "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
    const PlayerSnapshot before(p);
    // Set after the snapshot and checked separately, because the comparison of snapshots does not
    // cover this field.
    p.LastMadeMove = 17;
    EXPECT_FALSE(p.TryMoveText("e2d3", testOnly));
    EXPECT_TRUE(PlayerSnapshot(p) == before);
    EXPECT_EQ(p.LastMadeMove, 17);
    ASSERT_EQ(hooks.texts.size(), 1u);
    EXPECT_EQ(hooks.texts[0], "White king at e1 is checked!");
    // The views are told of a move once even though it is refused, in test mode and outside it
    // alike.
    EXPECT_EQ(hooks.applied.size(), 1u);
  }
  CenterMessages hooks;
  TComputerPlayer p;
  p.Hooks = &hooks;
  SetFEN(p, "4k3/8/8/8/8/8/3R4/4K3 b - - 0 1");
  EXPECT_FALSE(p.TryMoveText("e8d8", false));
  ASSERT_EQ(hooks.texts.size(), 1u);
  // The king itself moved here, and the text names d8, the cell it tried to reach, not e8 where it
  // still stands.
  EXPECT_EQ(hooks.texts[0], "Black king at d8 is checked!");
}

TEST(PlayerServices, TestModeLeavesThePosition) {
  TComputerPlayer p;
  play(p, {"e2e4"});
  // Without a call of ResetSearchPly the move stays at ply 1, so the next call has to deal with an
  // unfolded state.
  ASSERT_TRUE(p.TryMoveText("e7e5", false));  // a pending ply-1 state
  const TRedudebrett board = p.GameBoard;
  const int moveNumber = p.MoveNumber;
  const int balance = p.MaterialBalance[1];
  EXPECT_TRUE(p.TryMoveText("g1f3", true));
  EXPECT_EQ(p.GameBoard, board);
  EXPECT_EQ(p.MoveNumber, moveNumber);
  EXPECT_EQ(p.SearchPly, 0) << "folded";
  // Folding moves the values of ply 1 down to ply 0, hence the comparison with the balance read at
  // index 1 before.
  EXPECT_EQ(p.MaterialBalance[0], balance);
}

TEST(PlayerServices, SquareNames) {
  struct Case {
    const char* text;
    int cell;
  };
  const Case cases[] = {{"A1", 21}, {"H1", 28}, {"E4", 55}, {"A8", 91}, {"H8", 98},
                        {"e4", 0},  {"I4", 0},  {"A9", 0},  {"A0", 0},  {"A", 0}, {"", 0}};
  // Only capital letters are accepted here, while CellToSquareName gives small ones, so a name
  // must be converted before it can go back. 0 is free to mean an invalid name because it lies on
  // the border.
  for (const Case& c : cases) EXPECT_EQ(TComputerPlayer::SquareNameToCell(c.text), c.cell) << c.text;
  TComputerPlayer p;
  EXPECT_EQ(p.CellToSquareName(55), "e4");
  EXPECT_EQ(p.CellToSquareName(21), "a1");
  EXPECT_EQ(p.CellToSquareName(98), "h8");
  // Cells 30 and 99 lie in the border columns beside the ranks, so a range test from 21 to 98
  // would not be enough to reject the first.
  EXPECT_EQ(p.CellToSquareName(30), "--");
  EXPECT_EQ(p.CellToSquareName(99), "--");
  EXPECT_EQ(p.CellToSquareName(-1), "--");
}

TEST(PlayerServices, PositionFenAfterMoves) {
  TComputerPlayer p;
  EXPECT_EQ(p.GetPositionFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  play(p, {"e2e4"});
  // The en passant cell is given after each double step, even though no Black pawn could capture
  // on e3.
  EXPECT_EQ(p.GetPositionFEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  play(p, {"e7e5"});
  EXPECT_EQ(p.GetPositionFEN(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
  play(p, {"g1f3", "b8c6", "h1g1", "a8b8", "g1h1"});
  // Both rooks moved, and White's returned to h1, yet its right is gone for good: only Q and k
  // remain. Seven moves were played, so Black is to make its fourth.
  EXPECT_EQ(p.GetPositionFEN(), "1rbqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b Qk - 0 4");
}

TEST(PlayerServices, CollectMoveTargets) {
  struct Case {
    const char* fen;
    int piece, cell;
    std::vector<TBoardPos> expected;  // as a set
  };
  // Turns a cell into a column and row counted from a8 at the top left: e1 (25) becomes X 4, Y 7,
  // and a8 (91) becomes 0, 0.
  auto pos = [](int cell) { return TBoardPos{cell % 10 - 1, 9 - cell / 10}; };
  // Targets follow the way a piece moves and do not exclude cells where the king would be
  // attacked: in the second row f1, d2 and e2 stay although the rook on f2 covers them. Castling
  // is stricter, as it is dropped when the king would pass over an attacked cell.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", King, 25, {pos(24), pos(26), pos(34), pos(35), pos(36), pos(27), pos(23)}},
      // f1 attacked: no short castling; long castling stays.
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", King, 25, {pos(24), pos(26), pos(34), pos(35), pos(36), pos(23)}},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Pawn, 65, {pos(75), pos(74)}},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Pawn, 35, {pos(45), pos(55)}},
      {"4k3/8/8/8/8/2p5/1P6/4K3 w - - 0 1", Pawn, 32, {pos(42), pos(52), pos(43)}},
      {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", Knight, 22, {pos(41), pos(43), pos(34)}},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", -King, 95, {pos(94), pos(96), pos(84), pos(85), pos(86), pos(93)}},
  };
  for (const Case& c : cases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    p.CollectMoveTargets(c.piece, c.cell);
    // Both lists are sorted by the same key, so the order in which targets are collected does not
    // matter, but a duplicate would still fail.
    auto key = [](const TBoardPos& a, const TBoardPos& b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; };
    std::vector<TBoardPos> got = p.TargetCells, want = c.expected;
    std::sort(got.begin(), got.end(), key);
    std::sort(want.begin(), want.end(), key);
    EXPECT_EQ(got, want) << c.fen;
  }
}

TEST(PlayerServices, SetupPositionValidity) {
  struct Case {
    const char* fen;
    bool valid;
    const char* why;
  };
  // Check is allowed only against the side to move. The same rook on e7 makes the position invalid
  // with White to move, since the Black king could be taken, and valid with Black to move.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, "two kings"},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", false, "no White king"},
      {"8/8/8/8/8/8/8/4K3 b - - 0 1", false, "no Black king"},
      {"4k3/8/8/8/8/8/8/2K1K3 w - - 0 1", false, "two White kings"},
      {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", false, "two Black kings"},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false, "a White pawn on the last rank"},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", false, "a Black pawn on the first rank"},
      {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false, "a White pawn on the first rank"},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false, "Black, not to move, in check"},
      {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", true, "Black to move in check"},
      {"4k3/8/8/8/8/8/4r3/4K3 b - - 0 1", false, "White, not to move, in check"},
  };
  for (const Case& c : cases) {
    TComputerPlayer p;
    SetFEN(p, c.fen);
    EXPECT_EQ(p.IsSetupPositionValid(), c.valid) << c.why;
  }
  TComputerPlayer p;
  SetFEN(p, "4k3/4R3/8/8/8/8/8/4K3 b - - 0 1");
  // The argument is the side whose king is looked at, not the side giving check.
  EXPECT_TRUE(p.IsKingInCheck(-1));
  EXPECT_FALSE(p.IsKingInCheck(1));
}
