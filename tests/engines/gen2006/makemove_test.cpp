// Make and unmake: en passant, castling, rights, promotion sums, repetitions, history bound.
#include <gtest/gtest.h>

#include "pst.h"
#include "test_util.h"

using namespace sloam;

// After e2e4 the square e3 is recorded only if a black pawn stands beside e4, on d4 or f4. A pawn
// on g4 cannot capture there, so epsq stays -1.
TEST(MakeMove, EnPassantSquareOnlyWhenACaptureIsPossible)
{
    struct Case {
        const char *fen;
        int epsq;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", -1},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - -", sq("e3")},
        {"4k3/8/8/8/5p2/8/4P3/4K3 w - -", sq("e3")},
        {"4k3/8/8/8/6p1/8/4P3/4K3 w - -", -1},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        ASSERT_TRUE(domove(findMove(side, "e2e4"), side)) << c.fen;
        EXPECT_EQ(status->epsq, c.epsq) << c.fen;
        EXPECT_TRUE(recordMatchesBoard(1 - side));
    }
}

TEST(MakeMove, EnPassantCaptureAndTakeBack)
{
    int side = setup("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    BoardSnapshot before = BoardSnapshot::take();
    int m = findMove(side, "e5d6");
    ASSERT_NE(m, 0);
    // The move itself carries the captured pawn, although its target square d6 is empty.
    EXPECT_EQ(mv_capt(m), PAWN);
    ASSERT_TRUE(domove(m, side));
    EXPECT_TRUE(pieces[WHITE][PAWN] & bitmask000[sq("d6")]);
    EXPECT_FALSE(pieces[BLACK][PAWN]);
    // A set bit means an empty square, held once in each of four orientations. All four must agree
    // that d6 is now occupied and that d5, where the captured pawn stood, is free.
    for (int o = 0; o < 4; o++) EXPECT_FALSE(empty[o] & getbitmask(o, sq("d6")));
    for (int o = 0; o < 4; o++) EXPECT_TRUE(empty[o] & getbitmask(o, sq("d5")));
    EXPECT_TRUE(recordMatchesBoard(BLACK));
    // Takes the side that made the move, not the side now to move.
    undomove(side);
    EXPECT_TRUE(BoardSnapshot::take() == before);
}

TEST(MakeMove, CastlingTests)
{
    struct Case {
        const char *fen;
        const char *move;
        bool legal;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", "e1c1", false},   // b1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq -", "e1g1", false},   // g1 occupied
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", "e1g1", false},   // f1 occupied
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -", "e1g1", false},  // f1 attacked
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq -", "e1g1", false},  // in check
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq -", "e1c1", true},   // b1 attacked does not matter
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", true},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        int m = findMove(side, c.move);
        // Castling must be found even where it is illegal, because refusing it is the job of
        // domove.
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        BoardSnapshot before = BoardSnapshot::take();
        EXPECT_EQ(domove(m, side) == 1, c.legal) << c.fen << " " << c.move;
        if (c.legal) {
            EXPECT_TRUE(recordMatchesBoard(1 - side));
            EXPECT_EQ(status->fifty, 0);
            undomove(side);
        }
        // Holds on both paths: a refused move must leave the board as it was, just as a move made
        // and taken back does.
        EXPECT_TRUE(BoardSnapshot::take() == before);
    }
}

// The rights are a sum: 1 and 2 for White's king and queen side, 4 and 8 for Black's. From 15,
// a1a2 takes off 2 and leaves 13. A rook taking a rook in the corner costs both sides a right:
// a1a8 takes off 2 and 8 and leaves 5.
TEST(MakeMove, CornerAndKingMovesDropRights)
{
    struct Case {
        const char *fen;
        const char *move;
        int castle;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a2", 13},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h2", 14},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8d8", 3},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", 5},
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        ASSERT_TRUE(domove(findMove(side, c.move), side)) << c.move;
        EXPECT_EQ(status->castle, c.castle) << c.move;
        EXPECT_TRUE(recordMatchesBoard(1 - side));
    }
}

TEST(MakeMove, PromotionChangesTheSums)
{
    int side = setup("4k3/1P6/8/8/8/8/8/4K3 w - -");
    // Kept as a number, since status describes the new position once the move is made.
    int mg = status->mg[WHITE];
    int m = findMove(side, "b7b8n");
    ASSERT_NE(m, 0);
    ASSERT_TRUE(domove(m, side));
    // The sum holds material and square values together: a knight's 310 replaces a pawn's 80, and
    // the knight's value on b8 replaces the pawn's on b7.
    EXPECT_EQ(status->mg[WHITE] - mg,
              310 - 80 + pst[WHITE][KNIGHT][sq("b8")].mg - pst[WHITE][PAWN][sq("b7")].mg);
    EXPECT_TRUE(recordMatchesBoard(BLACK));
}

TEST(MakeMove, Repetitions)
{
    int side = setup("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char *moves[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    for (const char *t : moves) {
        ASSERT_TRUE(domove(findMove(side, t), side));
        side = 1 - side;
    }
    // The set-up position has one earlier occurrence after four plies, enough for reps(1) but not
    // for reps(2).
    EXPECT_EQ(reps(1), 1);
    EXPECT_EQ(reps(2), 0);
    for (const char *t : moves) {
        ASSERT_TRUE(domove(findMove(side, t), side));
        side = 1 - side;
    }
    EXPECT_EQ(reps(2), 1);

    // No move has been played here, so the halfmove count of 100 alone makes reps answer 1, even
    // when asked for five repetitions.
    setup("4k3/8/8/8/8/8/8/4K1N1 w - - 100 1");
    EXPECT_EQ(reps(5), 1);
    setup("4k3/8/8/8/8/8/8/4K1N1 w - - 3 1");
    EXPECT_EQ(reps(1), 0);
}

TEST(MakeMove, HistoryIsNeverWrittenPast)
{
    int side = setup("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char *moves[] = {"g1f3", "e8d8", "f3g1", "d8e8"};
    int made = 0;
    // The number of tries must exceed HISTORY_SIZE - 1, or the refusal is not reached. The set-up
    // position takes index 0, which leaves room for HISTORY_SIZE - 1 moves.
    for (int i = 0; i < 600; i++) {
        int m = findMove(side, moves[i % 4]);
        if (!domove(m, side)) break;
        made++;
        side = 1 - side;
    }
    EXPECT_EQ(made, HISTORY_SIZE - 1);
    EXPECT_EQ(hist_index(), HISTORY_SIZE - 1);
    // The side changes only after a move that was made, so it still names the side to move when
    // domove refuses, and the record must match the board for it.
    EXPECT_TRUE(recordMatchesBoard(side));
}
