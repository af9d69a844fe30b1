// Bitboard operations, precomputed attack tables and hashing keys.
#ifndef GEN2008_BITBOARD_H
#define GEN2008_BITBOARD_H

#include "types.h"

extern Bitboard bitMask[64];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnPush[64][2];
extern Bitboard pawnDoublePush[64][2];
extern Bitboard pawnAttacks[64][2];
extern Bitboard fileMask[64];
extern Bitboard seventhRank[2];
extern Bitboard rays[8][64];
extern int direction[64][64];
extern Bitboard between[64][64];
extern Bitboard diagonalMask[2][64]; // a1-h8 and a8-h1 diagonals through a square
extern int16_t pawnPattern[2][4096];

extern uint64_t sideKey;
extern uint64_t castleKey[16];
extern uint64_t epKey[64];
extern uint64_t pieceKey[2][8][64];

enum { LINE_RANK = 0, LINE_FILE = 1, LINE_DIAG = 2, LINE_ANTI = 3 };

void initAttackTables();
uint64_t rand64();
void resetRand64();

// The lowest set bit (the square that the fold-and-multiply scan gives),
// by the compiler's bit scan.
inline int lsb(Bitboard b) { return __builtin_ctzll(b); }

inline int popLsb(Bitboard &b)
{
    int sq = lsb(b);
    b &= b - 1;
    return sq;
}

// The parallel bit count, on the whole 64 bits at once.
inline int popCount(Bitboard b)
{
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((b * 0x0101010101010101ull) >> 56);
}

// Line, rook and bishop sets from tables of 8 KB, any occupancy: a line's
// inner squares are gathered into six bits by a shift or a multiplication,
// and one table gives the set on the first rank, copied to every rank, or on
// the a-file. Small tables stay in the first-level cache.
extern Bitboard lineFill[8][64];  // by file and the six inner bits of a rank
extern Bitboard fileALine[8][64]; // by rank and the six inner bits of the a-file
extern Bitboard lineMask[4][64];  // each square's rank, file and diagonals, the square left out
inline Bitboard rankAttacks(int sq, Bitboard occ)
{
    return lineFill[sq & 7][(occ >> ((sq & 56) | 1)) & 63] & lineMask[LINE_RANK][sq];
}
inline Bitboard fileAttacks(int sq, Bitboard occ)
{
    Bitboard f = 0x0101010101010101ull & (occ >> (sq & 7));
    return fileALine[sq >> 3][(f * 0x0080402010080400ull) >> 58] << (sq & 7);
}
// A diagonal's squares gathered on the eighth rank, one per file.
inline Bitboard diagonalLine(int kind, int sq, Bitboard occ)
{
    Bitboard m = lineMask[kind][sq];
    return m & lineFill[sq & 7][((occ & m) * 0x0202020202020202ull) >> 58];
}
inline Bitboard diagonalAttacks(int sq, Bitboard occ) { return diagonalLine(LINE_DIAG, sq, occ); }
inline Bitboard antiDiagonalAttacks(int sq, Bitboard occ) { return diagonalLine(LINE_ANTI, sq, occ); }
inline Bitboard rookAttacks(int sq, Bitboard occ) { return rankAttacks(sq, occ) | fileAttacks(sq, occ); }
inline Bitboard bishopAttacks(int sq, Bitboard occ) { return diagonalAttacks(sq, occ) | antiDiagonalAttacks(sq, occ); }
inline Bitboard queenAttacks(int sq, Bitboard occ) { return rookAttacks(sq, occ) | bishopAttacks(sq, occ); }

// The squares one piece behind the first ones on the rook's or the bishop's
// lines, and the empty squares between: a slider there reaches sq once the
// piece in front of it has gone.
inline Bitboard rookXray(int sq, Bitboard occ)
{
    Bitboard near = rookAttacks(sq, occ);
    return near ^ rookAttacks(sq, occ ^ (near & occ));
}
inline Bitboard bishopXray(int sq, Bitboard occ)
{
    Bitboard near = bishopAttacks(sq, occ);
    return near ^ bishopAttacks(sq, occ ^ (near & occ));
}

// Direction number of a step: the order in which the king steps are walked.
inline int rayIndex(int step)
{
    switch (step) {
    case -9: return 0;
    case -1: return 1;
    case 7: return 2;
    case 8: return 3;
    case 9: return 4;
    case 1: return 5;
    case -7: return 6;
    case -8: return 7;
    default: return 0;
    }
}

#endif
