// Attack tables, bit scans, hashing keys, hash table sizes, material and
// piece-square tables.
#include <gtest/gtest.h>

#include "bitboard.h"
#include "engine_fixture.h"
#include "material.h"
#include "psqt.h"
#include "tt.h"

// Builds a set from square names, with a1 as bit 0 and h8 as bit 63. A name given twice changes
// nothing, because the bits are joined with OR.
static Bitboard bb(std::initializer_list<const char *> squares)
{
    Bitboard b = 0;
    for (const char *s : squares)
        b |= Bitboard(1) << sq(s);
    return b;
}

TEST(BitScan, PopLsbTakesLowestFirst)
{
    initEngineTables();
    Bitboard b = bb({"h8"});
    EXPECT_EQ(popLsb(b), 63);
    EXPECT_EQ(b, 0u);
    b = bb({"a1", "h8"});
    EXPECT_EQ(popLsb(b), 0);
    EXPECT_EQ(popLsb(b), 63);
    for (int s = 0; s < 64; s++) {
        // The extra bit on h8 checks that a higher piece does not disturb the scan. For square 63
        // the set is that single bit.
        Bitboard x = (Bitboard(1) << s) | (s < 63 ? Bitboard(1) << 63 : 0);
        EXPECT_EQ(popLsb(x), s);
    }
}

TEST(BitScan, PopCountMatchesBuiltin)
{
    const Bitboard cases[] = {0, 1, ~Bitboard(0), 0x8000000000000001ull, 0x0123456789ABCDEFull, 0xFF00FF00FF00FF00ull};
    for (Bitboard b : cases)
        EXPECT_EQ(popCount(b), __builtin_popcountll(b)) << std::hex << b;
}

// An x-ray set holds, of the occupied squares, the second piece on each
// line from the square; the squares between count as well.
TEST(SlidingTables, XraysReachOnePieceBehind)
{
    initEngineTables();
    // The occupancy includes the piece's own square. In the e4 row the rook looks past e5 to e7
    // and past c4 to b4, while e2 has nothing behind it; the bishop looks past g6 to h7. In the d4
    // row c3 hides b2, and a1 is third in line and no longer counts.
    struct Case {
        const char *square;
        Bitboard occ, rookBehind, bishopBehind;
    } cases[] = {
        {"a1", bb({"a1", "c1", "h1"}), bb({"h1"}), 0},
        {"a1", bb({"a1", "c1"}), 0, 0},
        {"e4", bb({"e4", "e5", "e7", "e2", "c4", "b4", "g6", "h7", "c2"}), bb({"e7", "b4"}), bb({"h7"})},
        {"d4", bb({"d4", "f6", "c3", "b2", "a1"}), 0, bb({"b2"})},
    };
    for (const Case &c : cases) {
        int s = sq(c.square);
        EXPECT_EQ(rookXray(s, c.occ) & c.occ, c.rookBehind) << c.square;
        EXPECT_EQ(bishopXray(s, c.occ) & c.occ, c.bishopBehind) << c.square;
        // The x-ray set starts behind the first piece, so it shares no square with the direct
        // attacks.
        EXPECT_EQ(rookXray(s, c.occ) & rookAttacks(s, c.occ), 0u) << c.square;
    }
}

// Every slot agrees with a walk over the board, for random occupancies.
TEST(SlidingTables, AgreeWithRayWalks)
{
    initEngineTables();
    // A fixed seed makes a failure repeatable. It must not be zero, because the shifts and XORs
    // below would then give zero for ever.
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // A slow reference that goes square by square and uses none of the tables under test.
    auto walk = [](int s, Bitboard occ, const int *steps, int n) {
        Bitboard a = 0;
        for (int i = 0; i < n; i++) {
            int q = s;
            for (;;) {
                int t = q + steps[i];
                // A step over the board's edge shows as a jump in the file: from h1, 7 + 1 = 8 is
                // a2, and the files 7 and 0 are more than one apart. The range check alone would
                // let it through.
                if (t < 0 || t > 63 || std::abs((t & 7) - (q & 7)) > 1)
                    break;
                q = t;
                // The square is added before the test for a piece, so the blocker itself belongs
                // to the attack set.
                a |= Bitboard(1) << q;
                if (occ & (Bitboard(1) << q))
                    break;
            }
        }
        return a;
    };
    const int rook[4] = {1, -1, 8, -8}, bishop[4] = {7, -7, 9, -9};
    for (int i = 0; i < 2000; i++) {
        // Joining two random words with AND leaves about a quarter of the squares occupied, so
        // many lines stay open for several squares.
        Bitboard occ = next() & next();
        int s = int(next() & 63);
        ASSERT_EQ(rookAttacks(s, occ), walk(s, occ, rook, 4));
        ASSERT_EQ(bishopAttacks(s, occ), walk(s, occ, bishop, 4));
    }
}

// Each line's set, for every occupancy of its squares and random pieces
// elsewhere, is the walk's.
TEST(SlidingTables, EveryLineOccupancyAgreesWithTheWalk)
{
    initEngineTables();
    uint64_t seed = 99;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    struct Line {
        Bitboard (*attacks)(int, Bitboard);
        int steps[2];
    } lines[] = {{rankAttacks, {1, -1}}, {fileAttacks, {8, -8}}, {diagonalAttacks, {9, -9}}, {antiDiagonalAttacks, {7, -7}}};
    for (int s = 0; s < 64; s++)
        for (const Line &line : lines) {
            // Collects the line's squares without s itself. In a corner one diagonal has none, for
            // instance the anti-diagonal of a1.
            Bitboard squares = 0;
            for (int step : line.steps)
                for (int q = s; q + step >= 0 && q + step < 64 && std::abs(((q + step) & 7) - (q & 7)) <= 1;) {
                    q += step;
                    squares |= bitMask[q];
                }
            Bitboard occ = 0;
            // The test comes at the end so that the empty occupancy is tried as well, also where
            // the line has no squares at all.
            do {
                // The random pieces stand only off the line, or on s itself, and must not change
                // the result.
                Bitboard board = occ | (next() & ~squares);
                Bitboard want = 0;
                for (int step : line.steps)
                    for (int q = s; q + step >= 0 && q + step < 64 && std::abs(((q + step) & 7) - (q & 7)) <= 1;) {
                        q += step;
                        want |= bitMask[q];
                        if (board & bitMask[q])
                            break;
                    }
                ASSERT_EQ(line.attacks(s, board), want) << s << " " << std::hex << board;
                // Steps through every subset of squares and comes back to 0 after the last. With
                // squares = 5 the values are 0, then (0 - 5) & 5 = 1, then (1 - 5) & 5 = 4, then
                // 5, then 0 again, which ends the loop.
                occ = (occ - squares) & squares;
            } while (occ);
        }
}

TEST(StepTables, DirectionsBetweenAndSteps)
{
    // The tables are globals that this call fills, so it has to come before they are read. Calling
    // it here keeps the test from depending on another having run first.
    initEngineTables();
    EXPECT_EQ(direction[sq("a1")][sq("h8")], 9);
    EXPECT_EQ(direction[sq("h8")][sq("a1")], -9);
    // Zero means that the two squares share no rank, file or diagonal. Otherwise the value is the
    // step from the first square towards the second, and between leaves out both ends.
    EXPECT_EQ(direction[sq("a1")][sq("b3")], 0);
    EXPECT_EQ(between[sq("a1")][sq("h8")], bb({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between[sq("a1")][sq("b2")], 0u);
    EXPECT_EQ(knightAttacks[sq("a1")], bb({"b3", "c2"}));
    EXPECT_EQ(knightAttacks[sq("h8")], bb({"g6", "f7"}));
    EXPECT_EQ(pawnAttacks[sq("a2")][WHITE], bb({"b3"}));
    EXPECT_EQ(kingAttacks[sq("h1")], bb({"g1", "g2", "h2"}));
    EXPECT_EQ(rays[rayIndex(8)][sq("e6")], bb({"e7", "e8"}));
}

TEST(HashKeys, SideKeyIsTheOnlyDifference)
{
    Position *pos = testPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // The key is copied before the second set-up, so the comparison holds even if both calls give
    // the same board object.
    uint64_t white = pos->hashKey;
    pos = testPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    // Pieces and castling rights are equal in both positions, so their parts cancel in the XOR and
    // the side's key is all that remains.
    EXPECT_EQ(white ^ pos->hashKey, sideKey);
}

TEST(HashTables, TranspositionEntryCounts)
{
    // An entry takes 16 bytes, so 32 MB hold 1 << 21 of them. Counts are powers of two, which is
    // why 48 MB give no more than 32.
    struct Case {
        int64_t megabytes;
        uint64_t entries;
    } cases[] = {
        {32, 1u << 21},
        {48, 1u << 21},
        {64, 1u << 22},
        {2, 1u << 20},                 // below 4: 16 MB
        {2048, uint64_t(1) << 27},     // past 32-bit byte counts
        {4096, uint64_t(1) << 28},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transEntryCount(c.megabytes), c.entries) << c.megabytes;
    // The argument is an exponent and not a size: 16 gives 1 << 16 entries. Exponents outside the
    // usable range, such as -1 and 64, give 0.
    EXPECT_EQ(pawnEntryCount(16), 65536u);
    EXPECT_EQ(pawnEntryCount(27), uint64_t(1) << 27); // 4 GB of entries: no overflow
    EXPECT_EQ(pawnEntryCount(-1), 0u);
    EXPECT_EQ(pawnEntryCount(64), 0u);
}

TEST(HashTables, AllocationKeepsThreeExtraEntries)
{
    Position *pos = testPosition("8/8/8/8/8/8/8/K6k w - -");
    ASSERT_TRUE(transAlloc(pos, 4));
    // 4 MB at 16 bytes an entry are 1 << 18. The mask leaves the three extra entries out, so an
    // index up to three past any masked one still lies inside the table.
    EXPECT_EQ(pos->transCount, (uint64_t(1) << 18) + 3);
    EXPECT_EQ(pos->transMask, (uint64_t(1) << 18) - 1);
}

TEST(HashTables, ImpossibleSizeIsRefusedAndOldTableStays)
{
    Position *pos = testPosition("8/8/8/8/8/8/8/K6k w - -");
    TransEntry *oldTrans = pos->trans;
    uint64_t oldCount = pos->transCount;
    // 1 << 40 megabytes are 1 << 60 bytes. The old table must not be given up before the new one
    // is certain, or the pointer and count checked below would no longer be valid.
    EXPECT_EQ(transAlloc(pos, int64_t(1) << 40), 0);
    EXPECT_EQ(pos->trans, oldTrans);
    EXPECT_EQ(pos->transCount, oldCount);
    PawnEntry *oldPawns = pos->pawnTable;
    EXPECT_EQ(pawnTableAlloc(pos, 50), 0);
    EXPECT_EQ(pos->pawnTable, oldPawns);
}

TEST(HashTables, DatesAndProbe)
{
    Position *pos = testPosition("8/8/8/8/8/8/8/K6k w - -");
    transClear(pos);
    EXPECT_EQ(pos->transDate, 0);
    transNewDate(pos, pos->transDate);
    EXPECT_EQ(pos->transDate, 1);
    EXPECT_EQ(pos->transUsed, 1u);
    EXPECT_EQ(pos->transAge[0], 1);
    // Ages count back from the current date and wrap at 16: with date 1, date 0 is 1 old and date
    // 2 is (1 - 2) & 15 = 15 old.
    EXPECT_EQ(pos->transAge[2], 15);
    EXPECT_EQ(transProbe(pos), nullptr);
    transStore(pos, 5, 0x1234, 50, 10000, 0);
    // The date moves on between store and probe, so the entry carries an older date until the hit
    // renews it. Without this step the check on the date bits would pass even if probing changed
    // nothing.
    transNewDate(pos, pos->transDate);
    TransEntry *e = transProbe(pos);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(int(e->move >> 26), pos->transDate); // a hit refreshes the date
    EXPECT_EQ(e->move & TT_MOVE_MASK, 0x1234u);
    // The two bounds keep depths of their own: 50 is a lower bound from depth 5, while the upper
    // bound stays at 10000 with depth 0 and so says nothing yet.
    EXPECT_EQ(e->lower, 50);
    EXPECT_EQ(e->lowerDepth, 5);
    EXPECT_EQ(e->upper, 10000);
    EXPECT_EQ(e->upperDepth, 0);
}

TEST(HashTables, PawnTableClearPresetsEntryZero)
{
    Position *pos = testPosition("8/8/8/8/8/8/8/K6k w - -");
    // Without pawns the pawn key is 0, which leads to entry 0. That entry therefore holds a preset
    // 16 for each king zone, while its neighbour stays zero.
    EXPECT_EQ(pos->pawnKey, 0u);
    for (int z = 0; z < 6; z++)
        EXPECT_EQ(pos->pawnTable[0].kingZone[z], 16);
    EXPECT_EQ(pos->pawnTable[1].kingZone[0], 0);
}

TEST(MaterialTable, SignaturesBalancePhaseFlags)
{
    initEngineTables();
    struct Case {
        const char *what;
        int w[5], b[5]; // pawns, knights, bishops, rooks, queens
        int balance, phase, flags;
    } cases[] = {
        {"start", {8, 2, 2, 2, 1}, {8, 2, 2, 2, 1}, 0, 24, 6},
        {"KN-K", {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, 1, 0},
        {"KRN-KR", {0, 1, 0, 1, 0}, {0, 0, 0, 1, 0}, 0, 5, 0},
        {"KBB-KBN", {0, 0, 2, 0, 0}, {0, 1, 1, 0, 0}, 50, 4, 0},
        {"KB5-KB3", {5, 0, 1, 0, 0}, {3, 0, 1, 0, 0}, 200, 2, 1},
        {"KB5-KB2", {5, 0, 1, 0, 0}, {2, 0, 1, 0, 0}, 300, 2, 0},
        {"KQ-KR", {0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}, 475, 6, 0},
        {"KP-K", {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 100, 0, 0},
    };
    for (const Case &c : cases) {
        int ws = materialSignature(c.w[0], c.w[1], c.w[2], c.w[3], c.w[4]);
        int bs = materialSignature(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4]);
        EXPECT_EQ(materialTable[ws][bs].balance, c.balance) << c.what;
        // One word holds both values: the phase from bit 4 up and the flags in the lowest three
        // bits. In the start position the phase is 4 knights + 4 bishops + 4 rooks * 2 + 2 queens
        // * 4 = 24; pawns add nothing.
        EXPECT_EQ(materialTable[ws][bs].info >> 4, c.phase) << c.what;
        EXPECT_EQ(materialTable[ws][bs].info & 7, c.flags) << c.what;
        // Swapping the sides only turns the sign of the balance.
        EXPECT_EQ(materialTable[bs][ws].balance, -c.balance) << c.what << " mirrored";
    }
    // Pawns count 1, knights 9, bishops 27, rooks 81 and queens 243, so 8 + 18 + 54 + 162 + 243 =
    // 485. No two piece sets within the table's limits share a number, and this full set has the
    // highest.
    EXPECT_EQ(materialSignature(8, 2, 2, 2, 1), 485);
}

TEST(PieceSquare, ListedValues)
{
    initEngineTables();
    // Black's values are White's with the ranks turned over: the white knight on a8 and the black
    // one on a1 score the same, as do e4 and e5. Index 0 holds mg and index 1 eg.
    struct Case {
        int colour, kind;
        const char *square;
        int mg, eg;
    } cases[] = {
        {WHITE, KNIGHT, "a8", -177, -40}, {WHITE, KNIGHT, "e4", 33, 10},  {BLACK, KNIGHT, "a1", -177, -40},
        {BLACK, KNIGHT, "e5", 33, 10},    {WHITE, KING, "g1", 50, -48},    {WHITE, BISHOP, "a1", -30 - 8 + 12, -12},
        {WHITE, QUEEN, "d1", 3 * 1 - 9 - 6, 3 * 1 - 9}, {WHITE, PAWN, "a2", -18, 9},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pieceSquare[c.colour][c.kind][sq(c.square)][0], c.mg) << c.kind << c.square;
        EXPECT_EQ(pieceSquare[c.colour][c.kind][sq(c.square)][1], c.eg) << c.kind << c.square;
    }
}

TEST(HashTables, SetOptionReallocatesAtOnce)
{
    Position *pos = testPosition("8/8/8/8/8/8/8/K6k w - -");
    // The command goes into a writable array because uciSetOption takes a plain char buffer, which
    // a string literal must not be used for.
    char big[] = "setoption name Hash value 64\n";
    uciSetOption(pos, big);
    EXPECT_EQ(pos->transCount, (uint64_t(1) << 22) + 3);
    char small[] = "setoption name Hash value 2\n";
    uciSetOption(pos, small);
    EXPECT_STREQ(optionGet("Hash"), "2");
    EXPECT_EQ(pos->transCount, (uint64_t(1) << 22) + 3); // below 4: the table stays
    char pawns[] = "setoption name Pawn Hash value 12\r\n";
    uciSetOption(pos, pawns);
    EXPECT_STREQ(optionGet("Pawn Hash"), "12\r"); // cut at the line feed only
    // 1 << 12 = 4096: the carriage return kept in the option's text does not spoil the number read
    // from it.
    EXPECT_EQ(pos->pawnCount, 4096u);
    char back[] = "setoption name Hash value 4";
    uciSetOption(pos, back);
    EXPECT_EQ(pos->transCount, (uint64_t(1) << 18) + 3);
    // Leaves a small pawn table behind, as the Hash value of 4 does for the other one.
    char pawnsBack[] = "setoption name Pawn Hash value 10";
    uciSetOption(pos, pawnsBack);
}

TEST(Options, NumbersForTheSearchKeepToTheListedRanges)
{
    initEngineTables();
    // Too large for a 32-bit int, so the value must be held at the upper limit of 25 and not wrap
    // round. The -5 below tests the lower limit, and 7 lies within its range and passes unchanged.
    optionSet("King Attacks Aggression Level", "99999999999");
    optionSet("Zero Pruning Threshold", "-5");
    optionSet("Speculation Level", "7");
    optionSet("Null Move Pruning", "True");
    SearchSettings s;
    readSearchSettings(&s);
    EXPECT_STREQ(optionGet("King Attacks Aggression Level"), "99999999999"); // the text as sent
    EXPECT_EQ(s.kingAttacksAggressionLevel, 25);
    EXPECT_EQ(s.zeroPruningThreshold, 0);
    EXPECT_EQ(s.speculationLevel, 7);
    EXPECT_EQ(s.nullMove, 0); // only a leading lower-case t switches on
    // Options are global and outlast the test, so they are set up afresh for whatever runs next.
    initOptions();
}
