// The searches in process: draws by repetition and the fifty-move rule,
// mate and stalemate scores, and the history halving.
#include <gtest/gtest.h>

#include <cstring>

#include "attacks.h"
#include "engine_fixture.h"
#include "evaluate.h"
#include "search.h"

namespace {

SearchData *freshSearchData(Position *pos)
{
    static SearchData sd;
    std::memset(&sd, 0, sizeof sd);
    sd.status = STATUS_THINKING;
    sd.pollInterval = ~uint64_t(0); // never read the test's own input
    sd.bestScore = sd.lastScore = sd.scoreBeforeLast = -INF_SCORE;
    pos->ply = 0;
    sd.inCheck[0] = inCheck(pos);
    return &sd;
}

} // namespace

TEST(Search, MateAndStalemateAtPvNodes)
{
    struct Case {
        const char *fen;
        int score;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - -", -10000}, // mated at ply 0
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0},      // stalemate
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        SearchData *sd = freshSearchData(pos);
        Move pv[130];
        EXPECT_EQ(pvSearch(pos, sd, -10000, 10000, 3, pv), c.score) << c.fen;
    }
    Position *pos = testPosition("7k/8/8/8/8/8/8/K7 w - - 100 1");
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    EXPECT_EQ(pvSearch(pos, sd, -10000, 10000, 3, pv), 0); // the fifty-move rule
}

TEST(Search, MateInTwoIsFoundWithItsDistance)
{
    // Two rooks: 1. Ra7 and 2. Rb8 mate.
    Position *pos = testPosition("6k1/8/8/8/8/8/R7/1R4K1 w - -");
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    int s = pvSearch(pos, sd, -10000, 10000, 4, pv);
    EXPECT_EQ(s, 10000 - 3);
}

TEST(Search, RepetitionScoresZero)
{
    // The knights went out and back: the position four plies ago repeats.
    Position *pos = testPosition("4k3/8/8/8/8/8/8/R3K3 w - -");
    uciPosition(pos, "fen 4k1n1/8/8/8/8/8/8/R3K1N1 w - - 0 1 moves g1f3 g8f6 f3g1 f6g8");
    ASSERT_EQ(pos->fifty, 4);
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    // White is a rook up, yet the repeated position scores 0 below the root.
    EXPECT_EQ(zeroWindowSearch(pos, sd, 1, 3, pv, 3), 0);
    EXPECT_GT(evaluate(pos), 300);
}

TEST(Search, HistoryHalvesAtTheLimit)
{
    Position *pos = testPosition("4k3/8/8/8/8/8/8/R3K3 w - -");
    SearchData *sd = freshSearchData(pos);
    // Fill counters close to the limit, then let a search add to them.
    for (int i = 0; i < 1024; i++)
        sd->history[i] = 16383;
    sd->history[5] = 3;
    Move pv[130];
    pvSearch(pos, sd, -10000, 10000, 4, pv);
    EXPECT_EQ(sd->history[5], 2);
    for (int i = 0; i < 1024; i++)
        EXPECT_LT(sd->history[i], 16384 + 16 * 16);
}
