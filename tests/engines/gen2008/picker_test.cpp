// The staged move picker and the quiescence search, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "attacks.h"
#include "engine_fixture.h"
#include "evaluate.h"
#include "movegen.h"
#include "movepick.h"
#include "search.h"

namespace {

SearchData *freshSearchData(Position *pos)
{
    static SearchData sd;
    std::memset(&sd, 0, sizeof sd);
    sd.status = STATUS_THINKING;
    sd.pollInterval = ~uint64_t(0); // never read the test's own input
    sd.bestScore = sd.lastScore = sd.scoreBeforeLast = -INF_SCORE;
    sd.inCheck[pos->ply] = inCheck(pos);
    return &sd;
}

std::vector<Move> pickAll(Position *pos, SearchData *sd, std::vector<int> *stages = nullptr)
{
    MovePicker mp;
    pickerInit(pos, &mp, sd, 5, 0, 0);
    std::vector<Move> out;
    Bitboard targets = pos->colours[pos->side ^ 1] & ~pos->pieces[KING - 1];
    MoveEntry *e;
    while ((e = pickerNext(pos, &mp, sd, targets))) {
        out.push_back(e->move);
        if (stages)
            stages->push_back(mp.stage);
    }
    return out;
}

} // namespace

TEST(MovePicker, HashFirstAndOnceLosingCaptureLast)
{
    Position *pos = testPosition("4k3/8/4p3/3p4/2P5/8/8/3QK3 w - -");
    SearchData *sd = freshSearchData(pos);
    Move hash = findMove(pos, "d1d3");
    Move killer = findMove(pos, "e1f2");
    sd->hashMove[0] = hash;
    sd->killer1[0] = killer;
    std::vector<int> stages;
    std::vector<Move> order = pickAll(pos, sd, &stages);
    MoveList legal;
    generateLegalMoves(pos, &legal);
    ASSERT_EQ(int(order.size()), legal.count);
    EXPECT_EQ(order.front(), hash);
    EXPECT_EQ(std::count(order.begin(), order.end(), hash), 1);
    EXPECT_EQ(order[1], findMove(pos, "c4d5"));  // the good capture
    EXPECT_EQ(order[2], killer);
    EXPECT_EQ(order.back(), findMove(pos, "d1d5")); // the queen takes a defended pawn
    for (size_t i = 1; i < stages.size(); i++) {
        // Stage order: hash 2, captures 3, killers 5, quiets 6, deferred 4.
        auto rank = [](int s) { return s == 4 ? 7 : s; };
        EXPECT_LE(rank(stages[i - 1]), rank(stages[i]));
    }
}

TEST(MovePicker, StaleHashMoveAndKillersAreSkipped)
{
    Position *pos = testPosition("4k3/4r3/8/8/8/8/4N3/4K3 w - -");
    SearchData *sd = freshSearchData(pos);
    sd->killer1[0] = pieceMove(KNIGHT, 12, 29, 0);        // the pinned knight
    sd->killer2[0] = pieceMove(BISHOP, 12, 21, 0);        // no bishop there
    std::vector<Move> order = pickAll(pos, sd);
    MoveList legal;
    generateLegalMoves(pos, &legal);
    EXPECT_EQ(int(order.size()), legal.count);
    for (Move m : order)
        EXPECT_NE(m, sd->killer1[0]);
}

// Every move word of a pool of positions (steps, captures, double steps,
// castlings, promotions, en passant, pinned men) handed to every position
// of the pool as its hash move: the picker hands it out first exactly when
// it is a legal move there, and every legal move once.
TEST(MovePicker, HashMoveOfAnyPositionOnlyWhereLegal)
{
    const char *fens[] = {
        "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq -",
        "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R b KQkq -",
        "4k3/1P4p1/8/3pP3/8/8/6p1/4K2R w K d6",
        "4k3/1P4p1/8/3pP3/8/8/6p1/4K2R b K -",
        "4k3/4r3/8/1b6/8/3N4/4B3/4K3 w - -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "8/8/3k4/3p4/3P4/3K4/8/8 b - -",
    };
    std::vector<Move> words;
    for (const char *fen : fens) {
        Position *pos = testPosition(fen);
        MoveList legal;
        generateLegalMoves(pos, &legal);
        for (int i = 0; i < legal.count; i++)
            words.push_back(legal.moves[i].move);
    }
    words.push_back(pawnDoubleMove(12, 28) & ~MOVE_DOUBLE); // e2e4 without its flag
    words.push_back(pawnPushMove(12, 20) | MOVE_DOUBLE);    // e2e3 with it
    words.push_back(pieceMove(KNIGHT, 19, 29, 0) | (1u << 26)); // a date bit left over
    int checked = 0;
    for (const char *fen : fens) {
        for (Move w : words) {
            Position *pos = testPosition(fen);
            ASSERT_FALSE(inCheck(pos)) << fen;
            MoveList legal;
            generateLegalMoves(pos, &legal);
            bool isLegal = false;
            for (int i = 0; i < legal.count; i++)
                isLegal |= legal.moves[i].move == w;
            SearchData *sd = freshSearchData(pos);
            sd->hashMove[0] = w;
            std::vector<Move> order = pickAll(pos, sd);
            ASSERT_EQ(int(order.size()), legal.count) << fen << " " << moveToString(w);
            EXPECT_EQ(order.front() == w, isLegal) << fen << " " << moveToString(w);
            checked++;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(MovePicker, InCheckOnlyEvasions)
{
    Position *pos = testPosition("4k3/8/8/8/8/8/3q4/4K3 w - -");
    SearchData *sd = freshSearchData(pos);
    std::vector<int> stages;
    std::vector<Move> order = pickAll(pos, sd, &stages);
    MoveList legal;
    generateLegalMoves(pos, &legal);
    EXPECT_EQ(int(order.size()), legal.count);
    for (int s : stages)
        EXPECT_EQ(s, STAGE_EVASIONS);
    EXPECT_EQ(order.front(), findMove(pos, "e1d2")); // the capture first
}

TEST(MovePicker, QuiescenceDropsUnderPromotionsAndLosingCaptures)
{
    Position *pos = testPosition("1n2k3/P7/4p3/3p4/8/2p5/8/3QK3 w - -");
    SearchData *sd = freshSearchData(pos);
    MovePicker mp;
    pickerInit(pos, &mp, sd, 0, 1, 0);
    MoveEntry *e;
    std::vector<Move> got;
    while ((e = pickerNext(pos, &mp, sd, pos->colours[BLACK] & ~pos->pieces[KING - 1])))
        got.push_back(e->move);
    for (Move m : got) {
        EXPECT_FALSE((m & MOVE_PROMO) && movePromotion(m) != QUEEN) << moveToString(m);
        EXPECT_NE(m, findMove(pos, "d1d5")) << "a losing capture";
    }
    EXPECT_NE(std::find(got.begin(), got.end(), findMove(pos, "a7b8q")), got.end());
}

TEST(Quiescence, StandPatAtBeta)
{
    Position *pos = testPosition("4k3/8/8/3p4/4P3/8/8/4K3 w - -");
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    int eval = evaluate(pos);
    EXPECT_EQ(quiescence(pos, sd, eval - 10, eval - 5, 0, pv), eval);
    EXPECT_EQ(sd->nodes, 1u);
}

TEST(Quiescence, DeltaPruningLevels)
{
    struct Case {
        const char *fen;
        int below;     // alpha = eval + below
        bool searched; // whether any capture is searched
        int floor;     // the result is at least eval + floor
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", 100, true, -10000},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", 300, false, 250},
        // One piece besides king and pawns: its capture is still searched.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", 600, true, 250},
        // Two pieces and 1100 below: nothing is searched.
        {"1r2k3/8/8/3n4/4P3/8/8/4K3 w - -", 1100, false, 1050},
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        SearchData *sd = freshSearchData(pos);
        Move pv[130];
        int eval = evaluate(pos);
        int alpha = eval + c.below;
        int s = quiescence(pos, sd, alpha, alpha + 1, 0, pv);
        EXPECT_EQ(sd->nodes > 1, c.searched) << c.fen << " " << c.below;
        if (c.floor > -10000) {
            EXPECT_GE(s, eval + c.floor) << c.fen;
        }
    }
}

TEST(Quiescence, CorneredLoneKingScoresZero)
{
    Position *pos = testPosition("7k/p4K2/6P1/8/8/8/8/8 b - -");
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    EXPECT_LT(evaluate(pos), -50);
    EXPECT_EQ(quiescence(pos, sd, -10000, 10000, 0, pv), 0);
    // With a flight square left the value is the position's own.
    pos = testPosition("7k/p7/5KP1/8/8/8/8/8 b - -");
    sd = freshSearchData(pos);
    EXPECT_NE(quiescence(pos, sd, -10000, 10000, 0, pv), 0);
}

TEST(Quiescence, MateByCaptureWithCheck)
{
    // Rxd8 is mate: the quiescence search sees it through the in-check
    // search of the reply.
    Position *pos = testPosition("3n2k1/5ppp/8/8/8/8/8/3R2K1 w - -");
    SearchData *sd = freshSearchData(pos);
    Move pv[130];
    int s = quiescence(pos, sd, -10000, 10000, 0, pv);
    EXPECT_EQ(s, 10000 - 1);
    EXPECT_STREQ(moveToString(pv[0]), "d1d8");
}

TEST(Quiescence, ChecksBudgetChoice)
{
    // Signed reading: a budget of 0 asks for quiet checks; below minus the
    // setting it does not.
    EXPECT_EQ(quietChecksWanted(0, 5), 1);
    EXPECT_EQ(quietChecksWanted(-5, 5), 1);
    EXPECT_EQ(quietChecksWanted(-6, 5), 0);
    EXPECT_EQ(quietChecksWanted(16, 5), 1);
}
