// Perft against the standard table, and make/unmake that restores every board set.
#include <gtest/gtest.h>

#include "test_util.h"

#define CAT2(a, b) a##b
// Going through CAT makes the preprocessor expand the arguments before CAT2 pastes them, so
// SUITE(Perft) becomes PerftE35 or PerftE37 and the results of the two builds keep separate names.
#define CAT(a, b) CAT2(a, b)
#ifdef SLOAM_E35
#define SUITE(x) CAT(x, E35)
#else
#define SUITE(x) CAT(x, E37)
#endif

namespace {

struct PerftCase {
    const char *fen;
    // Plies from the root to the counted nodes. The walk numbers plies from 0, so a depth of 5 is
    // read from nodesx[4].
    int depth;
    unsigned long long nodes;
};

const PerftCase perftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", 5, 4865609ULL},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4, 4085603ULL},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624ULL},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333ULL},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487ULL},
};

// Walks the tree and checks after every move that the record matches the board, and
// after every take-back that the board is exactly as before.
int walkChecked(int ply, int last, int side)
{
    using namespace sloam;
    int faults = 0;
    if (ply > last) return 0;
    BoardSnapshot before = BoardSnapshot::take();
    // Each ply has its own row of M, so the recursion at ply + 1 leaves the list being walked here
    // intact.
    int n = genmoves(side, ply);
    for (int i = 0; i < n; i++) {
        if (!domove(M[ply][i].move, side)) {
            // A refused move gets no undomove: domove must have put the board back itself.
            if (!(BoardSnapshot::take() == before)) faults++;
            continue;
        }
        // The opponent is to move now, and the side to move is part of the hash.
        if (!recordMatchesBoard(1 - side)) faults++;
        faults += walkChecked(ply + 1, last, 1 - side);
        undomove(side);
        if (!(BoardSnapshot::take() == before)) faults++;
    }
    return faults;
}

} // namespace

TEST(SUITE(Perft), StandardTable)
{
    for (const PerftCase &c : perftCases) {
        int side = setup(c.fen);
        memset(sloam::nodesx, 0, sizeof sloam::nodesx);
        sloam::perft(0, c.depth - 1, side);
        EXPECT_EQ(sloam::nodesx[c.depth - 1], c.nodes) << c.fen;
        // Index 0 shows that the moves made during the walk were all taken back.
        EXPECT_EQ(sloam::hist_index(), 0) << c.fen;
    }
}

TEST(SUITE(Perft), StartPositionPerPly)
{
    int side = setup(perftCases[0].fen);
    memset(sloam::nodesx, 0, sizeof sloam::nodesx);
    sloam::perft(0, 2, side);
    EXPECT_EQ(sloam::nodesx[0], 20u);
    EXPECT_EQ(sloam::nodesx[1], 400u);
    EXPECT_EQ(sloam::nodesx[2], 8902u);
}

TEST(SUITE(Perft), UnmakeRestoresEveryBoardSet)
{
    for (const PerftCase &c : perftCases) {
        int side = setup(c.fen);
        // Starting from a wrong record, the walk would report faults that make/unmake did not
        // cause.
        ASSERT_TRUE(recordMatchesBoard(side)) << c.fen;
        EXPECT_EQ(walkChecked(0, 2, side), 0) << c.fen;
    }
}
