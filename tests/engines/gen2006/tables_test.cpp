// Rotated bitboards, attack tables and attack tests.
#include <gtest/gtest.h>

#include "test_util.h"

using namespace sloam;

namespace {
// The set of the named squares, one bit each with a1 as bit 0, in the unrotated layout that the
// slide functions return.
BITBOARD bits(std::initializer_list<const char *> squares)
{
    BITBOARD b = 0;
    for (const char *s : squares) b |= BITBOARD(1) << sq(s);
    return b;
}
} // namespace

TEST(Tables, SlidesFollowTheOccupancy)
{
    struct Case {
        const char *fen;
        const char *square;
        // Expected slides leave out the start square and run up to and including the first
        // occupied square, whatever its colour: from a1 with a knight on d1 the rank gives b1, c1
        // and d1. The start square itself may be empty, as d4 is in the third case.
        BITBOARD rank, file, diag;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K7 w - -", "a1", bits({"b1", "c1", "d1", "e1", "f1", "g1", "h1"}),
         bits({"a2", "a3", "a4", "a5", "a6", "a7", "a8"}), bits({"b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"4k3/8/8/8/8/8/8/K2n4 w - -", "a1", bits({"b1", "c1", "d1"}), bits({"a2", "a3", "a4", "a5", "a6", "a7", "a8"}),
         bits({"b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"4k3/8/8/3p4/8/1P6/8/K7 w - -", "d4", bits({"a4", "b4", "c4", "e4", "f4", "g4", "h4"}),
         bits({"d1", "d2", "d3", "d5"}),
         bits({"c3", "b2", "a1", "e5", "f6", "g7", "h8", "c5", "b6", "a7", "e3", "f2", "g1"})},
        {"4k3/8/8/3p4/2B5/1P6/8/K7 w - -", "c4", bits({"a4", "b4", "d4", "e4", "f4", "g4", "h4"}),
         bits({"c1", "c2", "c3", "c5", "c6", "c7", "c8"}), bits({"b3", "d5", "b5", "a6", "d3", "e2", "f1"})},
    };
    for (auto &c : cases) {
        setup(c.fen);
        int s = sq(c.square);
        EXPECT_EQ(rankslide(s), c.rank) << c.fen;
        EXPECT_EQ(fileslide(s), c.file) << c.fen;
        EXPECT_EQ(bishopslide(s), c.diag) << c.fen;
    }
}

TEST(Tables, OneSquareLinesGiveNoMoves)
{
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // Each of these corners is the whole of its diagonal in the direction tested, so there is no
    // other square to reach, however full the board is.
    EXPECT_EQ(diag135slide(sq("a1")), 0u);
    EXPECT_EQ(diag045slide(sq("h1")), 0u);
    EXPECT_EQ(diag135slide(sq("h8")), 0u);
    EXPECT_EQ(diag045slide(sq("a8")), 0u);
}

TEST(Tables, DirectionsAndRays)
{
    engineReady();
    // The entry is the index step from the first square towards the second, or 0 if they share no
    // line: a1 is 0 and h8 is 63, seven steps of 9.
    EXPECT_EQ(direction[sq("a1")][sq("h8")], 9);
    EXPECT_EQ(direction[sq("a1")][sq("b3")], 0);
    EXPECT_EQ(direction[sq("h1")][sq("a8")], 7);
    EXPECT_EQ(direction[sq("e4")][sq("e1")], -8);
    // b2 is the one square between a1 and c3. Neighbouring squares and squares on no common line
    // both give -1, so -1 alone does not tell the two apart.
    EXPECT_EQ(runto[sq("a1")][sq("c3")], sq("b2"));
    EXPECT_EQ(runto[sq("a1")][sq("b2")], -1);
    EXPECT_EQ(runto[sq("a1")][sq("b3")], -1);
    EXPECT_EQ(getdir_index(-9), 1);
    EXPECT_EQ(getdir_index(-8), 8);
    // 0 is the answer for a step that is no line direction, so the real directions need nonzero
    // indices.
    EXPECT_EQ(getdir_index(3), 0);
}

TEST(Tables, BitCountsAndLowestBit)
{
    engineReady();
    for (int i = 0; i < 64; i++) {
        BITBOARD b = BITBOARD(1) << i;
        EXPECT_EQ(fastlsb(b), i);
        // Bit 63 added on top must not change the answer; for i = 63 it is the same bit again.
        EXPECT_EQ(fastlsb(b | (BITBOARD(1) << 63)), i);
        EXPECT_EQ(bitcnt(b), 1);
    }
    EXPECT_EQ(bitcnt(~BITBOARD(0)), 64);
    // Bits 0, 32 and 63 are set, so a count that covered just one 32-bit half would fall short.
    EXPECT_EQ(bitcnt(0x8000000100000001ULL), 3);
}

TEST(Tables, ZobristKeysAreFixedAndUseTheLowerHalf)
{
    engineReady();
    // The generator is deterministic: the first key is the state after two steps from 1.
    uint32_t s = 1;
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The first step gives
    // 1664525 + 1013904223 = 1015568748, and the second goes past 32 bits.
    s = s * 1664525u + 1013904223u;
    s = s * 1664525u + 1013904223u;
    EXPECT_EQ(zobcolor, BITBOARD(s));
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(zobrist[1][6][i] >> 32, 0u);
        EXPECT_NE(zobrist[0][1][i], zobrist[1][1][i]);
    }
}

TEST(Tables, AttackTests)
{
    struct Case {
        const char *fen;
        // The attacking side, not the owner of the square: Black's king on e8 attacks d7 in the
        // row with BLACK.
        int side;
        const char *square;
        bool attacked;
    } cases[] = {
        {"4k3/8/8/8/8/8/3Q4/K7 w - -", WHITE, "e3", true},   // queen next to it: king test
        {"4k3/8/8/8/8/8/3B4/K7 w - -", WHITE, "e3", true},   // bishop on a pawn-capture square
        {"4k3/8/8/8/8/8/3P4/K7 w - -", WHITE, "e3", true},
        {"4k3/8/8/8/8/8/3P4/K7 w - -", WHITE, "d3", false},
        {"4k3/8/8/8/8/8/8/K6R w - -", WHITE, "h8", true},
        {"4k3/7p/8/8/8/8/8/K6R w - -", WHITE, "h8", false},
        {"4k3/8/8/8/8/8/8/KN6 w - -", WHITE, "c3", true},
        {"4k3/8/8/8/8/8/8/KN6 w - -", BLACK, "d7", true},
        {"4k3/8/5p2/8/8/8/8/K7 w - -", BLACK, "e5", true},
        {"4k3/8/5p2/8/8/8/8/K7 w - -", BLACK, "f5", false},
    };
    for (auto &c : cases) {
        setup(c.fen);
        // isatt takes the square as a one-bit set in the unrotated layout, not as an index.
        EXPECT_EQ(isatt(c.side, bitmask000[sq(c.square)]), c.attacked) << c.fen << " " << c.square;
    }
}

TEST(Tables, PinsAndPiecesBehind)
{
    struct Case {
        const char *fen;
        const char *piece;
        // The square being shielded, here the king's. A piece is bound if it is the only one
        // between this square and an enemy slider that moves along that line.
        const char *target;
        int side;
        bool bound;
    } cases[] = {
        {"4k3/8/8/8/4r3/8/4N3/4K3 w - -", "e2", "e1", WHITE, true},
        {"4k3/8/8/8/4r3/4P3/4N3/4K3 w - -", "e2", "e1", WHITE, false},  // two pieces between
        {"4k3/8/8/8/4b3/8/4N3/4K3 w - -", "e2", "e1", WHITE, false},    // wrong kind of slider
        {"4k3/8/8/8/8/8/3N4/4K2r w - -", "d2", "e1", WHITE, false},     // not on a line with the slider
        {"4k3/8/8/b7/8/8/3N4/4K3 w - -", "d2", "e1", WHITE, true},
    };
    for (auto &c : cases) {
        setup(c.fen);
        EXPECT_EQ(is_bound(sq(c.piece), sq(c.target), c.side), c.bound) << c.fen;
    }
    setup("3rk3/8/8/8/3R4/8/3Q4/K7 w - -");
    // Looking from d4 by the given step, the result is a one-bit set of the slider found: d2
    // downwards and d8 upwards, past the empty squares between.
    EXPECT_EQ(behindfigure(sq("d4"), -8), bitmask000[sq("d2")]);
    EXPECT_EQ(behindfigure(sq("d4"), 8), bitmask000[sq("d8")]);
    // The piece up the file is Black's rook, so asking for White's finds nothing.
    EXPECT_EQ(behindfigure2(sq("d4"), 8, WHITE), 0u);
    // 3 is not the step of any line, which must give the empty set and not a stray square.
    EXPECT_EQ(behindfigure(sq("d4"), 3), 0u);
}
