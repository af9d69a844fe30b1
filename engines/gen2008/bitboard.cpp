/*
 * Fills the global tables behind the attack lookups and the hashing keys. initAttackTables does
 * all the work and must run before anything reads a table. Its steps depend on each other: the
 * single-square masks come first, and the rays and directions must be complete before the squares
 * between two others can be derived from them. The keys come from a generator with a fixed
 * starting value, so they are the same in each run.
 */
#include "bitboard.h"

#include <cstring>

Bitboard bitMask[64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnPush[64][2];
Bitboard pawnDoublePush[64][2];
Bitboard pawnAttacks[64][2];
Bitboard fileMask[64];
Bitboard seventhRank[2];
Bitboard rays[8][64];
// The step that leads from the first square towards the second, or 0 when they share no line.
int direction[64][64];
Bitboard between[64][64];
Bitboard diagonalMask[2][64];
// Indexed by the twelve-bit pattern that zonePattern in the evaluation builds: the first table for
// the side's own pawns, the second for the enemy's.
int16_t pawnPattern[2][4096];

uint64_t sideKey;
uint64_t castleKey[16];
uint64_t epKey[64];
uint64_t pieceKey[2][8][64];

static uint64_t seed = 0xABCDEF0123456789ull;

// Unsigned overflow is part of the method: the state is kept modulo 2 to the 64th.
uint64_t rand64()
{
    seed = seed * 1664525ull + 1013904223ull;
    return seed;
}

void resetRand64() { seed = 0xABCDEF0123456789ull; }

// The order must match rayIndex in the header, which finds a ray by its step: 7 stands at index 2
// in both.
static const int kingSteps[8] = {-9, -1, 7, 8, 9, 1, -7, -8};
static const int knightSteps[8] = {-17, -10, 6, 15, 17, 10, -6, -15};

// A step from sq stays on the board and does not wrap round an edge.
static bool stepOk(int sq, int step)
{
    int t = sq + step;
    if (t < 0 || t > 63)
        return false;
    // Real king, knight and pawn steps change the file by at most 2, wrapped ones by at least 6:
    // h1 + 1 is a2, seven files away.
    int df = fileOf(t) - fileOf(sq);
    return df >= -2 && df <= 2;
}

static bool slideStepOk(int sq, int step)
{
    int t = sq + step;
    if (t < 0 || t > 63)
        return false;
    int df = fileOf(t) - fileOf(sq);
    return df >= -1 && df <= 1;
}

// The a1-h8 and a8-h1 diagonals through each square, the square included.
static void buildDiagonals()
{
    for (int s = 0; s < 64; s++)
        for (int kind = 0; kind < 2; kind++) {
            int step = kind == 0 ? 9 : 7;
            Bitboard line = bitMask[s];
            for (int d = -1; d <= 1; d += 2)
                for (int q = s; slideStepOk(q, d * step);) {
                    q += d * step;
                    line |= bitMask[q];
                }
            diagonalMask[kind][s] = line;
        }
}

Bitboard lineFill[8][64];
Bitboard fileALine[8][64];
Bitboard lineMask[4][64];

// The line sets by a walk from the square, the first blocker included.
static Bitboard walkLine(int s, Bitboard occ, int df, int dr)
{
    // Walking by file and rank needs no wrap test. The starting square is left out.
    Bitboard out = 0;
    for (int f = s % 8 + df, r = s / 8 + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        out |= Bitboard(1) << (r * 8 + f);
        if (occ & (Bitboard(1) << (r * 8 + f)))
            break;
    }
    return out;
}

static void buildLineTables()
{
    for (int s = 0; s < 64; s++) {
        lineMask[LINE_RANK][s] = walkLine(s, 0, 1, 0) | walkLine(s, 0, -1, 0);
        lineMask[LINE_FILE][s] = walkLine(s, 0, 0, 1) | walkLine(s, 0, 0, -1);
        lineMask[LINE_DIAG][s] = walkLine(s, 0, 1, 1) | walkLine(s, 0, -1, -1);
        lineMask[LINE_ANTI][s] = walkLine(s, 0, -1, 1) | walkLine(s, 0, 1, -1);
    }
    // A slider on file f of the first rank with the inner squares b to g
    // occupied as the six bits say, its set copied to every rank.
    for (int f = 0; f < 8; f++)
        for (int i = 0; i < 64; i++) {
            // Index 2 puts a blocker on c1, so from a1 the set is b1 and c1, 0x06, and the
            // multiplication repeats that byte on each rank. The outer squares need no bits, since
            // the slider stops there anyway.
            Bitboard rank = walkLine(f, Bitboard(i) << 1, 1, 0) | walkLine(f, Bitboard(i) << 1, -1, 0);
            lineFill[f][i] = rank * 0x0101010101010101ull;
        }
    // A slider on rank r of the a-file; the six bits are the ranks 2 to 7 in
    // the order that the multiplication in fileAttacks gathers them.
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 64; i++) {
            Bitboard occ = 0;
            for (int k = 0; k < 6; k++)
                if (i & (1 << k))
                    occ |= Bitboard(1) << (8 * (6 - k));
            // The same multiplication as in fileAttacks, so each set is stored where the lookup
            // will search. For i = 1 the blocker is on a7, bit 48; it moves to bit 58 and gives
            // index 1.
            Bitboard idx = ((occ & 0x0101010101010101ull) * 0x0080402010080400ull) >> 58;
            fileALine[r][idx] = walkLine(8 * r, occ, 0, 1) | walkLine(8 * r, occ, 0, -1);
        }
}

void initAttackTables()
{
    // Most tables below are built by or-ing bits in, so they are cleared for a repeated call to
    // give the same result.
    std::memset(knightAttacks, 0, sizeof knightAttacks);
    std::memset(kingAttacks, 0, sizeof kingAttacks);
    std::memset(pawnPush, 0, sizeof pawnPush);
    std::memset(pawnDoublePush, 0, sizeof pawnDoublePush);
    std::memset(pawnAttacks, 0, sizeof pawnAttacks);
    std::memset(fileMask, 0, sizeof fileMask);
    std::memset(seventhRank, 0, sizeof seventhRank);
    std::memset(rays, 0, sizeof rays);
    std::memset(direction, 0, sizeof direction);
    std::memset(between, 0, sizeof between);

    // Must come before buildDiagonals, which reads these masks.
    for (int s = 0; s < 64; s++)
        bitMask[s] = Bitboard(1) << s;

    buildDiagonals();
    buildLineTables();

    // The order of the draws decides each key: a draw added or moved here changes all the keys
    // after it.
    resetRand64();
    sideKey = rand64();
    for (int i = 0; i < 16; i++)
        castleKey[i] = rand64();
    for (int s = 0; s < 64; s++)
        epKey[s] = rand64();
    // Kinds outside PAWN to KING keep the key 0, which changes nothing when combined by exclusive
    // or.
    std::memset(pieceKey, 0, sizeof pieceKey);
    for (int s = 0; s < 64; s++)
        for (int c = 0; c < 2; c++)
            for (int k = PAWN; k <= KING; k++)
                pieceKey[c][k][s] = rand64();

    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 8; i++) {
            if (stepOk(s, knightSteps[i]))
                knightAttacks[s] |= bitMask[s + knightSteps[i]];
            if (stepOk(s, kingSteps[i]))
                kingAttacks[s] |= bitMask[s + kingSteps[i]];
        }
        if (stepOk(s, 8)) pawnPush[s][WHITE] = bitMask[s + 8];
        if (stepOk(s, -8)) pawnPush[s][BLACK] = bitMask[s - 8];
        // Filled from any rank with room for two steps, so the table itself does not limit double
        // steps to the pawn's starting rank.
        if (stepOk(s, 16)) pawnDoublePush[s][WHITE] = bitMask[s + 16];
        if (stepOk(s, -16)) pawnDoublePush[s][BLACK] = bitMask[s - 16];
        // The first and last ranks are filled too, as the check tests look up pawn attacks from a
        // king's square.
        if (slideStepOk(s, 7)) pawnAttacks[s][WHITE] |= bitMask[s + 7];
        if (slideStepOk(s, 9)) pawnAttacks[s][WHITE] |= bitMask[s + 9];
        if (slideStepOk(s, -7)) pawnAttacks[s][BLACK] |= bitMask[s - 7];
        if (slideStepOk(s, -9)) pawnAttacks[s][BLACK] |= bitMask[s - 9];
        for (int r = 0; r < 8; r++)
            fileMask[s] |= bitMask[r * 8 + fileOf(s)];
        if (rankOf(s) == 6) seventhRank[WHITE] |= bitMask[s];
        if (rankOf(s) == 1) seventhRank[BLACK] |= bitMask[s];
    }

    for (int s = 0; s < 64; s++)
        for (int d = 0; d < 8; d++) {
            int step = kingSteps[d];
            int q = s;
            while (slideStepOk(q, step)) {
                q += step;
                rays[d][s] |= bitMask[q];
                direction[s][q] = step;
            }
        }

    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            int d = direction[a][b];
            // The ray from a to b and the ray back overlap in just the squares between, both ends
            // left out: a1 and a4 give a2 and a3. Squares without a common line must be skipped,
            // because rayIndex returns 0, a real ray, for a step of 0.
            if (d != 0)
                between[a][b] = rays[rayIndex(d)][a] & rays[rayIndex(-d)][b];
        }

    // Pattern weights are neutral: every zone sum comes out as 1.
    for (int i = 0; i < 4096; i++) {
        pawnPattern[0][i] = 1;
        pawnPattern[1][i] = 0;
    }
}
