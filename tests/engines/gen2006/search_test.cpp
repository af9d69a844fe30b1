// Time budgets, move ordering, extensions and danger tests of each build, quiescence
// and search draws. Built into the tests of both builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include "gameover.h"
#include "ordering.h"
#include "search.h"
#include "searchinfo.h"
#include "test_util.h"
#include "think.h"

#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#ifdef SLOAM_E35
#define SUITE(x) CAT(x, E35)
const bool e35 = true;
#else
#define SUITE(x) CAT(x, E37)
const bool e35 = false;
#endif

using namespace sloam;

namespace {

// The search polls standard input and ends the program at its end: give it a pipe that
// stays open and empty.
void quietInput()
{
    static bool done = false;
    int fds[2];
    if (!done && pipe(fds) == 0) {
        dup2(fds[0], 0);
        done = true;
    }
}

// A running search state with generous limits, for calling the searches directly.
void searchState()
{
    quietInput();
    rsi.state = STATE_TIMED;
    rsi.start_time = rsi.info_time = 0;
    rsi.target_time = rsi.max_time = int64_t(1) << 60;
    rsi.score = -32767;
}

int scoreOf(int ply, const char *text)
{
    for (int i = 0; i < movcnt[ply]; i++)
        if (std::string(displaymove(M[ply][i].move)) == text) return M[ply][i].score;
    ADD_FAILURE() << "no move " << text;
    return 0;
}

} // namespace

TEST(SUITE(Think), TimeBudgets)
{
    struct Case {
        int infinite, wtime, btime, winc, binc, movestogo, depth, side;
        int64_t target, maximum;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 6, WHITE, 90000, 360000},        // fixed depth: clocks of an hour
        {1, 0, 0, 0, 0, 0, 0, BLACK, 90000, 360000},        // infinite
        {0, 0, 0, 0, 0, 0, 0, WHITE, 0, 0},                 // no time given
        {0, 60000, 60000, 1000, 1000, 0, 0, WHITE, 3500, 15000},
        {0, 10000, 10000, 0, 0, 1, 0, WHITE, 5000, 5000},
        {0, 60000, 60000, 0, 0, 30, 0, WHITE, 3000, 8000},
        {0, 10000, 20000, 0, 0, 0, 0, BLACK, 750, 3000},    // the side to move's clock
        {0, 1000, 1000, 0, 0, 1, 0, WHITE, 500, 500},
        {0, 400, 400, 0, 0, 1, 0, WHITE, 200, -100},
        // Budgets that would spend the whole clock keep 200 ms of it, or
        // half of a clock of 400 ms or less.
        {0, 450, 450, 600, 600, 0, 0, WHITE, 250, 250},      // increment above the clock
        {0, 150, 150, 600, 600, 0, 0, WHITE, 75, 75},
        {0, 120, 120, 100, 100, 0, 0, WHITE, 60, 30},        // a small increment: the target
        {0, 5000, 5000, 6000, 6000, 0, 0, BLACK, 4800, 4800},
        {0, 10000, 0, 0, 0, 1, 0, WHITE, 9800, 9800},       // last move, other clock empty
        {0, 2000, 2000, 1900, 1900, 0, 0, WHITE, 1800, 1800}, // both
        {0, 3000, 3000, 1000, 1000, 0, 0, WHITE, 1125, 900},  // well within the clock: as before
    };
    for (auto &c : cases) {
        int64_t target = -1, maximum = -1;
        time_budget(c.infinite, c.wtime, c.btime, c.winc, c.binc, c.movestogo, c.depth, c.side, &target, &maximum);
        EXPECT_EQ(target, c.target) << c.wtime << " " << c.btime << " " << c.movestogo;
        EXPECT_EQ(maximum, c.maximum) << c.wtime << " " << c.btime << " " << c.movestogo;
    }
}

TEST(SUITE(Think), SingleReplyStopsAfterIterationFive)
{
    quietInput();
    int side = setup("r6k/8/8/8/8/8/2r5/K7 w - - 0 1");
    think(0, 600000, 600000, 0, 0, 0, 0, 0, 0, 0, result, side);
    EXPECT_EQ(rsi.iteration, 5);
    EXPECT_STREQ(displaymove(result[0]), "a1b1");
    EXPECT_EQ(rsi.state, STATE_STOPPED);
    EXPECT_EQ(hist_index(), 0);
}

TEST(SUITE(Think), FixedDepthFindsTheMate)
{
    quietInput();
    int side = setup("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    think(0, 0, 0, 0, 0, 0, 0, 4, 0, 0, result, side);
    EXPECT_STREQ(displaymove(result[0]), "a1a8");
    EXPECT_EQ(rsi.score, 32767 - 1);
}

TEST(SUITE(Ordering), Scores)
{
    int side = setup("r3k3/1P6/8/8/8/8/8/4K3 w - -");
    int n = genmoves(side, 1);
    movcnt[1] = n;
    hashmv[1] = matekiller[1] = killer1[1] = killer2[1] = 0;
    prescore(side, 1);
    EXPECT_EQ(scoreOf(1, "b7a8q"), 2097152 + 5 + 24 - 1);
    EXPECT_EQ(scoreOf(1, "b7a8n"), (2 + 24 - 1) - 1000);
    EXPECT_EQ(scoreOf(1, "b7b8q"), (5 - 1) - 1000);  // the rook takes the new queen
    EXPECT_EQ(scoreOf(1, "b7b8n"), (2 - 1) - 1000);

    killer1[1] = findMove(side, "e1d2");
    hashmv[1] = findMove(side, "e1f1");
    history[side][KING][sq("e2")] = 77;
    prescore(side, 1);
    EXPECT_EQ(scoreOf(1, "e1f1"), 8388608);
    EXPECT_EQ(scoreOf(1, "e1d2"), 1048576);
    EXPECT_EQ(scoreOf(1, "e1e2"), 77);
    history[side][KING][sq("e2")] = 0;
}

TEST(SUITE(Ordering), GoodCaptures)
{
    struct Case {
        const char *fen, *move;
        int good;
    } cases[] = {
        {"4k3/8/3p4/4p3/8/5N2/8/4K3 w - -", "f3e5", 0},   // knight takes a guarded pawn
        {"4k3/8/8/4p3/8/5N2/8/4K3 w - -", "f3e5", 1},     // unguarded
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 1},       // the king always counts as good
        {"4k3/8/3p4/4n3/3P4/8/8/4K3 w - -", "d4e5", 1},   // a more valuable victim
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        EXPECT_EQ(captgood(findMove(side, c.move), side), c.good) << c.fen;
    }
}

TEST(SUITE(Ordering), SortMovePicksTheFirstBest)
{
    MoveEntry l[4] = {{1, 5}, {2, 9}, {3, 9}, {4, 1}};
    MoveEntry *e = sortmove(l, l + 4);
    EXPECT_EQ(e->move, 2);
    EXPECT_EQ(sortmove(l + 1, l + 4)->move, 3);
    EXPECT_EQ(sortmove(l + 4, l + 4), nullptr);
}

// The builds differ here: e37 extends captures that leave four pieces and PV captures
// early in deep iterations; e35 extends at nodes with a mate threat instead.
TEST(SUITE(Extensions), BuildRules)
{
    struct Case {
        const char *fen, *move;
        int pvnode, threat;
        int e37, e35;  // returned depth minus the depth given
    } cases[] = {
        {"4k3/8/8/8/8/8/3n4/4K3 w - -", "e1d2", 0, 0, 2, 2},              // only kings (and pawns) left
        {"4k3/8/8/3n4/8/8/3b4/3RK3 w - -", "d1d2", 0, 0, 1, -1},          // four pieces with the kings
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5", 1, 0, 0, -1},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5", 0, 0, -1, -1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1f3", 0, 1, -1, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 0, 0, 0, 0},                // check
        {"4k3/8/8/8/8/8/1P6/4K3 w - -", "b2b4", 1, 0, 0, 0},               // passed pawn at a PV node
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        rsi.double_iteration = 20;
        int m = findMove(side, c.move);
        ASSERT_TRUE(domove(m, side)) << c.fen;
        int got = extensions(c.pvnode, m, side, 0, 5, c.threat, 0) - 5;
        EXPECT_EQ(got, e35 ? c.e35 : c.e37) << c.fen << " " << c.move;
        undomove(side);
    }
}

TEST(SUITE(Danger), QueenNearTheKingOnlyInE35)
{
    struct Case {
        const char *fen, *move;
        int quiet37, quiet35;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1d6", 0, 1},    // two squares from e8
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "d1d5", 0, 0},    // three squares
        {"4k3/8/8/8/8/8/1P6/4K3 w - -", "b2b3", 1, 1},   // a passed pawn
        {"4k3/p7/8/8/8/8/1P6/4K3 w - -", "b2b3", 0, 0},  // not passed
    };
    for (auto &c : cases) {
        int side = setup(c.fen);
        int m = findMove(side, c.move);
        EXPECT_EQ(move_is_dangerous(m, side), e35 ? c.quiet35 : c.quiet37) << c.fen << " " << c.move;
    }
    int side = setup("4k3/8/3p4/8/8/8/8/3QK3 w - -");
    EXPECT_EQ(capt_is_dangerous(findMove(side, "d1d6"), side), 1);  // a passed pawn taken
    side = setup("4k3/2p5/3p4/8/8/8/4P3/3QK3 w - -");
    EXPECT_EQ(capt_is_dangerous(findMove(side, "d1d6"), side), e35 ? 1 : 0);
}

TEST(SUITE(Quiescence), MatesAndCornerStalemate)
{
    searchState();
    int pv[MAXPLY + 1] = {0};
    int side = setup("6k1/5ppp/8/8/8/8/5PPP/r5K1 w - -");
    ischeck[3] = 1;
    EXPECT_EQ(qsearch(pv, -32767, 32767, side, 3, 0), 3 - 32767);

    side = setup("k7/8/8/8/8/8/5q2/7K w - -");
    EXPECT_EQ(simplestalemate(side), 1);
    ischeck[2] = 0;
    EXPECT_EQ(qsearch(pv, -32767, 32767, side, 2, 0), 0);
    side = setup("k7/8/8/8/8/8/5q2/6K1 w - -");
    EXPECT_EQ(simplestalemate(side), 0);
}

TEST(SUITE(Search), DrawsByRepetitionAndFiftyMoves)
{
    searchState();
    int pv[MAXPLY + 1] = {0};
    int side = setup("4k3/8/8/8/8/8/q7/4K1N1 w - - 0 1");
    for (const char *t : {"g1f3", "e8d8", "f3g1", "d8e8"}) {
        ASSERT_TRUE(domove(findMove(side, t), side));
        side = 1 - side;
    }
    ischeck[1] = ischeck[0] = 0;
    EXPECT_EQ(search(pv, -32767, 32767, side, 3, 1, 1), 0);

    side = setup("4k3/8/8/8/8/8/q7/4K1N1 w - - 100 80");
    EXPECT_EQ(search(pv, -32767, 32767, side, 3, 1, 1), 0);
}
