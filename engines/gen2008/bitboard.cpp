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
int direction[64][64];
Bitboard between[64][64];
Bitboard diagonalMask[2][64];
Bitboard slideAttacks[4][64 * 128];
Bitboard xrayAttacks[4][64 * 128];
int16_t pawnPattern[2][4096];

uint64_t sideKey;
uint64_t castleKey[16];
uint64_t epKey[64];
uint64_t pieceKey[2][8][64];

static uint64_t seed = 0xABCDEF0123456789ull;

uint64_t rand64()
{
    seed = seed * 1664525ull + 1013904223ull;
    return seed;
}

void resetRand64() { seed = 0xABCDEF0123456789ull; }

static const int kingSteps[8] = {-9, -1, 7, 8, 9, 1, -7, -8};
static const int knightSteps[8] = {-17, -10, 6, 15, 17, 10, -6, -15};

// A step from sq stays on the board and does not wrap round an edge.
static bool stepOk(int sq, int step)
{
    int t = sq + step;
    if (t < 0 || t > 63)
        return false;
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

static const int lineSteps[4] = {1, 8, 9, 7};

static int lineIndex(int kind, int sq, Bitboard occ)
{
    switch (kind) {
    case LINE_RANK: return rankIndex(sq, occ);
    case LINE_FILE: return fileIndex(sq, occ);
    case LINE_DIAG: return diagIndex(0, sq, occ);
    default: return diagIndex(1, sq, occ);
    }
}

static void buildSliding()
{
    for (int kind = 0; kind < 4; kind++) {
        int step = lineSteps[kind];
        for (int s = 0; s < 64; s++) {
            // The squares of the line through s, lowest first.
            int line[8];
            int n = 0;
            Bitboard lineSet = bitMask[s];
            for (int d = -1; d <= 1; d += 2) {
                int q = s;
                while (slideStepOk(q, d * step)) {
                    q += d * step;
                    lineSet |= bitMask[q];
                }
            }
            if (kind >= LINE_DIAG)
                diagonalMask[kind - LINE_DIAG][s] = lineSet;
            for (Bitboard b = lineSet; b;)
                line[n++] = popLsb(b);
            for (int sub = 0; sub < (1 << n); sub++) {
                Bitboard occ = 0;
                for (int j = 0; j < n; j++)
                    if (sub & (1 << j))
                        occ |= bitMask[line[j]];
                Bitboard att = 0, xray = 0;
                for (int d = -1; d <= 1; d += 2) {
                    int q = s;
                    int blockers = 0;
                    while (slideStepOk(q, d * step)) {
                        q += d * step;
                        if (blockers == 0)
                            att |= bitMask[q];
                        if (occ & bitMask[q]) {
                            blockers++;
                            if (blockers == 2) {
                                xray |= bitMask[q];
                                break;
                            }
                        }
                    }
                }
                int slot = s * 128 + lineIndex(kind, s, occ);
                slideAttacks[kind][slot] = att;
                xrayAttacks[kind][slot] = xray;
            }
        }
    }
}

void initAttackTables()
{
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
    std::memset(slideAttacks, 0, sizeof slideAttacks);
    std::memset(xrayAttacks, 0, sizeof xrayAttacks);

    for (int s = 0; s < 64; s++)
        bitMask[s] = Bitboard(1) << s;

    buildSliding();

    resetRand64();
    sideKey = rand64();
    for (int i = 0; i < 16; i++)
        castleKey[i] = rand64();
    for (int s = 0; s < 64; s++)
        epKey[s] = rand64();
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
        if (stepOk(s, 16)) pawnDoublePush[s][WHITE] = bitMask[s + 16];
        if (stepOk(s, -16)) pawnDoublePush[s][BLACK] = bitMask[s - 16];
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
            if (d != 0)
                between[a][b] = rays[rayIndex(d)][a] & rays[rayIndex(-d)][b];
        }

    // Pattern weights are neutral: every zone sum comes out as 1.
    for (int i = 0; i < 4096; i++) {
        pawnPattern[0][i] = 1;
        pawnPattern[1][i] = 0;
    }
}
