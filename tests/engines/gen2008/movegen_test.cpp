// Perft, incremental keys, the check tests against brute force, the quiet
// checks generator, evasions, pins, exchange evaluation and moveIsValid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

#include "attacks.h"
#include "bitboard.h"
#include "engine_fixture.h"
#include "movegen.h"
#include "see.h"

namespace {

uint64_t perft(Position *pos, int depth)
{
    MoveList list;
    generateLegalMoves(pos, &list);
    if (depth == 1)
        return uint64_t(list.count);
    uint64_t n = 0;
    for (int i = 0; i < list.count; i++) {
        UndoInfo u;
        makeMove(pos, &u, list.moves[i].move);
        n += perft(pos, depth - 1);
        unmakeMove(pos, &u);
    }
    return n;
}

const size_t STATE_BYTES = offsetof(Position, keyHistory);

// Walks the legal tree; after every move the incremental keys must equal
// a fresh set-up from the written FEN, every gives-check answer must match
// the position after the move, and unmake must restore the state.
void walk(Position *pos, int depth, uint64_t *checked)
{
    static Position fresh;
    MoveList list;
    generateLegalMoves(pos, &list);
    Bitboard disc = discoveredCheckers(pos, pos->side);
    for (int i = 0; i < list.count; i++) {
        Move m = list.moves[i].move;
        unsigned char before[STATE_BYTES];
        std::memcpy(before, pos, STATE_BYTES);
        int gives = moveGivesCheck(pos, m, disc);
        UndoInfo u;
        makeMove(pos, &u, m);
        ASSERT_EQ(gives, inCheck(pos)) << positionToFen(pos) << " after " << moveToString(m);
        std::string fen = positionToFen(pos);
        fresh = *pos;
        ASSERT_EQ(setPosition(&fresh, fen.c_str()), 1) << fen;
        ASSERT_EQ(pos->hashKey, fresh.hashKey) << fen << " after " << moveToString(m);
        ASSERT_EQ(pos->pawnKey, fresh.pawnKey) << fen;
        ASSERT_EQ(pos->psqScore, fresh.psqScore) << fen;
        ASSERT_EQ(pos->material[0], fresh.material[0]) << fen;
        ASSERT_EQ(pos->material[1], fresh.material[1]) << fen;
        ASSERT_EQ(pos->keyHistory[pos->historyCount], pos->hashKey);
        (*checked)++;
        if (depth > 1)
            walk(pos, depth - 1, checked);
        unmakeMove(pos, &u);
        ASSERT_EQ(std::memcmp(before, pos, STATE_BYTES), 0) << "unmake of " << moveToString(m);
    }
}

struct PerftCase {
    const char *name;
    const char *fen;
    int depth;
    uint64_t nodes;
};

const PerftCase perftCases[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"Castles", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603},
    {"RookEnding", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"Discovered", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"Middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

void PrintTo(const PerftCase &c, std::ostream *os) { *os << c.name; }

std::set<Move> legalSubset(Position *pos, const MoveList &list)
{
    Bitboard pinned = pinnedPieces(pos, pos->side);
    std::set<Move> s;
    for (int i = 0; i < list.count; i++)
        if (moveIsLegal(pos, list.moves[i].move, pinned))
            s.insert(list.moves[i].move);
    return s;
}

// Quiet checks against all quiet moves filtered by making them.
void compareQuietChecks(Position *pos, int depth, int *positions)
{
    if (!inCheck(pos)) {
        MoveList quiets, checks;
        generateQuiets(pos, &quiets);
        generateQuietChecks(pos, &checks, discoveredCheckers(pos, pos->side));
        std::set<Move> brute;
        for (Move m : legalSubset(pos, quiets)) {
            UndoInfo u;
            makeMove(pos, &u, m);
            if (inCheck(pos))
                brute.insert(m);
            unmakeMove(pos, &u);
        }
        ASSERT_EQ(legalSubset(pos, checks), brute) << positionToFen(pos);
        (*positions)++;
    }
    if (depth == 0)
        return;
    MoveList list;
    generateLegalMoves(pos, &list);
    for (int i = 0; i < list.count; i++) {
        UndoInfo u;
        makeMove(pos, &u, list.moves[i].move);
        compareQuietChecks(pos, depth - 1, positions);
        unmakeMove(pos, &u);
    }
}

} // namespace

class Perft : public ::testing::TestWithParam<PerftCase> {};

TEST_P(Perft, StandardTable)
{
    const PerftCase &c = GetParam();
    Position *pos = testPosition(c.fen);
    EXPECT_EQ(perft(pos, c.depth), c.nodes) << c.fen;
}

// The walk makes every move of the perft tree, leaves included.
TEST_P(Perft, KeysScoresAndChecksAlongTheWalk)
{
    const PerftCase &c = GetParam();
    Position *pos = testPosition(c.fen);
    uint64_t checked = 0;
    walk(pos, c.depth, &checked);
    EXPECT_EQ(checked > 0, true);
}

INSTANTIATE_TEST_SUITE_P(Positions, Perft, ::testing::ValuesIn(perftCases),
                         [](const ::testing::TestParamInfo<PerftCase> &info) { return std::string(info.param.name); });

TEST(QuietChecks, MatchBruteForce)
{
    const char *fens[] = {
        perftCases[0].fen, perftCases[1].fen, perftCases[2].fen, perftCases[3].fen, perftCases[4].fen,
        perftCases[5].fen,
        "4k3/8/8/8/8/8/8/4K2R w K -",
        "5k2/8/8/8/8/8/8/4K2R w K -",            // castling short checks through the rook on f1
        "2k5/8/8/8/8/8/8/R3K3 w Q -",            // castling long checks through the rook on d1
        "k7/8/8/8/N7/8/8/R3K3 w Q -",            // a knight that uncovers the rook
        "7k/8/8/4P3/8/8/1B6/K7 w - -",           // a pawn that uncovers the bishop
        "1k6/8/8/8/8/8/8/K1R1N2B w - -",
        "4k3/2P5/8/8/8/8/8/4K3 w - -",
    };
    int positions = 0;
    for (const char *fen : fens) {
        Position *pos = testPosition(fen);
        compareQuietChecks(pos, 2, &positions);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(positions, 1000);
}

TEST(CheckTests, ListedCases)
{
    struct Case {
        const char *fen;
        const char *move; // empty: only the in-check answer
        int inCheck;
        int gives;
    } cases[] = {
        {"4r1k1/8/8/8/8/8/8/4K3 w - -", "", 1, 0},
        {"4r1k1/8/8/8/8/8/4P3/4K3 w - -", "", 0, 0},
        {"4k3/8/8/8/4B3/8/8/K3R3 w - -", "e4d5", 0, 1},
        {"4k3/8/8/8/4B3/8/8/K3R3 w - -", "e1e2", 0, 0},
        {"5k2/8/8/8/8/8/8/4K2R w K -", "e1g1", 0, 1},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6", "e5d6", 0, 1},
        {"8/2P1k3/8/8/8/8/8/4K3 w - -", "c7c8n", 0, 1},
        {"7k/1P6/8/8/8/8/8/4K3 w - -", "b7b8q", 0, 1},
        {"k7/8/8/8/N7/8/8/R3K3 w - -", "a4b6", 0, 1}, // the knight uncovers the rook
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        EXPECT_EQ(inCheck(pos), c.inCheck) << c.fen;
        if (!*c.move)
            continue;
        Move m = findMove(pos, c.move);
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        EXPECT_EQ(moveGivesCheck(pos, m, discoveredCheckers(pos, pos->side)), c.gives) << c.fen << " " << c.move;
    }
    Position *pos = testPosition("4r1k1/8/8/8/8/8/4P3/4K3 w - -");
    EXPECT_EQ(pinnedPieces(pos, WHITE), Bitboard(1) << sq("e2"));
    pos = testPosition("4k3/8/8/8/4B3/8/8/K3R3 w - -");
    EXPECT_EQ(discoveredCheckers(pos, WHITE), Bitboard(1) << sq("e4"));
}

TEST(Generators, PromotionsWithEmptyTargetsAndEvasions)
{
    Position *pos = testPosition("4k3/P7/8/8/8/8/8/4K3 w - -");
    MoveList list;
    generateCaptures(pos, &list, 0);
    EXPECT_EQ(list.count, 4);
    // Double check: king moves only; the king may not step back along the
    // checking line.
    pos = testPosition("4k3/8/8/8/8/5n2/8/r3K3 w - -");
    generateEvasions(pos, &list);
    for (int i = 0; i < list.count; i++)
        EXPECT_EQ(movePiece(list.moves[i].move), KING) << moveToString(list.moves[i].move);
    pos = testPosition("8/8/8/8/8/8/3K4/r6k w - -");
    EXPECT_EQ(findMove(pos, "d2c1"), 0u); // c1 is on the checking rank... it is attacked
    pos = testPosition("8/8/8/8/8/8/K7/r6k w - -");
    generateEvasions(pos, &list);
    EXPECT_EQ(findMove(pos, "a2b1"), 0u);
    EXPECT_NE(findMove(pos, "a2b2"), 0u);
    // A checking double-step pawn taken en passant; not when both pawns
    // leaving the rank uncovers a rook.
    pos = testPosition("8/8/8/2k5/3Pp3/8/8/4K3 b - d3");
    EXPECT_NE(findMove(pos, "e4d3"), 0u);
    pos = testPosition("8/8/8/8/k2Pp2Q/8/8/4K3 b - d3");
    EXPECT_EQ(findMove(pos, "e4d3"), 0u);
    // A pinned piece moves along its pin line only.
    pos = testPosition("4k3/4r3/8/8/8/8/4R3/4K3 w - -");
    EXPECT_NE(findMove(pos, "e2e5"), 0u);
    EXPECT_NE(findMove(pos, "e2e7"), 0u);
    EXPECT_EQ(findMove(pos, "e2d2"), 0u);
}

TEST(ExchangeEvaluation, ListedCases)
{
    struct Case {
        const char *fen;
        const char *move;
        int value;
    } cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 325},
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1d5", -875},
        {"3rk3/3r4/8/8/8/8/3R4/3RK3 w - -", "d2d7", 0},     // the hidden rooks on both sides trade
        {"1rk5/P7/8/8/8/8/8/4K3 w - -", "a7b8q", 400},
        {"4k3/8/8/3p4/8/4N3/8/4K3 w - -", "e3d5", 100},
        {"4k3/8/4p3/3p4/8/8/8/3RK3 w - -", "d1d5", -400},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e3", -100},    // a quiet push onto a square the pawn takes
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        Move m = findMove(pos, c.move);
        ASSERT_NE(m, 0u) << c.fen << " " << c.move;
        EXPECT_EQ(staticExchange(pos, m), c.value) << c.fen << " " << c.move;
    }
}

TEST(Legality, MoveIsLegalCases)
{
    struct Case {
        const char *fen;
        Move move;
        int legal;
    } cases[] = {
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", pieceMove(KNIGHT, 12, 29, 0), 0},      // pinned knight
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - -", pieceMove(ROOK, 12, 20, 0), 1},        // along the pin
        {"8/8/8/8/8/3k4/8/4K3 w - -", pieceMove(KING, 4, 11, 0), 0},             // next to the king
        {"8/8/8/K2pP2r/8/8/8/7k w - d6", enPassantMove(36, 43), 0},              // uncovers the rook
    };
    for (const Case &c : cases) {
        Position *pos = testPosition(c.fen);
        EXPECT_EQ(moveIsLegal(pos, c.move, pinnedPieces(pos, pos->side)), c.legal) << c.fen;
    }
}

// The one set of a side's attacks holds exactly the squares that the test
// of each square's attackers finds: pawns on both edges, knights, kings,
// sliders blocked and through a king, for both sides.
TEST(Legality, AttackedByMatchesSquaresAttacked)
{
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "8/8/8/8/8/2K5/1p1Q4/k7 b - -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "1K1k4/1P6/8/8/8/8/r7/2R5 w - -",
        "p6p/8/8/3q4/8/8/8/P3K2P b - -",
    };
    for (const char *fen : fens) {
        Position *pos = testPosition(fen);
        for (int c = 0; c < 2; c++) {
            Bitboard a = attackedBy(pos, c);
            for (int sq = 0; sq < 64; sq++)
                EXPECT_EQ((a >> sq) & 1, Bitboard(squaresAttacked(pos, c, bitMask[sq]) != 0))
                    << fen << " colour " << c << " square " << sq;
        }
    }
}

TEST(Legality, MoveIsValidRejectsStaleMoves)
{
    Position *pos = testPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    Bitboard pinned = pinnedPieces(pos, WHITE);
    EXPECT_EQ(moveIsValid(pos, CASTLE_WK, pinned), 1);
    EXPECT_EQ(moveIsValid(pos, pieceMove(ROOK, 0, 8, 0), pinned), 1);
    EXPECT_EQ(moveIsValid(pos, pieceMove(KNIGHT, 0, 17, 0), pinned), 0);     // another piece on from
    EXPECT_EQ(moveIsValid(pos, pieceMove(ROOK, 56, 48, 0), pinned), 0);      // the wrong colour
    EXPECT_EQ(moveIsValid(pos, pieceMove(ROOK, 0, 16, 0), pinned), 1);
    EXPECT_EQ(moveIsValid(pos, 0, pinned), 0);
    pos = testPosition("4k3/8/8/8/8/8/8/R3K2R w Q -");
    EXPECT_EQ(moveIsValid(pos, CASTLE_WK, 0), 0);                           // right lost
    pos = testPosition("4k3/8/8/8/8/8/5r2/R3K2R w KQ -");
    EXPECT_EQ(moveIsValid(pos, CASTLE_WK, 0), 0);                           // passes an attacked square
    pos = testPosition("4k3/P7/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(moveIsValid(pos, pawnPushMove(48, 56), 0), 0);                // promotion field missing
    EXPECT_EQ(moveIsValid(pos, promotionMove(48, 56, QUEEN), 0), 1);
    pos = testPosition("4k3/8/8/8/8/8/4P3/4K3 w - -");
    EXPECT_EQ(moveIsValid(pos, promotionMove(12, 20, QUEEN), 0), 0);
    pos = testPosition("8/8/8/8/8/8/1q6/K6k w - -");
    EXPECT_EQ(moveIsValid(pos, pieceMove(KING, 0, 8, 0), 0), 0);
}
